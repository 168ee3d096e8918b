"""Failures below HTTP: refused and dropped connections, non-HTTP answers, TLS verification.
They are printed on stdout with status 0 and never show the token or the query."""

import socket
import threading

import pytest

from conftest import TOKEN, remote

OK = {"result": "success", "message": "Started"}
SECRET_NAME = "vm-secret-name"


def assert_private(r):
    for text in (r.stdout, r.stderr):
        assert TOKEN not in text and SECRET_NAME not in text and "name=" not in text


@pytest.fixture
def raw_server():
    """Accepts connections, reads the request, writes `answer` bytes and closes."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    sock.listen(8)
    state = {"answer": b"", "count": 0}

    def serve():
        while True:
            try:
                conn, _ = sock.accept()
            except OSError:
                return
            with conn:
                conn.recv(65536)
                state["count"] += 1
                conn.sendall(state["answer"])

    threading.Thread(target=serve, daemon=True).start()
    yield sock.getsockname()[1], state
    sock.close()


def test_connection_refused(zemk, server):
    port = server.port
    server.stop()
    r = zemk("start", SECRET_NAME, "--server", "127.0.0.1", "--port", port, "--token", TOKEN)
    assert (r.status, r.stdout, r.stderr) == (
        0, "\u274c API error: Could not connect to the server.\n", "")
    assert_private(r)


def test_connection_closed_without_an_answer(zemk, server):
    server.reply("/vm/start", close=True)
    r = zemk("start", SECRET_NAME, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (
        0, "\u274c API error: The network connection was lost.\n", "")
    assert len(server.requests) == 1
    assert_private(r)


@pytest.mark.parametrize("answer", [
    b"garbage\r\n\r\n",
    b"\xff\xfe\x00\x01 not http at all",
    b"HTTP/1.1 banana\r\n\r\n",
])
def test_an_answer_that_is_not_http(zemk, raw_server, answer):
    port, state = raw_server
    state["answer"] = answer
    r = zemk("start", SECRET_NAME, "--server", "127.0.0.1", "--port", port, "--token", TOKEN)
    assert r.status == 0 and r.stderr == ""
    assert r.stdout.startswith("\u274c API error: ") and r.stdout.count("\n") == 1
    assert state["count"] == 1
    assert_private(r)


def test_a_body_cut_short(zemk, raw_server):
    port, state = raw_server
    state["answer"] = b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"result\":"
    r = zemk("start", SECRET_NAME, "--server", "127.0.0.1", "--port", port, "--token", TOKEN)
    assert (r.status, r.stdout, r.stderr) == (
        0, "\u274c API error: The network connection was lost.\n", "")


def test_a_line_break_in_the_token_is_never_sent(zemk, server):
    server.reply("/vm/start", body=OK)
    r = zemk("start", "vm1", *remote(server, token="t\r\nX-Injected: 1"))
    assert (r.status, r.stdout, r.stderr) == (
        0, "\u274c API error: A request header holds a line break.\n", "")
    assert server.requests == []


def test_https_with_an_untrusted_certificate_is_refused(zemk, tls_server):
    tls_server.reply("/vm/start", body=OK)
    r = zemk("start", SECRET_NAME, *remote(tls_server), "--secure")
    assert r.status == 0 and r.stderr == ""
    assert r.stdout.startswith(
        "\u274c API error: A TLS error occurred and a secure connection to the server cannot be "
        "made: ")
    assert "certificate" in r.stdout and r.stdout.count("\n") == 1
    assert tls_server.requests == []
    assert_private(r)


@pytest.mark.parametrize("variable", ["SSL_CERT_FILE", "SSL_CERT_DIR"])
def test_https_trusts_the_ca_named_by_the_environment(zemk, tls_server, tmp_path, variable):
    import os
    import shutil
    import subprocess
    tls_server.reply("/vm/guesttools/attach", body=OK)
    if variable == "SSL_CERT_FILE":
        value = tls_server.ca_file
    else:
        value = tmp_path / "certs"
        value.mkdir()
        digest = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", tls_server.ca_file],
                                capture_output=True, text=True, check=True).stdout.strip()
        shutil.copy(tls_server.ca_file, value / f"{digest}.0")
    r = zemk("guest-tools", "vm 1", *remote(tls_server), "--secure", env={variable: str(value)})
    assert (r.status, r.stdout, r.stderr) == (
        0, "Request completed successfully.\nStarted\n", "")
    req, = tls_server.requests
    assert (req.path, req.raw_query, req.headers["x-auth-token"]) == (
        "/vm/guesttools/attach", "name=vm%201", TOKEN)


def test_trust_certificate_never_bypasses_verification(zemk, tls_server):
    # Without --secure the flag passes, but the HTTPS server does not speak plain HTTP.
    r = zemk("start", "vm1", *remote(tls_server), "--trust-certificate")
    assert r.status == 0 and r.stdout.startswith("\u274c API error: ")
    assert tls_server.requests == []
