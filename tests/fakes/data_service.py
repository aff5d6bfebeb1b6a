"""Stand-in for the shop's data web service (JSON over HTTP).

For now it knows only the connection probe; tests script every other reply
through the control API of fakehttp. Routes are looked up by verb and path
so that real handlers can be added one by one.
"""

import sys

from fakehttp import json_reply, serve


class DataService:
    def __init__(self):
        self.routes = {
            ("GET", "ConnectTest"): self.connect_test,
        }

    def handle(self, request):
        # The probe is sent relative to whatever base path the till is set
        # up with, so it is matched by its last segment.
        last = request.path.rstrip("/").rsplit("/", 1)[-1]
        handler = self.routes.get((request.method, last))
        return handler(request) if handler else None

    def connect_test(self, request):
        return json_reply("Data service is running")


if __name__ == "__main__":
    serve(DataService(), "data-service", sys.argv[1:])
