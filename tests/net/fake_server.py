#!/usr/bin/env python3
"""A loopback HTTP(S) server for the core's network tests.

It answers from a table of routes in a JSON file, read again for every request so a test can write routes
that name the server's own port after it started. Each request's line and headers go to the log file as
one JSON object per line. With --tls FOLDER it makes a CA and a server certificate for 127.0.0.1 and
localhost there with openssl (ca.pem is what a client must trust) and speaks HTTPS.

A route: {"status": 200, "headers": {"Content-Type": "image/png"} (or a list of pairs), then the body as one of
  "body": text | "body_hex": hex | "fill": {"byte": 65, "count": 20971520} | "file": path,
and "chunked": true to send it without a length, "length": N to declare a length of N whatever the body,
"delay": seconds to wait before answering}. An unknown path answers 404. Routes are keyed by the request
target, query included; a key without "?" also matches the path with any query.
"""
import argparse
import http.server
import json
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time

CHUNK = 1 << 16


def make_certificates(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ca_key, ca_pem = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, pem = (os.path.join(folder, name) for name in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_pem, "-days", "2",
            "-subj", "/CN=Velk Test CA")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", pem, "-days", "2",
            "-extfile", ext)
    return pem, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    routes_file = None
    log_file = None
    log_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def record(self):
        entry = {"line": self.requestline, "headers": [[k, v] for k, v in self.headers.items()]}
        with self.log_lock, open(self.log_file, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def route(self):
        with open(self.routes_file) as f:
            routes = json.load(f)
        if self.path in routes:
            return routes[self.path]
        return routes.get(self.path.split("?", 1)[0], {"status": 404, "body": "no such route"})

    def body_parts(self, route):
        if "body" in route:
            yield route["body"].encode()
        elif "body_hex" in route:
            yield bytes.fromhex(route["body_hex"])
        elif "fill" in route:
            left, block = route["fill"]["count"], bytes([route["fill"]["byte"]]) * CHUNK
            while left > 0:
                yield block[:min(left, CHUNK)]
                left -= CHUNK
        elif "file" in route:
            with open(route["file"], "rb") as f:
                while block := f.read(CHUNK):
                    yield block

    def body_size(self, route):
        if "body" in route:
            return len(route["body"].encode())
        if "body_hex" in route:
            return len(route["body_hex"]) // 2
        if "fill" in route:
            return route["fill"]["count"]
        if "file" in route:
            return os.path.getsize(route["file"])
        return 0

    def answer(self, with_body):
        self.record()
        route = self.route()
        time.sleep(route.get("delay", 0))
        self.send_response(route.get("status", 200))
        headers = route.get("headers", [])
        for name, value in headers.items() if isinstance(headers, dict) else headers:
            self.send_header(name, value)
        chunked = route.get("chunked", False)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(route.get("length", self.body_size(route))))
        if "length" in route:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if not with_body:
            return
        try:
            for part in self.body_parts(route):
                if chunked:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                else:
                    self.wfile.write(part)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that hangs up early (the cap, a refusal) is expected here; anything else is a fault.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--tls")
    args = parser.parse_args()
    Handler.routes_file, Handler.log_file = args.routes, args.log
    open(args.log, "a").close()
    server = Server(("127.0.0.1", 0), Handler)
    if args.tls:
        pem, key = make_certificates(args.tls)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(pem, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    port_tmp = args.port_file + ".tmp"
    with open(port_tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_tmp, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
