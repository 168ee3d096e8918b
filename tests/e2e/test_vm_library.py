"""favorite, tagcolor and group of VMs and templates: the flag rules and the requests."""

import pytest

from conftest import remote

OK = {"result": "success", "message": "Saved"}
DONE = "Request completed successfully.\nSaved\n"


@pytest.mark.parametrize("words,path,raw,query", [
    (["favorite", "vm1", "--on"], "/vm/favorite/set", None,
     [("name", "vm1"), ("favorite", "true")]),
    (["favorite", "vm1", "--off"], "/vm/favorite/set", None,
     [("name", "vm1"), ("favorite", "false")]),
    (["tagcolor", "vm1", "--color", "Green"], "/vm/tagcolor/set", "name=vm1&color=%2334C759",
     [("name", "vm1"), ("color", "#34C759")]),
    (["tagcolor", "vm1", "--color=LAVENDER"], "/vm/tagcolor/set", None,
     [("name", "vm1"), ("color", "#E0C8FF")]),
    (["tagcolor", "vm1", "--clear"], "/vm/tagcolor/set", "name=vm1&color=",
     [("name", "vm1"), ("color", "")]),
    (["group", "set", "vm1"], "/vm/group/set", "name=vm1&group=",
     [("name", "vm1"), ("group", "")]),
    (["group", "set", "vm1", "Work"], "/vm/group/set", None,
     [("name", "vm1"), ("group", "Work")]),
    (["group", "set", "vm1", ""], "/vm/group/set", None, [("name", "vm1"), ("group", "")]),
    (["group", "rename", "A B", "C"], "/vm/group/rename", "oldgroup=A%20B&newgroup=C",
     [("oldgroup", "A B"), ("newgroup", "C")]),
    (["group", "rename", "Work", "Office & Home"], "/vm/group/rename", None,
     [("oldgroup", "Work"), ("newgroup", "Office & Home")]),
])
@pytest.mark.parametrize("kind", ["vm", "template"])
def test_requests(zemk, server, words, path, raw, query, kind):
    # A template is named by the item "template", its paths lie below /vm/template/ and its
    # token's permission is asked for first.
    if kind == "template":
        words = ["template", *words]
        path = path.replace("/vm/", "/vm/template/")
        query = [("template", v) if k == "name" else (k, v) for k, v in query]
        raw = raw and raw.replace("name=", "template=", 1)
    server.reply(path, body=OK)
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, DONE, "")
    sent = [(q.method, q.path, q.query) for q in server.requests]
    token_info = [("GET", "/api/token-info", [])] if kind == "template" else []
    assert sent == token_info + [("GET", path, query)]
    if raw is not None:
        assert server.requests[-1].raw_query == raw


@pytest.mark.parametrize("words,message", [
    (["favorite", "vm1"], "Specify exactly one of --on or --off"),
    (["favorite", "vm1", "--on", "--off"], "Specify exactly one of --on or --off"),
    (["tagcolor", "vm1"], "Specify exactly one of --color <name> or --clear"),
    (["tagcolor", "vm1", "--color", "red", "--clear"],
     "Specify exactly one of --color <name> or --clear"),
    (["tagcolor", "vm1", "--color", "", "--clear"],
     "Specify exactly one of --color <name> or --clear"),
    (["tagcolor", "vm1", "--color", "purple", "--clear"],
     "Specify exactly one of --color <name> or --clear"),
    (["tagcolor", "vm1", "--color", "purple"],
     "Unknown color 'purple'. Choose one of: red, orange, yellow, green, lavender."),
    (["tagcolor", "vm1", "--color", " red"],
     "Unknown color ' red'. Choose one of: red, orange, yellow, green, lavender."),
    (["tagcolor", "vm1", "--color="],
     "Unknown color ''. Choose one of: red, orange, yellow, green, lavender."),
    (["tagcolor", "vm1", "--color", "#FF3B30"],
     "Unknown color '#FF3B30'. Choose one of: red, orange, yellow, green, lavender."),
])
@pytest.mark.parametrize("with_server", [True, False])
@pytest.mark.parametrize("prefix", [[], ["template"]])
def test_flag_rules_are_checked_before_the_connection(zemk, server, words, message, with_server,
                                                      prefix):
    words = prefix + words
    r = zemk(*words, *(remote(server) if with_server else []))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith(f"Error: {message}\nUsage: zemk {' '.join(words[:len(prefix) + 1])}")
    assert server.requests == []


@pytest.mark.parametrize("words", [["favorite", "x", "--on"], ["tagcolor", "x", "--color", "red"],
                                   ["group", "set", "x"], ["group", "rename", "a", "b"]])
@pytest.mark.parametrize("prefix,message", [([], "Failed to construct URL"),
                                            (["template"], "Failed to construct API URL")])
def test_a_url_that_cannot_be_built_is_a_usage_error(zemk, words, prefix, message):
    # VMs and templates word the failure apart.
    words = prefix + words
    r = zemk(*words, "--server", "bad host", "--token", "t")
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith(f"Error: {message}\nUsage: zemk {' '.join(words[:len(prefix) + 1])}")


@pytest.mark.parametrize("words", [["group", "rename", "Work"], ["favorite", "--on"],
                                   ["group", "set"]])
def test_missing_arguments_are_usage_errors(zemk, server, words):
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout) == (64, "") and r.stderr.startswith("Error: ")
    assert server.requests == []


@pytest.mark.parametrize("words,overview", [
    (["group"], "Assign a VM to a group, or rename a group."),
    (["template", "group"], "Assign a template to a group, or rename a group."),
])
def test_group_alone_shows_its_help(zemk, words, overview):
    r = zemk(*words)
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith(f"OVERVIEW: {overview}\n")
    assert "\n  set " in r.stdout and "\n  rename " in r.stdout


def test_group_rename_help_names_its_arguments(zemk):
    r = zemk("group", "rename", "--help")
    assert r.status == 0
    assert "<old-group> <new-group>" in r.stdout
    assert r.stdout.endswith('EXAMPLES:\n  zemk group rename Work "Client Projects"\n')
