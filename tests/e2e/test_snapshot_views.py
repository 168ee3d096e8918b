"""snapshot list, snapshot info and checkpoint info: the request and what is printed."""

import json

import pytest

from conftest import remote

FULL = {"name": "daily", "vm": "ubuntu", "auto": "No", "live": "Yes", "notes": "Clean install",
        "createdAt": "2026-01-05 09:30", "distro": "Ubuntu 24.04", "cpu": "4", "memory": "8 GB",
        "disks": "64 GB", "checkpointBytes": "3000000000", "networks": "NAT",
        "portForwarding": "22->2222", "headless": "No", "autoStart": "No", "schedule": "Off",
        "favorite": "Yes", "tagColor": "#FF3B30", "group": "Work", "extra": "ignored"}
FULL_ROWS = [("Name", "daily"), ("VM", "ubuntu"), ("Auto", "No"), ("Live", "Yes"),
             ("Notes", "Clean install"), ("Created At", "2026-01-05 09:30"),
             ("OS Distro", "Ubuntu 24.04"), ("CPU", "4"), ("Memory", "8 GB"), ("Disks", "64 GB"),
             ("Checkpoints", "3.0 GB"), ("Networks", "NAT"), ("Port Forwarding", "22->2222"),
             ("Headless", "No"), ("Auto Start", "No"), ("Schedule", "Off"), ("Favorite", "Yes"),
             ("Tag Color", "#FF3B30"), ("Group", "Work")]


def rows(pairs):
    width = max((len(label) for label, _ in pairs), default=0)
    return "\n" + "".join(f"  {label.ljust(width)} : {value}\n" for label, value in pairs) + "\n"


SNAPSHOT_INFO = [
    (FULL, rows(FULL_ROWS)),
    # A missing "live" reads No; every other missing, empty or "-" value drops its row,
    # and the width follows the rows kept.
    ({}, rows([("Live", "No")])),
    ({"name": "s", "notes": "", "group": "-", "portForwarding": "-"},
     rows([("Name", "s"), ("Live", "No")])),
    ({"live": "", "cpu": "2"}, rows([("CPU", "2")])),
    ({"live": "-"}, rows([])),
    ({"checkpointBytes": "+1250000000"}, rows([("Live", "No"), ("Checkpoints", "1.2 GB")])),
    ({"checkpointBytes": "9223372036854775807"},
     rows([("Live", "No"), ("Checkpoints", "9223372036.9 GB")])),
    *[({"checkpointBytes": text}, rows([("Live", "No")]))
      for text in ["0", "-5", "1.5", " 12", "12 ", "12GB", "", "abc", "9223372036854775808"]],
    # Not an object of texts: the body as it is.
    ({"name": "s", "cpu": 4}, '{"name": "s", "cpu": 4}\n'),
    ({"name": "s", "live": True}, '{"name": "s", "live": true}\n'),
    ({"name": None}, '{"name": null}\n'),
    (["a"], '["a"]\n'),
    ("plain text", "plain text\n"),
    ({"result": "error", "message": "No snapshot named x"}, "\u274c No snapshot named x\n"),
    ({"result": "error"}, rows([("Live", "No")])),
]
CHECKPOINT_INFO = [
    ({}, "\n\n"),
    ({"name": "c1", "restoreResumes": "Yes"},
     rows([("Name", "c1"), ("Restore resumes", "Yes")])),
    ({"name": "c1", "date": "2026-01-05", "favorite": "No", "live": "Yes",
      "restoreResumes": "Yes", "deleteResumes": "No", "notes": "n", "vm": "ignored"},
     rows([("Name", "c1"), ("Date", "2026-01-05"), ("Favorite", "No"), ("Live", "Yes"),
           ("Restore resumes", "Yes"), ("Delete resumes", "No"), ("Notes", "n")])),
    ({"name": "c1", "notes": "", "live": "-"}, rows([("Name", "c1")])),
    ({"name": "c1", "live": False}, '{"name": "c1", "live": false}\n'),
    ({"result": "error", "message": "gone"}, "\u274c gone\n"),
]


@pytest.mark.parametrize("group,item,body,out",
                         [("snapshot", "snapshot", *row) for row in SNAPSHOT_INFO]
                         + [("checkpoint", "checkpoint", *row) for row in CHECKPOINT_INFO])
def test_info_views(zemk, server, group, item, body, out):
    server.reply(f"/vm/{group}/info", body=body)
    r = zemk(group, "info", "ubuntu", "daily", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    [req] = server.requests
    assert (req.method, req.path, req.query) == (
        "GET", f"/vm/{group}/info", [("name", "ubuntu"), (item, "daily")])


@pytest.mark.parametrize("status,body,fmt,out", [
    (200, {"name": "s", "cpu": 4}, "json", '{"name": "s", "cpu": 4}\n'),
    (200, {"result": "error", "message": "x"}, "json", '{"result": "error", "message": "x"}\n'),
    (200, {"name": "s"}, "JSON", rows([("Name", "s"), ("Live", "No")])),
    (404, {"message": "No such VM"}, "text", "\u274c HTTP 404: No such VM\n"),
    (500, "boom", "json", '{"message":"HTTP 500: boom","result":"error"}\n'),
    (500, "boom", "text", "\u274c HTTP 500: boom\n"),
])
@pytest.mark.parametrize("group", ["snapshot", "checkpoint"])
def test_info_formats_and_failures(zemk, server, group, status, body, fmt, out):
    if group == "checkpoint" and fmt == "JSON":
        out = rows([("Name", "s")])
    server.reply(f"/vm/{group}/info", status=status, body=body)
    r = zemk(group, "info", "ubuntu", "x", "--format", fmt, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")


def test_info_transport_failure(zemk, server):
    server.reply("/vm/snapshot/info", close=True)
    r = zemk("snapshot", "info", "ubuntu", "daily", *remote(server))
    assert r.status == 0 and r.stderr == ""
    assert r.stdout.startswith("\u274c API error: ")


@pytest.mark.parametrize("body,fmt,out", [
    ({"snapshots": ["daily", "Before upgrade", "ünï"]}, "text", "daily\nBefore upgrade\nünï\n"),
    ({"snapshots": []}, "text", "(none)\n"),
    ({"snapshots": []}, "json", '{"snapshots": []}\n'),
    ({"snapshots": ["a", 1]}, "text", '{"snapshots": ["a", 1]}\n'),
    ({"result": "error", "message": "No VM named u"}, "text", "\u274c No VM named u\n"),
    ({"result": "error", "message": "No VM named u"}, "json",
     '{"result": "error", "message": "No VM named u"}\n'),
])
def test_snapshot_list(zemk, server, body, fmt, out):
    server.reply("/vm/snapshot/list", body=body)
    r = zemk("snapshot", "list", "my vm", "--format", fmt, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    [req] = server.requests
    assert (req.method, req.path, req.raw_query) == ("GET", "/vm/snapshot/list", "name=my%20vm")


def test_snapshot_list_http_error(zemk, server):
    server.reply("/vm/snapshot/list", status=403, body=json.dumps({"message": "Forbidden"}))
    r = zemk("snapshot", "list", "u", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "\u274c HTTP 403: Forbidden\n", "")


NOTE = ("LIVE yes: the checkpoint kept the VM's memory. Delete it while it is the newest, or "
        "restore the checkpoint before it, to resume the VM at that moment.\n")
JAN5 = "Jan 5, 2026, 9:30\u202fAM"  # the C locale's medium date and short time
CHECKPOINTS = [
    {"name": "Before update", "date": "2026-01-05T09:30:00Z", "favorite": "Yes", "live": "No",
     "notes": "first"},
    {"name": "work", "date": "2026-01-05T09:30:00.5Z", "favorite": True, "live": "Yes",
     "notes": "kept memory"},
]
TABLE = ("NAME                    DATE                    FAV  LIVE  NOTES\n"
         f"Before update           {JAN5}    \u2605    {' ' * 6}first\n"
         f"work                    {' ' * 24}{' ' * 5}yes   kept memory\n"
         "2 checkpoint(s)\n")


CHECKPOINT_LISTS = [
    ({"checkpoints": CHECKPOINTS, "flattenProgress": 0.5},
     TABLE + NOTE + "Flattening checkpoints: 50% done\n"),
    ({"checkpoints": CHECKPOINTS[:1]},
     TABLE.splitlines(keepends=True)[0] + TABLE.splitlines(keepends=True)[1]
     + "1 checkpoint(s)\n"),
    ({"checkpoints": CHECKPOINTS, "flattenProgress": "0.5"}, TABLE + NOTE),
    ({"checkpoints": [], "flattenProgress": 0.5}, "(none)\nFlattening checkpoints: 50% done\n"),
    ({"flattenProgress": 1}, "(none)\nFlattening checkpoints: 100% done\n"),
    ({"checkpoints": [1, 2]}, "(none)\n"),
    ({"checkpoints": {}}, "(none)\n"),
    *[({"flattenProgress": value}, "(none)\n" + (
        f"Flattening checkpoints: {shown}% done\n" if shown is not None else ""))
      for value, shown in [(0.29, 28), (0.57, 56), (1.5, 150), (-0.1, -10), (0, 0),
                           (92233720368547758.07, None), (1e300, None), (-1e300, None),
                           (None, None), (True, None), ("0.5", None)]],
    ({"result": "error", "message": "Needs macOS 27", "flattenProgress": 0.5},
     "\u274c Needs macOS 27\n"),
]


CLONES = [{"name": "a" * 30, "createdDate": "2026-01-05T09:30:00Z"},
          {"name": "abc", "createdDate": "2026-01-05T09:30:00.5Z"},
          {"name": "off", "createdDate": "2026-01-05T09:30:00+02:00"},
          {"createdDate": 5}]


LINKED_CLONE_LISTS = [
    ({"clones": CLONES},
     "NAME                    CREATED\n"
     f"{'a' * 24}{JAN5}\n"
     "abc                     \n"
     "off                     Jan 5, 2026, 7:30\u202fAM\n"
     "                        \n"
     "4 linked clone(s)\n"),
    ({"clones": []}, "(none)\n"),
    ({}, "(none)\n"),
    ({"clones": ["a"]}, "(none)\n"),
    ({"result": "error", "message": "No VM"}, "\u274c No VM\n"),
]


@pytest.mark.parametrize("group,body,out",
                         [("checkpoint", *row) for row in CHECKPOINT_LISTS]
                         + [("linkedclone", *row) for row in LINKED_CLONE_LISTS])
def test_table_lists(zemk, server, group, body, out):
    server.reply(f"/vm/{group}/list", body=body)
    r = zemk(group, "list", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    [req] = server.requests
    assert (req.method, req.path, req.query) == ("GET", f"/vm/{group}/list", [("name", "vm1")])


def test_linked_clone_dates_follow_the_local_time_zone(zemk, server):
    server.reply("/vm/linkedclone/list", body={"clones": CLONES[:1]})
    r = zemk("linkedclone", "list", "v", *remote(server), env={"TZ": "Asia/Tokyo"})
    assert r.stdout.splitlines()[1] == "a" * 24 + "Jan 5, 2026, 6:30\u202fPM"


def list_dates(zemk, server, group, dates, env=None):
    """The date cells `group list` shows for rows with those dates (one row each)."""
    reply_key, key = {"checkpoint": ("checkpoints", "date"),
                      "linkedclone": ("clones", "createdDate")}[group]
    rows = [{"name": f"r{i}", key: date} for i, date in enumerate(dates)]
    server.reply(f"/vm/{group}/list", body={reply_key: rows})
    r = zemk(group, "list", "v", *remote(server), env=env)
    assert (r.status, r.stderr) == (0, "")
    lines = r.stdout.splitlines()[1:1 + len(rows)]
    return [line[24:48].rstrip() if group == "checkpoint" else line[24:] for line in lines]


# Every year from 0001 to 9999 shows as itself, in the Gregorian calendar throughout.
FAR_DATES = [
    ("0001-01-01T00:00:00Z", "Jan 1, 1, 12:00\u202fAM"),
    ("1582-10-04T12:00:00Z", "Oct 4, 1582, 12:00\u202fPM"),
    ("1600-02-29T12:00:00Z", "Feb 29, 1600, 12:00\u202fPM"),
    ("1677-09-21T00:12:43Z", "Sep 21, 1677, 12:12\u202fAM"),
    ("2262-04-11T23:47:17Z", "Apr 11, 2262, 11:47\u202fPM"),
    ("2300-01-01T00:00:00Z", "Jan 1, 2300, 12:00\u202fAM"),
    ("2300-01-01T00:00:00-05:30", "Jan 1, 2300, 5:30\u202fAM"),
    ("9999-12-31T23:59:59Z", "Dec 31, 9999, 11:59\u202fPM"),
]


@pytest.mark.parametrize("group", ["checkpoint", "linkedclone"])
def test_dates_of_any_year_print_as_themselves(zemk, server, group):
    dates = [iso for iso, _ in FAR_DATES]
    assert list_dates(zemk, server, group, dates) == [shown for _, shown in FAR_DATES]


# The date locale is the first of LC_ALL, LC_TIME and LANG that is set and not empty;
# C and POSIX name the C locale's styles, and LC_MESSAGES plays no part.
DE, FR, JA = "05.01.2026, 09:30", "5 janv. 2026, 09:30", "2026/01/05 9:30"


@pytest.mark.parametrize("env,shown", [
    ({"LANG": "C.UTF-8"}, JAN5),
    ({"LANG": ""}, JAN5),
    ({"LANG": "POSIX"}, JAN5),
    ({"LANG": "de_DE.UTF-8"}, DE),
    ({"LANG": "de_DE.UTF-8@euro"}, DE),
    ({"LANG": "en_GB.UTF-8"}, "5 Jan 2026, 09:30"),
    ({"LC_ALL": "", "LANG": "de_DE.UTF-8"}, DE),
    ({"LC_ALL": "", "LC_TIME": "", "LANG": "de_DE.UTF-8"}, DE),
    ({"LC_TIME": "fr_FR.UTF-8", "LANG": "de_DE.UTF-8"}, FR),
    ({"LC_TIME": "fr_FR.UTF-8", "LANG": ""}, FR),
    ({"LC_ALL": "ja_JP.UTF-8", "LC_TIME": "fr_FR.UTF-8", "LANG": "de_DE.UTF-8"}, JA),
    ({"LC_ALL": "C", "LC_TIME": "fr_FR.UTF-8", "LANG": "de_DE.UTF-8"}, JAN5),
    ({"LC_TIME": "C.UTF-8", "LANG": "de_DE.UTF-8"}, JAN5),
    ({"LC_MESSAGES": "de_DE.UTF-8", "LANG": "C.UTF-8"}, JAN5),
    ({"LC_MESSAGES": "de_DE.UTF-8", "LANG": "", "LC_TIME": "fr_FR.UTF-8"}, FR),
])
@pytest.mark.parametrize("group", ["checkpoint", "linkedclone"])
def test_dates_follow_the_date_locale(zemk, server, group, env, shown):
    assert list_dates(zemk, server, group, ["2026-01-05T09:30:00Z"], env) == [shown]


# The table lists decide by the body: a transport error is not examined, and a failed request
# shows its status unless the body is an error result.
@pytest.mark.parametrize("status,body,fmt,out", [
    (200, {"result": "error", "message": "x"}, "json", '{"result": "error", "message": "x"}\n'),
    (200, {"clones": [], "checkpoints": [], "flattenProgress": 0.5}, "json",
     '{"clones": [], "checkpoints": [], "flattenProgress": 0.5}\n'),
    (200, [], "text", "\u274c Failed to decode response\n"),
    (200, [], "json", "\u274c Failed to decode response\n"),
    (200, "not json", "text", "\u274c Failed to decode response\n"),
    (500, {"clones": [], "checkpoints": []}, "text",
     '\u274c HTTP 500: {"clones": [], "checkpoints": []}\n'),
    (401, {"error": "Unauthorized"}, "text", '\u274c HTTP 401: {"error": "Unauthorized"}\n'),
    (401, {"error": "Unauthorized"}, "json", '{"error": "Unauthorized"}\n'),
    (503, {"message": "Restarting", "flattenProgress": 0.5}, "text",
     "\u274c HTTP 503: Restarting\n"),
    (403, {"result": "error", "message": "Forbidden"}, "text", "\u274c Forbidden\n"),
    (404, "Not Found", "json", "\u274c Failed to decode response\n"),
    (200, {"clones": [], "checkpoints": []}, "yaml", "(none)\n"),
])
@pytest.mark.parametrize("group", ["checkpoint", "linkedclone"])
def test_table_lists_decide_by_the_body(zemk, server, group, status, body, fmt, out):
    server.reply(f"/vm/{group}/list", status=status, body=body)
    r = zemk(group, "list", "v", "--format", fmt, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")


@pytest.mark.parametrize("group", ["checkpoint", "linkedclone"])
def test_table_lists_without_an_answer(zemk, server, group):
    server.reply(f"/vm/{group}/list", close=True)
    r = zemk(group, "list", "v", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "\u274c Failed to decode response\n", "")
