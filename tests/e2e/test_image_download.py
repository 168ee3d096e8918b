"""`images get`: the start request, the polls, the progress line and Ctrl+C."""

import signal
import time

import pytest

from conftest import TOKEN, remote
from terminal import Terminal

RESET = "\r\x1b[K"
STATUS = "/vm/images/status"
START = {"result": "success", "message": "Downloading Ubuntu", "file": "ubuntu.iso"}
GB = 1073741824


def download(status="downloading", file="ubuntu.iso", **fields):
    return {"downloads": [{"file": file, "status": status, **fields}]}


def answer(**reply):
    """A poll answer given as the fake server's reply options rather than a body."""
    return (reply,)


def script(server, start, polls):
    """The start answer and the status answers in order (the last one repeats)."""
    server.reply("/vm/images/get", body=start)
    for poll in polls:
        if isinstance(poll, tuple):
            server.reply(STATUS, **poll[0])
        else:
            server.reply(STATUS, body=poll)


def test_a_download_is_followed_to_the_end_with_polls_a_second_apart(zemk, server):
    script(server, START, [
        download(progress=0.426, bytesDownloaded=524288000, totalBytes=GB,
                 speedBytesPerSec=10485760),
        download(progress=0.5, bytesDownloaded=GB // 2, totalBytes=GB),
        download("done", progress=1, bytesDownloaded=GB, totalBytes=GB)])
    r = zemk("images", "get", "ubuntu", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == (
        "→ Downloading Ubuntu\n\n"
        + RESET + "ubuntu.iso   42% [========>           ]  500.0 MB / 1.00 GB  10.0 MB/s  ETA 52s"
        + RESET + "ubuntu.iso   50% [==========>         ]  512.0 MB / 1.00 GB"
        + RESET + "✅ ubuntu.iso — Complete (1.00 GB)\n")
    check, start, *polls = server.requests
    assert check.path == "/api/token-info"
    assert (start.path, start.query) == ("/vm/images/get", [("q", "ubuntu")])
    assert [(p.method, p.path, p.raw_query) for p in polls] == [("GET", STATUS, "")] * 3
    assert all(r.headers["x-auth-token"] == TOKEN for r in server.requests)
    # The first poll comes at once, the others at least a second after the answer before.
    assert polls[0].at - start.at < 0.9
    assert all(b.at - a.at >= 1.0 for a, b in zip(polls, polls[1:]))


@pytest.mark.parametrize("polls,tail,status", [
    ([download("resolving"), download("done")],
     RESET + "⏳ Resolving download URL..." + RESET + "✅ ubuntu.iso — Complete\n", 0),
    ([download(totalBytes=0, speedBytesPerSec=2048), download("error", error="disk full")],
     RESET + "ubuntu.iso  downloading...  ... / ?  2.0 KB/s"
     + RESET + "❌ Download failed: disk full\n", 1),
    ([download("error", error=7)], RESET + "❌ Download failed: Unknown error\n", 1),
    ([download("cancelled")], RESET + "⚠️  Download was cancelled.\n", 0),
    # Other downloads, a case-different name, failed polls: nothing shown, polling goes on.
    ([{"downloads": [{"file": "Ubuntu.ISO", "status": "error"}, {"status": "done"}]},
      answer(status=500, body=b"<html>"), answer(close=True), {"downloads": "x"},
      download("done", totalBytes=1536)],
     RESET + "✅ ubuntu.iso — Complete (1.5 KB)\n", 0),
    ([download(status=None, progress=1.0, totalBytes=10, bytesDownloaded=10,
               speedBytesPerSec=5), download("done")],
     RESET + "ubuntu.iso  100% [====================]  10 B / 10 B  5 B/s"
     + RESET + "✅ ubuntu.iso — Complete\n", 0),
    # Values far outside what a download can be: clamped or left out, never a crash.
    ([download(progress=1.7e308, totalBytes=10, bytesDownloaded=-2**63,
               speedBytesPerSec=1.7e308), download("done", totalBytes=2**64)],
     RESET + "ubuntu.iso  9223372036854775807% [" + "=" * 200 + "]  -9223372036854775808 B / 10 B"
     + RESET + "✅ ubuntu.iso — Complete\n", 0),
    ([download(progress=-1e300, totalBytes=1e300, speedBytesPerSec=1e-300), download("done")],
     RESET + "ubuntu.iso  downloading...  ... / ?  0 B/s" + RESET + "✅ ubuntu.iso — Complete\n",
     0),
])
def test_poll_answers(zemk, server, polls, tail, status):
    script(server, START, polls)
    r = zemk("images", "get", "ubuntu", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (status, "→ Downloading Ubuntu\n\n" + tail, "")
    assert server.paths()[2:] == [STATUS] * len(polls)


@pytest.mark.parametrize("reply,out", [
    ({"body": {"result": "error", "message": "No image named 'x'", "file": "x.iso"}},
     "❌ No image named 'x'\n"),
    ({"body": {"result": "success", "message": "ubuntu.iso is already downloaded",
               "file": "ubuntu.iso"}}, "→ ubuntu.iso is already downloaded\n"),
    ({"body": {"result": "success", "message": "Queued"}}, "→ Queued\n"),
    ({"body": {"result": "success", "file": ""}}, ""),
    ({"body": b"<html>", "status": 502}, "❌ Empty or invalid response\n"),
    ({"body": [1]}, "❌ Empty or invalid response\n"),
    ({"body": b""}, "❌ Empty or invalid response\n"),
])
def test_a_start_answer_without_a_download_to_follow(zemk, server, reply, out):
    server.reply("/vm/images/get", **reply)
    r = zemk("images", "get", "x", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert server.paths() == ["/api/token-info", "/vm/images/get"]


def test_an_error_without_a_message_is_followed(zemk, server):
    script(server, {"result": "error", "file": "a.iso"}, [download("done", file="a.iso")])
    r = zemk("images", "get", "a", *remote(server))
    assert (r.status, r.stdout) == (0, "\n" + RESET + "✅ a.iso — Complete\n")


def test_a_failed_start_request(zemk, server):
    server.reply("/vm/images/get", close=True)
    r = zemk("images", "get", "ubuntu", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith("❌ API error: ") and r.stdout.count("\n") == 1


@pytest.fixture
def following(zemk, server):
    """`images get ubuntu` on a terminal (its controlling one), drawing its progress line."""
    started = []

    def start(cancel=None):
        script(server, {**START, "file": "Ubuntu 26.04.iso"},
               [download(file="Ubuntu 26.04.iso", progress=0.1, totalBytes=100,
                         bytesDownloaded=10)])
        server.reply("/vm/images/cancel", **(cancel or {"body": {"result": "success"}}))
        t = Terminal(zemk, "images", "get", "ubuntu", *remote(server), controlling=True)
        started.append(t)
        t.expect("Ubuntu 26.04.iso   10% [==>")
        return t

    yield start
    for t in started:
        t.close()


@pytest.mark.parametrize("cancel", [None, {"close": True}, {"delay": 1.0}])
def test_ctrl_c_cancels_the_download_on_the_server(following, server, cancel):
    t = following(cancel)
    t.send(b"\x03")
    status, _, err = t.wait()
    assert (status, err) == (0, "")
    assert t.screen.endswith(b"\r\n\r\n\xe2\x9a\xa0\xef\xb8\x8f  Download cancelled.\r\n")
    assert t.screen.count("Download cancelled".encode()) == 1
    cancels = [r for r in server.requests if r.path == "/vm/images/cancel"]
    assert [(r.query, r.raw_query) for r in cancels] == [
        ([("q", "Ubuntu 26.04.iso")], "q=Ubuntu%2026.04.iso")]
    assert cancels[0].headers["x-auth-token"] == TOKEN
    assert t.mode() == t.initial_mode


def test_ctrl_c_ends_the_follower_even_while_a_poll_hangs(following, server):
    t = following()
    server.reply(STATUS, delay=4.0, body=download("done", file="Ubuntu 26.04.iso"))
    time.sleep(1.5)  # the next poll is under way
    started = time.monotonic()
    t.send(b"\x03")
    assert t.wait()[0] == 0
    assert time.monotonic() - started < 3
    assert b"Complete" not in t.screen


def test_ctrl_c_before_the_download_started_kills_the_process(zemk, server):
    server.reply("/vm/images/get", delay=5.0, body=START)
    p = zemk.start("images", "get", "ubuntu", *remote(server))
    try:
        server.wait_for_requests(2)
        p.send_signal(signal.SIGINT)
        assert p.wait(timeout=10) == -signal.SIGINT
    finally:
        p.kill()
    assert "/vm/images/cancel" not in server.paths()
