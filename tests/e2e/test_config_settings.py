"""`config general`, `config cpu` and `config display`: settings sent through one patch."""

import pytest

from conftest import TOKEN, remote

LOCAL_MODE = ("❌ Local mode is only supported on macOS. "
              "Pass --server and --token to connect remotely.\n")
OK = {"result": "success", "message": "Updated"}


@pytest.mark.parametrize("args,expected", [
    (["general", "vm1", "--fullscreen", "on", "--new-name", ""],
     [("newName", ""), ("fullScreen", "true")]),
    (["general", "vm1", "--entropy", "off", "--headless", "y", "--distro", "Windows 11",
      "--descr", "Build + test", "--nested-virt", "No", "--new-name", "vm2"],
     [("newName", "vm2"), ("descr", "Build + test"), ("distro", "Windows 11"),
      ("headless", "true"), ("nestedVirt", "false"), ("entropy", "false")]),
    (["general", "vm1", "--descr=a=b", "--headless=TRUE"],
     [("descr", "a=b"), ("headless", "true")]),
    (["cpu", "vm1", "--memory", "256"], [("memory", "256")]),
    (["cpu", "vm1", "--balloon", "1", "--memory", "8192", "--cpu", "0"],
     [("cpu", "0"), ("memory", "8192"), ("memoryBalloon", "true")]),
    (["cpu", "vm1", "--cpu", "-2"], [("cpu", "-2")]),
    (["cpu", "vm1", "--cpu", "+4"], [("cpu", "4")]),
    (["display", "vm1", "--auto", "false", "--ppi", "144"],
     [("displayMode", "force"), ("displayPpi", "144")]),
    (["display", "vm1", "--ppi", "144", "--auto", "false", "--hidpi", "true"],
     [("displayMode", "force"), ("displayPpi", "144"), ("displayHidpi", "true")]),
    (["display", "vm1", "--auto", "true"], [("displayMode", "auto")]),
    (["display", "vm1", "--auto", "no"], [("displayMode", "force")]),
    (["display", "vm1", "--active", "YES", "--hidpi", "0"],
     [("displayActive", "true"), ("displayHidpi", "false")]),
    (["display", "vm1", "--directx12", "on", "--accel3d", "Off", "--height", "1080",
      "--width", "1920"],
     [("displayWidth", "1920"), ("displayHeight", "1080"), ("displayAccel3d", "false"),
      ("displayDirectx12", "true")]),
])
def test_settings_send_one_patch_in_declaration_order(zemk, server, args, expected):
    server.reply("/vm/patch", body=OK)
    r = zemk("config", *args, *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "Request completed successfully.\nUpdated\n", "")
    [req] = server.requests
    assert (req.method, req.path) == ("GET", "/vm/patch")
    assert req.query == [("name", "vm1")] + expected
    assert req.headers["x-auth-token"] == TOKEN


def test_settings_values_are_percent_encoded(zemk, server):
    server.reply("/vm/patch", body=OK)
    zemk("config", "general", "my vm", "--descr", "a&b c+d%", *remote(server))
    [req] = server.requests
    assert req.raw_query == "name=my%20vm&descr=a%26b%20c+d%25"


@pytest.mark.parametrize("command", ["general", "cpu", "display"])
def test_settings_without_an_option_send_nothing(zemk, server, command):
    r = zemk("config", command, "vm1", *remote(server))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: Specify at least one option to change.\n")
    assert server.requests == []


@pytest.mark.parametrize("word", [" true", "true ", "", "2", "t", "f", "tru", "enabled",
                                  "yes please", "MAYBE"])
def test_true_false_options_refuse_other_words(zemk, server, word):
    r = zemk("config", "general", "vm1", "--headless", word, *remote(server))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: ")
    assert f"Expected true or false, not '{word}'." in r.stderr.splitlines()[0]
    assert server.requests == []


@pytest.mark.parametrize("word,sent", [
    ("YES", "true"), ("On", "true"), ("Y", "true"), ("TRUE", "true"), ("1", "true"),
    ("No", "false"), ("OFF", "false"), ("N", "false"), ("0", "false"), ("fAlSe", "false")])
def test_true_false_words(zemk, server, word, sent):
    server.reply("/vm/patch", body=OK)
    zemk("config", "cpu", "vm1", "--balloon", word, *remote(server))
    zemk("config", "display", "vm1", "--accel3d", word, *remote(server))
    assert [r.query[1] for r in server.requests] == [("memoryBalloon", sent),
                                                     ("displayAccel3d", sent)]


@pytest.mark.parametrize("args", [
    ["--memory", "255"], ["--memory=-1"], ["--memory", "0"], ["--cpu", "4", "--memory", "100"]])
def test_memory_below_256_is_refused(zemk, server, args):
    r = zemk("config", "cpu", "vm1", *args, *remote(server))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: --memory must be at least 256 MB.\n")
    assert server.requests == []


def test_memory_check_comes_after_the_connection(zemk):
    r = zemk("config", "cpu", "vm1", "--memory", "100")
    assert (r.status, r.stdout, r.stderr) == (1, "", LOCAL_MODE)


@pytest.mark.parametrize("args", [
    ["display", "vm1", "--ppi", "abc"], ["cpu", "vm1", "--cpu", "4.5"],
    ["cpu", "vm1", "--memory", "99999999999999999999"], ["display", "vm1", "--width"],
    ["general", "vm1", "--fullscreen"], ["display", "--auto", "true"]])
def test_usage_errors_send_nothing(zemk, server, args):
    r = zemk("config", *args, *remote(server))
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: ") and "Usage: zemk config " in r.stderr
    assert server.requests == []


def test_bad_word_is_reported_even_without_a_server(zemk):
    r = zemk("config", "display", "vm1", "--hidpi", "maybe")
    assert r.status == 64 and "Expected true or false, not 'maybe'." in r.stderr


@pytest.mark.parametrize("status,body,expected", [
    (200, {"result": "error", "message": "VM is running"}, "Request errored.\nVM is running\n"),
    (403, {"message": "Forbidden"}, "❌ HTTP 403: Forbidden\n"),
])
def test_settings_server_failures_leave_status_zero(zemk, server, status, body, expected):
    server.reply("/vm/patch", status=status, body=body)
    r = zemk("config", "general", "vm1", "--headless", "true", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, expected, "")


def test_settings_url_that_cannot_be_built_is_a_usage_error(zemk):
    r = zemk("config", "general", "vm1", "--headless", "true", "--server", "127.0.0.1",
             "--port=-1", "--token", TOKEN)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: Failed to construct API URL\n")


def test_settings_over_https(zemk, tls_server):
    tls_server.reply("/vm/patch", body=OK)
    r = zemk("config", "cpu", "vm1", "--cpu", "2", "--secure", *remote(tls_server),
             env={"SSL_CERT_FILE": tls_server.ca_file})
    assert (r.status, r.stdout) == (0, "Request completed successfully.\nUpdated\n")
    assert [q.query for q in tls_server.requests] == [[("name", "vm1"), ("cpu", "2")]]
