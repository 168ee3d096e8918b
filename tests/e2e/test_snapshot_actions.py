"""snapshot, checkpoint and linkedclone actions: the one request each sends, the checks made
before it, and the two forms of a URL that cannot be built."""

import pytest

from conftest import TOKEN, remote

OK = {"result": "success", "message": "Done"}
DONE = "Request completed successfully.\nDone\n"
LOCAL = ("\u274c Local mode is only supported on macOS. Pass --server and --token to connect "
         "remotely.\n")
COLORS = "Choose one of: red, orange, yellow, green, lavender."

# words, path, query items in order
REQUESTS = [
    (["snapshot", "create", "ubuntu", "daily", "--live", "--notes", "Clean install"],
     "/vm/snapshot/create",
     [("name", "ubuntu"), ("snapshot", "daily"), ("notes", "Clean install"), ("live", "true")]),
    (["snapshot", "create", "ubuntu", "daily"], "/vm/snapshot/create",
     [("name", "ubuntu"), ("snapshot", "daily"), ("notes", "")]),
    (["snapshot", "create", "ubuntu", "daily", "--notes", ""], "/vm/snapshot/create",
     [("name", "ubuntu"), ("snapshot", "daily"), ("notes", "")]),
    (["snapshot", "restore", "ubuntu", "Before upgrade"], "/vm/snapshot/restore",
     [("name", "ubuntu"), ("snapshot", "Before upgrade"), ("notes", "")]),
    (["snapshot", "restore", "ubuntu", "s", "--safety", "--restart"], "/vm/snapshot/restore",
     [("name", "ubuntu"), ("snapshot", "s"), ("notes", ""), ("restart", "true"),
      ("safety", "true")]),
    (["snapshot", "restore", "ubuntu", "s", "--safety"], "/vm/snapshot/restore",
     [("name", "ubuntu"), ("snapshot", "s"), ("notes", ""), ("safety", "true")]),
    (["snapshot", "delete", "ubuntu", "s"], "/vm/snapshot/delete",
     [("name", "ubuntu"), ("snapshot", "s"), ("notes", "")]),
    (["snapshot", "discardmemory", "ubuntu", "s"], "/vm/snapshot/discardmemory",
     [("name", "ubuntu"), ("snapshot", "s"), ("notes", "")]),
    (["snapshot", "createvm", "ubuntu", "Before upgrade", "ubuntu-old"], "/vm/snapshot/createvm",
     [("name", "ubuntu"), ("snapshot", "Before upgrade"), ("newname", "ubuntu-old")]),
    (["snapshot", "createtemplate", "ubuntu", "Before upgrade", "Ubuntu base"],
     "/vm/snapshot/createtemplate",
     [("name", "ubuntu"), ("snapshot", "Before upgrade"), ("template", "Ubuntu base"),
      ("notes", "")]),
    (["snapshot", "createtemplate", "u", "s", "t", "--notes", "base"],
     "/vm/snapshot/createtemplate",
     [("name", "u"), ("snapshot", "s"), ("template", "t"), ("notes", "base")]),
    (["snapshot", "update", "ubuntu", "daily"], "/vm/snapshot/update",
     [("name", "ubuntu"), ("snapshot", "daily")]),
    (["snapshot", "update", "ubuntu", "daily", "--new-name", ""], "/vm/snapshot/update",
     [("name", "ubuntu"), ("snapshot", "daily")]),
    (["snapshot", "update", "ubuntu", "daily", "--notes", ""], "/vm/snapshot/update",
     [("name", "ubuntu"), ("snapshot", "daily"), ("notes", "")]),
    (["snapshot", "update", "ubuntu", "daily", "--notes", "x", "--new-name", "y"],
     "/vm/snapshot/update",
     [("name", "ubuntu"), ("snapshot", "daily"), ("newname", "y"), ("notes", "x")]),
    (["snapshot", "favorite", "u", "s", "--on"], "/vm/snapshot/favorite/set",
     [("name", "u"), ("snapshot", "s"), ("favorite", "true")]),
    (["snapshot", "favorite", "u", "s", "--off"], "/vm/snapshot/favorite/set",
     [("name", "u"), ("snapshot", "s"), ("favorite", "false")]),
    (["snapshot", "tagcolor", "u", "s", "--color", "RED"], "/vm/snapshot/tagcolor/set",
     [("name", "u"), ("snapshot", "s"), ("color", "#FF3B30")]),
    (["snapshot", "tagcolor", "u", "s", "--color=Lavender"], "/vm/snapshot/tagcolor/set",
     [("name", "u"), ("snapshot", "s"), ("color", "#E0C8FF")]),
    (["snapshot", "tagcolor", "u", "s", "--clear"], "/vm/snapshot/tagcolor/set",
     [("name", "u"), ("snapshot", "s"), ("color", "")]),
    (["snapshot", "group", "set", "ubuntu", "daily"], "/vm/snapshot/group/set",
     [("name", "ubuntu"), ("snapshot", "daily"), ("group", "")]),
    (["snapshot", "group", "set", "ubuntu", "daily", ""], "/vm/snapshot/group/set",
     [("name", "ubuntu"), ("snapshot", "daily"), ("group", "")]),
    (["snapshot", "group", "set", "ubuntu", "daily", "Work"], "/vm/snapshot/group/set",
     [("name", "ubuntu"), ("snapshot", "daily"), ("group", "Work")]),
    (["snapshot", "group", "rename", "ubuntu", "Work", "Archive"], "/vm/snapshot/group/rename",
     [("name", "ubuntu"), ("oldgroup", "Work"), ("newgroup", "Archive")]),
    (["checkpoint", "create", "ubuntu", "Before update"], "/vm/checkpoint/create",
     [("name", "ubuntu"), ("checkpoint", "Before update"), ("notes", "")]),
    (["checkpoint", "create", "ubuntu", "work", "--live", "--notes", "x"], "/vm/checkpoint/create",
     [("name", "ubuntu"), ("checkpoint", "work"), ("notes", "x"), ("live", "true")]),
    (["checkpoint", "restore", "ubuntu", "c"], "/vm/checkpoint/restore",
     [("name", "ubuntu"), ("checkpoint", "c"), ("notes", "")]),
    (["checkpoint", "restore", "ubuntu", "c", "--restart"], "/vm/checkpoint/restore",
     [("name", "ubuntu"), ("checkpoint", "c"), ("notes", ""), ("restart", "true")]),
    (["checkpoint", "delete", "ubuntu", "c"], "/vm/checkpoint/delete",
     [("name", "ubuntu"), ("checkpoint", "c"), ("notes", "")]),
    (["checkpoint", "delete", "ubuntu", "c", "--restart"], "/vm/checkpoint/delete",
     [("name", "ubuntu"), ("checkpoint", "c"), ("notes", ""), ("restart", "true")]),
    (["checkpoint", "flatten", "vm1", "c"], "/vm/checkpoint/flatten",
     [("name", "vm1"), ("checkpoint", "c")]),
    (["checkpoint", "flatten", "vm1", ""], "/vm/checkpoint/flatten",
     [("name", "vm1"), ("checkpoint", "")]),
    (["checkpoint", "flatten", "vm1", "--all"], "/vm/checkpoint/flatten", [("name", "vm1")]),
    (["checkpoint", "discardmemory", "vm1", "c"], "/vm/checkpoint/discardmemory",
     [("name", "vm1"), ("checkpoint", "c"), ("notes", "")]),
    (["checkpoint", "update", "vm1", "c"], "/vm/checkpoint/update",
     [("name", "vm1"), ("checkpoint", "c")]),
    (["checkpoint", "update", "vm1", "c", "--new-name", "", "--notes", ""],
     "/vm/checkpoint/update", [("name", "vm1"), ("checkpoint", "c"), ("notes", "")]),
    (["checkpoint", "update", "vm1", "c", "--notes", "n", "--new-name", "d"],
     "/vm/checkpoint/update",
     [("name", "vm1"), ("checkpoint", "c"), ("newname", "d"), ("notes", "n")]),
    (["linkedclone", "create", "ubuntu", "ubuntu-test"], "/vm/linkedclone/create",
     [("name", "ubuntu"), ("clone", "ubuntu-test"), ("generateMacAddress", "true")]),
    (["linkedclone", "create", "ubuntu", "t", "--keep-mac-address"], "/vm/linkedclone/create",
     [("name", "ubuntu"), ("clone", "t"), ("generateMacAddress", "false")]),
    (["linkedclone", "create", "ubuntu", "t", "--from-checkpoint", ""], "/vm/linkedclone/create",
     [("name", "ubuntu"), ("clone", "t"), ("generateMacAddress", "true"),
      ("forkCheckpointName", "")]),
    (["linkedclone", "create", "ubuntu", "t", "--live", "--from-checkpoint", "Before update"],
     "/vm/linkedclone/create",
     [("name", "ubuntu"), ("clone", "t"), ("generateMacAddress", "true"),
      ("forkCheckpointName", "Before update"), ("live", "true")]),
    (["linkedclone", "info", "t"], "/vm/linkedclone/info", [("name", "t")]),
    (["linkedclone", "detach", "t"], "/vm/linkedclone/detach", [("name", "t")]),
    (["linkedclone", "detach", "t", "--cancel"], "/vm/linkedclone/detach/cancel",
     [("name", "t")]),
]


@pytest.mark.parametrize("words,path,query", REQUESTS)
def test_each_action_sends_one_get_with_its_items_in_order(zemk, server, words, path, query):
    server.reply(path, body=OK)
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, DONE, "")
    [req] = server.requests
    assert (req.method, req.path, req.query) == ("GET", path, query)
    assert req.headers["x-auth-token"] == TOKEN


def test_values_travel_percent_encoded_and_the_colour_intact(zemk, server):
    server.reply("/vm/snapshot/restore", body=OK).reply("/vm/snapshot/tagcolor/set", body=OK)
    zemk("snapshot", "restore", "my vm", "Before upgrade & 50%+", *remote(server))
    zemk("snapshot", "tagcolor", "u", "s", "--color", "RED", *remote(server))
    assert [q.raw_query for q in server.requests] == [
        "name=my%20vm&snapshot=Before%20upgrade%20%26%2050%25+&notes=",
        "name=u&snapshot=s&color=%23FF3B30"]


@pytest.mark.parametrize("words,message", [
    (["snapshot", "favorite", "u", "s"], "Specify exactly one of --on or --off"),
    (["snapshot", "favorite", "u", "s", "--on", "--off"], "Specify exactly one of --on or --off"),
    (["snapshot", "tagcolor", "u", "s"], "Specify exactly one of --color <name> or --clear"),
    (["snapshot", "tagcolor", "u", "s", "--color", "red", "--clear"],
     "Specify exactly one of --color <name> or --clear"),
    (["snapshot", "tagcolor", "u", "s", "--color", "purple", "--clear"],
     "Specify exactly one of --color <name> or --clear"),
    (["snapshot", "tagcolor", "u", "s", "--color", "purple"], f"Unknown color 'purple'. {COLORS}"),
    (["snapshot", "tagcolor", "u", "s", "--color", "Purple"], f"Unknown color 'Purple'. {COLORS}"),
    (["snapshot", "tagcolor", "u", "s", "--color", ""], f"Unknown color ''. {COLORS}"),
    (["checkpoint", "flatten", "vm1"], "Give either a checkpoint name or --all."),
    (["checkpoint", "flatten", "vm1", "c", "--all"], "Give either a checkpoint name or --all."),
    (["checkpoint", "flatten", "vm1", "", "--all"], "Give either a checkpoint name or --all."),
])
@pytest.mark.parametrize("with_server", [True, False])
def test_option_checks_come_before_the_connection(zemk, server, words, message, with_server):
    r = zemk(*words, *(remote(server) if with_server else []))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith(f"Error: {message}\nUsage: zemk {' '.join(words[:2])} ")
    assert server.requests == []


# Each command and how it reports a URL that cannot be built: True prints
# "❌ Failed to construct API URL" and ends with status 1, False is a validation error.
URL_FORMS = [
    (["snapshot", "list", "u"], False),
    (["snapshot", "info", "u", "s"], False),
    (["snapshot", "create", "u", "s"], True),
    (["snapshot", "restore", "u", "s"], True),
    (["snapshot", "delete", "u", "s"], True),
    (["snapshot", "discardmemory", "u", "s"], True),
    (["snapshot", "createvm", "u", "s", "n"], False),
    (["snapshot", "createtemplate", "u", "s", "t"], False),
    (["snapshot", "update", "u", "s"], False),
    (["snapshot", "favorite", "u", "s", "--on"], False),
    (["snapshot", "tagcolor", "u", "s", "--clear"], False),
    (["snapshot", "group", "set", "u", "s"], False),
    (["snapshot", "group", "rename", "u", "a", "b"], False),
    (["checkpoint", "list", "u"], False),
    (["checkpoint", "create", "u", "c"], True),
    (["checkpoint", "restore", "u", "c"], True),
    (["checkpoint", "delete", "u", "c"], True),
    (["checkpoint", "flatten", "u", "--all"], False),
    (["checkpoint", "discardmemory", "u", "c"], True),
    (["checkpoint", "update", "u", "c"], False),
    (["checkpoint", "info", "u", "c"], False),
    (["linkedclone", "create", "u", "c"], False),
    (["linkedclone", "list", "u"], False),
    (["linkedclone", "info", "c"], False),
    (["linkedclone", "detach", "c", "--cancel"], False),
]


@pytest.mark.parametrize("words,printed", URL_FORMS)
def test_a_url_that_cannot_be_built(zemk, server, words, printed):
    r = zemk(*words, "--server", "127.0.0.1", "--port", "-1", "--token", TOKEN)
    if printed:
        assert (r.status, r.stdout, r.stderr) == (1, "\u274c Failed to construct API URL\n", "")
    else:
        assert (r.status, r.stdout) == (64, "")
        assert r.stderr.startswith("Error: Failed to construct API URL\nUsage: zemk ")
    assert server.requests == []


@pytest.mark.parametrize("words", [w for w, _ in URL_FORMS])
def test_without_a_server_local_mode_is_refused(zemk, words):
    r = zemk(*words)
    assert (r.status, r.stdout, r.stderr) == (1, "", LOCAL)


@pytest.mark.parametrize("words", [
    ["snapshot", "create", "u"], ["snapshot", "createvm", "u", "s"],
    ["snapshot", "group", "rename", "u", "a"], ["snapshot", "group", "set", "u"],
    ["checkpoint", "delete", "u"], ["checkpoint", "flatten", "--all"],
    ["linkedclone", "create", "u"], ["linkedclone", "detach", "--cancel"],
])
def test_missing_arguments_are_usage_errors(zemk, server, words):
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout) == (64, "") and r.stderr.startswith("Error: ")
    assert server.requests == []


def test_a_server_failure_leaves_the_status_at_zero(zemk, server):
    server.reply("/vm/snapshot/delete", status=404, body={"message": "No such snapshot"})
    r = zemk("snapshot", "delete", "u", "s", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "\u274c HTTP 404: No such snapshot\n", "")


@pytest.mark.parametrize("words,abstract,subcommands", [
    (["snapshot"], "Manage VM snapshots.",
     ["list", "info", "create", "restore", "delete", "discardmemory", "createvm",
      "createtemplate", "update", "favorite", "tagcolor", "group"]),
    (["snapshot", "group"],
     "Assign a snapshot to a group, or rename a group (scoped to one VM's snapshots).",
     ["set", "rename"]),
    (["checkpoint"], "Manage VM checkpoints (macOS 27+).",
     ["list", "create", "restore", "delete", "flatten", "discardmemory", "update", "info"]),
    (["linkedclone"], "Manage Linked Clones (macOS 27+).", ["create", "list", "info", "detach"]),
])
def test_a_group_alone_shows_its_help(zemk, words, abstract, subcommands):
    r = zemk(*words, env={"COLUMNS": "200"})
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith(f"OVERVIEW: {abstract}\n")
    listed = [line.split()[0] for line in r.stdout.split("SUBCOMMANDS:\n")[1].split("\n\n")[0].splitlines()
              if line.startswith("  ") and not line.startswith("   ")]
    assert listed == subcommands


@pytest.mark.parametrize("words,examples", [
    (["snapshot"], ["snapshot list ubuntu", 'snapshot create ubuntu "Before upgrade"']),
    (["snapshot", "create"], ['snapshot create ubuntu "Before upgrade" --notes "Clean install"',
                              "snapshot create ubuntu daily --live"]),
    (["snapshot", "createtemplate"],
     ['snapshot createtemplate ubuntu "Before upgrade" "Ubuntu base"']),
    (["snapshot", "update"], []),
    (["checkpoint"], ["checkpoint list ubuntu", 'checkpoint create ubuntu "Before update"']),
    (["checkpoint", "create"],
     ['checkpoint create ubuntu "Before update"', "checkpoint create ubuntu work --live"]),
    (["checkpoint", "restore"], ['checkpoint restore ubuntu "Before update"']),
    (["checkpoint", "flatten"], []),
    (["linkedclone"], ["linkedclone create ubuntu ubuntu-test"]),
    (["linkedclone", "create"], ["linkedclone create ubuntu ubuntu-test",
                                 'linkedclone create ubuntu ubuntu-test --from-checkpoint '
                                 '"Before update"']),
    (["linkedclone", "list"], ["linkedclone list ubuntu"]),
    (["linkedclone", "detach"], []),
])
def test_help_examples(zemk, words, examples):
    r = zemk(*words, "--help")
    assert r.status == 0
    if examples:
        assert r.stdout.endswith("EXAMPLES:\n" + "".join(f"  zemk {e}\n" for e in examples))
    else:
        assert "EXAMPLES:" not in r.stdout


@pytest.mark.parametrize("words,text", [
    (["checkpoint", "flatten"], "The disk layers of the removed checkpoints are merged"),
    (["linkedclone", "detach"], "The clone gets its own copy of the disk data"),
])
def test_discussions_are_shown(zemk, words, text):
    r = zemk(*words, "--help", env={"COLUMNS": "400"})
    assert r.status == 0 and text in r.stdout


def test_tagcolor_help_shows_the_colour_names(zemk):
    r = zemk("snapshot", "tagcolor", "--help", env={"COLUMNS": "200"})
    assert "--color <red|orange|yellow|green|lavender>" in r.stdout
    assert "Color name: red, orange, yellow, green, or lavender." in r.stdout
