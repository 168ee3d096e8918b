"""balloon, sound, camera, cameras and audiodevices: requests and printed views."""

import pytest

from conftest import remote

OK = {"result": "success", "message": "Switched"}
DONE = "Request completed successfully.\nSwitched\n"


@pytest.mark.parametrize("words,path,query", [
    (["balloon", "set", "vm1", "--target", "2048"], "/vm/balloon/set",
     [("name", "vm1"), ("target", "2048")]),
    (["balloon", "set", "vm1", "--target", "0"], "/vm/balloon/set",
     [("name", "vm1"), ("target", "0")]),
    (["balloon", "set", "vm1", "--target", "-512"], "/vm/balloon/set",
     [("name", "vm1"), ("target", "-512")]),
    (["balloon", "set", "vm1", "--target=+64"], "/vm/balloon/set",
     [("name", "vm1"), ("target", "64")]),
    (["sound", "select", "vm1", "Output", "default"], "/vm/sound/select",
     [("name", "vm1"), ("direction", "output"), ("device", "default")]),
    (["sound", "select", "win 11", "INPUT", "USB Microphone"], "/vm/sound/select",
     [("name", "win 11"), ("direction", "input"), ("device", "USB Microphone")]),
    (["camera", "select", "vm1", "preferred"], "/vm/camera/select",
     [("name", "vm1"), ("camera", "preferred")]),
    (["camera", "select", "vm1", "FaceTime HD Camera"], "/vm/camera/select",
     [("name", "vm1"), ("camera", "FaceTime HD Camera")]),
])
def test_changes_send_one_get_printed_as_an_action(zemk, server, words, path, query):
    server.reply(path, body=OK)
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, DONE, "")
    assert [(q.method, q.path, q.query) for q in server.requests] == [("GET", path, query)]


@pytest.mark.parametrize("direction", ["speaker", " output", "output ", ""])
@pytest.mark.parametrize("with_server", [True, False])
def test_sound_select_refuses_a_direction_before_the_connection(zemk, server, direction,
                                                                with_server):
    r = zemk("sound", "select", "vm1", direction, "default",
             *(remote(server) if with_server else []))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: direction must be output or input\nUsage: zemk sound select")
    assert server.requests == []


@pytest.mark.parametrize("words", [
    ["balloon", "set", "vm1"],
    ["balloon", "set", "vm1", "--target", "2GB"],
    ["balloon", "set", "--target", "5"],
    ["sound", "select", "vm1", "output"],
    ["camera", "select", "vm1"],
])
def test_missing_or_malformed_arguments_are_usage_errors(zemk, server, words):
    r = zemk(*words, *remote(server))
    assert (r.status, r.stdout) == (64, "") and r.stderr.startswith("Error: ")
    assert server.requests == []


@pytest.mark.parametrize("group", ["balloon", "sound", "camera"])
def test_a_group_alone_shows_its_help(zemk, server, group):
    r = zemk(group)
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith("OVERVIEW: ") and "\nSUBCOMMANDS:\n" in r.stdout
    assert "  info " in r.stdout and ("  set " in r.stdout or "  select " in r.stdout)
    assert server.requests == []


@pytest.mark.parametrize("body,out", [
    ({"hasBalloon": True, "targetMB": 2048, "configuredMB": 8192},
     "\n  Has Balloon    : yes\n  Target Memory  : 2048 MB\n  Configured Max : 8192 MB\n\n"),
    ({"hasBalloon": True, "targetMB": 2048},
     "\n  Has Balloon    : yes\n  Target Memory  : 2048 MB\n  Configured Max : 0 MB\n\n"),
    ({"hasBalloon": True, "targetMB": 20.5, "configuredMB": "8192"},
     "\n  Has Balloon    : yes\n  Target Memory  : 0 MB\n  Configured Max : 0 MB\n\n"),
    ({"hasBalloon": False, "targetMB": 2048}, "\n  Has Balloon    : no\n\n"),
    ({"targetMB": 2048}, "\n  Has Balloon    : no\n\n"),
    ({"hasBalloon": "true"}, "\n  Has Balloon    : no\n\n"),
    ({"hasBalloon": 1}, "\n  Has Balloon    : no\n\n"),
    ({"result": "error", "message": "VM is not running"}, "\u274c VM is not running\n"),
    ([], "[]\n"),
])
def test_balloon_info(zemk, server, body, out):
    server.reply("/vm/balloon", body=body)
    r = zemk("balloon", "info", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert [(q.path, q.query) for q in server.requests] == [("/vm/balloon", [("name", "vm1")])]


SOUND = {"output": {"selectedName": "", "default": "MacBook Pro Speakers",
                    "devices": [{"name": "MacBook Pro Speakers"}, {"id": "x"},
                                {"name": "External Headphones"}]},
         "input": {"selectedName": "USB Microphone", "devices": []}}


@pytest.mark.parametrize("body,out", [
    (SOUND,
     "\n"
     "  Output in use      : Mac's Default Output\n"
     "  Mac's default now    : MacBook Pro Speakers\n"
     "  Can switch to        : default, MacBook Pro Speakers, External Headphones\n"
     "\n"
     "  Microphone in use  : USB Microphone\n"
     "  Can switch to        : default\n"
     "\n"),
    ({"output": {"selectedName": "Speakers"}, "input": "none"},
     "\n  Output in use      : Speakers\n  Can switch to        : default\n\n"),
    ({"input": {"selectedName": 5, "devices": [{"name": "A"}, 3]}},
     "\n  Microphone in use  : Mac's Default Microphone\n  Can switch to        : default\n\n"),
    ({}, "\n"),
])
def test_sound_info(zemk, server, body, out):
    server.reply("/vm/sound/current", body=body)
    r = zemk("sound", "info", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert [(q.path, q.query) for q in server.requests] == [
        ("/vm/sound/current", [("name", "vm1")])]


@pytest.mark.parametrize("body,out", [
    ({"selectedName": "", "cameras": []},
     "\n  Camera in use : Mac's Preferred Camera\n  Can switch to : preferred\n\n"),
    ({"selectedName": "Studio Display", "preferred": "FaceTime HD Camera",
      "cameras": [{"name": "FaceTime HD Camera"}, {"name": "Studio Display"}]},
     "\n  Camera in use : Studio Display\n  Preferred now : FaceTime HD Camera\n"
     "  Can switch to : preferred, FaceTime HD Camera, Studio Display\n\n"),
])
def test_camera_info(zemk, server, body, out):
    server.reply("/vm/camera/current", body=body)
    r = zemk("camera", "info", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert [(q.path, q.query) for q in server.requests] == [
        ("/vm/camera/current", [("name", "vm1")])]


@pytest.mark.parametrize("body,out", [
    ({"cameras": [{"name": "FaceTime HD Camera", "id": "0x1420"}, {}],
      "preferred": "FaceTime HD Camera"},
     "\nThe Mac's cameras:\n\n  FaceTime HD Camera  (0x1420)\n  ?  (?)\n"
     "\nPreferred camera now: FaceTime HD Camera\n\n"),
    ({"cameras": [{"name": "Cam", "id": "1"}]}, "\nThe Mac's cameras:\n\n  Cam  (1)\n\n"),
    ({"cameras": [], "preferred": "x"}, "\nNo cameras are connected to the Mac.\n\n"),
    ({"preferred": "x"}, '{"preferred": "x"}\n'),
    ({"cameras": ["Cam"]}, '{"cameras": ["Cam"]}\n'),
    ({}, "{}\n"),
])
def test_cameras(zemk, server, body, out):
    server.reply("/vm/cameras", body=body)
    r = zemk("cameras", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert [(q.path, q.raw_query) for q in server.requests] == [("/vm/cameras", "")]


@pytest.mark.parametrize("body,out", [
    ({"outputs": [{"name": "Speakers", "id": "BuiltIn"}], "defaultOutput": "Speakers",
      "inputs": [{"name": "Mic", "id": "USB1"}], "defaultInput": "Mic"},
     "\nThe Mac's outputs:\n\n  Speakers  (BuiltIn)\n\n  Mac's default now: Speakers\n"
     "\nThe Mac's microphones:\n\n  Mic  (USB1)\n\n  Mac's default now: Mic\n\n"),
    ({"outputs": [{"name": "Speakers"}, "bad"], "defaultInput": 3},
     "\nThe Mac's outputs:\n\n  None connected\n\nThe Mac's microphones:\n\n  None connected\n\n"),
    ({}, "\nThe Mac's outputs:\n\n  None connected\n\nThe Mac's microphones:\n\n"
         "  None connected\n\n"),
])
def test_audiodevices(zemk, server, body, out):
    server.reply("/vm/audiodevices", body=body)
    r = zemk("audiodevices", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert [(q.path, q.raw_query) for q in server.requests] == [("/vm/audiodevices", "")]


LISTINGS = [
    (["cameras"], "/vm/cameras"),
    (["audiodevices"], "/vm/audiodevices"),
    (["sound", "info", "vm1"], "/vm/sound/current"),
    (["camera", "info", "vm1"], "/vm/camera/current"),
]


@pytest.mark.parametrize("words,path", LISTINGS)
@pytest.mark.parametrize("status,body,fmt,out", [
    # The body decides first; any other object that came with a failed status is the failure.
    (500, {"result": "error", "message": "No access"}, "text", "\u274c No access\n"),
    (401, {"error": "Unauthorized"}, "text", '\u274c HTTP 401: {"error": "Unauthorized"}\n'),
    (401, {"error": "Unauthorized"}, "json", '{"error": "Unauthorized"}\n'),
    (503, "<html>down</html>", "text", "<html>down</html>\n"),
    (200, {"result": "error", "message": "VM is not running"}, "text",
     "\u274c VM is not running\n"),
    (200, '{"any": "thing"}', "json", '{"any": "thing"}\n'),
    (404, "gone", "json", "gone\n"),
    (200, [1], "text", "[1]\n"),
])
def test_listings_judge_the_body_then_the_status(zemk, server, words, path, status, body, fmt, out):
    server.reply(path, status=status, body=body)
    r = zemk(*words, "--format", fmt, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert len(server.requests) == 1


@pytest.mark.parametrize("words,path", LISTINGS + [(["balloon", "info", "vm1"], "/vm/balloon")])
def test_a_transport_error_is_printed(zemk, server, words, path):
    server.reply(path, close=True)
    r = zemk(*words, *remote(server))
    assert r.status == 0 and r.stdout.startswith("\u274c API error: ")
