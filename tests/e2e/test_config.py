"""`config`: the group, its help, and the section view."""

import pytest

from conftest import TOKEN, remote

LOCAL_MODE = ("❌ Local mode is only supported on macOS. "
              "Pass --server and --token to connect remotely.\n")
SECTIONS = ("auto-snapshot, boot-disk, camera, cpu, display, general, ha, input, "
            "restore-image, rosetta, schedule, security, sound, ssh, startup")


def rows(*pairs):
    """The label-row block: an empty line, the rows padded to the widest label, an empty line."""
    width = max(len(label) for label, _ in pairs)
    return "\n" + "".join(f"  {label.ljust(width)} : {value}\n" for label, value in pairs) + "\n"


# ---- the group -----------------------------------------------------------------------------

def subcommand_names(help_text):
    section = help_text.split("\nSUBCOMMANDS:\n", 1)[1]
    return [line.split()[0] for line in section.splitlines()
            if line.startswith("  ") and not line.startswith("   ") and "See '" not in line]


def test_group_alone_lists_its_subcommands_in_order_without_examples(zemk):
    r = zemk("config")
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith("OVERVIEW: Configure VM settings.\n")
    assert subcommand_names(r.stdout) == [
        "info", "general", "cpu", "display", "sound", "camera", "input", "startup", "ha",
        "security", "provisioning", "schedule", "auto-snapshot", "rosetta", "restore-image",
        "boot-disk", "webhook", "ssh", "disk", "network", "cd", "serial", "nbd", "usb"]
    assert "EXAMPLES:" not in r.stdout


@pytest.mark.parametrize("words", [["config", "--help"], ["help", "config"], ["config", "-h"]])
def test_group_help_ends_with_its_examples(zemk, words):
    r = zemk(*words)
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == zemk("config").stdout.rstrip() + (
        "\n\nEXAMPLES:\n"
        "  zemk config info startup ubuntu\n"
        "  zemk config cpu ubuntu --cpu 4 --memory 8192\n")


@pytest.mark.parametrize("path,examples", [
    (["config", "info"], ["zemk config info general ubuntu",
                          "zemk config info startup ubuntu --format json"]),
    (["config", "general"], ["zemk config general ubuntu --headless true",
                             'zemk config general ubuntu --descr "Build server" '
                             "--fullscreen false"]),
    (["config", "cpu"], ["zemk config cpu ubuntu --cpu 4 --memory 8192"]),
    (["config", "display"], ["zemk config display ubuntu --auto false --width 1920 "
                             "--height 1080",
                             "zemk config display win11 --accel3d true"]),
])
def test_subcommand_help_examples(zemk, path, examples):
    r = zemk(*path, "--help", env={"COLUMNS": "200"})
    assert r.status == 0
    assert r.stdout.split("\n\nEXAMPLES:\n", 1)[1].splitlines() == ["  " + e for e in examples]


@pytest.mark.parametrize("path,expected", [
    (["config", "info"], [
        "OVERVIEW: Show current config values for a section (read-only).",
        "<section>", "Section: general|cpu|display|sound|camera|input|startup|ha|security|"
        "schedule|auto-snapshot|rosetta|boot-disk|restore-image|ssh",
        "<name>", "VM name", "--format <text|json>",
        "Output format: text or json (default: text)", "CONNECTION OPTIONS:"]),
    (["config", "general"], [
        "OVERVIEW: Edit general VM settings.", "--new-name <new-name>", "Rename the VM",
        "--descr <descr>", "VM description", "--distro <distro>",
        "Distro/version (e.g. Ubuntu, Debian, Sequoia, Windows 11, Windows Server 2025, "
        "Windows)", "--headless <true|false>", "Enable headless mode",
        "--fullscreen <true|false>", "Launch fullscreen", "--nested-virt <true|false>",
        "Enable nested virtualization", "--entropy <true|false>", "Enable entropy device"]),
    (["config", "cpu"], [
        "OVERVIEW: Edit CPU and memory settings.", "--cpu <cores>", "Number of CPU cores",
        "--memory <MB>", "Memory size in MB", "--balloon <true|false>",
        "Enable memory ballooning"]),
    (["config", "display"], [
        "OVERVIEW: Edit display settings.", "--active <true|false>", "Show display window",
        "--auto <true|false>", "Use auto resolution (true) or a fixed resolution (false)",
        "--width <pixels>", "Display width in pixels", "--height <pixels>",
        "Display height in pixels", "--ppi <ppi>", "Display PPI (dots per inch)",
        "--hidpi <true|false>", "Windows: Retina resolution with 200% scaling",
        "--accel3d <true|false>", "Windows: experimental DirectX/OpenGL acceleration",
        "--directx12 <true|false>", "Windows: DirectX 12 on D3DMetal, with 3D acceleration"]),
])
def test_subcommand_help_texts_in_declaration_order(zemk, path, expected):
    assert_help_shows_in_order(zemk(*path, "--help", env={"COLUMNS": "300"}), expected)


def assert_help_shows_in_order(r, expected):
    """The overview first, then each piece of the declarations in the order given."""
    assert r.status == 0
    overview, rest = expected[0], expected[1:]
    assert r.stdout.startswith(overview + "\n")
    # The declarations, after the usage lines (which name them too).
    body = r.stdout.split("\nARGUMENTS:\n", 1)[1]
    positions = [body.find(piece) for piece in rest]
    assert -1 not in positions, [p for p, at in zip(rest, positions) if at == -1]
    assert positions == sorted(positions)


# ---- config info ---------------------------------------------------------------------------

def test_info_cpu_prints_the_section_rows(zemk, server):
    server.reply("/vm/full-config", body={"cpu": 4, "memorySize": 8192, "memoryBalloon": False,
                                          "name": "vm1"})
    r = zemk("config", "info", "cpu", "vm1", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == ("\n"
                        "  CPU Cores      : 4\n"
                        "  Memory (MB)    : 8192\n"
                        "  Memory Balloon : false\n"
                        "\n")
    [req] = server.requests
    assert (req.method, req.path, req.query) == ("GET", "/vm/full-config", [("name", "vm1")])
    assert req.headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("section", ["Cpu", "provisioning", "webhook", "nosuch", ""])
def test_info_unknown_section_is_reported_after_the_request(zemk, server, section):
    server.reply("/vm/full-config", body={"cpu": 4})
    r = zemk("config", "info", section, "vm1", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == f"❌ Unknown section '{section}'. Available: {SECTIONS}\n"
    assert [q.query for q in server.requests] == [[("name", "vm1")]]


@pytest.mark.parametrize("section", ["cpu", "nosuch"])
def test_info_json_prints_the_body_unchanged(zemk, server, section):
    body = '{"cpu" : 4,\n "memorySize":8192, "x/y":"\u00e9"}'
    server.reply("/vm/full-config", body=body)
    r = zemk("config", "info", section, "vm1", "--format", "json", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, body + "\n", "")


@pytest.mark.parametrize("fmt", ["JSON", "xml", "text"])
def test_info_only_exact_json_selects_json(zemk, server, fmt):
    server.reply("/vm/full-config", body={"cpu": 2})
    r = zemk("config", "info", "cpu", "vm1", "--format", fmt, *remote(server))
    assert r.stdout == rows(("CPU Cores", "2"), ("Memory (MB)", "-"), ("Memory Balloon", "-"))


@pytest.mark.parametrize("section,body,expected", [
    ("sound", {"soundDevice": "hda", "soundInput": True, "soundInputDeviceID": "",
               "soundInputDeviceName": "Built-in Mic", "soundOutput": False,
               "soundOutputDeviceID": "42", "soundOutputDeviceName": "Speakers"},
     [("Sound Card", "HD Audio"), ("Sound Input", "true"), ("Microphone Used", "Mac's default"),
      ("Sound Output", "false"), ("Output Used", "Speakers")]),
    ("sound", {"soundDevice": "usb", "soundInputDeviceID": 7, "soundInputDeviceName": "Mic",
               "soundOutputDeviceID": "9", "soundOutputDeviceName": ""},
     [("Sound Card", "USB Audio"), ("Sound Input", "-"), ("Microphone Used", "Mac's default"),
      ("Sound Output", "-"), ("Output Used", "-")]),
    ("sound", {"soundDevice": "HDA"},
     [("Sound Card", "HDA"), ("Sound Input", "-"), ("Microphone Used", "Mac's default"),
      ("Sound Output", "-"), ("Output Used", "Mac's default")]),
    ("sound", {},
     [("Sound Card", "-"), ("Sound Input", "-"), ("Microphone Used", "Mac's default"),
      ("Sound Output", "-"), ("Output Used", "Mac's default")]),
    ("camera", {"cameraEnabled": True, "cameraDeviceName": "FaceTime HD"},
     [("Camera", "true"), ("Camera Used", "Mac's preferred camera")]),
    ("camera", {"cameraEnabled": False, "cameraDeviceID": "abc", "cameraDeviceName": "Desk Cam"},
     [("Camera", "false"), ("Camera Used", "Desk Cam")]),
    ("input", {"inputDevice": {"keyboard": "Mac", "mouse": "Legacy"}},
     [("Keyboard", "Mac"), ("Mouse", "Legacy")]),
    ("input", {"inputDevice.keyboard": "Top", "inputDevice.mouse": "Level"},
     [("Keyboard", "Top"), ("Mouse", "Level")]),
    ("input", {"inputDevice": {"mouse": "Mac"}, "inputDevice.keyboard": "Top"},
     [("Keyboard", "-"), ("Mouse", "Mac")]),
    ("input", {"inputDevice": "Mac", "inputDevice.keyboard": "Top"},
     [("Keyboard", "Top"), ("Mouse", "-")]),
    ("security", {"secClipboard": True, "secStats": False, "hasPassword": True,
                  "secTimeSync": None, "secScreenshot": 1.5},
     [("Clipboard Sharing", "true"), ("Copy/Paste Files", "-"), ("Time Sync", "-"),
      ("Auto Update Guest Tools", "-"), ("Share Mac's Printer", "-"), ("Share Battery %", "-"),
      ("Share Notifications", "-"), ("Screenshot", "-"), ("Screen Record", "-"),
      ("Stats Log", "false"), ("Password Set", "true")]),
    ("schedule", {"scheduleEnabled": True, "scheduleDays": [1, 2, "3"], "scheduleStart": "",
                  "scheduleStop": 5.0},
     [("Schedule Enabled", "true"), ("Days", "1, 2, 3"), ("Start Time", "-"),
      ("Stop Time", "5")]),
    ("schedule", {"scheduleDays": [], "scheduleStart": {"h": 8}, "scheduleStop": -3},
     [("Schedule Enabled", "-"), ("Days", ""), ("Start Time", "-"), ("Stop Time", "-3")]),
    ("rosetta", {"rosetta": {"enable": True, "name": "ROSETTA", "caching": False}},
     [("Rosetta Enabled", "true"), ("Mount Name", "ROSETTA"), ("Caching", "false")]),
    ("ha", {"haEnabled": True, "haMaxRestarts": 3, "haStatus": {"summary": "Watching"}},
     [("Enabled", "true"), ("Restart Policy", "-"), ("Max Restarts", "3"),
      ("Restart Window (min)", "-"), ("Restart Delay (s)", "-"), ("Heartbeat", "-"),
      ("Check Using", "-"), ("Heartbeat Port", "-"), ("Check Every (s)", "-"),
      ("Missed Checks", "-"), ("Grace Period (s)", "-"), ("Status", "Watching"),
      ("Answered By", "-")]),
    ("cpu", {"cpu": 18446744073709551615, "memorySize": 9223372036854775807},
     [("CPU Cores", "-"), ("Memory (MB)", "9223372036854775807"), ("Memory Balloon", "-")]),
    ("boot-disk", {"bootDisk": "Disk 1", "result": "success"}, [("Boot Disk", "Disk 1")]),
    ("ssh", {"sshUsername": "dev", "sshPort": 22, "sshHasPassword": True},
     [("Username", "dev"), ("Port", "22"), ("Auth Type", "-"), ("Password Stored", "true"),
      ("Private Key Stored", "-")]),
])
def test_info_section_values(zemk, server, section, body, expected):
    server.reply("/vm/full-config", body=body)
    r = zemk("config", "info", section, "vm1", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == rows(*expected)


@pytest.mark.parametrize("status,body,expected", [
    (200, {"result": "error", "message": "VM not found"}, "❌ VM not found\n"),
    (200, {"result": "error"}, "❌ Unknown error\n"),
    (200, {"result": "error", "message": 5}, "❌ Unknown error\n"),
    (200, "[1, 2]", "[1, 2]\n"),
    (200, "not json \xff", "not json \ufffd\n"),
    (200, "", "\n"),
    (404, {"message": "VM not found"}, "❌ HTTP 404: VM not found\n"),
    (500, "boom", "❌ HTTP 500: boom\n"),
])
def test_info_answers_that_are_not_a_configuration(zemk, server, status, body, expected):
    if isinstance(body, str):
        body = body.encode("latin-1") if "\xff" in body else body
    server.reply("/vm/full-config", status=status, body=body)
    r = zemk("config", "info", "cpu", "vm1", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, expected, "")


def test_info_transport_failure_is_printed(zemk, server):
    server.reply("/vm/full-config", close=True)
    r = zemk("config", "info", "cpu", "vm1", *remote(server))
    assert r.status == 0 and r.stderr == ""
    assert r.stdout.startswith("❌ API error: ") and TOKEN not in r.stdout


@pytest.mark.parametrize("name", ["my vm", "Café+Ünïcode", "a&b=c#d"])
def test_info_name_travels_as_typed(zemk, server, name):
    server.reply("/vm/full-config", body={})
    zemk("config", "info", "general", name, *remote(server))
    [req] = server.requests
    assert req.query == [("name", name)]


def test_info_without_a_server_refuses_local_mode(zemk):
    r = zemk("config", "info", "cpu", "vm1")
    assert (r.status, r.stdout, r.stderr) == (1, "", LOCAL_MODE)


def test_info_url_that_cannot_be_built_is_a_usage_error(zemk):
    r = zemk("config", "info", "cpu", "vm1", "--server", "127.0.0.1", "--port=-1",
             "--token", TOKEN)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: Failed to construct API URL\n")


def test_info_needs_both_arguments(zemk, server):
    r = zemk("config", "info", "cpu", *remote(server))
    assert r.status == 64 and "<name>" in r.stderr
    assert server.requests == []
