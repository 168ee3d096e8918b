"""`config disk`, `network`, `cd`, `serial`, `nbd` and `usb`: device actions and lists."""

import json

import pytest

from conftest import TOKEN, remote
from test_config import LOCAL_MODE, assert_help_shows_in_order, subcommand_names

OK = {"result": "success", "message": "Done"}
PRINTED_OK = "Request completed successfully.\nDone\n"


# ---- actions -------------------------------------------------------------------------------

ACTIONS = [
    (["disk", "add", "win11", "--shrink-on-trim", "no", "--read-only", "--type", "Dynamic",
      "--interface", "SATA", "--size", "128"], "/vm/disk/add",
     [("size", "128"), ("interface", "SATA"), ("type", "Dynamic"), ("readOnly", "true"),
      ("reclaimSpace", "false")]),
    (["disk", "add", "win11", "--shrink-on-trim", "no", "--type", "Dynamic", "--size", "128"],
     "/vm/disk/add", [("size", "128"), ("type", "Dynamic"), ("reclaimSpace", "false")]),
    (["disk", "add", "win11", "--sync", "FSync", "--cache", "Cached", "--size", "+064"],
     "/vm/disk/add", [("size", "64"), ("cacheMode", "Cached"), ("syncMode", "FSync")]),
    (["disk", "update", "win11", "--disk", "Disk 2"], "/vm/disk/update", [("disk", "Disk 2")]),
    (["disk", "update", "win11", "--shrink-on-trim", "ON", "--read-only", "yes", "--sync", "None",
      "--interface", "sata", "--disk", "Disk 2"], "/vm/disk/update",
     [("disk", "Disk 2"), ("interface", "sata"), ("syncMode", "None"), ("readOnly", "true"),
      ("reclaimSpace", "true")]),
    (["disk", "remove", "win11", "--disk", "Disk 2"], "/vm/disk/remove", [("disk", "Disk 2")]),
    (["disk", "resize", "win11", "--size", "-5", "--disk", "Disk 1"], "/vm/disk/resize",
     [("disk", "Disk 1"), ("size", "-5")]),
    (["disk", "convert", "win11", "--disk", "Disk 1"], "/vm/disk/convert", [("disk", "Disk 1")]),
    (["disk", "compact", "win11", "--disk", "Disk 1"], "/vm/disk/compact", [("disk", "Disk 1")]),
    (["disk", "relocate-recovery", "win11", "--disk", "a&b"], "/vm/disk/relocate-recovery",
     [("disk", "a&b")]),
    (["network", "add", "win11", "--type", "Default (NAT)"], "/vm/network/add",
     [("type", "Default (NAT)")]),
    (["network", "add", "win11", "--ip-suffix", "-1", "--mac", "52:54:00:12:34:56", "--type", "nat"],
     "/vm/network/add", [("type", "nat"), ("mac", "52:54:00:12:34:56"), ("ipSuffix", "-1")]),
    (["network", "add", "win11", "--type", "nat", "--ip-suffix=-1"], "/vm/network/add",
     [("type", "nat"), ("ipSuffix", "-1")]),
    (["network", "add", "win11", "--type", "nat", "--ip-suffix", "07"], "/vm/network/add",
     [("type", "nat"), ("ipSuffix", "7")]),
    (["network", "update", "win11", "--mac", "m", "--type", "t", "--net", "Network 1"],
     "/vm/network/update", [("net", "Network 1"), ("type", "t"), ("mac", "m")]),
    (["network", "update", "win11", "--net", "Network 1"], "/vm/network/update",
     [("net", "Network 1")]),
    (["network", "remove", "win11", "--net", "Network 1"], "/vm/network/remove",
     [("net", "Network 1")]),
    (["network", "pf-add", "ubuntu", "--net", "Network 1", "--host-port", "2222", "--guest-port",
      "22", "--protocol", "udp", "--rule-name", "SSH"], "/vm/network/pf/add",
     [("net", "Network 1"), ("hostPort", "2222"), ("guestPort", "22"), ("protocol", "udp"),
      ("ruleName", "SSH")]),
    (["network", "pf-add", "ubuntu", "--rule-name", "", "--guest-port", "0", "--host-port",
      "70000", "--net", "n"], "/vm/network/pf/add",
     [("net", "n"), ("hostPort", "70000"), ("guestPort", "0"), ("ruleName", "")]),
    (["network", "pf-remove", "ubuntu", "--rule", "SSH", "--net", "n"], "/vm/network/pf/remove",
     [("net", "n"), ("rule", "SSH")]),
    (["cd", "add", "ubuntu"], "/vm/cd/add", []),
    (["cd", "add", "ubuntu", "--interface", "usb", "--image", ""], "/vm/cd/add",
     [("image", ""), ("interface", "usb")]),
    (["cd", "update", "ubuntu", "--image", "", "--cd", "CD/DVD 1"], "/vm/cd/update",
     [("cd", "CD/DVD 1"), ("image", "")]),
    (["cd", "remove", "ubuntu", "--cd", "CD/DVD 1"], "/vm/cd/remove", [("cd", "CD/DVD 1")]),
    (["serial", "add", "ubuntu", "--file", "s.log", "--theme", "Solarized Dark", "--mode", "File"],
     "/vm/serial/add", [("mode", "File"), ("theme", "Solarized Dark"), ("file", "s.log")]),
    (["serial", "add", "ubuntu", "--mode", "File"], "/vm/serial/add", [("mode", "File")]),
    (["serial", "update", "ubuntu", "--file", "", "--serial", "Serial 1"], "/vm/serial/update",
     [("serial", "Serial 1"), ("file", "")]),
    (["serial", "remove", "ubuntu", "--serial", "Serial 1"], "/vm/serial/remove",
     [("serial", "Serial 1")]),
    (["nbd", "add", "vm1", "--url", "nbd://10.0.0.2/data"], "/vm/nbd/add",
     [("url", "nbd://10.0.0.2/data")]),
    (["nbd", "add", "vm1", "--timeout", "030", "--sync", "fsync", "--read-only", "off",
      "--interface", "virtio", "--url", "U"], "/vm/nbd/add",
     [("url", "U"), ("interface", "virtio"), ("readOnly", "false"), ("syncMode", "fsync"),
      ("timeout", "30")]),
    (["nbd", "update", "vm1", "--timeout", "30", "--url", "U", "--nbd", "disk2"], "/vm/nbd/update",
     [("nbd", "disk2"), ("url", "U"), ("timeout", "30")]),
    (["nbd", "update", "vm1", "--nbd", "disk2"], "/vm/nbd/update", [("nbd", "disk2")]),
    (["nbd", "remove", "vm1", "--nbd", "disk 2"], "/vm/nbd/remove", [("nbd", "disk 2")]),
    (["usb", "add", "vm1", "--index", "3"], "/vm/usb/config/add", [("index", "3")]),
    (["usb", "add", "vm1", "--connect-as", "SATA", "--index", "0"], "/vm/usb/config/add",
     [("index", "0"), ("connectAs", "SATA")]),
    (["usb", "update", "vm1", "--connect-as", "sata", "--device", "1"], "/vm/usb/config/update",
     [("device", "1"), ("connectAs", "sata")]),
    (["usb", "remove", "vm1", "--device", "0"], "/vm/usb/config/remove", [("device", "0")]),
]


@pytest.mark.parametrize("args,path,items", ACTIONS)
def test_actions_send_their_items_in_declared_order(zemk, server, args, path, items):
    server.reply(path, body=OK)
    r = zemk("config", *args, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, PRINTED_OK, "")
    [req] = server.requests
    assert (req.method, req.path) == ("GET", path)
    assert req.query == [("name", args[2])] + items
    assert req.headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("args,path,items", [a for a in ACTIONS if a[0][:2] != ["disk", "compact"]])
def test_template_twins_send_the_same_items_after_the_template(zemk, server, args, path, items):
    server.reply(path, body=OK)
    r = zemk("template", "config", *args, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, PRINTED_OK, "")
    assert [(q.method, q.path, q.query) for q in server.requests] == [
        ("GET", "/api/token-info", []), ("GET", path, [("template", args[2])] + items)]


def test_compact_is_for_vms_only(zemk, server):
    r = zemk("template", "config", "disk", "compact", "T", "--disk", "d", *remote(server))
    assert (r.status, r.stdout) == (64, "") and r.stderr.startswith("Error: ")
    assert server.requests == []


@pytest.mark.parametrize("status,body,expected", [
    (200, {"result": "error", "message": "VM is running"}, "Request errored.\nVM is running\n"),
    (404, {"message": "No such disk"}, "❌ HTTP 404: No such disk\n"),
])
def test_action_failures_are_printed_with_status_zero(zemk, server, status, body, expected):
    server.reply("/vm/disk/convert", status=status, body=body)
    r = zemk("config", "disk", "convert", "vm1", "--disk", "Disk 1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, expected, "")


@pytest.mark.parametrize("args,message", [
    (["usb", "update", "vm1", "--device", "1"], "Missing expected argument '--connect-as"),
    (["usb", "add", "vm1"], "Missing expected argument '--index"),
    (["disk", "add", "vm1"], "Missing expected argument '--size"),
    (["disk", "resize", "vm1", "--disk", "d", "--size", "12.5"], "12.5"),
    (["disk", "update", "vm1", "--disk", "d", "--shrink-on-trim", "maybe"],
     "Expected true or false, not 'maybe'."),
    (["disk", "remove", "vm1"], "Missing expected argument '--disk"),
    (["network", "add", "vm1"], "Missing expected argument '--type"),
    (["network", "pf-add", "vm1", "--net", "n", "--host-port", "8o80", "--guest-port", "1"],
     "8o80"),
    (["network", "pf-list", "vm1"], "Missing expected argument '--net"),
    (["cd", "remove", "vm1"], "Missing expected argument '--cd"),
    (["serial", "add", "vm1"], "Missing expected argument '--mode"),
    (["nbd", "add", "vm1", "--url", "U", "--read-only", "maybe"],
     "Expected true or false, not 'maybe'."),
    (["nbd", "add", "vm1", "--url", "U", "--timeout", "5s"], "5s"),
    (["disk", "add", "--size", "1"], "Missing expected argument '<name>'"),
    (["disk", "convert", "vm1", "--disk", "d", "--format", "json"], "--format"),
])
def test_usage_errors_send_nothing(zemk, server, args, message):
    r = zemk("config", *args, *remote(server))
    assert (r.status, r.stdout) == (64, "")
    first = r.stderr.splitlines()[0]
    assert first.startswith("Error: ") and message in first
    assert server.requests == []


BAD_HOST = ["--server", "bad host", "--token", TOKEN]


@pytest.mark.parametrize("args", [
    ["disk", "resize", "vm1", "--disk", "Disk 1", "--size", "8"],
    ["disk", "convert", "vm1", "--disk", "Disk 1"],
    ["disk", "compact", "vm1", "--disk", "Disk 1"],
    ["disk", "relocate-recovery", "vm1", "--disk", "Disk 1"],
])
def test_disk_operations_report_an_unbuildable_url_on_stdout(zemk, args):
    r = zemk("config", *args, *BAD_HOST)
    assert (r.status, r.stdout, r.stderr) == (1, "❌ Failed to construct API URL\n", "")


@pytest.mark.parametrize("args", [
    ["disk", "update", "vm1", "--disk", "Disk 1"],
    ["disk", "add", "vm1", "--size", "8"],
    ["disk", "remove", "vm1", "--disk", "Disk 1"],
    ["disk", "list", "vm1"],
    ["network", "pf-add", "vm1", "--net", "n", "--host-port", "1", "--guest-port", "2"],
    ["cd", "list", "vm1"],
    ["nbd", "remove", "vm1", "--nbd", "n"],
    ["usb", "list", "vm1"],
    ["usb", "add", "vm1", "--index", "1"],
])
def test_other_device_commands_report_an_unbuildable_url_as_a_usage_error(zemk, args):
    r = zemk("config", *args, *BAD_HOST)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: Failed to construct API URL\n")


@pytest.mark.parametrize("args", [
    ["disk", "list", "vm1"], ["disk", "convert", "vm1", "--disk", "d"],
    ["usb", "remove", "vm1", "--device", "0"]])
def test_without_a_server_local_mode_is_refused(zemk, args):
    r = zemk("config", *args)
    assert (r.status, r.stdout, r.stderr) == (1, "", LOCAL_MODE)


# ---- lists ---------------------------------------------------------------------------------

def cells(*pairs):
    """A table line: each (text, width) padded to its width, a bare text last."""
    return "".join(text.ljust(width) for text, width in pairs[:-1]) + pairs[-1]


UUID = "8D1E4F3A-1B2C-4D5E-8F90-A1B2C3D4E5F6"
DISK_HEADER = cells(("NAME", 14), ("UUID", 38), ("SIZE", 8), ("TYPE", 10), ("INTERFACE", 11),
                    "SHRINK ON TRIM")


@pytest.mark.parametrize("args,path,items,body,table", [
    (["disk", "list", "vm1"], "/vm/disk/list", [],
     {"disks": [{"name": "Disk 1", "id": UUID, "size": 64, "type": "Dynamic",
                 "interface": "VirtIo", "reclaimSpace": True, "converting": True,
                 "convertProgress": 0.456, "compactResult": "Freed 3 GB\nNow 61 GB"}]},
     [DISK_HEADER,
      cells(("Disk 1", 14), (UUID, 38), ("64 GB", 8), ("Dynamic", 10), ("VirtIo", 11),
            "on  (converting 45%)"),
      "  Freed 3 GB", "  Now 61 GB", "1 disk(s)"]),
    (["disk", "list", "vm1"], "/vm/disk/list", [],
     {"disks": [{"name": "abcdefghijklm\U0001F600z", "size": 1e300, "compacting": True,
                 "compactProgress": 1e300, "converting": True, "convertProgress": -0.1,
                 "compactError": ""}]},
     [DISK_HEADER,
      cells(("abcdefghijklm\uFFFD", 14), ("", 38), ("0 GB", 8), ("", 21),
            "off  (converting -10%)  (compacting 0%)"),
      "  ", "1 disk(s)"]),
    (["network", "list", "vm1"], "/vm/network/list", [],
     {"networks": [{"name": "Network 1", "id": UUID, "type": "NAT", "macAddress": "52:54:00:aa",
                    "portForwardingRules": [{"name": "a"}, {"name": "b"}]}]},
     [cells(("NAME", 14), ("UUID", 38), ("TYPE", 20), ("MAC", 20), "IP ADDRESS"),
      cells(("Network 1", 14), (UUID, 38), ("NAT", 20), ("52:54:00:aa", 20), " (2 rule(s))"),
      "1 adapter(s)"]),
    (["network", "pf-list", "vm1", "--net", "Network 1"], "/vm/network/pf/list",
     [("net", "Network 1")],
     {"rules": [{"name": "SSH", "id": UUID, "guestPort": 22, "protocol": "TCP"}]},
     [cells(("NAME", 16), ("UUID", 38), "HOST PORT   GUEST PORT  PROTOCOL"),
      cells(("SSH", 16), (UUID, 38), ("0", 12), ("22", 12), "TCP"), "1 rule(s)"]),
    (["cd", "list", "vm1"], "/vm/cd/list", [],
     {"cds": [{"name": "CD/DVD 1", "path": ""}]},
     [cells(("NAME", 14), ("UUID", 38), "INTERFACE  PATH"),
      cells(("CD/DVD 1", 14), ("", 38), ("USB", 11), "(empty)"), "1 CD/DVD drive(s)"]),
    (["serial", "list", "vm1"], "/vm/serial/list", [],
     {"serialPorts": [{"name": "Serial 1", "mode": "Console", "theme": "Solarized Dark Plus"},
                      {"name": "Serial 2", "mode": "File", "file": "/tmp/s.log"}]},
     [cells(("NAME", 16), ("UUID", 38), ("MODE", 10), ("THEME", 16), "FILE"),
      cells(("Serial 1", 16), ("", 38), ("Console", 10), "Solarized Dark P"),
      cells(("Serial 2", 16), ("", 38), ("File", 10), ("", 16), "/tmp/s.log"),
      "2 serial port(s)"]),
    (["nbd", "list", "vm1"], "/vm/nbd/list", [], {"nbds": [{"name": "nbd0"}]},
     [cells(("NAME", 28), ("UUID", 38), ("URL", 40), ("INTERFACE", 10), ("R/O", 8),
            ("SYNC MODE", 10), "TIMEOUT"),
      cells(("nbd0", 28), ("", 38), ("", 40), ("", 10), ("false", 8), ("-", 10), "5"),
      "1 NBD device(s)"]),
])
def test_lists_print_their_tables(zemk, server, args, path, items, body, table):
    server.reply(path, body=body)
    r = zemk("config", *args, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "\n".join(table) + "\n", "")
    [req] = server.requests
    assert (req.method, req.path, req.query) == ("GET", path, [("name", "vm1")] + items)
    assert req.headers["x-auth-token"] == TOKEN


LISTS = [(["disk", "list", "vm1"], "/vm/disk/list", "disks"),
         (["network", "list", "vm1"], "/vm/network/list", "networks"),
         (["network", "pf-list", "vm1", "--net", "n"], "/vm/network/pf/list", "rules"),
         (["cd", "list", "vm1"], "/vm/cd/list", "cds"),
         (["serial", "list", "vm1"], "/vm/serial/list", "serialPorts"),
         (["nbd", "list", "vm1"], "/vm/nbd/list", "nbds")]


@pytest.mark.parametrize("args,path,key", LISTS)
@pytest.mark.parametrize("status,reply,fmt,expected", [
    (200, "empty", "text", "(none)\n"),
    (200, "missing", "text", "(none)\n"),
    (200, "not objects", "text", "(none)\n"),
    (500, {"result": "error", "message": "nope"}, "text", "❌ nope\n"),
    (200, {"result": "Error", "message": "nope"}, "text", "(none)\n"),
    (500, {"result": "error", "message": "nope"}, "json", None),
    # A failed request says nothing about the devices: never "(none)".
    (401, {"error": "Unauthorized"}, "text", "http error"),
    (500, "empty", "text", "http error"),
    (503, {"message": "Restarting"}, "text", "❌ HTTP 503: Restarting\n"),
    (401, {"error": "Unauthorized"}, "json", None),
    (200, "empty", "JSON", "(none)\n"),
    (200, "[1, 2]", "text", "❌ Failed to decode response\n"),
    (200, "[1, 2]", "json", "❌ Failed to decode response\n"),
    (200, "not json", "text", "❌ Failed to decode response\n"),
])
def test_list_replies(zemk, server, args, path, key, status, reply, fmt, expected):
    body = {"empty": {key: []}, "missing": {"other": []}, "not objects": {key: [{}, 1]}}.get(
        reply, reply) if isinstance(reply, str) else reply
    raw = body if isinstance(body, str) else json.dumps(body, indent=1)
    server.reply(path, status=status, body=raw)
    r = zemk("config", *args, "--format", fmt, *remote(server))
    if expected is None:
        expected = raw + "\n"
    elif expected == "http error":
        expected = f"❌ HTTP {status}: {raw}\n"
    assert (r.status, r.stdout, r.stderr) == (0, expected, "")


def test_list_json_prints_the_body_unchanged(zemk, server):
    raw = '{"disks": [ {"name":"Disk 1", "size": 64} ],\n "x": "é"}'
    server.reply("/vm/disk/list", body=raw)
    r = zemk("config", "disk", "list", "vm1", "--format", "json", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, raw + "\n", "")


def test_list_without_an_answer_cannot_decode(zemk, server):
    server.reply("/vm/nbd/list", close=True)
    r = zemk("config", "nbd", "list", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "❌ Failed to decode response\n", "")


@pytest.mark.parametrize("fmt,expected", [
    ("text", "Connected when the VM starts:\n  (none)\nPlugged into the Mac:\n"
             "  [2] Stick  0781:5581 A1\n"),
    ("json", None)])
def test_usb_list_shows_the_start_up_devices(zemk, server, fmt, expected):
    raw = json.dumps({"devices": [], "available": [
        {"index": 2, "name": "Stick", "vendorID": 1921, "productID": 21889, "serialNumber": "A1"}]})
    server.reply("/vm/usb/config/list", body=raw)
    r = zemk("config", "usb", "list", "vm1", "--format", fmt, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, raw + "\n" if expected is None else expected, "")
    assert [(q.path, q.query) for q in server.requests] == [("/vm/usb/config/list", [("name", "vm1")])]


# ---- help ----------------------------------------------------------------------------------

@pytest.mark.parametrize("group,abstract,names", [
    ("disk", "Manage VM disks.",
     ["list", "add", "remove", "update", "resize", "convert", "compact", "relocate-recovery"]),
    ("network", "Manage VM network adapters.",
     ["list", "add", "remove", "update", "pf-add", "pf-remove", "pf-list"]),
    ("cd", "Manage VM CD/DVD drives.", ["list", "add", "remove", "update"]),
    ("serial", "Manage VM serial ports.", ["list", "add", "remove", "update"]),
    ("nbd", "Manage VM network block devices.", ["list", "add", "remove", "update"]),
    ("usb", "Manage USB devices connected when the VM starts (macOS 27+).",
     ["list", "add", "update", "remove"]),
])
def test_groups_alone_show_their_help(zemk, group, abstract, names):
    r = zemk("config", group, env={"COLUMNS": "200"})
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith(f"OVERVIEW: {abstract}\n")
    assert subcommand_names(r.stdout) == names
    assert "EXAMPLES:" not in r.stdout


@pytest.mark.parametrize("path,examples", [
    (["disk"], ["config disk list ubuntu", "config disk add ubuntu --size 64"]),
    (["disk", "compact"], ['config disk compact win11 --disk "Disk 1"']),
    (["network"], ["config network list ubuntu", 'config network add ubuntu --type "Default (NAT)"']),
    (["network", "pf-list"], ['config network pf-list ubuntu --net "Network 1"']),
    (["cd", "update"], ['config cd update ubuntu --cd "CD/DVD 1" --image ""']),
    (["serial", "add"], ["config serial add ubuntu --mode Console --theme Dracula",
                         "config serial add ubuntu --mode File --file serial.log"]),
    (["usb", "add"], ["config usb add win11 --index 2"]),
])
def test_help_examples(zemk, path, examples):
    r = zemk("config", *path, "--help", env={"COLUMNS": "200"})
    assert r.status == 0
    assert r.stdout.split("\n\nEXAMPLES:\n", 1)[1].splitlines() == ["  zemk " + e for e in examples]


@pytest.mark.parametrize("path", [["cd"], ["nbd", "remove"], ["disk", "relocate-recovery"],
                                  ["network", "remove"]])
def test_paths_without_examples(zemk, path):
    r = zemk("config", *path, "--help")
    assert r.status == 0 and "EXAMPLES:" not in r.stdout


@pytest.mark.parametrize("path,expected", [
    (["disk", "resize"], ["OVERVIEW: Resize a VM disk.", "<name>", "VM name", "--disk <name>",
                          "Disk UUID or name", "--size <size>", "New size in GB"]),
    (["disk", "list"], ["OVERVIEW: List disks for a VM.", "<name>", "--format <text|json>"]),
    (["network", "add"], ["OVERVIEW: Add a network adapter to a VM.", "--type <source>",
                          "Network type/source (run 'zemk network sources' for valid values)",
                          "--mac <mac>", "--ip-suffix <2-254|-1>"]),
    (["network", "pf-add"], ["OVERVIEW: Add a port forwarding rule to a network adapter.",
                             "--net <name>", "--host-port <port>", "--guest-port <port>",
                             "--protocol <TCP|UDP>", "--rule-name <rule-name>"]),
    (["nbd", "add"], ["OVERVIEW: Add a network block device.", "--url <url>",
                      "NBD server URL (required)", "--interface <VirtIo|NVME>",
                      "--read-only <true|false>", "--sync <Full|FSync|None>",
                      "(default: Full; not Windows)", "--timeout <seconds>",
                      "Connection timeout in seconds (default: 5)"]),
    (["usb", "update"], ["OVERVIEW: Connect a Windows VM's USB disk as a USB device or as a SATA "
                         "disk.", "--device <index|ID>", "The VM's USB device: its index from "
                         "'config usb list', or its ID", "--connect-as <usb|sata>", "usb or sata"]),
])
def test_help_texts_in_declaration_order(zemk, path, expected):
    assert_help_shows_in_order(zemk("config", *path, "--help", env={"COLUMNS": "300"}), expected)


@pytest.mark.parametrize("path,text", [
    (["config", "disk", "convert"],
     "OVERVIEW: Convert a VM disk between Fixed and Dynamic (macOS 26 or later).\n\n"
     "Runs in the background; 'config disk list' shows the new type when it is done. The VM "
     "must be stopped and have no checkpoints or linked clones.\n\n"),
    (["template", "config", "disk", "convert"],
     "OVERVIEW: Convert a template disk between Fixed and Dynamic (macOS 26 or later).\n\n"
     "Runs in the background; 'template config disk list' shows the new type when it is "
     "done.\n\n"),
])
def test_discussions(zemk, path, text):
    r = zemk(*path, "--help", env={"COLUMNS": "300"})
    assert r.status == 0 and r.stdout.startswith(text)

def test_template_lists_print_their_tables(zemk, server):
    server.reply("/vm/cd/list", body={"cds": [{"name": "CD/DVD 1", "interface": "VirtIo",
                                               "path": "ubuntu.iso"}]})
    r = zemk("template", "config", "cd", "list", "Ubuntu base", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == "\n".join([
        cells(("NAME", 14), ("UUID", 38), "INTERFACE  PATH"),
        cells(("CD/DVD 1", 14), ("", 38), ("VirtIo", 11), "ubuntu.iso"), "1 CD/DVD drive(s)"]) + "\n"
    assert server.requests[-1].query == [("template", "Ubuntu base")]


@pytest.mark.parametrize("group,abstract,names", [
    ("disk", "Manage template disks.",
     ["list", "add", "remove", "update", "resize", "convert", "relocate-recovery"]),
    ("usb", "Manage USB devices connected when VMs created from the template start (macOS 27+).",
     ["list", "add", "update", "remove"]),
])
def test_template_groups_alone_show_their_help(zemk, group, abstract, names):
    r = zemk("template", "config", group, env={"COLUMNS": "200"})
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith(f"OVERVIEW: {abstract}\n")
    assert subcommand_names(r.stdout) == names


def test_template_config_lists_its_twenty_one_subcommands(zemk):
    # No ha, provisioning or ssh for templates; the rest in the order of `config`.
    r = zemk("template", "config")
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith("OVERVIEW: Configure template settings.\n")
    assert subcommand_names(r.stdout) == [
        "info", "general", "cpu", "display", "sound", "camera", "input", "startup", "security",
        "schedule", "auto-snapshot", "rosetta", "restore-image", "boot-disk", "webhook", "disk",
        "network", "cd", "serial", "nbd", "usb"]
