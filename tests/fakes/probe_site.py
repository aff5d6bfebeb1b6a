"""Stand-in for the public web address that the till's connectivity probe asks.

GET /status/<code>        answers with that status (and a short text body)
GET /moved/<code>         answers 302 with Location /status/<code>
GET /__control/requests   how many requests reached it so far (not counted)

Listens on 127.0.0.1 only; the first stdout line is "LISTENING <port> probe-site".
"""

import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

count = 0
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("probe-site: " + (fmt % args) + "\n")

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        global count
        parts = self.path.strip("/").split("/")
        if parts == ["__control", "requests"]:
            with lock:
                self.reply(200, str(count).encode())
            return
        with lock:
            count += 1
        if len(parts) == 2 and parts[1].isdigit():
            code = int(parts[1])
            if parts[0] == "status":
                self.reply(code, b"" if code in (204, 304) or code < 200 else b"probe page")
                return
            if parts[0] == "moved":
                self.reply(302, b"moved", [("Location", f"/status/{code}")])
                return
        self.reply(404, b"no such page")


if __name__ == "__main__":
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(f"LISTENING {server.server_address[1]} probe-site", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
