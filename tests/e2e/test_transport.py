"""Failures below HTTP: refused and dropped connections, non-HTTP answers, TLS verification.
They are printed on stdout with status 0 and never show the token or the query."""

import os
import socket
import ssl
import threading

import pytest

from conftest import TOKEN, remote
from fakeserver import FakeServer, issue_certificate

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


# ---- IPv6 addresses and their zones ------------------------------------------


def loopback_interface():
    for _, name in socket.if_nameindex():
        with open(f"/sys/class/net/{name}/flags") as f:
            if int(f.read(), 16) & 0x8:  # IFF_LOOPBACK
                return name
    pytest.skip("no loopback interface")


def link_local_address():
    """(address, interface name, interface index) of a link-local IPv6 address here."""
    try:
        with open("/proc/net/if_inet6") as f:
            lines = f.read().splitlines()
    except OSError:
        lines = []
    for line in lines:
        address, index, _, scope, _, name = line.split()
        if scope == "20":
            return socket.inet_ntop(socket.AF_INET6, bytes.fromhex(address)), name, int(index, 16)
    pytest.skip("this machine has no link-local IPv6 address")


@pytest.fixture
def ipv6_tls_server(certificates):
    """start(certificate names): an HTTPS server on ::1 with a certificate of the test CA."""
    servers = []
    directory = os.path.dirname(certificates[0])

    def start(names):
        crt, key = issue_certificate(directory, names.replace(":", "_").replace(",", "_"), names)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(crt, key)
        try:
            servers.append(FakeServer(tls_context=ctx, host="::1"))
        except OSError:
            pytest.skip("no IPv6 on this machine")
        return servers[-1]
    yield start
    for s in servers:
        s.stop()


FOLLOWING = "  Following logs for 'vm1' \u2014 press Ctrl+C to stop.\n\n"


def secure_to(server, host, certificates):
    """The options and environment that reach `server` as `host` over HTTPS."""
    options = ["--server", host, "--port", server.port, "--token", TOKEN, "--secure"]
    return options, {"SSL_CERT_FILE": certificates[0]}


@pytest.mark.parametrize("spelling", ["::1", "::1%{lo}", "[::1%{lo}]"])
def test_a_certificate_for_another_name_is_refused_for_an_ipv6_address(
        zemk, ipv6_tls_server, certificates, spelling):
    server = ipv6_tls_server("DNS:elsewhere.example,IP:192.0.2.1")
    options, env = secure_to(server, spelling.format(lo=loopback_interface()), certificates)
    server.reply("/vm/start", body=OK)
    server.websocket("/ws/logs/vm1", messages=[{"result": "error"}])
    r = zemk("start", SECRET_NAME, *options, env=env)
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith("\u274c API error: A TLS error occurred and a secure connection "
                               "to the server cannot be made: SSL certificate problem: ")
    assert_private(r)
    r = zemk("logs", "vm1", "-f", *options, env=env)
    assert (r.status, r.stdout) == (1, FOLLOWING)
    assert r.stderr.startswith("\u274c A TLS error occurred and a secure connection to the "
                               "server cannot be made: SSL certificate problem: ")
    assert_private(r)
    assert server.requests == []


def test_the_zone_is_no_part_of_the_address_the_certificate_names(
        zemk, ipv6_tls_server, certificates):
    server = ipv6_tls_server("IP:::1")
    options, env = secure_to(server, "::1%" + loopback_interface(), certificates)
    server.reply("/vm/start", body=OK)
    server.websocket("/ws/logs/vm1", messages=[
        {"timestamp": "2026-03-01T10:15:30Z", "type": "info", "message": "up"}])
    r = zemk("start", "vm1", *options, env=env)
    assert (r.status, r.stdout, r.stderr) == (0, "Request completed successfully.\nStarted\n", "")
    r = zemk("logs", "vm1", "-f", *options, env=env)
    assert (r.status, r.stdout, r.stderr) == (0, FOLLOWING + "  2026-03-01 10:15:30  INFO   up\n",
                                              "")
    assert [q.headers["host"] for q in server.requests] == [f"[::1]:{server.port}"] * 2


def test_a_link_local_server_is_reached_through_its_zone(zemk):
    address, interface, index = link_local_address()
    try:
        server = FakeServer(host=f"{address}%{interface}")
    except OSError:
        pytest.skip("the link-local address cannot be bound here")
    try:
        server.reply("/vm/status", body={"state": "running"})
        for host in (f"{address}%{interface}", f"[{address}%{interface}]", f"{address}%{index}"):
            r = zemk("status", "vm1", "--server", host, "--port", server.port, "--token", TOKEN)
            assert (r.status, r.stdout, r.stderr) == (0, "running\n", ""), host
        assert [(q.path, q.headers["host"]) for q in server.requests] == [
            ("/vm/status", f"[{address}]:{server.port}")] * 3
    finally:
        server.stop()
