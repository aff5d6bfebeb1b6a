"""Stand-in for the shop's web pages that the till's web page viewer opens.

GET /page/<name>          a small HTML page titled <name>
GET /script/dialogs       a page that, once loaded, raises alert, confirm and
                          prompt in an endless loop; every tenth round it asks
                          for /page/Loop (so its progress can be counted)
GET /script/leave         a page that asks to stay when it is left
                          (beforeunload); a click on it asks for /page/Clicked
GET /demo/<link>          the demo shop's page for a web link of the till:
                          home, shop, support or suppliers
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

SCRIPTS = {
    "dialogs": """<!doctype html>
<html><head><meta charset="utf-8"><title>Dialogs</title></head>
<body><h1>Dialogs</h1><script>
function ask(path) { var x = new XMLHttpRequest(); x.open("GET", path, false); x.send(); }
window.addEventListener("load", function () {
  setTimeout(function () {
    for (var i = 0; ; ++i) {
      alert("Again " + i);
      confirm("Are you sure?");
      prompt("Your name?", "");
      if (i % 10 === 0) ask("/page/Loop");
    }
  }, 0);
});
</script></body></html>
""",
    "leave": """<!doctype html>
<html><head><meta charset="utf-8"><title>Leave</title></head>
<body style="margin: 0"><div style="width: 100vw; height: 100vh">Leave</div><script>
window.addEventListener("beforeunload", function (e) { e.preventDefault(); e.returnValue = "stay"; return "stay"; });
document.addEventListener("click", function () {
  var x = new XMLHttpRequest(); x.open("GET", "/page/Clicked", false); x.send();
});
</script></body></html>
""",
}

# The demo shop's own pages, one per web link of the till (and its home page).
DEMO = {
    "home": ("The corner shop", "Fresh bread every morning, fruit and vegetables from the region."),
    "shop": ("Our web shop", "Order online and collect at the till: the web shop of the demo runs on this machine."),
    "support": ("Help and support", "Questions about the till? Call the back office, or ask at the counter."),
    "suppliers": ("Supplier portal", "Deliveries are taken Monday to Friday, 7 to 10 in the morning."),
}

DEMO_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>{title}</title></head>
<body style="font-family: sans-serif; margin: 32px; background: #f4f1e8">
<h1>{title}</h1>
<p>{text}</p>
<p style="color: #666">A page of the demo shop, served by its back office on 127.0.0.1.</p>
<nav>{links}</nav>
</body></html>
"""


def demo_page(name):
    title, text = DEMO[name]
    links = " | ".join('<a href="/demo/%s">%s</a>' % (other, html.escape(DEMO[other][0])) for other in DEMO)
    return DEMO_PAGE.format(title=html.escape(title), text=html.escape(text), links=links).encode()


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
        if len(parts) == 2 and parts[0] == "demo" and parts[1] in DEMO:
            self.reply(200, demo_page(parts[1]))
            return
        if len(parts) == 2 and parts[0] == "script" and parts[1] in SCRIPTS:
            self.reply(200, SCRIPTS[parts[1]].encode())
            return
        if len(parts) == 2 and parts[0] == "page":
            self.reply(200, PAGE.format(name=html.escape(parts[1])).encode())
            return
        self.reply(404, b"no such page", "text/plain")


def make_server(port=0, quiet=False):
    """The pages' server on 127.0.0.1 (port 0: a free one), not yet serving."""
    handler = type("QuietHandler", (Handler,), {"log_message": lambda *_: None}) if quiet else Handler
    server = ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    return server


def main():
    server = make_server()
    print(f"LISTENING {server.server_address[1]} shop-pages", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
