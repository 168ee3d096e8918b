"""`server-settings`: the server's six shared switches read and changed one at a time."""

import json
import shutil
import subprocess

import pytest

from conftest import TOKEN, remote

LOCAL_MODE = ("❌ Local mode is only supported on macOS. "
              "Pass --server and --token to connect remotely.\n")
UNKNOWN = ("Unknown setting '{}'. Choose one of: favorites, tag-colors, groups, "
           "screenshot-background, server-mode, window-border.")
KEYS = ["favoritesEnabled", "groupsEnabled", "screenshotBackgroundEnabled", "serverModeEnabled",
        "tagColorsEnabled", "windowBorderTagEnabled"]


def error_line(r):
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: ")
    return r.stderr.splitlines()[0][len("Error: "):]


ALL = {"favoritesEnabled": True, "tagColorsEnabled": False, "groupsEnabled": True,
       "screenshotBackgroundEnabled": False, "serverModeEnabled": True,
       "windowBorderTagEnabled": False, "otherSetting": True}


@pytest.mark.parametrize("body,text", [
    (ALL, "Favorites: true\nTag Colors: false\nGroups: true\nScreenshot Background: false\n"
          "Server Mode: true\nWindow Border: false\n"),
    ({"favoritesEnabled": True, "result": "ok"},
     "Favorites: true\nTag Colors: unavailable\nGroups: unavailable\n"
     "Screenshot Background: unavailable\nServer Mode: unavailable\nWindow Border: unavailable\n"),
    ({"favoritesEnabled": 1, "tagColorsEnabled": "true", "groupsEnabled": None,
      "serverModeEnabled": False},
     "Favorites: unavailable\nTag Colors: unavailable\nGroups: unavailable\n"
     "Screenshot Background: unavailable\nServer Mode: false\nWindow Border: unavailable\n"),
])
def test_list_text(zemk, server, body, text):
    server.reply("/api/config", body=body)
    r = zemk("server-settings", "list", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, text, "")
    [req] = server.requests
    assert (req.method, req.path, req.raw_query, req.body) == ("GET", "/api/config", "", b"")
    assert req.headers["x-auth-token"] == TOKEN
    assert "content-type" not in req.headers


def test_list_json_is_pretty_with_the_six_server_keys_sorted(zemk, server):
    server.reply("/api/config", body={"favoritesEnabled": True, "serverModeEnabled": False,
                                      "groupsEnabled": "yes", "extra": 1})
    r = zemk("server-settings", "list", "--format", "json", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == (
        "{\n"
        '  "favoritesEnabled": true,\n'
        '  "groupsEnabled": null,\n'
        '  "screenshotBackgroundEnabled": null,\n'
        '  "serverModeEnabled": false,\n'
        '  "tagColorsEnabled": null,\n'
        '  "windowBorderTagEnabled": null\n'
        "}\n")
    assert list(json.loads(r.stdout)) == KEYS


@pytest.mark.parametrize("status,body,message", [
    (200, {"result": "error"}, "The server could not load its settings."),
    (200, {"result": "error", "message": "Config locked"}, "Config locked"),
    (500, {}, "Request failed (500)."),
    (403, {"message": "Master token required", "favoritesEnabled": True},
     "Master token required"),
    (500, "plain text", "The server returned an invalid settings response."),
    (200, "[true]", "The server returned an invalid settings response."),
    (200, "", "The server returned an invalid settings response."),
])
def test_list_failures_are_usage_errors(zemk, server, status, body, message):
    server.reply("/api/config", status=status, body=body)
    r = zemk("server-settings", "list", *remote(server))
    assert error_line(r) == message


@pytest.mark.parametrize("setting,key,label,value", [
    ("favorites", "favoritesEnabled", "Favorites", True),
    ("tag-colors", "tagColorsEnabled", "Tag Colors", False),
    ("groups", "groupsEnabled", "Groups", True),
    ("screenshot-background", "screenshotBackgroundEnabled", "Screenshot Background", True),
    ("server-mode", "serverModeEnabled", "Server Mode", False),
    ("window-border", "windowBorderTagEnabled", "Window Border", False),
])
def test_set_posts_one_member_and_prints_the_echo(zemk, server, setting, key, label, value):
    word = "true" if value else "false"
    server.reply("/settings/features", body={"result": "success", key: value})
    r = zemk("server-settings", "set", setting, word, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, f"✓ {label}: {word}\n", "")
    [req] = server.requests
    assert (req.method, req.path, req.raw_query) == ("POST", "/settings/features", "")
    assert req.headers["content-type"] == "application/json"
    assert req.headers["x-auth-token"] == TOKEN
    assert req.body == ('{"%s":%s}' % (key, word)).encode()


@pytest.mark.parametrize("status,body,message", [
    (200, {"result": "success", "favoritesEnabled": False},
     "The server did not confirm the requested Favorites value."),
    (200, {"result": "success"}, "The server did not return the updated Favorites value."),
    (200, {"result": "success", "favoritesEnabled": 1},
     "The server did not return the updated Favorites value."),
    (200, {"favoritesEnabled": True}, "The server could not update the setting."),
    (200, {"favoritesEnabled": True, "message": "Not saved"}, "Not saved"),
    (200, {"result": "SUCCESS", "favoritesEnabled": True},
     "The server could not update the setting."),
    (200, {"result": "error", "message": "Read-only"}, "Read-only"),
    (500, {}, "Request failed (500)."),
    (401, {"result": "error", "message": "Bad token"}, "Bad token"),
    (500, "<html>", "The server returned an invalid settings response."),
])
def test_set_failures_are_usage_errors(zemk, server, status, body, message):
    server.reply("/settings/features", status=status, body=body)
    r = zemk("server-settings", "set", "favorites", "true", *remote(server))
    assert error_line(r) == message
    assert len(server.requests) == 1


@pytest.mark.parametrize("setting,value,message", [
    ("Favorites", "true", UNKNOWN.format("Favorites")),
    ("favoritesEnabled", "true", UNKNOWN.format("favoritesEnabled")),
    ("nope", "maybe", UNKNOWN.format("nope")),
    ("favorites", "TRUE", "Value must be exactly 'true' or 'false'."),
    ("favorites", "1", "Value must be exactly 'true' or 'false'."),
    ("favorites", "", "Value must be exactly 'true' or 'false'."),
])
@pytest.mark.parametrize("with_server", [True, False])
def test_set_checks_come_before_the_connection(zemk, server, setting, value, message,
                                               with_server):
    r = zemk("server-settings", "set", setting, value, *(remote(server) if with_server else []))
    assert error_line(r) == message
    assert server.requests == []


@pytest.mark.parametrize("format", ["JSON", "yaml", ""])
@pytest.mark.parametrize("with_server", [True, False])
def test_list_checks_the_format_first(zemk, server, format, with_server):
    r = zemk("server-settings", "list", "--format", format,
             *(remote(server) if with_server else []))
    assert error_line(r) == "--format must be 'text' or 'json'."
    assert server.requests == []


@pytest.mark.parametrize("words", [["list"], ["set", "favorites", "true"]])
def test_local_mode_is_refused(zemk, words):
    r = zemk("server-settings", *words)
    assert (r.status, r.stdout, r.stderr) == (1, "", LOCAL_MODE)


@pytest.mark.parametrize("words", [["list"], ["set", "favorites", "true"]])
def test_a_transport_failure_ends_with_status_1(zemk, server, words):
    server.reply("/api/config", close=True)
    server.reply("/settings/features", close=True)
    r = zemk("server-settings", *words, *remote(server))
    assert (r.status, r.stdout) == (1, "")
    assert r.stderr.startswith("Error: ")
    assert TOKEN not in r.stderr


@pytest.mark.parametrize("typed,offered", [
    (["set", ""], "favorites tag-colors groups screenshot-background server-mode window-border"),
    (["set", "s"], "screenshot-background server-mode"),
    (["set", "window-border", ""], "true false"),
    (["set", "groups", "f"], "false"),
])
def test_set_completes_the_setting_names_and_values(zemk, tmp_path, typed, offered):
    if shutil.which("bash") is None:
        pytest.skip("bash is not installed")
    script = tmp_path / "zemk.bash"
    script.write_text(zemk("--generate-completion-script", "bash").stdout)
    words = " ".join(f"'{w}'" for w in ["zemk", "server-settings", *typed])
    p = subprocess.run(["bash", "-c", f"source {script}; COMP_WORDS=({words}); "
                        f"COMP_CWORD={len(typed) + 1}; _zemk; echo \"${{COMPREPLY[*]}}\""],
                       capture_output=True, text=True)
    assert (p.returncode, p.stdout) == (0, offered + "\n")


def test_set_shows_its_example(zemk):
    assert zemk("server-settings", "set", "--help").stdout.endswith(
        "EXAMPLES:\n  zemk server-settings set favorites true\n")


@pytest.mark.parametrize("words", [["list"], ["set", "favorites", "true"]])
def test_a_url_that_cannot_be_built_is_a_usage_error(zemk, words):
    r = zemk("server-settings", *words, "--server", "127.0.0.1", "--port", "-1", "--token", TOKEN)
    assert error_line(r) == "Failed to construct API URL"
