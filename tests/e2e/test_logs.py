"""`logs list`, `logs clear` and `logs list -f`, the live stream over a WebSocket."""

import json
import os
import select
import signal
import time

import pytest

from conftest import TOKEN, remote
from fakeserver import CLOSE, Frame

ENTRIES = [
    {"timestamp": "2026-03-01T10:15:30Z", "type": "info", "message": "VM started"},
    {"timestamp": "2026-03-01T10:16:00+01:00", "type": "warning", "message": "Disk almost full"},
    {"timestamp": "2026-03-01T10:17:00.500Z", "type": "ok", "message": "fraction kept"},
    {"message": "no time, no type"},
]
LISTED = [
    "  2026-03-01 19:15:30  INFO   VM started",
    "  2026-03-01 18:16:00  WARNI  Disk almost full",
    "  2026-03-01T10:17:00.500Z  OK     fraction kept",
    "    INFO   no time, no type",
]
ANNOUNCE = "  Following logs for '{}' \u2014 press Ctrl+C to stop.\n\n"


def test_listing_sends_name_and_limit_and_prints_local_times(zemk, server):
    server.reply("/vm/logs", body={"logs": ENTRIES})
    r = zemk("logs", "vm1", *remote(server), env={"TZ": "Asia/Tokyo"})
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == "\n  4 log entries\n\n" + "\n".join(LISTED) + "\n\n"
    [req] = server.requests
    assert (req.method, req.path, req.query) == ("GET", "/vm/logs", [("name", "vm1"), ("limit", "50")])
    assert req.headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("tz,timestamp,shown", [
    ("UTC", "0001-01-01T00:00:00Z", "0001-01-01 00:00:00"),
    ("UTC", "1600-02-29T12:00:00Z", "1600-02-29 12:00:00"),
    ("UTC", "2300-01-01T00:00:00Z", "2300-01-01 00:00:00"),
    ("UTC", "9999-12-31T23:59:59Z", "9999-12-31 23:59:59"),
    ("Asia/Tokyo", "2300-01-01T00:00:00-05:00", "2300-01-01 14:00:00"),
])
def test_listing_times_of_any_year_are_themselves(zemk, server, tz, timestamp, shown):
    server.reply("/vm/logs", body={"logs": [{"timestamp": timestamp, "type": "info",
                                             "message": "m"}]})
    r = zemk("logs", "vm1", *remote(server), env={"TZ": tz})
    assert (r.status, r.stdout, r.stderr) == (
        0, f"\n  1 log entry\n\n  {shown}  INFO   m\n\n", "")


@pytest.mark.parametrize("words,query", [
    (["logs", "list", "my vm", "--limit", "200"], [("name", "my vm"), ("limit", "200")]),
    (["logs", "list", "--limit", "-1", "a+b"], [("name", "a+b"), ("limit", "-1")]),
    (["logs", "list", "list", "--limit=0"], [("name", "list"), ("limit", "0")]),
])
def test_listing_query(zemk, server, words, query):
    server.reply("/vm/logs", body={"logs": []})
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout) == (0, "  No log entries found.\n")
    assert server.requests[0].query == query


@pytest.mark.parametrize("status,body,fmt,out", [
    (200, {"logs": ENTRIES[:1]}, "text", "\n  1 log entry\n\n  2026-03-01 10:15:30  INFO   VM started\n\n"),
    (200, {"logs": [ENTRIES[0], {"message": "m", "seq": 1}]}, "text", "  No log entries found.\n"),
    (200, {"logs": [ENTRIES[0], "text"]}, "text", "  No log entries found.\n"),
    (200, {"logs": {"a": ENTRIES[0]}}, "text", "  No log entries found.\n"),
    (200, {}, "text", "  No log entries found.\n"),
    (200, {"result": "error", "message": "VM not found"}, "text", "\u274c VM not found\n"),
    (200, {"result": "error", "logs": []}, "text", "  No log entries found.\n"),
    (200, [ENTRIES[0]], "text", json.dumps([ENTRIES[0]]) + "\n"),
    (200, "plain \xff", "text", "plain \xff\n"),
    (404, {"message": "VM not found"}, "text", "\u274c HTTP 404: VM not found\n"),
    (500, "boom", "json", '{"message":"HTTP 500: boom","result":"error"}\n'),
    (200, {"logs": ENTRIES}, "json", json.dumps({"logs": ENTRIES}) + "\n"),
    (200, {"logs": ENTRIES}, "yaml", "\n  4 log entries\n\n"),
])
def test_listing_output(zemk, server, status, body, fmt, out):
    server.reply("/vm/logs", status=status, body=body)
    r = zemk("logs", "list", "vm1", "--format", fmt, *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith(out)


def test_clear_sends_only_the_name_and_prints_the_action_result(zemk, server):
    server.reply("/vm/logs/clear", body={"result": "success", "message": "Logs cleared"})
    r = zemk("logs", "clear", "vm 1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "Request completed successfully.\nLogs cleared\n", "")
    [req] = server.requests
    assert (req.method, req.path, req.query) == ("GET", "/vm/logs/clear", [("name", "vm 1")])


# ---- following ---------------------------------------------------------------


@pytest.mark.parametrize("flag", ["-f", "--follow"])
def test_follow_prints_text_entries_until_the_server_closes(zemk, server, flag):
    server.websocket("/ws/logs/my%20vm", messages=[
        ENTRIES[0],
        b"\x00binary frames are ignored",
        {"status": "ready", "count": 3},  # JSON, but no entry
        "not json",
        json.dumps(ENTRIES[0]) + "\0 a NUL byte: all of it is no JSON",
        {"timestamp": "2026-03-01T10:15:31Z", "type": "error", "message": "second", "extra": 1},
        {"result": "ok", "message": "texts only, but no error"},
    ], close=1000)
    r = zemk("logs", "list", "my vm", flag, "--limit", "5", "--format", "json", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == ANNOUNCE.format("my vm") + (
        "  2026-03-01 10:15:30  INFO   VM started\n"
        "  2026-03-01 10:15:31  ERROR  second\n")
    [req] = server.requests
    assert (req.method, req.path, req.query) == ("GET", "/ws/logs/my%20vm", [("token", TOKEN)])
    assert "x-auth-token" not in req.headers
    assert server.client_close_code() == 1000  # the answer to the server's close


@pytest.mark.parametrize("name,path", [
    ("a/b?c#d", "/ws/logs/a/b%3Fc%23d"),
    ("Bücher+x:y@z", "/ws/logs/B%C3%BCcher+x:y@z"),
])
def test_follow_path_encoding_and_token_as_query_item(zemk, server, name, path):
    server.websocket(path, close=1000)
    token = "t+k/n=&%"
    r = zemk("logs", name, "-f", "--server", "127.0.0.1", "--port", server.port, "--token", token)
    assert r.status == 0
    [req] = server.requests
    assert (req.path, req.raw_query, req.query) == (
        path, "token=t+k/n%3D%26%25", [("token", token)])


@pytest.mark.parametrize("message,shown", [
    ({"result": "error", "message": "Invalid token"}, "Invalid token"),
    ({"result": "error"}, "Access denied"),
])
def test_an_error_message_ends_with_status_1(zemk, server, message, shown):
    server.websocket("/ws/logs/vm1", messages=[ENTRIES[0], message, ENTRIES[1]], close=None)
    r = zemk("logs", "vm1", "-f", *remote(server))
    assert (r.status, r.stderr) == (1, f"\u274c {shown}\n")
    assert r.stdout == ANNOUNCE.format("vm1") + "  2026-03-01 10:15:30  INFO   VM started\n"
    assert server.client_close_code() == 1000


@pytest.mark.parametrize("after,close,message", [
    ([], "drop", "\u274c The network connection was lost.\n"),
    ([Frame(3, b"")], None,
     "\u274c The WebSocket frame contained an illegal opcode.\n"),
])
def test_a_stream_that_breaks_ends_with_status_1(zemk, server, after, close, message):
    server.websocket("/ws/logs/vm1", messages=[ENTRIES[0], *after], close=close)
    r = zemk("logs", "vm1", "-f", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (
        1, ANNOUNCE.format("vm1") + "  2026-03-01 10:15:30  INFO   VM started\n", message)


def test_wss_is_verified_against_the_trusted_ca(zemk, tls_server):
    tls_server.websocket("/ws/logs/vm1", messages=[ENTRIES[0]], close=1000)
    r = zemk("logs", "vm1", "-f", "--secure", *remote(tls_server),
             env={"SSL_CERT_FILE": tls_server.ca_file})
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.endswith("VM started\n")


# The server's close frame ends the follower, with a code or without, whether the
# server then drops the connection (without a TLS goodbye) or waits for us to.
@pytest.mark.parametrize("secure", [False, True], ids=["ws", "wss"])
@pytest.mark.parametrize("code,answer", [(1000, 1000), (1001, 1001), (b"", 1000)],
                         ids=["1000", "1001", "no-code"])
@pytest.mark.parametrize("hold", [False, True], ids=["drop", "hold"])
def test_a_close_frame_ends_the_follower_silently(zemk, server, tls_server, secure, code, answer,
                                                  hold):
    target, options = (tls_server, ["--secure"]) if secure else (server, [])
    target.websocket("/ws/logs/vm1", messages=[ENTRIES[0]], close=code, hold=hold)
    r = zemk("logs", "vm1", "-f", *options, *remote(target), timeout=20,
             env={"SSL_CERT_FILE": tls_server.ca_file})
    assert (r.status, r.stdout, r.stderr) == (
        0, ANNOUNCE.format("vm1") + "  2026-03-01 10:15:30  INFO   VM started\n", "")
    assert target.client_close_code() == answer


@pytest.fixture
def stopped_port(server):
    port = server.port
    server.stop()
    return port


@pytest.mark.parametrize("case,message", [
    ("refused", "\u274c The server refused the log stream (HTTP 401).\n"),
    ("no-upgrade", "\u274c The server refused the log stream (HTTP 404).\n"),
    ("tls", "\u274c A TLS error occurred and a secure connection to the server cannot be made: "),
    ("plain-to-tls", "\u274c "),
    ("connect", "\u274c Could not connect to the server.\n"),
    ("huge-field", "\u274c The server's answer to the WebSocket upgrade is not valid.\n"),
])
def test_a_stream_that_cannot_be_set_up_is_an_error(zemk, server, tls_server, case, message):
    target, options, env = server, [], {}
    if case == "refused":
        server.websocket("/ws/logs/vm1", status=401, body={"result": "error"})
    elif case == "tls":
        target, options = tls_server, ["--secure"]
    elif case == "plain-to-tls":
        target = tls_server
    elif case == "connect":
        server.stop()
    elif case == "huge-field":  # refused, with a trailer field too large to hold
        server.reply("/ws/logs/vm1", raw=lambda wfile: wfile.write(
            b"HTTP/1.1 403 Forbidden\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-Pad: "
            + b"p" * (70 << 10) + b"\r\n\r\n"))
    r = zemk("logs", "vm1", "-f", *options, *remote(target), env=env)
    assert r.status == 1
    assert r.stdout == ANNOUNCE.format("vm1")
    assert r.stderr.startswith(message) and r.stderr.endswith("\n") and r.stderr.count("\n") == 1
    assert TOKEN not in r.stderr


@pytest.mark.parametrize("where", [["--server", "bad host"],
                                   ["--server", "127.0.0.1", "--port", "70000"]])
def test_unbuildable_stream_url(zemk, where):
    r = zemk("logs", "vm1", "-f", *where, "--token", "t")
    assert (r.status, r.stderr) == (1, "\u274c Failed to construct WebSocket URL\n")
    assert r.stdout == ANNOUNCE.format("vm1")


def test_local_mode_is_refused_before_the_announcement(zemk):
    r = zemk("logs", "vm1", "-f")
    assert (r.status, r.stdout) == (1, "")
    assert r.stderr.startswith("\u274c Local mode is only supported on macOS.")


def start_follower(zemk, server, name="vm1"):
    return zemk.start("logs", name, "-f", *remote(server))


def read_until(stream, text, timeout=10):
    """Reads `stream` until `text` has arrived; returns everything read."""
    seen = b""
    deadline = time.monotonic() + timeout
    while text.encode() not in seen:
        ready, _, _ = select.select([stream], [], [], max(0, deadline - time.monotonic()))
        assert ready, f"no {text!r} after {seen!r}"
        chunk = os.read(stream.fileno(), 4096)
        assert chunk, f"stream ended after {seen!r}"
        seen += chunk
    return seen.decode()


def test_ctrl_c_closes_the_stream_normally_and_exits_0(zemk, server):
    server.websocket("/ws/logs/vm1", messages=[ENTRIES[0]], close=None)
    p = start_follower(zemk, server)
    try:
        out = read_until(p.stdout, "VM started\n")
        p.send_signal(signal.SIGINT)
        assert p.wait(timeout=10) == 0
    finally:
        p.kill()
    assert out + p.stdout.read().decode() == (ANNOUNCE.format("vm1") +
                                              "  2026-03-01 10:15:30  INFO   VM started\n")
    assert p.stderr.read() == b""
    assert server.client_close_code() == 1000
    close = next(f for f in server.ws_frames if f.opcode == CLOSE)
    assert close.payload == b"\x03\xe8"  # the code, no reason


def test_ctrl_c_while_the_stream_is_being_opened_exits_0(zemk, server):
    server.websocket("/ws/logs/vm1", delay=20, close=None)
    p = start_follower(zemk, server)
    try:
        read_until(p.stdout, "press Ctrl+C to stop.\n\n")
        server.wait_for_requests()
        started = time.monotonic()
        p.send_signal(signal.SIGINT)
        assert p.wait(timeout=10) == 0
        assert time.monotonic() - started < 5
    finally:
        p.kill()
    assert p.stderr.read() == b""
