"""The fake server itself: what it records and how it answers."""

import base64
import hashlib
import http.client
import json
import os
import socket
import ssl

import pytest

from fakeserver import BINARY, CLOSE, PING, PONG, TEXT, WS_GUID, ws_read_frame


def fetch(server, method, target, body=None, headers=None, tls_ca=None, timeout=5):
    if tls_ca:
        ctx = ssl.create_default_context(cafile=tls_ca)
        conn = http.client.HTTPSConnection("127.0.0.1", server.port, context=ctx, timeout=timeout)
    else:
        conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=timeout)
    conn.request(method, target, body=body, headers=headers or {})
    r = conn.getresponse()
    return r.status, r.read(), dict(r.getheaders())


def test_records_requests_and_answers_in_order(server):
    server.reply("/vm/start", body={"result": "success", "message": "one"})
    server.reply("/vm/start", status=500, body="two", headers={"X-Extra": "1"})
    s1, b1, _ = fetch(server, "GET", "/vm/start?name=a+b,c%20d&x=%26&flag", headers={"X-Auth-Token": "t"})
    s2, b2, h2 = fetch(server, "POST", "/vm/start", body=b'{"k":1}')
    s3, b3, _ = fetch(server, "GET", "/vm/start")
    assert (s1, json.loads(b1)["message"]) == (200, "one")
    assert (s2, b2, h2["X-Extra"]) == (500, b"two", "1")
    assert (s3, b3) == (500, b"two")
    first, second = server.requests[0], server.requests[1]
    assert first.raw_query == "name=a+b,c%20d&x=%26&flag"
    assert first.query == [("name", "a+b,c d"), ("x", "&"), ("flag", "")]
    assert first.headers["x-auth-token"] == "t"
    assert (second.method, second.body) == ("POST", b'{"k":1}')


def test_unscripted_paths_get_404(server):
    status, body, _ = fetch(server, "GET", "/nothing")
    assert status == 404 and b"no scripted reply" in body


def test_close_without_answer(server):
    server.reply("/vm/all", close=True)
    with pytest.raises((http.client.RemoteDisconnected, ConnectionError)):
        fetch(server, "GET", "/vm/all")


def test_tls_mode_with_test_ca(tls_server):
    tls_server.reply("/vm/all", body=[])
    status, body, _ = fetch(tls_server, "GET", "/vm/all", tls_ca=tls_server.ca_file)
    assert (status, body) == (200, b"[]")


class WsClient:
    """A bare WebSocket client: the upgrade request, then frames."""

    def __init__(self, server, target, tls_ca=None):
        sock = socket.create_connection(("127.0.0.1", server.port), timeout=5)
        if tls_ca:
            sock = ssl.create_default_context(cafile=tls_ca).wrap_socket(
                sock, server_hostname="127.0.0.1")
        self.sock, self.file = sock, sock.makefile("rb")
        self.key = base64.b64encode(os.urandom(16)).decode()
        sock.sendall((f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                      f"Connection: Upgrade\r\nSec-WebSocket-Key: {self.key}\r\n"
                      "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        self.status = int(self.file.readline().split()[1])
        self.headers = {}
        while (line := self.file.readline().decode().strip()):
            name, _, value = line.partition(":")
            self.headers[name.strip().lower()] = value.strip()

    def frame(self):
        return ws_read_frame(self.file)

    def send(self, opcode, payload=b""):
        mask = b"\x01\x02\x03\x04"
        self.sock.sendall(bytes([0x80 | opcode, 0x80 | len(payload)]) + mask +
                          bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))


def test_websocket_upgrade_frames_and_close(server):
    server.websocket("/ws/logs/my%20vm", messages=["hi", b"\x00\x01", {"k": "v"}], close=1001)
    c = WsClient(server, "/ws/logs/my%20vm?token=abc")
    expected = base64.b64encode(hashlib.sha1((c.key + WS_GUID).encode()).digest()).decode()
    assert (c.status, c.headers["sec-websocket-accept"]) == (101, expected)
    frames = [c.frame() for _ in range(4)]
    assert [(f.opcode, f.payload) for f in frames] == [
        (TEXT, b"hi"), (BINARY, b"\x00\x01"), (TEXT, b'{"k": "v"}'), (CLOSE, b"\x03\xe9")]
    c.send(CLOSE, b"\x03\xe9")
    assert server.client_close_code() == 1001
    req = server.requests[0]
    assert (req.method, req.path, req.query) == ("GET", "/ws/logs/my%20vm", [("token", "abc")])
    assert req.headers["upgrade"] == "websocket"


def test_websocket_waits_for_the_client_and_answers_ping_and_close(tls_server):
    tls_server.websocket("/ws/logs/a", close=None)
    c = WsClient(tls_server, "/ws/logs/a", tls_ca=tls_server.ca_file)
    c.send(PING, b"p")
    assert c.frame().opcode == PONG
    c.send(CLOSE, (1000).to_bytes(2, "big"))
    answer = c.frame()
    assert (answer.opcode, answer.payload) == (CLOSE, b"\x03\xe8")
    assert tls_server.client_close_code() == 1000


@pytest.mark.parametrize("script, expect_status", [
    (dict(status=401, body={"result": "error", "message": "Unauthorized"}), 401),
    (None, 404),  # nothing scripted: an ordinary 404
])
def test_websocket_upgrade_refused(server, script, expect_status):
    if script:
        server.websocket("/ws/logs/a", **script)
    c = WsClient(server, "/ws/logs/a")
    assert c.status == expect_status


def test_websocket_drop_ends_without_close_frame(server):
    server.websocket("/ws/logs/a", messages=["x"], close="drop")
    c = WsClient(server, "/ws/logs/a")
    assert c.frame().payload == b"x"
    assert c.frame() is None
    assert server.client_close_code(timeout=0.2) is None
