"""A fake Halvora server: records every request and answers scripted replies."""

import json
import os
import socket
import ssl
import subprocess
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote


@dataclass
class Request:
    method: str
    path: str
    raw_query: str
    query: list  # [(name, value)] in order, %XX-decoded only
    headers: dict  # lower-case name -> value
    body: bytes


@dataclass
class Reply:
    status: int = 200
    body: bytes = b""
    headers: dict = field(default_factory=dict)
    delay: float = 0.0
    close: bool = False  # close the connection without answering


def decode_query(raw):
    items = []
    if not raw:
        return items
    for part in raw.split("&"):
        name, sep, value = part.partition("=")
        items.append((unquote(name), unquote(value) if sep else ""))
    return items


def _body_bytes(body):
    if body is None:
        return b""
    if isinstance(body, bytes):
        return body
    if isinstance(body, str):
        return body.encode("utf-8")
    return json.dumps(body).encode("utf-8")


class FakeServer:
    """Scripted replies are keyed by path (and optionally method). Several
    replies for one key are answered in order; the last one repeats."""

    def __init__(self, tls_context=None):
        self.requests = []
        self._replies = {}
        self._lock = threading.Lock()
        outer = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _handle(self):
                path, _, raw_query = self.path.partition("?")
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                req = Request(self.command, path, raw_query, decode_query(raw_query),
                              {k.lower(): v for k, v in self.headers.items()}, body)
                reply = outer._take(req)
                with outer._lock:
                    outer.requests.append(req)
                if reply.delay:
                    time.sleep(reply.delay)
                if reply.close:
                    self.close_connection = True
                    try:
                        self.connection.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                    return
                self.send_response(reply.status)
                headers = {"Content-Type": "application/json"}
                headers.update(reply.headers)
                for k, v in headers.items():
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(reply.body)))
                self.end_headers()
                try:
                    self.wfile.write(reply.body)
                except OSError:
                    pass

            do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = _handle

        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        if tls_context is not None:
            self.httpd.socket = tls_context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self._thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self._thread.start()

    def reply(self, path, status=200, body=None, headers=None, delay=0.0, close=False,
              method=None):
        """Scripts one reply for `path` (and `method`, when given)."""
        r = Reply(status, _body_bytes(body), dict(headers or {}), delay, close)
        with self._lock:
            self._replies.setdefault((method, path), []).append(r)
        return self

    def _take(self, req):
        with self._lock:
            for key in ((req.method, req.path), (None, req.path)):
                queue = self._replies.get(key)
                if queue:
                    return queue.pop(0) if len(queue) > 1 else queue[0]
        return Reply(404, b'{"result":"error","message":"no scripted reply"}')

    def paths(self):
        return [r.path for r in self.requests]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def make_certificates(directory):
    """A test CA and a server certificate for 127.0.0.1 and localhost."""
    d = str(directory)
    ca_key, ca_crt = os.path.join(d, "ca.key"), os.path.join(d, "ca.crt")
    key, csr, crt = (os.path.join(d, n) for n in ("server.key", "server.csr", "server.crt"))
    ext = os.path.join(d, "ext.cnf")

    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_crt,
        "-days", "2", "-subj", "/CN=zemk test CA")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
        "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key, "-CAcreateserial",
        "-out", crt, "-days", "2", "-extfile", ext)
    return ca_crt, crt, key
