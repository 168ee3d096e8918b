"""delete, clone, rename, status and create: the requests they send."""

import pytest

from conftest import TOKEN, remote

OK = {"result": "success", "message": "Done"}
DONE = "Request completed successfully.\nDone\n"


@pytest.mark.parametrize("words,path,raw", [
    (["delete", "vm1,vm 2"], "/vm/delete", "name=vm1,vm%202"),
    (["clone", "a", "b c"], "/vm/clone", "name=a&newname=b%20c"),
    (["rename", "a+1", "b&c"], "/vm/rename", "name=a+1&newname=b%26c"),
])
def test_delete_clone_rename(zemk, server, words, path, raw):
    server.reply(path, body=OK)
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, DONE, "")
    assert [(q.method, q.path, q.raw_query) for q in server.requests] == [("GET", path, raw)]
    assert server.requests[0].headers["x-auth-token"] == TOKEN


def test_delete_prints_a_bulk_answer_one_line_per_vm(zemk, server):
    server.reply("/vm/delete", body={"results": [
        {"name": "vm1", "result": "success", "message": "deleted"},
        {"name": "vm2", "result": "error", "message": "not found"}]})
    r = zemk("delete", "vm1,vm2", *remote(server))
    assert (r.status, r.stdout) == (0, "vm1: deleted\nvm2: error \u2013 not found\n")


@pytest.mark.parametrize("argument,sent", [
    ("vm1", "vm1"),
    ("  vm1\t", "vm1"),
    ("vm1,", "vm1"),
    (",\u3000vm 1\u00a0,,", "vm 1"),
])
def test_status_of_one_name_asks_for_its_state_trimmed(zemk, server, argument, sent):
    server.reply("/vm/status", body={"state": "running"})
    r = zemk("status", argument, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "running\n", "")
    assert [(q.path, q.query) for q in server.requests] == [("/vm/status", [("name", sent)])]


@pytest.mark.parametrize("argument", ["vm1, vm2", "vm1,,vm2", ",", "   ", ", ,"])
def test_status_of_several_or_no_names_goes_as_typed(zemk, server, argument):
    server.reply("/vm/status", body={"results": [
        {"name": "vm1", "result": "success", "message": "running"},
        {"name": "vm2", "result": "success", "message": "stopped"}]})
    r = zemk("status", argument, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "vm1: running\nvm2: stopped\n", "")
    assert [(q.path, q.query) for q in server.requests] == [("/vm/status", [("name", argument)])]


def test_status_keeps_line_ends_a_name_may_hold(zemk, server):
    server.reply("/vm/status", body={"state": "stopped"})
    r = zemk("status", " vm1\n", *remote(server))
    assert r.stdout == "stopped\n"
    assert server.requests[0].query == [("name", "vm1\n")]


@pytest.mark.parametrize("body,out", [
    ({"state": "running"}, "running\n"),
    ({"message": "no state"}, "no state\n"),
    ({}, "unknown\n"),
    ({"result": "error", "message": "VM not found"}, "\u274c VM not found\n"),
    ("plain", "plain\n"),
])
def test_status_of_one_vm_prints_its_state(zemk, server, body, out):
    server.reply("/vm/status", body=body)
    r = zemk("status", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")


CREATE = ["create", "dev", "--os", "linux", "--cpu", "4", "--memory", "8192", "--disk", "64",
          "--image", "ubuntu"]
CREATE_ITEMS = [("name", "dev"), ("os", "linux"), ("cpu", "4"), ("memory", "8192"),
                ("disk", "64"), ("image", "ubuntu")]


@pytest.mark.parametrize("flags,extra", [
    ([], []),
    (["--headless"], [("headless", "true")]),
    (["--unattended", "--headless", "--dfu-restore"],
     [("dfuRestore", "true"), ("headless", "true"), ("unattended", "true")]),
])
def test_create_sends_the_options_in_order(zemk, server, flags, extra):
    server.reply("/vm/quick-create", body=OK)
    r = zemk(*CREATE, *flags, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, DONE, "")
    assert [(q.path, q.query) for q in server.requests] == [
        ("/vm/quick-create", CREATE_ITEMS + extra)]


@pytest.mark.parametrize("option,value", [
    ("--os", "Linux"), ("--os", "MAC"), ("--os", "Win"), ("--os", "windows"), ("--os", "macos"),
    ("--cpu", "1"), ("--memory", "256"), ("--disk", "1"), ("--image", " "),
    ("--image", "Ubuntu 26.04 LTS"),
])
def test_create_accepts_values_at_the_limits_and_sends_them_as_typed(zemk, server, option, value):
    server.reply("/vm/quick-create", body=OK)
    words = list(CREATE)
    words[words.index(option) + 1] = value
    r = zemk(*words, *remote(server))
    assert r.status == 0
    assert dict(server.requests[0].query)[option[2:]] == value


@pytest.mark.parametrize("changes,message", [
    ({"--os": "freebsd"}, "--os must be 'linux', 'macos', or 'windows'."),
    ({"--os": " linux"}, "--os must be 'linux', 'macos', or 'windows'."),
    ({"--os": "bsd", "--cpu": "0"}, "--os must be 'linux', 'macos', or 'windows'."),
    ({"--cpu": "0"}, "--cpu must be greater than 0."),
    ({"--cpu": "-3"}, "--cpu must be greater than 0."),
    ({"--memory": "255"}, "--memory must be at least 256 MB."),
    ({"--disk": "0"}, "--disk must be greater than 0."),
    ({"--image": ""}, "--image must not be empty."),
])
@pytest.mark.parametrize("with_server", [True, False])
def test_create_checks_come_before_the_connection(zemk, server, changes, message, with_server):
    words = list(CREATE)
    for option, value in changes.items():
        words[words.index(option) + 1] = value
    r = zemk(*words, *(remote(server) if with_server else []))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith(f"Error: {message}\nUsage: zemk create")
    assert server.requests == []


@pytest.mark.parametrize("drop", ["--os", "--cpu", "--memory", "--disk", "--image"])
def test_create_requires_every_value_option(zemk, server, drop):
    words = list(CREATE)
    i = words.index(drop)
    del words[i:i + 2]
    r = zemk(*words, *remote(server))
    assert r.status == 64 and r.stderr.startswith("Error: ") and server.requests == []


def test_create_rejects_a_size_that_is_not_a_whole_number(zemk, server):
    words = list(CREATE)
    words[words.index("--memory") + 1] = "8G"
    r = zemk(*words, *remote(server))
    assert r.status == 64 and "8G" in r.stderr and server.requests == []
