"""`images` and `images untracked`: the requests, the listings and the catalog table."""

import re

import pytest

from conftest import TOKEN, remote

LOCAL_MODE = ("❌ Local mode is only supported on macOS. "
              "Pass --server and --token to connect remotely.\n")
OK = {"result": "success", "message": "Done"}
TOKEN_INFO = "/api/token-info"


@pytest.mark.parametrize("args,path,query", [
    (["images"], "/vm/images", []),
    (["images", "list"], "/vm/images", []),
    (["images", "browse"], "/vm/images/browse", []),
    (["images", "status"], "/vm/images/status", []),
    (["images", "add", "--name", "Arch Linux", "--url", "https://m.example/a.iso?x=1&y=2",
      "--type", "windows"], "/vm/images/add",
     [("name", "Arch Linux"), ("url", "https://m.example/a.iso?x=1&y=2"), ("type", "windows")]),
    (["images", "add", "--file", "", "--type", "linux", "--url", "u", "--name", "n"],
     "/vm/images/add", [("name", "n"), ("url", "u"), ("type", "linux"), ("file", "")]),
    (["images", "remove", "custom-a1b2c3d4"], "/vm/images/remove", [("q", "custom-a1b2c3d4")]),
    (["images", "remove", "--delete-file", "My ISO"], "/vm/images/remove",
     [("q", "My ISO"), ("deleteFile", "1")]),
    (["images", "delete", " Ubuntu 26.04 LTS "], "/vm/images/delete",
     [("q", " Ubuntu 26.04 LTS ")]),
    (["images", "cancel", "ubuntu"], "/vm/images/cancel", [("q", "ubuntu")]),
    (["images", "cancel", ""], "/vm/images/cancel", [("q", "")]),
    (["images", "cancel"], "/vm/images/status", []),
    (["images", "untracked"], "/vm/images/untracked", []),
    (["images", "untracked", "list"], "/vm/images/untracked", []),
    (["images", "untracked", "delete", "Old Ubuntu+1.iso"], "/vm/images/untracked/delete",
     [("file", "Old Ubuntu+1.iso")]),
    (["images", "untracked", "delete-all"], "/vm/images/untracked/deleteAll", []),
])
def test_each_command_checks_the_token_then_sends_one_get(zemk, server, args, path, query):
    server.reply(path, body=OK)
    r = zemk(*args, *remote(server))
    assert (r.status, r.stderr) == (0, "")
    check, req = server.requests
    assert (check.method, check.path, check.raw_query) == ("GET", TOKEN_INFO, "")
    assert (req.method, req.path, req.query, req.body) == ("GET", path, query, b"")
    assert check.headers["x-auth-token"] == req.headers["x-auth-token"] == TOKEN
    if not query:
        assert req.raw_query == "" and "?" not in req.path


def test_values_are_percent_encoded_as_typed(zemk, server):
    zemk("images", "delete", "Ubuntu 26.04 LTS", *remote(server))
    zemk("images", "untracked", "delete", "a&b=c#d%.iso", *remote(server))
    assert [r.raw_query for r in server.requests[1::2]] == [
        "q=Ubuntu%2026.04%20LTS", "file=a%26b%3Dc%23d%25.iso"]


def test_group_words_alone_run_their_default_list(zemk, server):
    server.reply("/vm/images", body={"iso": ["a.iso"], "ipsw": []})
    server.reply("/vm/images/untracked", body={"files": []})
    assert zemk("images", *remote(server)).stdout == zemk("images", "list", *remote(server)).stdout
    assert zemk("images", "--format", "json", *remote(server)).stdout == (
        '{"iso": ["a.iso"], "ipsw": []}\n')
    untracked = zemk("images", "untracked", *remote(server))
    assert untracked.stdout == zemk("images", "untracked", "list", *remote(server)).stdout
    assert "No untracked files" in untracked.stdout


NO_UNTRACKED = "\nNo untracked files — every file in the images folder is accounted for.\n\n"
UNTRACKED_HEAD = ("\nUntracked files (not in the catalog, not attached to any "
                  "VM/snapshot/template):\n\n")
STATUS_TAIL = "\nTo cancel: zemk images cancel <alias|name>\n\n"


@pytest.mark.parametrize("args,path,status,body,out", [
    (["list"], "/vm/images", 200, {"iso": ["a.iso", "b c.iso"], "ipsw": ["m.ipsw"]},
     "\nISO images:\n\n  a.iso\n  b c.iso\n\nIPSW images (macOS):\n\n  m.ipsw\n\n"),
    (["list"], "/vm/images", 200, {"iso": []},
     "\nISO images:\n\n  (none)\n\nIPSW images (macOS):\n\n  (none)\n\n"),
    (["list"], "/vm/images", 200, {"iso": ["a.iso", 3], "ipsw": "m.ipsw"},
     "\nISO images:\n\n  (none)\n\nIPSW images (macOS):\n\n  (none)\n\n"),
    (["list"], "/vm/images", 500, {"result": "error", "message": "Folder missing"},
     "❌ Folder missing\n"),
    (["list"], "/vm/images", 200, {"result": "error"},
     "\nISO images:\n\n  (none)\n\nIPSW images (macOS):\n\n  (none)\n\n"),
    (["list"], "/vm/images", 502, b"<html>Bad gateway</html>", "<html>Bad gateway</html>\n"),
    (["list"], "/vm/images", 200, b"", "\n"),
    (["list", "--format", "json"], "/vm/images", 500, b'{"a":\t1}', '{"a":\t1}\n'),
    (["list", "--format", "JSON"], "/vm/images", 200, {"iso": ["a.iso"]},
     "\nISO images:\n\n  a.iso\n\nIPSW images (macOS):\n\n  (none)\n\n"),
    (["status"], "/vm/images/status", 200,
     {"downloads": [{"file": "a.iso", "status": "downloading", "progress": 0.426},
                    {"status": "resolving"},
                    {"file": "b.iso", "status": "done", "progress": 1},
                    {"file": "c.iso", "status": "downloading", "progress": 0.996},
                    {"file": "d.iso", "status": "Downloading", "progress": 0.5}]},
     "\nActive downloads:\n\n  a.iso  [downloading]  43%\n  ?  [resolving]  0%\n"
     "  c.iso  [downloading]  100%\n" + STATUS_TAIL),
    (["status"], "/vm/images/status", 200,
     {"downloads": [{"file": "b.iso", "status": "done"}, {"file": "e.iso", "status": "error"}]},
     "No active downloads.\n"),
    (["status"], "/vm/images/status", 200, {"downloads": []}, "No active downloads.\n"),
    (["status"], "/vm/images/status", 500, {"result": "error", "message": "Busy"},
     '{"result": "error", "message": "Busy"}\n'),
    (["status"], "/vm/images/status", 200, {"downloads": [1]}, '{"downloads": [1]}\n'),
    (["status", "--format", "json"], "/vm/images/status", 200, {"downloads": []},
     '{"downloads": []}\n'),
    (["cancel"], "/vm/images/status", 200,
     {"downloads": [{"file": "a.iso", "status": "resolving", "progress": "x"}]},
     "\nActive downloads:\n\n  a.iso  [resolving]  0%\n" + STATUS_TAIL),
    (["untracked", "list"], "/vm/images/untracked", 200,
     {"files": [{"file": "a.iso", "fileSize": 1500000, "modifiedDate": "2026-01-02 10:00"},
                {"file": "b.iso", "fileSize": 0},
                {"fileSize": 1, "modifiedDate": "yesterday"},
                {"file": "c.iso", "fileSize": 2250000000, "modifiedDate": "today"}]},
     UNTRACKED_HEAD + "  a.iso  (1.5 MB, modified 2026-01-02 10:00)\n"
     "  b.iso  (Zero KB, modified )\n    (1 byte, modified yesterday)\n"
     "  c.iso  (2.25 GB, modified today)\n\n"),
    (["untracked", "list"], "/vm/images/untracked", 200, {"files": []}, NO_UNTRACKED),
    (["untracked", "list"], "/vm/images/untracked", 200, {}, NO_UNTRACKED),
    (["untracked", "list"], "/vm/images/untracked", 200, {"files": [{"file": "a"}, "b"]},
     NO_UNTRACKED),
    (["untracked", "list"], "/vm/images/untracked", 500, {"result": "error", "message": "No"},
     "❌ No\n"),
    (["untracked", "list", "--format", "json"], "/vm/images/untracked", 500, b"oops",
     "oops\n"),
    # An object that came with a failed status is the failure, never an empty listing.
    (["list"], "/vm/images", 401, {"error": "Unauthorized"},
     '\u274c HTTP 401: {"error": "Unauthorized"}\n'),
    (["untracked", "list"], "/vm/images/untracked", 500, {"message": "Folder gone"},
     "\u274c HTTP 500: Folder gone\n"),
    (["browse"], "/vm/images/browse", 503, {}, "\u274c HTTP 503: {}\n"),
])
def test_listings(zemk, server, args, path, status, body, out):
    server.reply(path, status=status, body=body)
    r = zemk("images", *args, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")


@pytest.mark.parametrize("progress,shown", [(b"1e306", r"1\d{308}"), (b"1.7e308", "inf"),
                                            (b"-0.004", "-0"), (b"true", "0")])
def test_download_status_shows_any_progress_it_is_sent(zemk, server, progress, shown):
    server.reply("/vm/images/status",
                 body=b'{"downloads":[{"file":"a","status":"resolving","progress":%s}]}' % progress)
    r = zemk("images", "status", *remote(server))
    assert r.status == 0
    assert re.fullmatch(r"\nActive downloads:\n\n  a  \[resolving\]  " + shown + "%\n"
                        + re.escape(STATUS_TAIL), r.stdout)


HEADER = "TYPE   ALIAS                 NAME                        FILE" + " " * 34 + "STATUS"


def test_catalog_table_counts_what_the_user_sees(zemk, server):
    server.reply("/vm/images/browse", body={
        "macos": [{"alias": "sequoia", "name": "macOS Sequoia 15.4", "file": "Sequoia.ipsw",
                   "downloaded": True}],
        "linux": [
            {"alias": "a" * 22, "name": "N" * 30, "file": "f" * 38, "downloaded": True,
             "custom": True},
            {"alias": "café", "name": "日本語 Linux", "file": "👨‍👩‍👧.iso", "custom": True},
            {"alias": "x", "downloaded": "yes", "custom": 1},
        ]})
    r = zemk("images", "browse", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert len(HEADER) == 101
    assert r.stdout == "\n".join([
        "",
        HEADER,
        "─" * 101,
        "macOS  sequoia               macOS Sequoia 15.4          Sequoia.ipsw" + " " * 26
        + "✓ Downloaded",
        "ISO    " + "a" * 21 + " " + "N" * 27 + " " + "f" * 37 + " " + "✓ Downloaded [custom]",
        "ISO    café" + " " * 18 + "日本語 Linux" + " " * 19 + "👨‍👩‍👧.iso" + " " * 33
        + "Not Downloaded [custom]",
        "ISO    x" + " " * 21 + " " * 28 + " " * 38 + "Not Downloaded",
        "", ""])


@pytest.mark.parametrize("body", [{}, {"macos": "x", "linux": [{"alias": "a"}, 2]}])
def test_an_empty_catalog_still_shows_its_header(zemk, server, body):
    server.reply("/vm/images/browse", body=body)
    r = zemk("images", "browse", *remote(server))
    assert r.stdout == "\n" + HEADER + "\n" + "─" * 101 + "\n\n"


@pytest.mark.parametrize("args", [
    ["add", "--name", "n", "--url", "u", "--type", "linux"], ["remove", "x"], ["delete", "x"],
    ["cancel", "x"], ["untracked", "delete", "x"], ["untracked", "delete-all"]])
@pytest.mark.parametrize("status,body,out", [
    (200, {"result": "success", "message": "Removed"},
     "Request completed successfully.\nRemoved\n"),
    (200, {"result": "error", "message": "No such entry"}, "Request errored.\nNo such entry\n"),
    (404, {"result": "error", "message": "Not found"}, "❌ HTTP 404: Not found\n"),
])
def test_changes_print_the_action_result(zemk, server, args, status, body, out):
    server.reply("/api/token-info", status=404, body=b"")
    for path in ("/vm/images/add", "/vm/images/remove", "/vm/images/delete",
                 "/vm/images/cancel", "/vm/images/untracked/delete",
                 "/vm/images/untracked/deleteAll"):
        server.reply(path, status=status, body=body)
    r = zemk("images", *args, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")


@pytest.mark.parametrize("args", [["list"], ["status"], ["browse"], ["untracked"],
                                  ["remove", "x"]])
def test_a_transport_failure_is_printed_with_status_0(zemk, server, args):
    for path in ("/vm/images", "/vm/images/status", "/vm/images/browse",
                 "/vm/images/untracked", "/vm/images/remove"):
        server.reply(path, close=True)
    r = zemk("images", *args, *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith("❌ API error: ") and r.stdout.count("\n") == 1
    assert TOKEN not in r.stdout


SCOPED = {"type": "scoped", "scope": "admin", "vmNames": ["*"],
          "extendedPermissions": {"images": False, "networks": True}}


@pytest.mark.parametrize("args", [["images"], ["images", "get", "ubuntu"],
                                  ["images", "untracked", "delete-all"],
                                  ["images", "cancel"]])
def test_a_token_without_the_images_permission_is_refused(zemk, server, args):
    server.reply(TOKEN_INFO, body=SCOPED)
    r = zemk(*args, *remote(server))
    assert (r.status, r.stdout) == (1, "")
    assert r.stderr == ("error: This token is scoped to [All VMs] (admin). The 'images' command "
                        "requires an Admin token scoped to All VMs with the 'images' extended "
                        "permission.\n")
    assert server.paths() == [TOKEN_INFO]


def test_a_token_with_the_images_permission_goes_on(zemk, server):
    server.reply(TOKEN_INFO, body={**SCOPED, "extendedPermissions": {"images": True}})
    server.reply("/vm/images/untracked/deleteAll", body=OK)
    r = zemk("images", "untracked", "delete-all", *remote(server))
    assert (r.status, r.stdout) == (0, "Request completed successfully.\nDone\n")
    assert server.paths() == [TOKEN_INFO, "/vm/images/untracked/deleteAll"]


@pytest.mark.parametrize("args", [["images"], ["images", "get", "x"], ["images", "cancel"],
                                  ["images", "untracked", "delete", "f"]])
def test_preflight_failures(zemk, server, args):
    r = zemk(*args)
    assert (r.status, r.stdout, r.stderr) == (1, "", LOCAL_MODE)
    r = zemk(*args, "--server", "127.0.0.1", "--port=-1", "--token", TOKEN)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: Failed to construct API URL\n")
    assert server.requests == []


@pytest.mark.parametrize("args", [
    ["add", "--url", "u", "--type", "linux"], ["add", "--name", "n", "--type", "linux"],
    ["add", "--name", "n", "--url", "u"], ["remove"], ["delete"], ["get"],
    ["untracked", "delete"], ["cancel", "--format", "json"], ["remove", "x", "--delete-file=1"]])
def test_usage_errors_send_nothing(zemk, server, args):
    r = zemk("images", *args, *remote(server))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: ") and "Usage: zemk images " in r.stderr
    assert server.requests == []
