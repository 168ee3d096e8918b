"""`template config`: the settings sections of a template, through the same declarations as a
VM's, with the item "template", the templates permission first and the VM-only parts absent."""

import pytest

from conftest import remote

OK = {"result": "success", "message": "Updated"}
OK_OUT = "Request completed successfully.\nUpdated\n"
TOKEN_INFO = "/api/token-info"


def run(zemk, server, *args):
    return zemk("template", "config", *args, *remote(server))


@pytest.mark.parametrize("args,expected", [
    (["general", "T", "--headless", "yes", "--new-name", "U"],
     [("newName", "U"), ("headless", "true")]),
    # No memory floor for templates: the server judges.
    (["cpu", "T", "--memory", "128"], [("memory", "128")]),
    (["display", "T", "--width", "1920", "--hidpi", "on"],
     [("displayWidth", "1920"), ("displayHidpi", "true")]),
])
def test_settings_patch_the_template(zemk, server, args, expected):
    server.reply("/vm/patch", body=OK)
    r = run(zemk, server, *args)
    assert (r.status, r.stdout, r.stderr) == (0, OK_OUT, "")
    assert [(q.path, q.query) for q in server.requests] == [
        (TOKEN_INFO, []), ("/vm/patch", [("template", args[1])] + expected)]


def test_display_has_no_auto_for_templates(zemk, server):
    r = run(zemk, server, "display", "T", "--auto", "true")
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: ") and "--auto" in r.stderr.splitlines()[0]
    assert server.requests == []


def test_info_reads_the_template_and_checks_the_section(zemk, server):
    server.reply("/vm/template/full-config", body={"name": "Ubuntu base", "os": "Linux"})
    r = run(zemk, server, "info", "general", "Ubuntu base")
    assert r.status == 0
    assert r.stdout.startswith("\n  Name ")
    assert [(q.path, q.query) for q in server.requests] == [
        (TOKEN_INFO, []), ("/vm/template/full-config", [("template", "Ubuntu base")])]
    r = run(zemk, server, "info", "General", "Ubuntu base")
    assert r.stdout.startswith("❌ Unknown section 'General'. Available: auto-snapshot, ")


def test_webhook_after_a_failed_read_writes_nothing(zemk, server):
    server.reply("/vm/template/full-config", status=500, body={"message": "boom"})
    server.reply("/vm/patch", body=OK)
    r = run(zemk, server, "webhook", "T", "--add", "https://n.example/h")
    assert (r.status, r.stdout) == (0, "❌ HTTP 500: boom\n")
    assert "/vm/patch" not in server.paths()


def test_disk_resize_names_the_template(zemk, server):
    server.reply("/vm/disk/resize", body=OK)
    r = run(zemk, server, "disk", "resize", "T", "--disk", "Disk 1", "--size", "128")
    assert (r.status, r.stdout) == (0, OK_OUT)
    assert server.requests[-1].query == [("template", "T"), ("disk", "Disk 1"), ("size", "128")]


@pytest.mark.parametrize("path,examples", [
    (["disk", "add"], []),
    (["network", "pf-add"], []),
    (["serial", "add"], []),
    (["nbd", "add"], []),
    (["cd", "add"], ['template config cd add "Ubuntu base" --image ubuntu']),
    (["usb", "list"], ['template config usb list "Windows base"']),
    (["usb", "update"], []),
])
def test_help_examples_are_the_template_ones(zemk, path, examples):
    r = zemk("template", "config", *path, "--help", env={"COLUMNS": "200"})
    assert r.status == 0
    shown = r.stdout.split("\n\nEXAMPLES:\n", 1)[1].splitlines() if examples else []
    assert shown == ["  zemk " + e for e in examples]
    if not examples:
        assert "EXAMPLES:" not in r.stdout
