"""Stand-in for the shop's data web service (JSON over HTTP).

    data_service.py [--mode scripted|shop] [--shop-file F] [--seed] [--port N]

Scripted mode (the default) knows only the connection probe; tests script
every other reply through the control API of fakehttp. Shop mode answers
every path of the till's web route from a shop database (shop_web.py), the
same SQLite file that fake_sqlserver.py --mode shop serves; scripted replies
still win there, for the odd edge case.
"""

import argparse
import sys

from fakehttp import add_arguments, json_reply, serve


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


def main(argv):
    parser = argparse.ArgumentParser(description="data web service stand-in")
    add_arguments(parser)
    parser.add_argument("--mode", choices=("scripted", "shop"), default="scripted")
    parser.add_argument("--shop-file", help="shop mode: SQLite file of the shop database (default: in memory)")
    parser.add_argument("--seed", action="store_true", help="shop mode: start with the demo catalogue")
    args = parser.parse_args(argv)
    if args.mode == "shop":
        import shopdb
        from shop_web import ShopDataService
        app = ShopDataService(shopdb.ShopBackend(args.shop_file, args.seed).db)
    else:
        app = DataService()
    serve(app, "data-service", args=args)


if __name__ == "__main__":
    main(sys.argv[1:])
