"""Plumbing shared by the HTTP stand-ins of the outside services.

A fake is a small application object with a method
    handle(request) -> Reply | None
served over real HTTP on 127.0.0.1. Every request to it is recorded exactly as
it arrived (verb, request target as sent, headers in order, body bytes), and a
test can script the replies ahead of the application.

Control API, on the same port, never recorded:
    POST   /__control/replies   JSON rule, see Rule below   -> 204
    GET    /__control/requests  JSON list of the recorded requests
    DELETE /__control/requests  forget the recorded requests -> 204
    POST   /__control/reset     forget requests and scripted rules -> 204

The first stdout line is "LISTENING <port> <name>"; logs go to stderr.
"""

import argparse
import base64
import json
import os
import sys
import threading
import time
import zlib
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CONTROL_PREFIX = "/__control/"


@dataclass
class Request:
    method: str
    target: str           # the request target exactly as sent, query included
    headers: list         # [name, value] pairs in the order received
    body: bytes

    @property
    def path(self):
        return self.target.split("?", 1)[0]

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def to_json(self):
        return {
            "method": self.method,
            "target": self.target,
            "headers": self.headers,
            "body": base64.b64encode(self.body).decode("ascii"),
        }


@dataclass
class Reply:
    status: int = 200
    body: str = ""
    charset: str | None = "utf-8"     # None: the Content-Type names no charset
    content_type: str = "application/json"
    delay_ms: int = 0
    content_encoding: str | None = None  # "gzip" or "deflate": the body goes packed

    def encoded(self):
        data = self.body.encode(self.charset or "utf-8")
        if self.content_encoding:
            packer = zlib.compressobj(9, zlib.DEFLATED, 31 if self.content_encoding == "gzip" else 15)
            data = packer.compress(data) + packer.flush()
        return data

    def content_type_header(self):
        if self.charset:
            return f"{self.content_type}; charset={self.charset}"
        return self.content_type


def json_reply(value, status=200):
    return Reply(status=status, body=json.dumps(value))


def json_member(obj, name, default=None):
    """A member of a JSON object by name, exactly or else in any letter case,
    as the till's own reader matches them."""
    if name in obj:
        return obj[name]
    lower = name.lower()
    for key, value in obj.items():
        if key.lower() == lower:
            return value
    return default


@dataclass
class Rule:
    """A scripted reply. method/path narrow which requests it answers (the
    path is compared with the target as sent, without its query); it answers
    once unless repeat is true."""
    reply: Reply
    method: str | None = None
    path: str | None = None
    repeat: bool = False

    @staticmethod
    def from_json(data):
        reply = Reply(
            status=int(data.get("status", 200)),
            body=str(data.get("body", "")),
            charset=data.get("charset", "utf-8"),
            content_type=str(data.get("contentType", "application/json")),
            delay_ms=int(data.get("delayMs", 0)),
            content_encoding=data.get("contentEncoding"),
        )
        return Rule(reply, data.get("method"), data.get("path"), bool(data.get("repeat", False)))

    def matches(self, request):
        return ((self.method is None or self.method.upper() == request.method)
                and (self.path is None or self.path == request.path))


@dataclass
class Journal:
    """What the fake saw and what it was told to answer; shared by the
    handler threads."""
    requests: list = field(default_factory=list)
    rules: list = field(default_factory=list)
    lock: threading.Lock = field(default_factory=threading.Lock)

    def record(self, request):
        with self.lock:
            self.requests.append(request)

    def scripted_reply(self, request):
        with self.lock:
            for i, rule in enumerate(self.rules):
                if rule.matches(request):
                    if not rule.repeat:
                        del self.rules[i]
                    return rule.reply
        return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ShopFake/1.0"

    def do_GET(self): self._serve()
    def do_POST(self): self._serve()
    def do_PUT(self): self._serve()
    def do_DELETE(self): self._serve()
    def do_PATCH(self): self._serve()

    def log_message(self, fmt, *args):
        if self.server.verbose:
            super().log_message(fmt, *args)

    def _read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            chunks = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(chunks)
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _serve(self):
        # self.path has a leading "//" folded by http.server; the request line
        # still holds the target as the client sent it.
        target = self.requestline.split(" ")[1]
        request = Request(self.command, target, [[k, v] for k, v in self.headers.items()], self._read_body())

        if request.path.startswith(CONTROL_PREFIX):
            self._send(self._control(request))
            return

        journal = self.server.journal
        journal.record(request)
        reply = journal.scripted_reply(request) or self.server.app.handle(request) \
            or Reply(status=404, body=f"no route for {request.method} {request.path}", content_type="text/plain")
        if reply.delay_ms:
            time.sleep(reply.delay_ms / 1000)
        self._send(reply)

    def _control(self, request):
        journal = self.server.journal
        what = request.path[len(CONTROL_PREFIX):]
        if what == "replies" and request.method == "POST":
            rule = Rule.from_json(json.loads(request.body or b"{}"))
            with journal.lock:
                journal.rules.append(rule)
            return Reply(status=204)
        if what == "requests" and request.method == "GET":
            with journal.lock:
                return json_reply([r.to_json() for r in journal.requests])
        if what == "requests" and request.method == "DELETE":
            with journal.lock:
                journal.requests.clear()
            return Reply(status=204)
        if what == "reset" and request.method == "POST":
            with journal.lock:
                journal.requests.clear()
                journal.rules.clear()
            return Reply(status=204)
        return Reply(status=404, body=f"unknown control {request.method} {what}", content_type="text/plain")

    def _send(self, reply):
        data = b"" if reply.status in (204, 304) else reply.encoded()
        self.send_response(reply.status)
        if reply.status not in (204, 304):
            self.send_header("Content-Type", reply.content_type_header())
            if reply.content_encoding:
                self.send_header("Content-Encoding", reply.content_encoding)
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def make_server(app, port=0, verbose=False):
    """An HTTP server for app on 127.0.0.1 (port 0 picks a free one); the
    caller runs serve_forever, on a thread of its own if it likes."""
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.app = app
    server.journal = Journal()
    server.verbose = verbose
    return server


def add_arguments(parser):
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("-v", "--verbose", action="store_true", help="log every request to stderr")


def serve(app, name, argv=None, args=None):
    """Runs app on 127.0.0.1 until the process is ended. args: already parsed
    arguments (with those of add_arguments) instead of argv."""
    if args is None:
        parser = argparse.ArgumentParser(description=f"{name} stand-in")
        add_arguments(parser)
        args = parser.parse_args(argv)

    server = make_server(app, args.port, args.verbose)
    print(f"LISTENING {server.server_address[1]} {name}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
