"""A fake Halvora server: records every request and answers scripted replies."""

import base64
import hashlib
import json
import os
import socket
import ssl
import subprocess
import threading
import time
import zlib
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
    at: float = 0.0  # time.monotonic() when it arrived


@dataclass
class Reply:
    status: int = 200
    body: bytes = b""
    headers: dict = field(default_factory=dict)
    delay: float = 0.0
    close: bool = False  # close the connection without answering
    raw: object = None  # a function given the connection's writable file: it writes the answer


@dataclass
class Frame:
    opcode: int  # 1 text, 2 binary, 8 close, 9 ping, 10 pong
    payload: bytes


@dataclass
class Stream:
    """A scripted WebSocket: answered upgrade, messages, then the ending."""
    messages: list = field(default_factory=list)  # str: text, bytes: binary, dict/list: JSON text
    # int: a close frame with that code (b"": one without a code); "drop": no close
    # frame; None: wait for the client to close
    close: object = 1000
    status: int = 101  # another status refuses the upgrade with `body`
    body: bytes = b""
    delay: float = 0.0  # before answering the upgrade
    interval: float = 0.0  # between messages
    hold: bool = False  # after the close frames, keep the connection until the server stops


WS_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
TEXT, BINARY, CLOSE, PING, PONG = 1, 2, 8, 9, 10


def ws_frame(opcode, payload=b""):
    """One unmasked frame, as a server sends it."""
    n = len(payload)
    if n < 126:
        head = bytes([0x80 | opcode, n])
    elif n < 65536:
        head = bytes([0x80 | opcode, 126]) + n.to_bytes(2, "big")
    else:
        head = bytes([0x80 | opcode, 127]) + n.to_bytes(8, "big")
    return head + payload


def ws_read_frame(rfile):
    """One frame from a client (masked); None at the end of the stream."""
    head = rfile.read(2)
    if len(head) < 2:
        return None
    n = head[1] & 0x7F
    if n == 126:
        n = int.from_bytes(rfile.read(2), "big")
    elif n == 127:
        n = int.from_bytes(rfile.read(8), "big")
    mask = rfile.read(4) if head[1] & 0x80 else b"\0\0\0\0"
    data = rfile.read(n)
    return Frame(head[0] & 0x0F, bytes(b ^ mask[i % 4] for i, b in enumerate(data)))


def _message_frame(message):
    if isinstance(message, Frame):  # as it is, valid or not
        return ws_frame(message.opcode, message.payload)
    if isinstance(message, bytes):
        return ws_frame(BINARY, message)
    if isinstance(message, str):
        return ws_frame(TEXT, message.encode("utf-8"))
    return ws_frame(TEXT, json.dumps(message).encode("utf-8"))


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

    def __init__(self, tls_context=None, host="127.0.0.1"):
        self.requests = []
        self.ws_frames = []  # frames the clients sent on scripted WebSockets
        self._replies = {}
        self._streams = {}
        self._lock = threading.Lock()
        self._frames_changed = threading.Condition(self._lock)
        self._stopping = threading.Event()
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
                              {k.lower(): v for k, v in self.headers.items()}, body,
                              time.monotonic())
                stream = None
                if self.headers.get("Upgrade", "").lower() == "websocket":
                    stream = outer._take_stream(path)
                reply = outer._take(req) if stream is None else None
                with outer._lock:
                    outer.requests.append(req)
                if stream is not None:
                    if stream.status == 101:
                        return self._stream(stream)
                    reply = Reply(stream.status, stream.body)
                if reply.delay:
                    time.sleep(reply.delay)
                if reply.raw is not None:
                    self.close_connection = True
                    try:
                        reply.raw(self.wfile)
                    except OSError:
                        pass
                    return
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

            def _stream(self, stream):
                self.close_connection = True
                if stream.delay:
                    time.sleep(stream.delay)
                key = self.headers.get("Sec-WebSocket-Key", "")
                accept = base64.b64encode(hashlib.sha1((key + WS_GUID).encode()).digest())
                self.send_response(101)
                self.send_header("Upgrade", "websocket")
                self.send_header("Connection", "Upgrade")
                self.send_header("Sec-WebSocket-Accept", accept.decode())
                self.end_headers()
                try:
                    for i, message in enumerate(stream.messages):
                        if i and stream.interval:
                            time.sleep(stream.interval)
                        self.wfile.write(_message_frame(message))
                        self.wfile.flush()
                    if stream.close == "drop":
                        self.connection.shutdown(socket.SHUT_RDWR)
                        return
                    if stream.close is not None:
                        code = stream.close
                        payload = code if isinstance(code, bytes) else int(code).to_bytes(2, "big")
                        self.wfile.write(ws_frame(CLOSE, payload))
                        self.wfile.flush()
                        self.connection.settimeout(5)
                    self._read_client_frames(answer_close=stream.close is None)
                    if stream.hold:  # a server that leaves the ending to the client
                        outer._stopping.wait()
                except OSError:
                    pass

            def _read_client_frames(self, answer_close):
                while True:
                    frame = ws_read_frame(self.rfile)
                    if frame is None:
                        return
                    with outer._frames_changed:
                        outer.ws_frames.append(frame)
                        outer._frames_changed.notify_all()
                    if frame.opcode == PING:
                        self.wfile.write(ws_frame(PONG, frame.payload))
                        self.wfile.flush()
                    elif frame.opcode == CLOSE:
                        if answer_close:
                            self.wfile.write(ws_frame(CLOSE, frame.payload[:2]))
                            self.wfile.flush()
                        return

            do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = _handle

        class Server(ThreadingHTTPServer):
            address_family = socket.AF_INET6 if ":" in host else socket.AF_INET

        address = (host, 0)
        if ":" in host:  # with its zone, if any ("fe80::1%eth0"): (host, port, flow, scope)
            address = socket.getaddrinfo(host, 0, socket.AF_INET6, socket.SOCK_STREAM)[0][4]
        self.httpd = Server(address, Handler)
        self.httpd.daemon_threads = True
        if tls_context is not None:
            self.httpd.socket = tls_context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self._thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self._thread.start()

    def reply(self, path, status=200, body=None, headers=None, delay=0.0, close=False,
              method=None, raw=None):
        """Scripts one reply for `path` (and `method`, when given). `raw`, a function
        given the connection's writable file, writes the whole answer itself
        (see gzip_bomb and drip)."""
        r = Reply(status, _body_bytes(body), dict(headers or {}), delay, close, raw)
        with self._lock:
            self._replies.setdefault((method, path), []).append(r)
        return self

    def websocket(self, path, messages=(), close=1000, status=101, body=None, delay=0.0,
                  interval=0.0, hold=False):
        """Scripts a WebSocket for `path`: after the upgrade the server sends `messages`
        (str: text frame, bytes: binary frame, dict/list: JSON text frame, Frame: that
        frame), then a close frame with the code `close` (b"": without a code), drops the
        connection (`close="drop"`), or waits for the client to close (`close=None`). After
        the client's close frame it drops the connection, or with `hold` keeps it open
        until the server stops. A `status` other than 101 refuses the upgrade."""
        s = Stream(list(messages), close, status, _body_bytes(body), delay, interval, hold)
        with self._lock:
            self._streams.setdefault(path, []).append(s)
        return self

    def client_close_code(self, timeout=5.0):
        """The code of the first close frame a client sent; None when none came in time."""
        def first_close():
            return next((f for f in self.ws_frames if f.opcode == CLOSE), None)

        with self._frames_changed:
            self._frames_changed.wait_for(first_close, timeout)
            frame = first_close()
        if frame is None:
            return None
        return int.from_bytes(frame.payload[:2], "big") if len(frame.payload) >= 2 else 1005

    def _take_stream(self, path):
        with self._lock:
            queue = self._streams.get(path)
            if queue:
                return queue.pop(0) if len(queue) > 1 else queue[0]
        return None

    def _take(self, req):
        with self._lock:
            for key in ((req.method, req.path), (None, req.path)):
                queue = self._replies.get(key)
                if queue:
                    return queue.pop(0) if len(queue) > 1 else queue[0]
        return Reply(404, b'{"result":"error","message":"no scripted reply"}')

    def paths(self):
        return [r.path for r in self.requests]

    def wait_for_requests(self, count=1, timeout=10):
        """Waits until `count` requests have come in or `timeout` seconds have passed."""
        deadline = time.monotonic() + timeout
        while len(self.requests) < count and time.monotonic() < deadline:
            time.sleep(0.02)

    def stop(self):
        self._stopping.set()
        self.httpd.shutdown()
        self.httpd.server_close()


_bombs = {}


def gzip_bomb(inflated_size):
    """A raw answer: 200 with a gzip body of `inflated_size` zero bytes once decoded."""
    if inflated_size not in _bombs:
        z = zlib.compressobj(9, zlib.DEFLATED, 31)  # 31: the gzip wrapper
        chunk = bytes(1 << 20)
        parts = [z.compress(chunk) for _ in range(inflated_size // len(chunk))]
        _bombs[inflated_size] = b"".join(parts) + z.flush()
    body = _bombs[inflated_size]

    def write(wfile):
        wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                    b"Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" % len(body))
        wfile.write(body)
        wfile.flush()
    return write


def drip(every=1.0, head=b"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n"):
    """A raw answer: `head`, then one byte of body every `every` seconds, without end."""
    def write(wfile):
        wfile.write(head)
        wfile.flush()
        while True:
            time.sleep(every)
            wfile.write(b" ")
            wfile.flush()
    return write


def flood(head, piece, size, tail=b""):
    """A raw answer: `head`, then `piece` over and over until `size` bytes, then `tail`."""
    def write(wfile):
        wfile.write(head)
        for _ in range(size // len(piece)):
            wfile.write(piece)
        wfile.write(tail)
        wfile.flush()
    return write


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_certificates(directory):
    """A test CA and a server certificate for 127.0.0.1 and localhost."""
    d = str(directory)
    ca_key, ca_crt = os.path.join(d, "ca.key"), os.path.join(d, "ca.crt")
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_crt,
             "-days", "2", "-subj", "/CN=zemk test CA")
    crt, key = issue_certificate(directory, "server", "IP:127.0.0.1,DNS:localhost")
    return ca_crt, crt, key


def issue_certificate(directory, name, names):
    """A certificate `name`.crt (and its key) from the test CA of `directory`, for the
    subject alternative `names` ("IP:::1,DNS:elsewhere.example")."""
    d = str(directory)
    ca_key, ca_crt = os.path.join(d, "ca.key"), os.path.join(d, "ca.crt")
    key, csr, crt = (os.path.join(d, f"{name}.{x}") for x in ("key", "csr", "crt"))
    ext = os.path.join(d, f"{name}.cnf")
    _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
             "-subj", f"/CN={name}")
    with open(ext, "w") as f:
        f.write(f"subjectAltName={names}\n")
    _openssl("x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key, "-CAcreateserial",
             "-out", crt, "-days", "2", "-extfile", ext)
    return crt, key
