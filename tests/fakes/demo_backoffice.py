#!/usr/bin/env python3
"""A small shop's back office on 127.0.0.1, for running the till by hand.

    demo_backoffice.py [--dir DIR] [--fresh] [--sql-port N] [--data-port N] [--print-port N] [--pages-port N]

Starts, in this one process and over one SQLite file (DIR/shop.sqlite, seeded
with the demo catalogue and a few product pictures on first use):
  - the SQL Server stand-in in shop mode (TDS, for the till's database route),
  - the data web service in shop mode (JSON, for the till's web route),
  - the print service, which writes each receipt into DIR/receipts as text
    and as the JSON it got,
  - the shop's web pages, one for each web link of the till.
Port 0 (the default) picks free ports.

The first stdout line is
    LISTENING <data port> <print port> <sql port> <sql control port>
then the addresses and the connection string in words. The same facts go to
DIR/backoffice.json for scripts. Runs until it is interrupted or terminated.
"""

import argparse
import json
import os
import secrets
import signal
import struct
import sys
import threading
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fake_sqlserver  # noqa: E402
import shop_pages  # noqa: E402
import shopdb  # noqa: E402
from fakehttp import make_server  # noqa: E402
from print_service import PrintService  # noqa: E402
from shop_web import ShopDataService  # noqa: E402

SQL_USER = "till"
DATABASE = "shop"

# A few products get a picture: a round fruit or vegetable of its colour.
PICTURES = {
    "Bananas": (242, 211, 56), "Gala Apples": (200, 40, 45), "Navel Oranges": (240, 140, 30),
    "Red Grapes": (120, 40, 90), "Bartlett Pears": (190, 200, 70), "Lemons": (250, 225, 60),
    "Carrots": (235, 120, 35), "Tomatoes on the Vine": (215, 50, 40), "Broccoli Crowns": (60, 130, 50),
    "Sweet Peppers": (225, 60, 50),
}


def png(width, height, pixel):
    """A truecolour PNG of pixel(x, y) -> (r, g, b), written with zlib alone."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # no filter
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def produce_picture(colour, size=128):
    cx = cy = size / 2
    radius = size * 0.38
    background = (246, 244, 238)
    shade = tuple(int(c * 0.7) for c in colour)
    shine = tuple(min(255, c + 70) for c in colour)

    def pixel(x, y):
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        if d > radius:
            return background
        if d > radius - 4:
            return shade
        if ((x - cx * 0.75) ** 2 + (y - cy * 0.7) ** 2) ** 0.5 < radius * 0.22:
            return shine
        return colour

    return png(size, size, pixel)


def open_shop(path, fresh=False):
    """The shop database in path, seeded with the demo catalogue and pictures when new."""
    if fresh and os.path.exists(path):
        os.remove(path)
    db = shopdb.ShopDatabase(path)
    if not db.q("SELECT 1 FROM Product LIMIT 1"):
        shopdb.seed(db)
        for name, colour in PICTURES.items():
            for (pid,) in db.q("SELECT Id FROM Product WHERE Name = ? AND Deleted = 0", (name,)):
                db.call("DRUFT.AddPicture", [("@productId", pid), ("@picbin", produce_picture(colour))])
    return db


def start_thread(target, *args):
    threading.Thread(target=target, args=args, daemon=True).start()


def main(argv=None):
    ap = argparse.ArgumentParser(description="Runs the demo back office of a small shop on 127.0.0.1.")
    ap.add_argument("--dir", default="demo-shop", help="folder of the shop database and the receipts")
    ap.add_argument("--fresh", action="store_true", help="start again from the seeded catalogue")
    ap.add_argument("--sql-port", type=int, default=0)
    ap.add_argument("--data-port", type=int, default=0)
    ap.add_argument("--print-port", type=int, default=0)
    ap.add_argument("--pages-port", type=int, default=0)
    ap.add_argument("--password", help="the SQL login's password (default: a new one each start)")
    ap.add_argument("-v", "--verbose", action="store_true", help="log every web request to stderr")
    args = ap.parse_args(argv)

    folder = os.path.abspath(args.dir)
    os.makedirs(folder, exist_ok=True)
    shop_file = os.path.join(folder, "shop.sqlite")
    receipts = os.path.join(folder, "receipts")
    db = open_shop(shop_file, args.fresh)

    # The SQL stand-in over the same database object as the web service, so
    # both routes see each other's changes at once.
    backend = shopdb.ShopBackend(db=db)
    password = args.password or secrets.token_urlsafe(12)
    sql = fake_sqlserver.Server(backend, SQL_USER, password, DATABASE)
    tds_sock, control_sock = fake_sqlserver.listen(args.sql_port), fake_sqlserver.listen()
    start_thread(fake_sqlserver.accept_loop, tds_sock, sql.serve_tds)
    start_thread(fake_sqlserver.accept_loop, control_sock, sql.serve_control)

    data = make_server(ShopDataService(db), args.data_port, args.verbose)
    printer = make_server(PrintService(receipts), args.print_port, args.verbose)
    pages = shop_pages.make_server(args.pages_port, quiet=not args.verbose)
    start_thread(data.serve_forever)
    start_thread(printer.serve_forever)
    start_thread(pages.serve_forever)
    site = "http://127.0.0.1:%d/demo/" % pages.server_address[1]

    sql_port = tds_sock.getsockname()[1]
    facts = {
        "dataUrl": "http://127.0.0.1:%d/api/" % data.server_address[1],
        "printUrl": "http://127.0.0.1:%d" % printer.server_address[1],
        "connectionString": "Data Source=127.0.0.1,%d;Initial Catalog=%s;User ID=%s;Password=%s"
                            % (sql_port, DATABASE, SQL_USER, password),
        # The till's settings of its web pages: its own page and its three links.
        "webPages": {"WebHomeUrl": site + "home", "WebShopUrl": site + "shop",
                     "WebSupportUrl": site + "support", "WebSuppliersUrl": site + "suppliers"},
        "shopFile": shop_file,
        "receipts": receipts,
        "pid": os.getpid(),
    }
    info = os.path.join(folder, "backoffice.json")
    with open(os.open(info, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        json.dump(facts, f, indent=2)

    print("LISTENING %d %d %d %d" % (data.server_address[1], printer.server_address[1], sql_port,
                                     control_sock.getsockname()[1]), flush=True)
    print("Demo back office of the shop is running:\n"
          "  data web service   %(dataUrl)s\n"
          "  print service      %(printUrl)s\n"
          "  SQL Server         %(connectionString)s\n"
          "  web pages          %(site)s\n"
          "  shop database      %(shopFile)s\n"
          "  receipts go to     %(receipts)s" % dict(facts, site=site), flush=True)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    data.shutdown()
    printer.shutdown()
    pages.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
