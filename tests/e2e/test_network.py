"""`network`: host networks listed, shown, added, updated and deleted, under the networks scope."""

import pytest

from conftest import TOKEN, remote

OK = {"result": "success", "message": "Done"}
DONE = "Request completed successfully.\nDone\n"
LOCAL_MODE = ("❌ Local mode is only supported on macOS. "
              "Pass --server and --token to connect remotely.\n")
SCOPED_WITHOUT_NETWORKS = {"type": "scoped", "scope": "admin", "vmNames": ["*"],
                           "extendedPermissions": {"networks": False, "images": True}}
REFUSAL = ("error: This token is scoped to [All VMs] (admin). The 'networks' command requires an "
           "Admin token scoped to All VMs with the 'networks' extended permission.\n")
DEFAULTS = [("name", "lab"), ("type", "Shared"), ("mask", "255.255.255.0"), ("mtu", "1500"),
            ("enable", "true"), ("ipv6Enabled", "false")]


def command_requests(server):
    """The requests after the token-scope query, which every network command sends first."""
    assert server.requests[0].path == "/api/token-info"
    return [(r.method, r.path, r.query) for r in server.requests[1:]]


@pytest.mark.parametrize("words,path,query", [
    (["add", "lab"], "/network/add", DEFAULTS),
    (["add", "lab", "--disabled", "--ipv6"], "/network/add",
     DEFAULTS[:4] + [("enable", "false"), ("ipv6Enabled", "true")]),
    (["add", "lab", "--ipv6-prefix", "fd12:3456:7890::", "--interface", "en0", "--subnet",
      "192.168.70.0", "--mtu", "100", "--type", "host", "--mask", "255.255.0.0"], "/network/add",
     [("name", "lab"), ("type", "host"), ("mask", "255.255.0.0"), ("mtu", "100"),
      ("enable", "true"), ("ipv6Enabled", "false"), ("subnet", "192.168.70.0"),
      ("externalInterface", "en0"), ("ipv6Prefix", "fd12:3456:7890::")]),
    (["add", "my lab", "--interface", ""], "/network/add",
     [("name", "my lab")] + DEFAULTS[1:] + [("externalInterface", "")]),
    (["update", "lab"], "/network/update", [("oldname", "lab"), ("name", "lab")]),
    (["update", "lab", "--new-name", "lab2"], "/network/update",
     [("oldname", "lab"), ("name", "lab2")]),
    (["update", "lab", "--mtu", "9000"], "/network/update",
     [("oldname", "lab"), ("name", "lab"), ("mtu", "9000")]),
    (["update", "lab", "--interface", ""], "/network/update",
     [("oldname", "lab"), ("name", "lab"), ("externalInterface", "")]),
    (["update", "lab", "--disable", "--enable", "--no-ipv6", "--ipv6"], "/network/update",
     [("oldname", "lab"), ("name", "lab"), ("ipv6Enabled", "true"), ("ipv6Enabled", "false"),
      ("enable", "true"), ("enable", "false")]),
    (["update", "lab", "--enable", "--ipv6-prefix", "fd00::", "--no-ipv6", "--interface", "en1",
      "--mtu", "1280", "--mask", "255.0.0.0", "--subnet", "10.0.0.0", "--type", "Host",
      "--new-name", "lab2"], "/network/update",
     [("oldname", "lab"), ("name", "lab2"), ("type", "Host"), ("subnet", "10.0.0.0"),
      ("mask", "255.0.0.0"), ("mtu", "1280"), ("externalInterface", "en1"),
      ("ipv6Enabled", "false"), ("ipv6Prefix", "fd00::"), ("enable", "true")]),
    (["delete", "lab"], "/network/delete", [("name", "lab")]),
])
def test_changes_send_their_items_in_order(zemk, server, words, path, query):
    server.reply(path, body=OK)
    r = zemk("network", *words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, DONE, "")
    assert command_requests(server) == [("GET", path, query)]
    assert server.requests[1].headers["x-auth-token"] == TOKEN


def test_values_are_percent_encoded_as_typed(zemk, server):
    server.reply("/network/info", body={})
    zemk("network", "info", "lab one+two&x", *remote(server))
    assert server.requests[1].raw_query == "name=lab%20one+two%26x"


@pytest.mark.parametrize("words", [
    ["add", "lab", "--format", "json"], ["update", "lab", "--format", "text"],
    ["delete", "lab", "--format", "json"], ["add"], ["update"], ["delete"], ["info"],
    ["add", "lab", "--mtu", "big"], ["update", "lab", "--mtu", "1.5"], ["add", "lab", "--mtu"],
])
def test_usage_errors_send_nothing(zemk, server, words):
    r = zemk("network", *words, *remote(server))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: ")
    assert server.requests == []


@pytest.mark.parametrize("words", [["list"], ["info", "lab"], ["sources"], ["add", "lab"],
                                   ["update", "lab"], ["delete", "lab"]])
def test_a_token_without_the_networks_permission_is_refused(zemk, server, words):
    server.reply("/api/token-info", body=SCOPED_WITHOUT_NETWORKS)
    r = zemk("network", *words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (1, "", REFUSAL)
    assert server.paths() == ["/api/token-info"]


@pytest.mark.parametrize("words", [["list"], ["add", "lab"]])
def test_local_mode_is_refused(zemk, server, words):
    r = zemk("network", *words)
    assert (r.status, r.stdout, r.stderr) == (1, "", LOCAL_MODE)


def test_a_permitted_scoped_token_goes_on(zemk, server):
    server.reply("/api/token-info", body={**SCOPED_WITHOUT_NETWORKS,
                                          "extendedPermissions": {"networks": True}})
    server.reply("/network/list", body={"networks": ["lab", "Default"]})
    r = zemk("network", "list", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "lab\nDefault\n", "")
    assert server.paths() == ["/api/token-info", "/network/list"]


@pytest.mark.parametrize("status,body,format,out", [
    (200, {"networks": ["lab", "Default"]}, "text", "lab\nDefault\n"),
    (200, {"networks": []}, "text", "(none)\n"),
    (200, {"networks": ["lab", 1]}, "text", '{"networks": ["lab", 1]}\n'),
    (200, {"result": "error", "message": "Denied"}, "text", "❌ Denied\n"),
    (200, {"result": "Error", "message": "Denied"}, "text",
     '{"result": "Error", "message": "Denied"}\n'),
    (200, {"networks": ["lab"]}, "json", '{"networks": ["lab"]}\n'),
    (200, {"networks": ["lab"]}, "JSON", "lab\n"),
    (500, {"message": "Broken"}, "text", "❌ HTTP 500: Broken\n"),
    (500, "oops", "json", '{"message":"HTTP 500: oops","result":"error"}\n'),
])
def test_list(zemk, server, status, body, format, out):
    server.reply("/network/list", status=status, body=body)
    r = zemk("network", "list", "--format", format, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert command_requests(server) == [("GET", "/network/list", [])]
    assert server.requests[1].raw_query == ""


def rows(*values):
    labels = ["Name", "Type", "Enabled", "Subnet", "Mask", "MTU", "IPv6", "IPv6 Prefix",
              "Ext. Interface"]
    return "\n" + "".join(f"  {label:<14} : {value}\n" for label, value in zip(labels, values)) + "\n"


LAB = {"name": "lab", "type": "Shared", "enabled": "Yes", "subnet": "192.168.70.0",
       "mask": "255.255.255.0", "mtu": "1500", "ipv6": "No", "ipv6Prefix": "",
       "externalInterface": "Automatic", "extra": "ignored"}


@pytest.mark.parametrize("status,body,format,out", [
    (200, LAB, "text", rows("lab", "Shared", "Yes", "192.168.70.0", "255.255.255.0", "1500",
                            "No", "", "Automatic")),
    (200, {"name": "lab"}, "text", rows("lab", *["-"] * 8)),
    (200, {"result": "error"}, "text", rows(*["-"] * 9)),
    (200, {"result": "error", "message": "No such network"}, "text", "❌ No such network\n"),
    (200, {"name": "lab", "mtu": 1500}, "text", '{"name": "lab", "mtu": 1500}\n'),
    (200, {"name": "lab", "ipv6": False}, "text", '{"name": "lab", "ipv6": false}\n'),
    (200, ["lab"], "text", '["lab"]\n'),
    (200, "<html>", "text", "<html>\n"),
    (200, {"name": "lab", "mtu": 1500}, "json", '{"name": "lab", "mtu": 1500}\n'),
    (404, {"result": "error", "message": "Not found"}, "text", "❌ HTTP 404: Not found\n"),
    (404, {"result": "error", "message": "Not found"}, "json",
     '{"result": "error", "message": "Not found"}\n'),
])
def test_info(zemk, server, status, body, format, out):
    server.reply("/network/info", status=status, body=body)
    r = zemk("network", "info", "lab", "--format", format, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert command_requests(server) == [("GET", "/network/info", [("name", "lab")])]


@pytest.mark.parametrize("status,body,format,out", [
    (200, {"sources": ["a", "b"]}, "text", "\nAvailable network sources:\n\n  0. a\n  1. b\n\n"),
    (500, {"result": "error", "message": "Down"}, "text", "❌ Down\n"),
    (500, "busy", "text", "busy\n"),
    (500, "busy", "json", "busy\n"),
])
def test_sources(zemk, server, status, body, format, out):
    server.reply("/network/sources", status=status, body=body)
    r = zemk("network", "sources", "--format", format, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert command_requests(server) == [("GET", "/network/sources", [])]


def test_a_request_that_fails_is_reported_on_stdout(zemk, server):
    server.reply("/network/delete", close=True)
    r = zemk("network", "delete", "lab", *remote(server))
    assert r.status == 0 and r.stderr == ""
    assert r.stdout.startswith("❌ API error: ")


def test_the_group_shows_its_help_and_examples(zemk):
    alone = zemk("network")
    assert alone.status == 0 and "EXAMPLES:" not in alone.stdout
    assert alone.stdout.startswith("OVERVIEW: Manage networks.\n")
    helped = zemk("network", "--help")
    assert helped.stdout.endswith(
        "EXAMPLES:\n  zemk network list\n  zemk network add lab --type Shared\n")
    assert zemk("network", "update", "--help").stdout.endswith(
        "EXAMPLES:\n  zemk network update lab --type Host\n  zemk network update lab --mtu 9000\n")


@pytest.mark.parametrize("words", [["list"], ["info", "lab"], ["add", "lab"]])
def test_a_url_that_cannot_be_built_is_a_usage_error(zemk, words):
    r = zemk("network", *words, "--server", "127.0.0.1", "--port", "-1", "--token", TOKEN)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: Failed to construct API URL\n")
