"""Replies a broken or hostile server may send: endless bodies, numbers no reader can
hold, control bytes meant for the terminal. Each command ends in bounded time with its
own failure form, and nothing that a pipe sees changes."""

import time

import pytest

from conftest import remote
from fakeserver import gzip_bomb

# Well past the most an answer may hold once decoded.
BOMB = 300 << 20
TOO_LARGE = "The response is too large."


@pytest.fixture
def workdir(tmp_path, monkeypatch):
    d = tmp_path / "work"
    d.mkdir()
    monkeypatch.chdir(d)
    return d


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


def test_resources_reports_a_reply_too_large(zemk, server):
    server.reply("/vm/resources", raw=gzip_bomb(BOMB))
    r = zemk("resources", "vm1", *remote(server), timeout=60)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith(f"Error: Resources unavailable: {TOO_LARGE}\n")
