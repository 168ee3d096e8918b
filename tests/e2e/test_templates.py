"""The template commands: the templates recipe (permission first), requests and answers."""

import json

import pytest

from conftest import remote

OK = {"result": "success", "message": "Done"}
DONE = "Request completed successfully.\nDone\n"
TOKEN_INFO = ("GET", "/api/token-info", [])


@pytest.mark.parametrize("words,path,query", [
    (["create", "ubuntu", "Ubuntu base"], "/vm/template/create",
     [("name", "ubuntu"), ("template", "Ubuntu base"), ("notes", "")]),
    (["create", "ubuntu", "T", "--notes", "a&b"], "/vm/template/create",
     [("name", "ubuntu"), ("template", "T"), ("notes", "a&b")]),
    (["clone", "T", "T2"], "/vm/template/clone",
     [("template", "T"), ("name", "T2"), ("notes", "")]),
    (["delete", "T"], "/vm/template/delete", [("template", "T")]),
    (["update", "T"], "/vm/template/update", [("template", "T")]),
    (["update", "T", "--new-name", "X", "--notes", ""], "/vm/template/update",
     [("template", "T"), ("newname", "X"), ("notes", "")]),
    (["update", "T", "--new-name", "", "--notes", "n"], "/vm/template/update",
     [("template", "T"), ("notes", "n")]),
    (["createvm", "Ubuntu base", "ubuntu-2"], "/vm/template/createvm",
     [("template", "Ubuntu base"), ("name", "ubuntu-2")]),
])
def test_actions(zemk, server, words, path, query):
    server.reply(path, body=OK)
    r = zemk("template", *words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, DONE, "")
    assert [(q.method, q.path, q.query) for q in server.requests] == [
        TOKEN_INFO, ("GET", path, query)]


def test_create_encodes_the_name(zemk, server):
    server.reply("/vm/template/create", body=OK)
    zemk("template", "create", "ubuntu", "Ubuntu base", *remote(server))
    assert server.requests[-1].raw_query == "name=ubuntu&template=Ubuntu%20base&notes="


SCOPED = {"type": "scoped", "scope": "admin", "vmNames": ["*"],
          "extendedPermissions": {"templates": False}}


@pytest.mark.parametrize("words", [["list"], ["create", "ubuntu", "T"], ["info", "T"],
                                   ["clone", "T", "T2"], ["delete", "T"], ["update", "T"],
                                   ["createvm", "T", "vm"], ["group", "rename", "a", "b"],
                                   ["group", "set", "T"], ["config", "info", "cpu", "T"],
                                   ["favorite", "T", "--on"], ["tagcolor", "T", "--clear"]])
def test_a_token_without_the_templates_permission_is_refused(zemk, server, words):
    server.reply("/api/token-info", body=SCOPED)
    r = zemk("template", *words, *remote(server))
    assert (r.status, r.stdout) == (1, "")
    assert r.stderr == (
        "error: This token is scoped to [All VMs] (admin). The 'templates' command requires an "
        "Admin token scoped to All VMs with the 'templates' extended permission.\n")
    assert server.paths() == ["/api/token-info"]


def test_failed_actions_are_printed_with_status_zero(zemk, server):
    server.reply("/vm/template/delete", status=404,
                 body={"result": "error", "message": "No such template"})
    r = zemk("template", "delete", "T", *remote(server))
    assert (r.status, r.stdout) == (0, "❌ HTTP 404: No such template\n")


def test_bad_host_is_a_url_failure(zemk):
    r = zemk("template", "delete", "T", "--server", "bad host", "--token", "t")
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: Failed to construct API URL\n")


@pytest.mark.parametrize("body,fmt,expected", [
    ({"templates": ["a", "Ubuntu base"]}, "text", "a\nUbuntu base\n"),
    ({"templates": []}, "text", "(none)\n"),
    ({"templates": []}, "JSON", "(none)\n"),
    ({"templates": []}, "json", '{"templates": []}\n'),
    ({"result": "error", "message": "nope"}, "text", "❌ nope\n"),
])
def test_list(zemk, server, body, fmt, expected):
    server.reply("/vm/template/list", body=body)
    r = zemk("template", "list", "--format", fmt, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, expected, "")
    assert server.requests[-1].raw_query == ""


INFO = {"name": "Ubuntu base", "source": "ubuntu", "os": "Linux", "distro": "Ubuntu",
        "cpu": "4", "memory": "8 GB", "disks": "1", "checkpointBytes": "2500000000",
        "networks": "1", "portForwarding": "0", "headless": "No", "autoStart": "No",
        "schedule": "Off", "favorite": "Yes", "tagColor": "", "group": "Linux",
        "notes": "base", "createdAt": "2026-01-05 09:30"}


def test_info(zemk, server):
    server.reply("/vm/template/info", body=INFO)
    r = zemk("template", "info", "Ubuntu base", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == (
        "\n  Name            : Ubuntu base\n  Source VM       : ubuntu\n"
        "  OS              : Linux\n  Distro          : Ubuntu\n  CPU             : 4\n"
        "  Memory          : 8 GB\n  Disks           : 1\n  Checkpoints     : 2.5 GB\n"
        "  Networks        : 1\n  Port Forwarding : 0\n  Headless        : No\n"
        "  Auto Start      : No\n  Schedule        : Off\n  Favorite        : Yes\n"
        "  Tag Color       : \n  Group           : Linux\n  Notes           : base\n"
        "  Created At      : 2026-01-05 09:30\n\n")
    assert server.requests[-1].query == [("template", "Ubuntu base")]


def test_info_with_a_number_prints_the_body(zemk, server):
    body = json.dumps({"name": "T", "cpu": 4})
    server.reply("/vm/template/info", body=body)
    r = zemk("template", "info", "T", *remote(server))
    assert (r.status, r.stdout) == (0, body + "\n")


def test_group_alone_lists_its_commands_in_order(zemk):
    r = zemk("template")
    assert (r.status, r.stderr) == (0, "")
    listing = r.stdout.split("SUBCOMMANDS:\n")[1].split("\n\n")[0]
    commands = [line.split()[0] for line in listing.splitlines() if not line.startswith("   ")]
    assert commands == ["list", "create", "clone", "delete", "update", "info", "createvm",
                        "config", "favorite", "tagcolor", "group"]
    r = zemk("template", "--help")
    assert r.stdout.endswith(
        'EXAMPLES:\n  zemk template list\n  zemk template create ubuntu "Ubuntu base"\n'
        '  zemk template createvm "Ubuntu base" ubuntu-2\n')
