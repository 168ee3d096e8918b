"""What every VM command of this family does before it sends anything: the local-mode
refusal and its own form of a URL that cannot be built."""

import pytest

from conftest import TOKEN

LOCAL = ("\u274c Local mode is only supported on macOS. Pass --server and --token to connect "
         "remotely.\n")

API = "Failed to construct API URL"
URL = "Failed to construct URL"

# The words of each command, and how it reports a URL that cannot be built: a validation
# error with its message, or (None) "❌ Failed to construct API URL" on stdout and status 1.
COMMANDS = [
    (["delete", "vm1"], None),
    (["clone", "vm1", "vm2"], API),
    (["rename", "vm1", "vm2"], API),
    (["status", "vm1"], API),
    (["status", "vm1,vm2"], None),
    (["info", "vm1"], API),
    (["ip", "vm1"], API),
    (["stats", "vm1"], API),
    (["create", "dev", "--os", "linux", "--cpu", "1", "--memory", "512", "--disk", "8",
      "--image", "ubuntu"], API),
    (["balloon", "info", "vm1"], URL),
    (["balloon", "set", "vm1", "--target", "1024"], URL),
    (["favorite", "vm1", "--on"], URL),
    (["tagcolor", "vm1", "--clear"], URL),
    (["group", "set", "vm1", "Work"], URL),
    (["group", "rename", "Work", "Home"], URL),
    (["usb", "list", "vm1"], API),
    (["usb", "attach", "vm1", "--index", "1"], API),
    (["usb", "detach", "vm1", "--index", "1"], API),
    (["cameras"], API),
    (["audiodevices"], API),
    (["sound", "info", "vm1"], URL),
    (["sound", "select", "vm1", "output", "default"], URL),
    (["camera", "info", "vm1"], URL),
    (["camera", "select", "vm1", "preferred"], URL),
]


@pytest.mark.parametrize("words,form", COMMANDS)
def test_without_a_server_local_mode_is_refused(zemk, words, form):
    r = zemk(*words)
    assert (r.status, r.stdout, r.stderr) == (1, "", LOCAL)


@pytest.mark.parametrize("port", ["-1", "65536"])
@pytest.mark.parametrize("words,form", COMMANDS)
def test_a_url_that_cannot_be_built(zemk, server, words, form, port):
    r = zemk(*words, "--server", "127.0.0.1", "--port", port, "--token", TOKEN)
    if form is None:
        assert (r.status, r.stdout, r.stderr) == (1, "\u274c Failed to construct API URL\n", "")
    else:
        assert (r.status, r.stdout) == (64, "")
        assert r.stderr.startswith(f"Error: {form}\nUsage: zemk ")
    assert server.requests == []


def test_root_help_lists_the_commands_in_order(zemk):
    r = zemk("--help")
    listed = [line.split()[0] for line in r.stdout.split("SUBCOMMANDS:\n")[1].splitlines()
              if line.startswith("  ") and not line.startswith("   ")]
    mine = ["delete", "clone", "rename", "status", "info", "ip", "stats", "create", "balloon",
            "favorite", "tagcolor", "group", "usb", "cameras", "camera", "audiodevices", "sound"]
    assert [c for c in listed if c in mine] == mine
    assert listed.index("create") < listed.index("images") < listed.index("balloon")
    assert listed.index("balloon") < listed.index("checkpoint")
    assert listed.index("linkedclone") < listed.index("favorite")
    assert listed.index("sound") < listed.index("config")


@pytest.mark.parametrize("path,examples", [
    (["create"], [
        "  zemk create ubuntu-dev --os linux --image ubuntu --cpu 4 --memory 8192 --disk 64",
        "  zemk create sequoia --os macos --image sequoia --cpu 4 --memory 8192 --disk 100"]),
    (["sound", "select"], [
        '  zemk sound select win11 output "External Headphones"',
        '  zemk sound select ubuntu input "USB Microphone"',
        "  zemk sound select win11 input default"]),
    (["cameras"], ["  zemk cameras"]),
    (["audiodevices"], ["  zemk audiodevices"]),
    (["usb"], ["  zemk usb list win11", "  zemk usb attach win11 --index 2",
               "  zemk usb detach win11 --index 2"]),
])
def test_help_examples(zemk, path, examples):
    r = zemk(*path, "--help", env={"COLUMNS": "100"})
    assert r.status == 0
    assert r.stdout.split("\n\nEXAMPLES:\n")[1].splitlines() == examples


@pytest.mark.parametrize("path", [
    ["delete"], ["clone"], ["rename"], ["status"], ["info"], ["ip"], ["stats"],
    ["balloon", "info"], ["balloon", "set"], ["favorite"], ["tagcolor"], ["group", "set"],
    ["group", "rename"], ["usb", "list"], ["usb", "attach"], ["usb", "detach"],
    ["camera", "select"]])
def test_every_command_with_examples_shows_lines_of_its_own(zemk, path):
    r = zemk("help", *path)
    examples = r.stdout.split("\n\nEXAMPLES:\n")[1].splitlines()
    assert examples and all(e.startswith("  zemk " + " ".join(path) + " ") for e in examples)


@pytest.mark.parametrize("path", [["balloon"], ["sound"], ["camera"], ["group"],
                                  ["sound", "info"], ["camera", "info"]])
def test_paths_without_examples_show_the_plain_help(zemk, path):
    r = zemk(*path, "--help")
    assert r.status == 0 and "EXAMPLES:" not in r.stdout
