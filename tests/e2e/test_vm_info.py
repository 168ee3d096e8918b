"""info, ip and stats: the request, the label rows and every form of answer."""

import time

import pytest

from conftest import TOKEN, remote


def block(rows, width):
    """The label-row block: an empty line, one padded row per field, an empty line."""
    return "\n" + "".join(f"  {label.ljust(width)} : {value}\n" for label, value in rows) + "\n"


BASE_LABELS = ["Name", "OS", "Distro", "CPU", "Memory", "State", "Disks", "Networks",
               "Port Forwarding", "Favorite", "Tag Color", "Group", "Headless", "Auto Start",
               "Schedule", "Description", "Created At"]

RICH = {
    "name": "ubuntu", "os": "linux", "distro": "Ubuntu 24.04", "cpu": 4, "memory": 8192.0,
    "state": "running", "disks": ["64 GB", 10], "checkpointBytes": "1250000000",
    "sharedBytes": 0, "networks": ["NAT", "Bridged (en0)"],
    "ipAddresses": ["192.168.64.5", "fe80::1"], "portForwarding": [], "favorite": True,
    "tagColor": "#34C759", "group": None, "headless": False, "autoStart": True,
    "ha": {"summary": "On, standby on mac-mini"}, "schedule": "", "description": "Build box",
    "createdAt": "2026-01-02T10:00:00Z", "result": "success", "unknownKey": {"x": 1},
}
RICH_ROWS = [
    ("Name", "ubuntu"), ("OS", "linux"), ("Distro", "Ubuntu 24.04"), ("CPU", "4"),
    ("Memory", "8192"), ("State", "running"), ("Disks", "64 GB, 10"),
    ("Checkpoints", "1.2 GB"), ("Shared", "0.0 GB with -"),
    ("Networks", "NAT, Bridged (en0)"), ("IP Address", "192.168.64.5, fe80::1"),
    ("Port Forwarding", ""), ("Favorite", "true"), ("Tag Color", "#34C759"), ("Group", "-"),
    ("Headless", "false"), ("Auto Start", "true"),
    ("High Availability", "On, standby on mac-mini"), ("Schedule", "-"),
    ("Description", "Build box"), ("Created At", "2026-01-02T10:00:00Z"),
]


def test_info_sends_one_get_and_prints_the_base_rows_for_an_empty_object(zemk, server):
    server.reply("/vm/info", body={})
    r = zemk("info", "my vm+1", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == block([(label, "-") for label in BASE_LABELS], 15)
    assert len(server.requests) == 1
    req = server.requests[0]
    assert (req.method, req.path, req.raw_query) == ("GET", "/vm/info", "name=my%20vm+1")
    assert req.headers["x-auth-token"] == TOKEN


def test_info_with_every_field_shows_the_optional_rows_at_the_widest_label(zemk, server):
    server.reply("/vm/info", body=RICH)
    r = zemk("info", "ubuntu", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, block(RICH_ROWS, 17), "")


def base_with(**values):
    return [(label, values.get(label, "-")) for label in BASE_LABELS]


@pytest.mark.parametrize("fields,rows", [
    # IP addresses: only a non-empty join of texts gives a row.
    ({"ipAddresses": []}, base_with()),
    ({"ipAddresses": [""]}, base_with()),
    ({"ipAddresses": ["10.0.0.2", 5]}, base_with()),
    ({"ipAddresses": "10.0.0.2"}, base_with()),
    # Byte counts: a number or a text of one; nothing when not above 0.
    ({"checkpointBytes": 0}, base_with()),
    ({"checkpointBytes": -5}, base_with()),
    ({"checkpointBytes": "lots"}, base_with()),
    ({"checkpointBytes": 2500000000},
     base_with()[:7] + [("Checkpoints", "2.5 GB")] + base_with()[7:]),
    ({"sharedBytes": "3e9", "linkedCloneParentName": "golden"},
     base_with()[:7] + [("Shared", "3.0 GB with golden")] + base_with()[7:]),
    # ha: only an object gives the row; its summary when it is a text.
    ({"ha": "on"}, base_with()),
    ({"ha": {}}, base_with()[:14] + [("High Availability", "-")] + base_with()[14:]),
    ({"ha": {"summary": ""}}, base_with()[:14] + [("High Availability", "")] + base_with()[14:]),
    # Values: texts, booleans, whole numbers, arrays; everything else is "-".
    ({"description": "", "disks": [], "cpu": -2, "memory": 4.5, "group": None,
      "state": {"a": 1}, "favorite": False, "networks": [1.5, True, "x"],
      "os": 18446744073709551615, "distro": 1e300},
     base_with(Description="-", Disks="", CPU="-2", Memory="-", Group="-", State="-",
               Favorite="false", Networks="1.5, true, x", OS="-", Distro="-")),
    # An "error" result without a text message is shown as rows.
    ({"result": "error", "message": 3, "name": "x"}, base_with(Name="x")),
])
def test_info_row_rules(zemk, server, fields, rows):
    server.reply("/vm/info", body=fields)
    r = zemk("info", "vm1", *remote(server))
    width = max(len(label) for label, _ in rows)
    assert (r.status, r.stdout, r.stderr) == (0, block(rows, width), "")


@pytest.mark.parametrize("command,path", [("info", "/vm/info"), ("stats", "/vm/stats")])
@pytest.mark.parametrize("status,body,fmt,out", [
    (200, {"result": "error", "message": "VM not found"}, "text", "\u274c VM not found\n"),
    (200, '{"b": 1,  "a": [2]}', "json", '{"b": 1,  "a": [2]}\n'),
    (200, "not json", "json", "not json\n"),
    (200, [1, 2], "text", "[1, 2]\n"),
    (200, "<html>", "text", "<html>\n"),
    (200, b"\xff{", "text", "\ufffd{\n"),
    (200, "", "text", "\n"),
    (200, "", "json", "\n"),
    (200, {"name": "x"}, "yaml", None),  # any other format is text
    (404, {"message": "VM not found"}, "text", "\u274c HTTP 404: VM not found\n"),
    (404, {"message": "VM not found"}, "json", '{"message": "VM not found"}\n'),
    (500, "boom", "json", '{"message":"HTTP 500: boom","result":"error"}\n'),
])
def test_info_and_stats_replies(zemk, server, command, path, status, body, fmt, out):
    server.reply(path, status=status, body=body)
    r = zemk(command, "vm1", "--format", fmt, *remote(server))
    assert (r.status, r.stderr) == (0, "")
    if out is None:
        assert r.stdout.startswith("\n  Name ") and r.stdout.endswith("\n\n")
    else:
        assert r.stdout == out
    assert [(q.path, q.query) for q in server.requests] == [(path, [("name", "vm1")])]


STATS = [("Name", "name"), ("Total Uptime", "totalUptime"), ("Last Started", "lastStarted"),
         ("Last Stopped", "lastStopped"), ("Total Sessions", "totalSessions")]


@pytest.mark.parametrize("body,out", [
    ({"name": "ubuntu", "totalUptime": "3d 4h", "lastStarted": "2026-03-01 10:00",
      "lastStopped": "", "totalSessions": "12"},
     block([("Name", "ubuntu"), ("Total Uptime", "3d 4h"), ("Last Started", "2026-03-01 10:00"),
            ("Last Stopped", ""), ("Total Sessions", "12")], 14)),
    ({}, block([(label, "-") for label, _ in STATS], 14)),
    ({"result": "error", "name": "vm1"},
     block([("Name", "vm1")] + [(label, "-") for label, _ in STATS[1:]], 14)),
    ({"name": "ubuntu", "totalSessions": 12}, '{"name": "ubuntu", "totalSessions": 12}\n'),
    ({"name": None}, '{"name": null}\n'),
])
def test_stats_shows_texts_only(zemk, server, body, out):
    server.reply("/vm/stats", body=body)
    r = zemk("stats", "ubuntu", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")


@pytest.mark.parametrize("status,body,out", [
    (200, {"ipAddresses": ["192.168.64.5", "fe80::1"], "state": "stopped"},
     "192.168.64.5\nfe80::1\n"),
    (500, {"ipAddresses": ["10.0.0.7"]}, "10.0.0.7\n"),
    (200, {"ipAddresses": [], "state": "stopped"}, "VM is not running\n"),
    (200, {"ipAddresses": [], "state": "running"},
     "No IP address found (VM may still be booting)\n"),
    (200, {"state": "paused"}, "No IP address found (VM may still be booting)\n"),
    (200, {}, "No IP address found (VM may still be booting)\n"),
    (200, {"ipAddresses": "10.0.0.7", "state": "stopped"}, "VM is not running\n"),
    (200, {"ipAddresses": [1, 2]}, "No IP address found (VM may still be booting)\n"),
    (200, {"result": "error", "message": "VM not found"}, "\u274c VM not found\n"),
    (200, {"result": "error"}, "\u274c Error\n"),
    (200, {"result": "Error", "ipAddresses": ["10.0.0.8"]}, "10.0.0.8\n"),
    (200, "not json", "\u274c Failed to connect\n"),
    (200, ["10.0.0.7"], "\u274c Failed to connect\n"),
    (404, "", "\u274c Failed to connect\n"),
    # A failed request without an address is that failure, never a VM state.
    (401, b'{"error":"Unauthorized"}', '\u274c HTTP 401: {"error":"Unauthorized"}\n'),
    (404, {"message": "VM not found"}, "\u274c HTTP 404: VM not found\n"),
    (404, {"message": "VM not found", "state": "stopped"}, "\u274c HTTP 404: VM not found\n"),
    (503, b"{}", "\u274c HTTP 503: {}\n"),
    (500, {"ipAddresses": [], "state": "stopped"},
     '\u274c HTTP 500: {"ipAddresses": [], "state": "stopped"}\n'),
    (401, {"result": "error", "message": "Invalid token"}, "\u274c Invalid token\n"),
    (403, {"result": "error"}, "\u274c Error\n"),
])
def test_ip_replies(zemk, server, status, body, out):
    server.reply("/vm/info", status=status, body=body)
    r = zemk("ip", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    req = server.requests[0]
    assert (len(server.requests), req.path, req.query) == (1, "/vm/info", [("name", "vm1")])
    assert req.headers["x-auth-token"] == TOKEN


def test_ip_gives_up_after_five_seconds(zemk, server):
    server.reply("/vm/info", body={"ipAddresses": ["10.0.0.7"]}, delay=8)
    start = time.monotonic()
    r = zemk("ip", "vm1", *remote(server))
    elapsed = time.monotonic() - start
    assert (r.status, r.stdout, r.stderr) == (0, "\u274c Failed to connect\n", "")
    assert 4 <= elapsed < 7.5


def test_ip_on_a_closed_connection_fails_to_connect(zemk, server):
    server.reply("/vm/info", close=True)
    r = zemk("ip", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "\u274c Failed to connect\n", "")


def test_a_transport_error_is_printed_as_an_api_error(zemk, server):
    server.reply("/vm/info", close=True)
    r = zemk("info", "vm1", *remote(server))
    assert r.status == 0 and r.stderr == ""
    assert r.stdout.startswith("\u274c API error: ") and r.stdout.count("\n") == 1
    assert TOKEN not in r.stdout and "name=" not in r.stdout
