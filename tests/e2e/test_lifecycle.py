"""Lifecycle commands and guest-tools: the request they send and how the answer is printed."""

import gzip
import json

import pytest

from conftest import TOKEN, remote

OK = {"result": "success", "message": "Done"}

COMMANDS = [
    (["start", "vm1"], "/vm/start"),
    (["stop", "vm1"], "/vm/stop"),
    (["shutdown", "vm1"], "/vm/shutdown"),
    (["pause", "vm1"], "/vm/pause"),
    (["resume", "vm1"], "/vm/resume"),
    (["suspend", "vm1"], "/vm/suspend"),
    (["restart", "vm1"], "/vm/restart"),
    (["guest-tools", "vm1"], "/vm/guesttools/attach"),
    (["guest-tools", "vm1", "--eject"], "/vm/guesttools/detach"),
]


@pytest.mark.parametrize("words,path", COMMANDS)
def test_each_command_sends_one_get_with_the_name_and_token(zemk, server, words, path):
    server.reply(path, body=OK)
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "Request completed successfully.\nDone\n", "")
    assert len(server.requests) == 1
    req = server.requests[0]
    assert (req.method, req.path, req.query) == ("GET", path, [("name", "vm1")])
    assert req.headers["x-auth-token"] == TOKEN
    assert req.body == b""


@pytest.mark.parametrize("name,raw", [
    ("a+b,c d", "name=a+b,c%20d"),
    ("VM1,VM2", "name=VM1,VM2"),
    (" my vm ", "name=%20my%20vm%20"),
    ("x&y=z#1%", "name=x%26y%3Dz%231%25"),
    ("Bücher", "name=B%C3%BCcher"),
])
def test_the_name_travels_as_typed_in_one_item(zemk, server, name, raw):
    server.reply("/vm/start", body=OK)
    r = zemk("start", name, *remote(server))
    assert r.status == 0
    assert [q.raw_query for q in server.requests] == [raw]
    assert server.requests[0].query == [("name", name)]


@pytest.mark.parametrize("status,body,headers,out", [
    (200, {"result": "SUCCESS", "message": "Started"}, {},
     "Request completed successfully.\nStarted\n"),
    (200, {"result": "error", "message": "VM is locked"}, {}, "Request errored.\nVM is locked\n"),
    (200, {"results": [{"name": "a", "result": "success", "message": "done"},
                       {"name": "b", "result": "error", "message": "not found"},
                       {"result": "error", "message": "no name"},
                       {"name": 7, "result": "Success"}]}, {},
     "a: done\nb: error \u2013 not found\n?: error \u2013 no name\n?: \n"),
    (200, {"results": []}, {}, ""),
    (200, {"results": [1, 2]}, {}, '{"results": [1, 2]}\n'),
    (200, {"result": "success"}, {}, '{"result": "success"}\n'),
    (200, [OK], {}, '[{"result": "success", "message": "Done"}]\n'),
    (200, "OK", {}, "OK\n"),
    (200, "", {}, "\n"),
    (200, b"\xff\xfeok \xc3", {}, "\ufffd\ufffdok \ufffd\n"),
    (200, gzip.compress(json.dumps(OK).encode(), mtime=0), {"Content-Encoding": "gzip"},
     "Request completed successfully.\nDone\n"),
    (404, {"message": "VM not found"}, {}, "\u274c HTTP 404: VM not found\n"),
    (404, "no such thing", {}, "\u274c HTTP 404: no such thing\n"),
    (500, {"message": ""}, {}, '\u274c HTTP 500: {"message": ""}\n'),
    (503, "", {}, "\u274c HTTP 503: \n"),
    (401, b"\x80denied", {}, "\u274c HTTP 401: \ufffddenied\n"),
])
def test_action_results_are_printed_and_the_status_stays_zero(zemk, server, status, body,
                                                               headers, out):
    server.reply("/vm/restart", status=status, body=body, headers=headers)
    r = zemk("restart", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")


@pytest.mark.parametrize("words,env", [
    (["--port=-1"], {}),
    (["--port", "-7"], {}),
    (["--server", "http://mac.local"], {}),
    (["--server", "mac:49152"], {}),
    ([], {"ZEMK_SERVER": ""}),
    ([], {"ZEMK_SERVER": "127.0.0.1", "ZEMK_PORT": "-5"}),
])
def test_a_url_that_cannot_be_built_ends_with_status_1(zemk, server, words, env):
    base = [] if "ZEMK_SERVER" in env else ["--server", "127.0.0.1"]
    r = zemk("start", "vm1", *base, "--token", TOKEN, *words, env=env)
    assert (r.status, r.stdout, r.stderr) == (1, "\u274c Failed to construct API URL\n", "")
    assert server.requests == []


def test_a_missing_name_is_a_usage_error(zemk, server):
    r = zemk("start", *remote(server))
    assert r.status == 64 and r.stdout == ""
    assert r.stderr.startswith("Error: ") and "Usage: zemk start" in r.stderr
    assert server.requests == []


def test_an_unreadable_port_is_a_usage_error(zemk, server):
    r = zemk("start", "vm1", "--server", "127.0.0.1", "--token", TOKEN, "--port", "web")
    assert r.status == 64 and r.stderr.startswith("Error: ")
    assert server.requests == []


def test_help_shows_the_examples(zemk):
    r = zemk("start", "--help")
    assert r.status == 0
    assert r.stdout.startswith(
        "OVERVIEW: Start a VM. Use comma-separated names to start multiple VMs.\n")
    assert r.stdout.endswith("\n\nEXAMPLES:\n  zemk start ubuntu\n")
    r = zemk("help", "guest-tools")
    assert "  --eject" in r.stdout and "  zemk guest-tools ubuntu --eject\n" in r.stdout
