"""Stand-in for the receipt print service.

POST .../PrintOrder takes one receipt as JSON and "prints" it by keeping it;
a body that is not a JSON object is refused with 400. GET .../ConnectTest
answers with a JSON string. Tests can script other replies through the
control API of fakehttp and read every request back.
"""

import json
import sys
import threading

from fakehttp import Reply, json_reply, serve


class PrintService:
    def __init__(self):
        self.printed = []
        self.lock = threading.Lock()

    def handle(self, request):
        last = request.path.rstrip("/").rsplit("/", 1)[-1]
        if request.method == "GET" and last == "ConnectTest":
            return json_reply("Print service is running")
        if request.method == "POST" and last == "PrintOrder":
            return self.print_order(request)
        return None

    def print_order(self, request):
        try:
            receipt = json.loads(request.body.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            return Reply(status=400, body=f"not a receipt: {error}", content_type="text/plain")
        if not isinstance(receipt, dict):
            return Reply(status=400, body="not a receipt: expected a JSON object", content_type="text/plain")
        with self.lock:
            self.printed.append(receipt)
        return json_reply("Printed")


if __name__ == "__main__":
    serve(PrintService(), "print-service", sys.argv[1:])
