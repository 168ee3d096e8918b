"""Replies a broken or hostile server may send: bodies that inflate without end, control
bytes meant for the terminal. Each command ends in bounded time with its own failure
form, and nothing that a pipe sees changes."""

import json
import os
import select
import subprocess
import time
import tty

import pytest

from conftest import remote
from fakeserver import drip, flood, gzip_bomb

# Well past the most an answer may hold once decoded.
BOMB = 300 << 20
TOO_LARGE = "The response is too large."


@pytest.mark.parametrize("words,path,stdout", [
    (["list"], "/vm/all", "\u274c Could not reach Halvora API\n"),
    (["info", "vm1"], "/vm/info", f"\u274c API error: {TOO_LARGE}\n"),
    (["start", "vm1"], "/vm/start", f"\u274c API error: {TOO_LARGE}\n"),
    (["screenshot", "vm1", "--output", "shot.png"], "/vm/screenshot",
     f"\u274c API error: {TOO_LARGE}\n"),
])
def test_a_reply_that_inflates_without_end_is_cut(zemk, server, workdir, words, path, stdout):
    server.reply(path, raw=gzip_bomb(BOMB))
    began = time.monotonic()
    r = zemk(*words, *remote(server), timeout=60)
    assert time.monotonic() - began < 30
    assert (r.status, r.stdout, r.stderr) == (0, stdout, "")
    assert list(workdir.iterdir()) == []


def test_a_declared_length_past_the_cap_is_refused_before_the_body(zemk, server):
    head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % BOMB
    server.reply("/vm/info", raw=drip(every=5.0, head=head))
    began = time.monotonic()
    r = zemk("info", "vm1", *remote(server))
    assert time.monotonic() - began < 4
    assert (r.status, r.stdout) == (0, f"\u274c API error: {TOO_LARGE}\n")


def test_resources_reports_a_reply_too_large(zemk, server):
    server.reply("/vm/resources", raw=gzip_bomb(BOMB))
    r = zemk("resources", "vm1", *remote(server), timeout=60)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith(f"Error: Resources unavailable: {TOO_LARGE}\n")


# ---- header fields and chunk lines -----------------------------------------

FIELD_TOO_LARGE = "A header field of the server's reply is too large."
HUGE_FIELD = b"X-Pad: " + b"p" * (70 << 10) + b"\r\n"
CHUNKED = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"


def answer(data):
    def write(wfile):
        wfile.write(data)
        wfile.flush()
    return write


# A 70 KB field in the header block, or in the trailer after the last chunk.
FIELD_REPLIES = {
    "header": CHUNKED + HUGE_FIELD + b"\r\n2\r\n{}\r\n0\r\n\r\n",
    "trailer": CHUNKED + b"\r\n2\r\n{}\r\n0\r\n" + HUGE_FIELD + b"\r\n",
}


@pytest.mark.parametrize("where", FIELD_REPLIES)
@pytest.mark.parametrize("words,path,stdout,stderr", [
    (["start", "vm1"], "/vm/start", f"\u274c API error: {FIELD_TOO_LARGE}\n", ""),
    (["list"], "/vm/all", "\u274c Could not reach Halvora API\n", ""),
    (["list", "--format", "json"], "/vm/all", "",
     f"\u274c Could not reach Halvora API: {FIELD_TOO_LARGE}\n"),
])
def test_a_field_too_large_is_a_transport_failure(zemk, server, where, words, path, stdout,
                                                  stderr):
    server.reply(path, raw=answer(FIELD_REPLIES[where]))
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, stdout, stderr)


@pytest.mark.parametrize("where", FIELD_REPLIES)
def test_watch_and_mcp_go_on_after_a_field_too_large(zemk, server, where):
    server.reply("/vm/all", raw=answer(FIELD_REPLIES[where]))
    r = zemk("watch", *remote(server), input="q")
    assert (r.status, r.stdout_bytes) == (0, b"\x1b[?25l\x1b[2J\x1b[H\x1b[2K"
                                          + "\u274c Could not reach Halvora API\n".encode()
                                          + b"\x1b[?25h\x1b[2J\x1b[H")

    calls = "".join(json.dumps({"jsonrpc": "2.0", "id": i, "method": "tools/call",
                                "params": {"name": "vm_list"}}) + "\n" for i in (1, 2))
    r = zemk("mcp", *remote(server), input=calls)
    replies = sorted((json.loads(line) for line in r.stdout.splitlines()), key=lambda m: m["id"])
    for reply in replies:
        assert reply["result"] == {"isError": True, "content": [
            {"type": "text", "text": f"Request to Halvora failed: {FIELD_TOO_LARGE}"}]}
    assert [m["id"] for m in replies] == [1, 2]


def run_measured(zemk, tmp_path, *args):
    """zemk run to its end: (status, stdout, peak resident bytes)."""
    out = tmp_path / "out"
    with open(out, "wb") as o:
        p = subprocess.Popen([zemk.binary, *map(str, args)], env=zemk.env(),
                             stdin=subprocess.DEVNULL, stdout=o, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    return p.returncode, out.read_text(), usage.ru_maxrss << 10


# Everything the server sends counts, not only the body: each stays small once decoded.
ENDLESS = {
    "trailer fields": flood(CHUNKED + b"\r\n2\r\n{}\r\n0\r\n", b"X-Pad: " + b"t" * 1017 + b"\r\n",
                            BOMB, b"\r\n"),
    "chunk extension": flood(CHUNKED + b"\r\n2;x=", b"e" * 65536, BOMB, b"\r\n{}\r\n0\r\n\r\n"),
    "chunk lines": flood(CHUNKED + b"\r\n", b"1;" + b"e" * 1017 + b"\r\n \r\n", BOMB,
                         b"2\r\n{}\r\n0\r\n\r\n"),
}


@pytest.mark.parametrize("reply", ENDLESS)
def test_everything_the_server_sends_counts_against_the_cap(zemk, server, tmp_path, reply):
    server.reply("/vm/start", raw=ENDLESS[reply])
    status, stdout, peak = run_measured(zemk, tmp_path, "start", "vm1", *remote(server))
    assert (status, stdout) == (0, f"\u274c API error: {TOO_LARGE}\n")
    assert peak < 700 << 20


@pytest.mark.parametrize("coding", ["gzip", "deflate"])
@pytest.mark.parametrize("words,path", [(["start", "vm1"], "/vm/start"),
                                        (["info", "vm1", "--format", "json"], "/vm/info")])
def test_an_empty_encoded_body_is_an_empty_body(zemk, server, coding, words, path):
    server.reply(path, body=b"").reply(path, body=b"", headers={"Content-Encoding": coding})
    plain = zemk(*words, *remote(server))
    encoded = zemk(*words, *remote(server))
    assert (encoded.status, encoded.stdout, encoded.stderr) == (
        plain.status, plain.stdout, plain.stderr)
    assert "decompressed" not in plain.stdout


# ---- a NUL byte in a body -------------------------------------------------

# JSON, then a NUL byte, then more: a body is all its bytes, so this one is no JSON.
NUL_BODY = b'{"result":"success","message":"Started","vms":[]}\x00<html>'


@pytest.mark.parametrize("words,path,status,stdout,stderr", [
    (["start", "vm1"], "/vm/start", 0, NUL_BODY.decode() + "\n", ""),
    (["info", "vm1"], "/vm/info", 0, NUL_BODY.decode() + "\n", ""),
    (["config", "disk", "list", "vm1"], "/vm/disk/list", 0, "\u274c Failed to decode response\n",
     ""),
    (["list"], "/vm/all", 0, "\u274c Could not reach Halvora API\n", ""),
    (["resources", "vm1"], "/vm/resources", 64, "",
     "Error: Resources unavailable: Invalid resources response (HTTP 200): parse error at byte "
     "50: syntax error while parsing value - unexpected NUL byte\n"),
    (["server-settings", "list"], "/api/config", 64, "",
     "Error: The server returned an invalid settings response.\n"),
])
def test_a_body_holding_a_nul_byte_is_no_json(zemk, server, words, path, status, stdout, stderr):
    server.reply(path, body=NUL_BODY)
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout) == (status, stdout)
    assert r.stderr.startswith(stderr) and (stderr or r.stderr == "")


# ---- control bytes from the server -----------------------------------------

EVIL = "a\x1b]0;pwned\x07b\x1b[2J\u009bc\x7f"
SHOWN = "a\\x1b]0;pwned\\x07b\\x1b[2J\\u009bc\\x7f"
ENTRY = {"timestamp": "2026-03-01T10:15:30Z", "type": "info", "message": EVIL}

# Where server text is printed: (words, scripted replies, stream it is printed on).
SINKS = {
    "action message": (["start", "vm1"], {"/vm/start": {"result": "success", "message": EVIL}},
                       "out"),
    "http error": (["start", "vm1"], {"/vm/start": (500, EVIL)}, "out"),
    "info rows": (["info", "vm1"], {"/vm/info": {"name": EVIL}}, "out"),
    "vm table": (["list"], {"/vm/all": {"vms": [{"name": EVIL}]}}, "out"),
    "log lines": (["logs", "vm1"], {"/vm/logs": {"logs": [ENTRY]}}, "out"),
    "validation error": (["resources", "vm1"],
                         {"/vm/resources": {"result": "error", "message": EVIL}}, "err"),
    "shell message": (["shell"], {"/vm/resources": {"result": "error", "message": EVIL}}, "out"),
    "image catalog": (["images", "browse"], {"/vm/images/browse": {"linux": [{"file": EVIL}]}},
                      "out"),
    "download file name": (["images", "get", "x"],
                           {"/vm/images/get": {"file": EVIL},
                            "/vm/images/status": {"downloads": [{"file": EVIL,
                                                                 "status": "done"}]}}, "out"),
    "download rows": (["images", "status"], {
        "/api/token-info": (404, ""),
        "/vm/images/status": {"downloads": [{"file": EVIL, "status": "downloading"}]}}, "out"),
    "download follower": (["images", "get", "x"], {
        "/api/token-info": (404, ""),
        "/vm/images/get": {"result": "success", "file": "f"},
        "/vm/images/status": {"downloads": [{"file": "f", "status": "error", "error": EVIL}]}},
        "out"),
}


def run_on_terminal(zemk, args, stdin=None):
    """zemk with stdout and stderr on one pseudo-terminal; everything it showed."""
    master, slave = os.openpty()
    try:
        tty.setraw(slave)  # bytes as written, no line-end translation
        p = subprocess.Popen([zemk.binary, *map(str, args)], env=zemk.env(),
                             stdin=subprocess.PIPE, stdout=slave, stderr=slave)
        p.communicate(stdin, timeout=30)
        shown = b""
        while select.select([master], [], [], 0.2)[0]:
            shown += os.read(master, 65536)
        return p.returncode, shown.decode("utf-8", "replace")
    finally:
        os.close(master)
        os.close(slave)


def script(server, replies):
    for path, reply in replies.items():
        if isinstance(reply, tuple):
            server.reply(path, status=reply[0], body=reply[1])
        else:
            server.reply(path, body=reply)


@pytest.mark.parametrize("sink", SINKS)
def test_control_bytes_are_shown_as_escapes_on_a_terminal(zemk, server, sink):
    words, replies, _ = SINKS[sink]
    script(server, replies)
    stdin = b"resources vm1\n" if words == ["shell"] else b""
    status, shown = run_on_terminal(zemk, [*words, *remote(server)], stdin)
    assert SHOWN in shown
    assert "\x1b]" not in shown and "\x07" not in shown and "\u009b" not in shown


@pytest.mark.parametrize("sink", SINKS)
def test_a_pipe_gets_the_bytes_unchanged(zemk, server, sink):
    words, replies, stream = SINKS[sink]
    script(server, replies)
    stdin = "resources vm1\n" if words == ["shell"] else ""
    r = zemk(*words, *remote(server), input=stdin)
    assert EVIL in (r.stdout if stream == "out" else r.stderr)
    assert SHOWN not in r.stdout + r.stderr


# A table cell is escaped before it is measured and padded: the columns after a cell that
# holds control bytes start where the header's do. (words, scripted replies, expected row)
ESC = "a\x1b[2Jb"  # shown as a\x1b[2Jb, nine characters
TABLE_ROWS = {
    "linked clones": (["linkedclone", "list", "vm1"],
                      {"/vm/linkedclone/list": {"clones": [
                          {"name": ESC, "createdDate": "2026-01-05T09:30:00Z"}]}},
                      "a\\x1b[2Jb".ljust(24) + "Jan 5, 2026, 9:30\u202fAM"),
    "checkpoints": (["checkpoint", "list", "vm1"],
                    {"/vm/checkpoint/list": {"checkpoints": [
                        {"name": "c", "date": "2026-01-05T09:30:00Z", "favorite": "Yes",
                         "notes": ESC}]}},
                    "c".ljust(24) + "Jan 5, 2026, 9:30\u202fAM".ljust(24) + "★    " + " " * 6
                    + "a\\x1b[2Jb"),
    "a cell cut to its width": (["config", "disk", "list", "vm1"],
                                {"/vm/disk/list": {"disks": [{"name": "disk\x07" * 3,
                                                              "type": "Dynamic"}]}},
                                "disk\\x07disk\\x".ljust(14) + " " * 38 + "0 GB".ljust(8)
                                + "Dynamic".ljust(10) + " " * 11 + "off"),
    "tokens": (["token", "list"],
               {"/api/tokens": {"tokens": [{"tokenId": "t1", "label": ESC, "vmNames": ["v"],
                                            "scope": "operator", "status": "ok"}]}},
               "t1".ljust(38) + "  " + "a\\x1b[2Jb".ljust(11) + "v".ljust(6)
               + "operator".ljust(12) + "ok"),
    "image catalog": (["images", "browse"],
                      {"/api/token-info": (404, ""),
                       "/vm/images/browse": {"linux": [{"alias": ESC, "name": "n"}]}},
                      "ISO".ljust(7) + "a\\x1b[2Jb".ljust(22) + "n".ljust(28) + " " * 38
                      + "Not Downloaded"),
    "log types": (["logs", "vm1"],
                  {"/vm/logs": {"logs": [{"timestamp": "2026-03-01T10:15:30Z", "type": "\x07",
                                          "message": "m"}]}},
                  "  2026-03-01 10:15:30  \\x07   m"),
}


@pytest.mark.parametrize("table", TABLE_ROWS)
def test_table_cells_are_escaped_before_they_are_padded(zemk, server, table):
    words, replies, row = TABLE_ROWS[table]
    script(server, replies)
    status, shown = run_on_terminal(zemk, [*words, *remote(server)])
    assert status == 0
    assert row in shown.split("\n")
