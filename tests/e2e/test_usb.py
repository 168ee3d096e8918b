"""usb list, attach and detach: live USB passthrough."""

import pytest

from conftest import TOKEN, remote

OK = {"result": "success", "message": "Attached"}


@pytest.mark.parametrize("words,path,query", [
    (["usb", "attach", "vm1", "--index", "3"], "/vm/usb/attach", [("name", "vm1"), ("index", "3")]),
    (["usb", "detach", "win, 11", "--index=0"], "/vm/usb/detach",
     [("name", "win, 11"), ("index", "0")]),
    (["usb", "attach", "vm1", "--index", "-1"], "/vm/usb/attach",
     [("name", "vm1"), ("index", "-1")]),
])
def test_attach_and_detach(zemk, server, words, path, query):
    server.reply(path, body=OK)
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "Request completed successfully.\nAttached\n", "")
    assert [(q.method, q.path, q.query) for q in server.requests] == [("GET", path, query)]
    assert server.requests[0].headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("words", [
    ["usb", "attach", "vm1"],
    ["usb", "detach", "vm1", "--index", "two"],
    ["usb", "attach", "--index", "1"],
    ["usb", "attach", "vm1", "--index", "1", "--format", "json"],
])
def test_usage_errors_send_nothing(zemk, server, words):
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout) == (64, "") and r.stderr.startswith("Error: ")
    assert server.requests == []


def test_usb_alone_shows_its_help(zemk):
    r = zemk("usb")
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith("OVERVIEW: Manage USB device passthrough (macOS 27+).\n")
    subcommands = r.stdout.split("SUBCOMMANDS:\n")[1]
    assert [line.split()[0] for line in subcommands.splitlines()[:5] if line.startswith("  ")
            and not line.startswith("   ")] == ["list", "attach", "detach"]


@pytest.mark.parametrize("body,out", [
    ({"available": [{"index": 1, "name": "YubiKey"}, {"index": 2}],
      "attached": [{"name": "SanDisk"}]},
     "Available USB devices:\n  [1] YubiKey\n  [2] USB Device\nAttached to VM:\n  [0] SanDisk\n"),
    ({}, "Available USB devices:\n  (none)\nAttached to VM:\n  (none)\n"),
    ({"available": [{"index": 1}, "x"], "attached": {"index": 1}},
     "Available USB devices:\n  (none)\nAttached to VM:\n  (none)\n"),
    ({"result": "error", "message": "VM is not running"}, "\u274c VM is not running\n"),
    ({"result": "error"}, "Available USB devices:\n  (none)\nAttached to VM:\n  (none)\n"),
    ("not json", "not json\n"),
])
def test_list(zemk, server, body, out):
    server.reply("/vm/usb/list", body=body)
    r = zemk("usb", "list", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert [(q.path, q.query) for q in server.requests] == [("/vm/usb/list", [("name", "vm1")])]


@pytest.mark.parametrize("status,body,fmt,out", [
    (200, {"result": "error", "message": "x"}, "json", '{"result": "error", "message": "x"}\n'),
    (200, {"available": []}, "yaml", "Available USB devices:\n  (none)\nAttached to VM:\n  (none)\n"),
    (404, {"message": "VM not found"}, "text", "\u274c HTTP 404: VM not found\n"),
    (404, "missing", "json", '{"message":"HTTP 404: missing","result":"error"}\n'),
])
def test_list_formats_and_http_errors(zemk, server, status, body, fmt, out):
    server.reply("/vm/usb/list", status=status, body=body)
    r = zemk("usb", "list", "vm1", "--format", fmt, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
