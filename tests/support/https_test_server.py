"""An HTTPS server on 127.0.0.1 for tests: answers from a routes file re-read on every request and
logs every request it receives. Prints its port on the first line of standard output."""

import argparse
import itertools
import os
import threading
import time
import http.server
import json
import select
import ssl
import sys


def load_routes(path):
    try:
        with open(path, encoding="utf-8") as routes:
            return json.load(routes)
    except FileNotFoundError:
        return {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def log(self, entry):
        with self.server.log_lock, open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        route = load_routes(self.server.routes_path).get(self.path)
        if route is None:
            route = {"status": 404, "body": "no such route"}
        serial = next(self.server.serials)
        self.log({
            "serial": serial,
            "method": self.command,
            "path": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": body.decode("utf-8", "replace"),
            "stalled": bool(route.get("stall")),
        })
        if route.get("stall"):
            # Answer nothing until the client gives up (bounded, so the server never hangs).
            select.select([self.connection], [], [], 60)
            self.log({"ended": serial})
            self.close_connection = True
            return
        body = b""
        if "body_file" in route:
            with open(route["body_file"], "rb") as source:
                body = source.read()
        elif "body" in route:
            body = route["body"].encode("utf-8")
        repeat = route.get("repeat", 1)

        self.send_response(route.get("status", 200))
        for name, value in route.get("headers", []):
            self.send_header(name, value)
        chunks = route.get("chunks")
        if chunks is not None:
            self.send_header("Transfer-Encoding", "chunked")
            if "content_length" in route:
                self.send_header("Content-Length", route["content_length"])
        elif not route.get("without_length"):
            self.send_header("Content-Length", route.get("content_length", str(len(body) * repeat)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            if chunks is None:
                # Written piece by piece, so that a large answer never sits in memory whole.
                for _ in range(repeat):
                    self.wfile.write(body)
            else:
                payload = body * repeat
                offset = 0
                for size in chunks:
                    piece = payload[offset:offset + size]
                    offset += size
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                    self.wfile.flush()
            if route.get("stall_after_body"):
                self.wfile.flush()
                select.select([self.connection], [], [], 60)
                return
            if chunks is not None:
                self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    do_GET = handle_any
    do_POST = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def end_with_parent(parent, lifetime):
    """Ends the server when the test that started it is gone, and in any case after lifetime."""
    deadline = time.monotonic() + lifetime
    while os.getppid() == parent and time.monotonic() < deadline:
        time.sleep(0.5)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    options = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.routes_path = options.routes
    server.log_path = options.log
    server.log_lock = threading.Lock()
    server.serials = itertools.count()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=end_with_parent, args=(os.getppid(), 600), daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
