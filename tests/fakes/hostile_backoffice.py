#!/usr/bin/env python3
"""A broken or hostile back office on 127.0.0.1, for trying the real till by hand.

    hostile_backoffice.py MODE [--port N]

MODE says how the data web service answers:
  endless  the product list is an answer without end, sent as fast as it goes
  bomb     the product list is packed (gzip) and unpacks without end
  empty    the product list is []
  null     the product list is null
  silent   every request but the probe is taken and never answered
  deaf     the probe too is taken and never answered
Every other request is answered as a small shop would, with nothing in it: the
probe ("/ConnectTest") 200, an order 200 with a new number. Each request is
logged to stderr when its connection ends, with how long the till held it.

The first stdout line is "LISTENING <port> hostile-<mode>". Port 0 (the
default) picks a free one.
"""

import argparse
import itertools
import socket
import sys
import threading
import time
import zlib

MODES = ("endless", "bomb", "empty", "null", "silent", "deaf")
orders = itertools.count(1)


def packed_without_end():
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    piece = b" " * (1 << 20)
    yield packer.compress(b"[") + packer.flush(zlib.Z_FULL_FLUSH)
    block = packer.compress(piece) + packer.flush(zlib.Z_FULL_FLUSH)
    while True:
        yield block


def answer(conn, status, body, extra=b""):
    conn.sendall(b"HTTP/1.1 %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n%sConnection: close\r\n\r\n"
                 % (status, len(body), extra) + body)


def serve(conn, mode):
    start = time.monotonic()
    line = "(no request)"
    try:
        line = answer_request(conn, mode)
    except OSError:
        pass
    finally:
        conn.close()
        print("%s: held %.1f s" % (line, time.monotonic() - start), file=sys.stderr, flush=True)


def answer_request(conn, mode):
    head = b""
    while b"\r\n\r\n" not in head:
        data = conn.recv(4096)
        if not data:
            return "(no request)"
        head += data
    line = head.split(b"\r\n", 1)[0].decode("latin-1")
    method, target = line.split(" ")[:2]
    probe = target.startswith("/ConnectTest")
    if mode == "deaf" or (mode == "silent" and not probe):
        while conn.recv(4096):
            pass
        return line
    if probe:
        answer(conn, b"200 OK", b'"Data service is running"')
    elif "/Products/" in target and method == "GET" and mode in ("endless", "bomb"):
        encoding = b"Content-Encoding: gzip\r\n" if mode == "bomb" else b""
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n%sConnection: close\r\n\r\n" % encoding)
        chunks = packed_without_end() if mode == "bomb" else itertools.repeat(b" " * 65536)
        sent = 0
        try:
            for chunk in chunks:
                conn.sendall(chunk)
                sent += len(chunk)
        except OSError:
            return "%s (%d MiB sent)" % (line, sent >> 20)
    elif "/Products/" in target and method == "GET":
        answer(conn, b"200 OK", b"[]" if mode == "empty" else b"null")
    elif target.endswith("/SubmitOrder"):
        answer(conn, b"200 OK", str(next(orders)).encode())
    else:
        answer(conn, b"200 OK", b"[]" if method == "GET" else b"0")
    return line


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("mode", choices=MODES)
    ap.add_argument("--port", type=int, default=0)
    args = ap.parse_args()
    listener = socket.create_server(("127.0.0.1", args.port))
    print("LISTENING %d hostile-%s" % (listener.getsockname()[1], args.mode), flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, args.mode), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
