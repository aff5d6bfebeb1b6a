"""Stand-in for the shop's web pages that the till's web page viewer opens.

GET /page/<name>          a small HTML page titled <name>
GET /__control/down/<p>   from now on requests to /<p> are counted and their
                          connection dropped without an answer
GET /__control/up/<p>     /<p> answers again
GET /__control/count/<p>  how many requests reached path /<p> so far
(control requests are not counted)

Listens on 127.0.0.1 only; the first stdout line is "LISTENING <port> shop-pages".
"""

import collections
import html
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

counts = collections.Counter()
down = set()
lock = threading.Lock()

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>{name}</title></head>
<body style="font-family: sans-serif; margin: 32px; background: #eef6ee">
<h1>{name}</h1>
<p>A page of the shop, served on 127.0.0.1.</p>
</body></html>
"""


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("shop-pages: " + (fmt % args) + "\n")

    def reply(self, status, body, kind="text/html; charset=utf-8"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        parts = path.strip("/").split("/")
        if parts[0] == "__control" and len(parts) > 2:
            target = "/" + "/".join(parts[2:])
            with lock:
                if parts[1] == "down":
                    down.add(target)
                elif parts[1] == "up":
                    down.discard(target)
                self.reply(200, str(counts[target]).encode(), "text/plain")
            return
        with lock:
            counts[path] += 1
            dropped = path in down
        if dropped:
            self.close_connection = True
            return
        if len(parts) == 2 and parts[0] == "page":
            self.reply(200, PAGE.format(name=html.escape(parts[1])).encode())
            return
        self.reply(404, b"no such page", "text/plain")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(f"LISTENING {server.server_address[1]} shop-pages", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
