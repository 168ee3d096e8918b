"""`token`: scoped API tokens listed as a table, issued, changed and revoked."""

import pytest

from conftest import TOKEN, remote

LOCAL_MODE = ("❌ Local mode is only supported on macOS. "
              "Pass --server and --token to connect remotely.\n")
S = " "

TOKENS = {"tokens": [
    {"tokenId": "tok-1", "label": "CI", "vmNames": ["a", "b"], "scope": "operator",
     "status": "active"},
    {"tokenId": "x" * 40, "label": "日本語のラベル", "vmNames": "*", "scope": "administrator",
     "status": "disabled"},
    {"tokenId": "t3", "label": "release build bot", "vmNames": ["web1", "web2", "web3"],
     "scope": "admin"},
]}
RULE = "─" * (19 + 16 + 64)
TABLE = "\n".join([
    RULE,
    "TOKEN ID" + S * 30 + S * 2 + "LABEL" + S * 14 + "VMs" + S * 13 + "SCOPE" + S * 7 + "STATUS",
    RULE,
    "tok-1" + S * 33 + S * 2 + "CI" + S * 17 + "a,b" + S * 13 + "operator" + S * 4 + "active",
    "x" * 38 + S * 2 + "日本語のラベル" + S * 12 + S * 16 + "administrato" + "disabled",
    "t3" + S * 36 + S * 2 + "release build bot" + S * 2 + "web1,web2,web3" + S * 2 + "admin" + S * 7,
    RULE,
    "3 tokens",
]) + "\n"

ONE = "\n".join([
    "─" * 78,
    "TOKEN ID" + S * 30 + S * 2 + "LABEL" + S * 3 + "VMs" + S * 3 + "SCOPE" + S * 7 + "STATUS",
    "─" * 78,
    "t1" + S * 36 + S * 2 + "🚀🚀" + S * 6 + "a,b" + S * 3 + S * 12 + "?",
    "─" * 78,
    "1 token",
]) + "\n"

# LABEL and VMs are measured and padded in user-perceived characters: a combining mark or an
# emoji of several code points is one, so the next column starts where the header's does.
COMBINED = "\n".join([
    "─" * 83,
    "TOKEN ID" + S * 30 + S * 2 + "LABEL" + S * 8 + "VMs" + S * 3 + "SCOPE" + S * 7 + "STATUS",
    "─" * 83,
    "t1" + S * 36 + S * 2 + "Cafe\u0301 👍🏽 team" + S * 2 + "e\u0301,ü" + S * 3 + "operator"
    + S * 4 + "active",
    "─" * 83,
    "1 token",
]) + "\n"


@pytest.mark.parametrize("status,body,out", [
    (200, TOKENS, TABLE),
    (200, {"tokens": [{"tokenId": "t1", "label": "🚀🚀", "vmNames": ["a", "b"],
                       "status": "?"}]}, ONE),
    (200, {"tokens": [{"tokenId": "t1", "label": "Cafe\u0301 👍🏽 team",
                       "vmNames": ["e\u0301", "ü"], "scope": "operator", "status": "active"}]},
     COMBINED),
    (200, {"tokens": []}, "No scoped tokens.\n"),
    (200, [], "❌ Failed to load tokens: unknown error\n"),
    (200, {}, "❌ Failed to load tokens: unknown error\n"),
    (200, {"tokens": [{"tokenId": "t1"}, "t2"]}, "❌ Failed to load tokens: unknown error\n"),
    (200, {"tokens": {"tokenId": "t1"}}, "❌ Failed to load tokens: unknown error\n"),
    (200, "not json", "❌ Failed to load tokens: unknown error\n"),
    (403, {"result": "error", "message": "Master token required"},
     "❌ Failed to load tokens: unknown error\n"),
    (500, {"tokens": []}, "No scoped tokens.\n"),
])
def test_list(zemk, server, status, body, out):
    server.reply("/api/tokens", status=status, body=body)
    r = zemk("token", "list", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert [(q.method, q.path, q.raw_query) for q in server.requests] == [("GET", "/api/tokens", "")]
    assert server.requests[0].headers["x-auth-token"] == TOKEN


def test_list_reports_a_transport_failure(zemk, server):
    server.reply("/api/tokens", close=True)
    r = zemk("token", "list", *remote(server))
    assert r.status == 0 and r.stderr == ""
    assert r.stdout.startswith("❌ Failed to load tokens: ")
    assert "unknown error" not in r.stdout and r.stdout.count("\n") == 1


@pytest.mark.parametrize("words,query", [
    (["--label", "x"], [("label", "x"), ("vmNames", "*"), ("scope", "operator")]),
    (["--images", "--expires", "2027-12-31", "--label", "x"],
     [("label", "x"), ("vmNames", "*"), ("scope", "operator"), ("expiresOn", "2027-12-31"),
      ("images", "1")]),
    (["--label", "CI runner", "--vms", "build1,build 2", "--scope", "root", "--expires", "",
      "--networks", "--templates", "--images"],
     [("label", "CI runner"), ("vmNames", "build1,build 2"), ("scope", "root"),
      ("expiresOn", ""), ("templates", "1"), ("networks", "1"), ("images", "1")]),
    (["--label", "x", "--templates", "--expires", "tomorrow"],
     [("label", "x"), ("vmNames", "*"), ("scope", "operator"), ("expiresOn", "tomorrow"),
      ("templates", "1")]),
])
def test_create_sends_a_get_printed_as_an_action(zemk, server, words, query):
    server.reply("/api/tokens/create", body={"result": "success", "message": "Token: abc"})
    r = zemk("token", "create", *words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (
        0, "Request completed successfully.\nToken: abc\n", "")
    assert [(q.method, q.path, q.query, q.body) for q in server.requests] == [
        ("GET", "/api/tokens/create", query, b"")]


@pytest.mark.parametrize("words,method,path,query", [
    (["update", "t1"], "PUT", "/api/tokens/update", [("tokenId", "t1")]),
    (["update", "t1", "--expires", ""], "PUT", "/api/tokens/update",
     [("tokenId", "t1"), ("expiresOn", "")]),
    (["update", "t1", "--networks", "--scope", "admin"], "PUT", "/api/tokens/update",
     [("tokenId", "t1"), ("scope", "admin"), ("networks", "1")]),
    (["update", "t1", "--images", "--templates", "--networks", "--expires", "2030-01-01",
      "--scope", "operator", "--vms", "*", "--label", "new"], "PUT", "/api/tokens/update",
     [("tokenId", "t1"), ("label", "new"), ("vmNames", "*"), ("scope", "operator"),
      ("expiresOn", "2030-01-01"), ("templates", "1"), ("networks", "1"), ("images", "1")]),
    (["rotate", "t1"], "POST", "/api/tokens/rotate", [("tokenId", "t1")]),
    (["revoke", "t 1+2"], "DELETE", "/api/tokens/revoke", [("tokenId", "t 1+2")]),
    (["disable", "t1"], "POST", "/api/tokens/disable", [("tokenId", "t1")]),
    (["enable", "t1"], "POST", "/api/tokens/enable", [("tokenId", "t1")]),
])
def test_changes_use_their_method_with_query_items_and_no_body(zemk, server, words, method, path,
                                                               query):
    server.reply(path, body={"result": "success"})
    r = zemk("token", *words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "✓ Success.\n", "")
    [req] = server.requests
    assert (req.method, req.path, req.query, req.body) == (method, path, query, b"")
    assert "content-type" not in req.headers
    assert req.headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("status,body,out", [
    (200, {"result": "SUCCESS"}, "✓ Success.\n"),
    (200, {"result": "error", "message": "Unknown token"}, "✗ Unknown token\n"),
    (200, {"result": "error"}, '✗ {"result": "error"}\n'),
    (200, {"result": "error", "message": 3}, '✗ {"result": "error", "message": 3}\n'),
    (200, "rotated", "rotated\n"),
    (200, {"message": "no result"}, '{"message": "no result"}\n'),
    (404, {"result": "error", "message": "Unknown token"}, "❌ HTTP 404: Unknown token\n"),
    (500, "down", "❌ HTTP 500: down\n"),
])
def test_change_results_are_one_line(zemk, server, status, body, out):
    server.reply("/api/tokens/rotate", status=status, body=body)
    r = zemk("token", "rotate", "t1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")


def test_a_change_that_fails_in_transport_is_one_line(zemk, server):
    server.reply("/api/tokens/revoke", close=True)
    r = zemk("token", "revoke", "t1", *remote(server))
    assert r.status == 0 and r.stderr == ""
    assert r.stdout.startswith("❌ API error: ") and r.stdout.count("\n") == 1


@pytest.mark.parametrize("words", [["create"], ["create", "--vms", "a"], ["update"], ["rotate"],
                                   ["revoke"], ["disable"], ["enable"],
                                   ["list", "--format", "json"]])
def test_usage_errors_send_nothing(zemk, server, words):
    r = zemk("token", *words, *remote(server))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: ")
    assert server.requests == []


@pytest.mark.parametrize("words", [["list"], ["create", "--label", "x"], ["revoke", "t1"]])
def test_local_mode_is_refused(zemk, words):
    r = zemk("token", *words)
    assert (r.status, r.stdout, r.stderr) == (1, "", LOCAL_MODE)


def test_the_group_shows_its_examples(zemk):
    assert zemk("token", "--help").stdout.endswith(
        'EXAMPLES:\n  zemk token list\n  zemk token create --label "CI runner" --vms build1\n')
    assert zemk("token", "list", "--help").stdout.endswith("EXAMPLES:\n  zemk token list\n")


@pytest.mark.parametrize("words", [["list"], ["create", "--label", "x"], ["update", "t1"],
                                   ["enable", "t1"]])
def test_a_url_that_cannot_be_built_is_a_usage_error(zemk, words):
    r = zemk("token", *words, "--server", "127.0.0.1", "--port", "-1", "--token", TOKEN)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: Failed to construct API URL\n")
