"""The settings sections of `config` beyond general, cpu and display: sound, camera, input,
startup, ha, security, provisioning, ssh, schedule, auto-snapshot, rosetta, restore-image,
boot-disk and webhook."""

import base64
import hashlib
import json
import os

import pytest
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

from conftest import TOKEN, remote
from test_config import assert_help_shows_in_order, subcommand_names

LOCAL_MODE = ("❌ Local mode is only supported on macOS. "
              "Pass --server and --token to connect remotely.\n")
OK = {"result": "success", "message": "Updated"}
OK_OUT = "Request completed successfully.\nUpdated\n"
INSTALLATION_ID = "inst-7f3a"


def password_hash(password):
    return base64.b64encode(hashlib.sha256(password.encode("utf-8")).digest()).decode()


def decrypt(sealed, installation_id=INSTALLATION_ID):
    """Opens a secret sealed for the server: AES-256-GCM under SHA-256 of the installation id."""
    obj = json.loads(sealed)
    assert sorted(obj) == ["data", "iv"]
    key = hashlib.sha256(installation_id.encode()).digest()
    iv = base64.b64decode(obj["iv"], validate=True)
    assert len(iv) == 12
    return AESGCM(key).decrypt(iv, base64.b64decode(obj["data"], validate=True), None).decode()


def run(zemk, server, *args):
    return zemk("config", *args, *remote(server))


# ---- one patch, items in declaration order -------------------------------------------------

@pytest.mark.parametrize("args,expected", [
    (["sound", "vm1", "--sound-card", "usb", "--input", "on"],
     [("soundInput", "true"), ("soundDevice", "usb")]),
    (["sound", "vm1", "--output-device", "MacBook Pro Speakers", "--input-device", "default",
      "--output", "No", "--sound-card", "foo"],
     [("soundOutput", "false"), ("soundInputDevice", "default"),
      ("soundOutputDevice", "MacBook Pro Speakers"), ("soundDevice", "foo")]),
    (["camera", "vm1", "--device", "preferred", "--enabled", "yes"],
     [("cameraEnabled", "true"), ("cameraDevice", "preferred")]),
    (["camera", "vm1", "--device", ""], [("cameraDevice", "")]),
    (["input", "vm1", "--mouse", "legacy", "--keyboard", "Mac"],
     [("inputKeyboard", "Mac"), ("inputMouse", "legacy")]),
    (["startup", "vm1", "--auto-pause-minutes", "30", "--auto-pause", "yes"],
     [("autoPauseEnabled", "true"), ("autoPauseMinutes", "30")]),
    (["startup", "vm1", "--auto-pause-battery-action", "Stop", "--auto-pause-battery-level", "15",
      "--auto-pause-battery", "0", "--auto-pause-action", "Pause", "--window-close", "minimize",
      "--shutdown-behavior", "Suspend", "--sleep-behavior", "Do Nothing", "--startup-delay", "0",
      "--auto-start", "TRUE"],
     [("autoStart", "true"), ("startupDelay", "0"), ("sleepBehavior", "Do Nothing"),
      ("shutdownBehavior", "Suspend"), ("windowCloseBehavior", "minimize"),
      ("autoPauseAction", "Pause"), ("autoPauseBatteryEnabled", "false"),
      ("autoPauseBatteryLevel", "15"),
      ("autoPauseBatteryAction", "Stop")]),
    (["ha", "vm1", "--boot-grace", "120", "--policy", "always"],
     [("haRestartPolicy", "always"), ("haBootGrace", "120")]),
    (["ha", "vm1", "--heartbeat-failures", "3", "--heartbeat-interval", "10", "--heartbeat-port",
      "default", "--heartbeat-source", "port", "--heartbeat", "off", "--delay", "5",
      "--window", "60", "--max-restarts", "50", "--enabled", "y"],
     [("haEnabled", "true"), ("haMaxRestarts", "50"), ("haRestartWindow", "60"),
      ("haRestartDelay", "5"), ("haHeartbeat", "false"), ("haHeartbeatSource", "port"),
      ("haHeartbeatPort", "default"), ("haHeartbeatInterval", "10"),
      ("haHeartbeatFailures", "3")]),
    (["ha", "vm1", "--heartbeat-port", "2222"], [("haHeartbeatPort", "2222")]),
    (["security", "vm1", "--stats", "no", "--screen-record", "1", "--screenshot", "off",
      "--share-notifications", "Y", "--share-battery", "n", "--share-printer", "on",
      "--auto-update-guest-tools", "false", "--time-sync", "true", "--copy-paste-files", "yes",
      "--clipboard", "YES"],
     [("secClipboard", "true"), ("secCopyPasteFiles", "true"), ("secTimeSync", "true"),
      ("secAutoUpdateGuestTools", "false"), ("secSharePrinter", "true"),
      ("secShareBattery", "false"), ("secShareNotifications", "true"),
      ("secScreenshot", "false"), ("secScreenRecord", "true"), ("secStats", "false")]),
    (["security", "vm1", "--clear-password"], [("secPasswordHash", "")]),
    (["security", "vm1", "--password", "hunter2", "--clear-password"], [("secPasswordHash", "")]),
    (["provisioning", "vm1", "--remote-login", "off", "--auto-login", "on", "--username", "jane",
      "--full-name", "Jane Appleseed", "--enabled", "1"],
     [("provisioningEnabled", "true"), ("provisioningFullName", "Jane Appleseed"),
      ("provisioningUsername", "jane"), ("provisioningAutoLogin", "true"),
      ("provisioningRemoteLogin", "false")]),
    (["ssh", "vm1", "--auth-type", "anything", "--ssh-port", "2222", "--username", ""],
     [("sshUsername", ""), ("sshPort", "2222"), ("sshAuthType", "anything")]),
    # Clearing the credentials is the whole change: nothing else is read, fetched or sent.
    (["ssh", "vm1", "--username", "bob", "--clear-credentials", "--password", "p",
      "--key-file", "/nonexistent/key.pem"],
     [("sshClearCredentials", "true")]),
    (["schedule", "vm1", "--start-time", "08:00", "--clear-start-time"],
     [("scheduleStart", "")]),
    (["schedule", "vm1", "--clear-stop-time"], [("scheduleStop", "")]),
    (["schedule", "vm1", "--stop-time", "25:99", "--clear-start-time", "--days", "8,9",
      "--enabled", "on"],
     [("scheduleEnabled", "true"), ("scheduleDays", "8,9"), ("scheduleStart", ""),
      ("scheduleStop", "25:99")]),
    (["auto-snapshot", "vm1", "--max", "5", "--enabled", "no"],
     [("autoSnapshotsEnable", "false"), ("autoSnapshotsMax", "5")]),
    (["auto-snapshot", "vm1", "--max", "7", "--type", "Hourly", "--prefix", ""],
     [("autoSnapshotsPrefix", ""), ("autoSnapshotsType", "Hourly"), ("autoSnapshotsMax", "7")]),
    (["rosetta", "vm1", "--caching", "No", "--mount-name", "rosetta tag", "--enabled", "yes"],
     [("rosettaEnable", "true"), ("rosettaName", "rosetta tag"), ("rosettaCaching", "false")]),
    (["restore-image", "vm1", "--dfu-restore"], [("dfuRestore", "true")]),
    (["restore-image", "vm1", "--dfu-restore", "--image", "sequoia"],
     [("restoreImage", "sequoia"), ("dfuRestore", "true")]),
    (["restore-image", "vm1", "--image", ""], [("restoreImage", "")]),
    (["boot-disk", "vm1", "--device", "Auto"], [("bootDisk", "Auto")]),
    (["boot-disk", "vm1", "--device=disk 2 & more"], [("bootDisk", "disk 2 & more")]),
])
def test_sections_send_one_patch_in_declaration_order(zemk, server, args, expected):
    server.reply("/vm/patch", body=OK)
    r = run(zemk, server, *args)
    assert (r.status, r.stdout, r.stderr) == (0, OK_OUT, "")
    [req] = server.requests
    assert (req.method, req.path) == ("GET", "/vm/patch")
    assert req.query == [("name", "vm1")] + expected
    assert req.headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("args,message", [
    (["sound", "vm1"], "Specify at least one option to change."),
    (["camera", "vm1"], "Specify at least one option to change."),
    (["input", "vm1"], "Specify at least one option to change."),
    (["startup", "vm1"], "Specify at least one option to change."),
    (["security", "vm1"], "Specify at least one option to change."),
    (["provisioning", "vm1"], "Specify at least one option to change."),
    (["schedule", "vm1"], "Specify at least one option to change."),
    (["auto-snapshot", "vm1"], "Specify at least one option to change."),
    (["rosetta", "vm1"], "Specify at least one option to change."),
    (["ha", "vm1"], "Specify at least one option to change, or --reset."),
    (["restore-image", "vm1"], "Specify at least one option: --image or --dfu-restore."),
])
def test_nothing_to_change_sends_nothing(zemk, server, args, message):
    r = run(zemk, server, *args)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith(f"Error: {message}\n")
    assert server.requests == []


@pytest.mark.parametrize("args", [["ha", "vm1"], ["restore-image", "vm1"], ["ssh", "vm1"],
                                  ["webhook", "vm1", "--list"], ["security", "vm1"]])
def test_the_connection_comes_before_the_options(zemk, args):
    r = zemk("config", *args)
    assert (r.status, r.stdout, r.stderr) == (1, "", LOCAL_MODE)


@pytest.mark.parametrize("args", [
    ["ha", "vm1", "--reset"], ["ha", "vm1", "--policy", "always", "--reset"],
    ["security", "vm1", "--clipboard", "on"], ["ssh", "vm1", "--password", "p"],
    ["provisioning", "vm1", "--password", "p"], ["webhook", "vm1", "--list"],
    ["webhook", "vm1", "--clear"]])
def test_url_that_cannot_be_built_is_a_usage_error(zemk, args):
    r = zemk("config", *args, "--server", "127.0.0.1", "--port=-1", "--token", TOKEN)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: Failed to construct API URL\n")


@pytest.mark.parametrize("args,fragment", [
    (["boot-disk", "vm1"], "--device"),
    (["startup", "vm1", "--startup-delay", "soon"], "--startup-delay"),
    (["ha", "vm1", "--window", "ten"], "--window"),
    (["auto-snapshot", "vm1", "--max", "7.5"], "--max"),
    (["ssh", "vm1", "--ssh-port", "22a"], "--ssh-port"),
    (["startup", "vm1", "--auto-start", "maybe"], "Expected true or false, not 'maybe'."),
    (["security", "vm1", "--screen-record", "maybe"], "Expected true or false, not 'maybe'."),
    (["provisioning", "vm1", "--enabled", "sure"], "Expected true or false, not 'sure'."),
    (["ha", "vm1", "--reset=yes"], "--reset"),
    (["webhook", "vm1", "--add"], "--add"),
])
def test_usage_errors_send_nothing(zemk, server, args, fragment):
    r = run(zemk, server, *args)
    assert (r.status, r.stdout) == (64, "")
    first = r.stderr.splitlines()[0]
    assert first.startswith("Error: ") and fragment in first
    assert f"Usage: zemk config {args[0]} " in r.stderr
    assert server.requests == []


# ---- ha: the reset is its own request, after the patch --------------------------------------

def test_ha_reset_alone_sends_only_the_reset(zemk, server):
    server.reply("/vm/ha/reset", body={"result": "success", "message": "HA state cleared"})
    r = run(zemk, server, "ha", "my vm", "--reset")
    assert (r.status, r.stdout, r.stderr) == (
        0, "Request completed successfully.\nHA state cleared\n", "")
    [req] = server.requests
    assert (req.method, req.path, req.raw_query) == ("GET", "/vm/ha/reset", "name=my%20vm")
    assert req.headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("patch_status,patch_body,patch_out", [
    (200, OK, OK_OUT),
    # A failed patch is printed and does not hold the reset back.
    (200, {"result": "error", "message": "VM is running"}, "Request errored.\nVM is running\n"),
    (500, {"message": "boom"}, "❌ HTTP 500: boom\n"),
])
def test_ha_settings_go_first_then_the_reset(zemk, server, patch_status, patch_body, patch_out):
    server.reply("/vm/patch", status=patch_status, body=patch_body)
    server.reply("/vm/ha/reset", body={"result": "success", "message": "Reset"})
    r = run(zemk, server, "ha", "vm1", "--reset", "--enabled", "on")
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == patch_out + "Request completed successfully.\nReset\n"
    assert [(q.path, q.query) for q in server.requests] == [
        ("/vm/patch", [("name", "vm1"), ("haEnabled", "true")]),
        ("/vm/ha/reset", [("name", "vm1")])]


# ---- security: the password travels as its hash ---------------------------------------------

@pytest.mark.parametrize("password", ["hunter2", "", "pässwörd", "a+b/c=d & e"])
def test_security_password_is_sent_as_its_hash_last(zemk, server, password):
    server.reply("/vm/patch", body=OK)
    r = run(zemk, server, "security", "vm1", "--password", password, "--stats", "no",
            "--clipboard", "yes")
    assert (r.status, r.stdout, r.stderr) == (0, OK_OUT, "")
    [req] = server.requests
    assert req.query == [("name", "vm1"), ("secClipboard", "true"), ("secStats", "false"),
                         ("secPasswordHash", password_hash(password))]
    assert len(req.query[-1][1]) == 44
    # The password itself appears nowhere in what was sent.
    if password:
        assert password not in req.raw_query and password not in r.stdout


def test_security_password_hash_is_stable_and_case_sensitive(zemk, server):
    server.reply("/vm/patch", body=OK)
    for password in ["Secret", "secret", "secret"]:
        run(zemk, server, "security", "vm1", "--password", password)
    hashes = [q.query[-1][1] for q in server.requests]
    assert hashes[1] == hashes[2] != hashes[0]
    # "+" and "/" of the Base64 text reach the server unchanged.
    assert "+" in password_hash("secret") and "/" in password_hash("secret")
    assert hashes[1] == password_hash("secret")


# ---- provisioning and ssh: secrets sealed under the installation id -------------------------

@pytest.fixture
def sealing_server(server):
    server.reply("/api/installation-id", body={"installationId": INSTALLATION_ID})
    server.reply("/vm/patch", body=OK)
    return server


def test_provisioning_password_is_sealed_between_its_neighbours(zemk, sealing_server):
    r = run(zemk, sealing_server, "provisioning", "vm1", "--remote-login", "off", "--password",
            "s3cret pass", "--enabled", "yes")
    assert (r.status, r.stdout, r.stderr) == (0, OK_OUT, "")
    install, patch = sealing_server.requests
    assert (install.path, install.query) == ("/api/installation-id", [])
    assert install.headers["x-auth-token"] == TOKEN
    assert [k for k, _ in patch.query] == ["name", "provisioningEnabled",
                                          "provisioningEncryptedPassword",
                                          "provisioningRemoteLogin"]
    assert decrypt(dict(patch.query)["provisioningEncryptedPassword"]) == "s3cret pass"
    assert "s3cret" not in patch.raw_query


def test_ssh_password_and_key_file_each_fetch_the_id(zemk, sealing_server, tmp_path):
    key = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjE=\n-----END OPENSSH PRIVATE KEY-----\n"
    (tmp_path / "k.pem").write_text(key)
    r = run(zemk, sealing_server, "ssh", "vm1", "--username", "bob", "--auth-type", "password",
            "--password", "p", "--key-file", str(tmp_path / "k.pem"))
    assert (r.status, r.stdout, r.stderr) == (0, OK_OUT, "")
    assert sealing_server.paths() == ["/api/installation-id", "/api/installation-id", "/vm/patch"]
    patch = sealing_server.requests[-1]
    assert [k for k, _ in patch.query] == ["name", "sshUsername", "sshAuthType",
                                          "sshEncryptedPassword", "sshEncryptedPrivateKey"]
    sent = dict(patch.query)
    assert decrypt(sent["sshEncryptedPassword"]) == "p"
    assert decrypt(sent["sshEncryptedPrivateKey"]) == key


def test_secrets_get_a_fresh_nonce_each_time(zemk, sealing_server):
    for _ in range(2):
        run(zemk, sealing_server, "ssh", "vm1", "--password", "")
    sealed = [dict(q.query)["sshEncryptedPassword"] for q in sealing_server.requests
              if q.path == "/vm/patch"]
    assert sealed[0] != sealed[1]
    assert [decrypt(s) for s in sealed] == ["", ""]


@pytest.mark.parametrize("reply", [
    {"status": 200, "body": {"installationId": 42}},
    {"status": 200, "body": "not json"},
    {"status": 200, "body": {"result": "error", "message": "nope"}},
    {"close": True},
])
@pytest.mark.parametrize("args", [["provisioning", "vm1", "--password", "p"],
                                  ["ssh", "vm1", "--username", "bob", "--password", "p"]])
def test_without_an_installation_id_nothing_is_changed(zemk, server, reply, args):
    server.reply("/api/installation-id", **reply)
    r = run(zemk, server, *args)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith("Error: Failed to fetch installation ID from server.\n")
    assert server.paths() == ["/api/installation-id"]


def _key_file(tmp_path, kind):
    path = tmp_path / "key"
    if kind == "missing":
        return str(path), "No such file or directory"
    if kind == "directory":
        path.mkdir()
        return str(path), "Is a directory"
    if kind == "fifo":
        os.mkfifo(path)
        return str(path), "Not a regular file"
    if kind == "device":
        return "/dev/zero", "Not a regular file"
    if kind == "large":
        path.write_bytes(b"k" * (1024 * 1024 + 1))
        return str(path), "Larger than 1 MiB"
    path.write_bytes(b"-----BEGIN KEY-----\n\xff\xfe\n")
    return str(path), "Not valid UTF-8"


@pytest.mark.parametrize("kind", ["missing", "directory", "fifo", "device", "large", "latin1"])
def test_unreadable_key_file_is_refused_before_its_id_request(zemk, sealing_server, tmp_path,
                                                              kind):
    path, reason = _key_file(tmp_path, kind)
    # A FIFO without a writer must not hang the command: the timeout catches a hang.
    r = zemk("config", "ssh", "vm1", "--password", "p", "--key-file", path,
             *remote(sealing_server), timeout=10)
    assert (r.status, r.stdout) == (64, "")
    assert r.stderr.startswith(f"Error: Cannot read key file '{path}': {reason}\n")
    # The password's id request came first; the key's never did, and nothing was changed.
    assert sealing_server.paths() == ["/api/installation-id"]


def test_a_large_key_file_is_sent_whole(zemk, sealing_server, tmp_path):
    key = "é" * 4096  # 8 KiB of two-byte characters, an RSA-8192 key's size
    (tmp_path / "k").write_text(key)
    r = run(zemk, sealing_server, "ssh", "vm1", "--key-file", str(tmp_path / "k"))
    assert (r.status, r.stdout) == (0, OK_OUT)
    patch = sealing_server.requests[-1]
    assert decrypt(dict(patch.query)["sshEncryptedPrivateKey"]) == key


def test_ssh_without_options_shows_its_help(zemk, server):
    r = run(zemk, server, "ssh", "vm1")
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.startswith("OVERVIEW: Configure SSH credentials stored for web SSH "
                               "auto-connect.\n")
    assert r.stdout + "\nEXAMPLES:\n" in zemk("config", "ssh", "--help").stdout + "\n"
    assert server.requests == []


# ---- webhook: read, change on the client, write back whole -----------------------------------

STORED = {"name": "vm1", "webhookUrls": ["https://a.example/h", "https://b.example/h"]}


def webhook(zemk, server, read, *args, **read_options):
    server.reply("/vm/full-config", body=read, **read_options)
    server.reply("/vm/patch", body=OK)
    return run(zemk, server, "webhook", "vm1", *args)


@pytest.mark.parametrize("args,written", [
    (["--add", "https://h/x?a=1&b=2"],
     ["https://a.example/h", "https://b.example/h", "https://h/x?a=1&b=2"]),
    (["--add", "https://b.example/h"], ["https://a.example/h", "https://b.example/h"]),
    (["--add", ""], ["https://a.example/h", "https://b.example/h"]),
    ([], ["https://a.example/h", "https://b.example/h"]),
    (["--remove", "https://a.example/h"], ["https://b.example/h"]),
    (["--clear", "--add", "https://n/"], ["https://n/"]),
    (["--add", "https://n/", "--remove", "https://n/"],
     ["https://a.example/h", "https://b.example/h"]),
    (["--clear", "--remove", "https://a.example/h"], []),
])
def test_webhook_writes_the_whole_list_back(zemk, server, args, written):
    r = webhook(zemk, server, STORED, *args)
    assert (r.status, r.stdout, r.stderr) == (0, OK_OUT, "")
    read, patch = server.requests
    assert (read.path, read.query) == ("/vm/full-config", [("name", "vm1")])
    assert patch.path == "/vm/patch"
    [name, (key, value)] = patch.query
    assert (name, key) == (("name", "vm1"), "webhookUrls")
    assert json.loads(value) == written
    # Compact, with escaped slashes.
    assert value == json.dumps(written, separators=(",", ":")).replace("/", "\\/")


@pytest.mark.parametrize("read", [{"name": "vm1"}, {"name": "vm1", "webhookUrls": None}])
def test_webhook_change_starts_an_absent_or_null_list_empty(zemk, server, read):
    r = webhook(zemk, server, read, "--add", "https://n/")
    assert (r.status, r.stdout, r.stderr) == (0, OK_OUT, "")
    assert server.requests[-1].query == [("name", "vm1"), ("webhookUrls", '["https:\\/\\/n\\/"]')]


@pytest.mark.parametrize("read,out", [
    (STORED, "https://a.example/h\nhttps://b.example/h\n"),
    ({"webhookUrls": []}, "(none)\n"),
    ({"name": "vm1"}, "(none)\n"),
    ({"webhookUrls": None}, "(none)\n"),
])
def test_webhook_list_prints_and_writes_nothing(zemk, server, read, out):
    r = webhook(zemk, server, read, "--list", "--clear", "--add", "https://n/")
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert server.paths() == ["/vm/full-config"]


@pytest.mark.parametrize("reply,out", [
    ({"status": 500, "body": {"message": "boom"}}, "❌ HTTP 500: boom\n"),
    ({"body": {"result": "error", "message": "VM not found"}}, "Request errored.\nVM not found\n"),
    ({"body": "<html>oops</html>"}, "❌ Failed to decode response\n"),
    ({"body": {"webhookUrls": "https://a/"}}, "❌ Failed to decode response\n"),
    ({"body": {"webhookUrls": ["https://a/", None]}}, "❌ Failed to decode response\n"),
    ({"body": b'{"webhookUrls":[]}\x00<html>'}, "❌ Failed to decode response\n"),
])
@pytest.mark.parametrize("change", [["--add", "https://n/"], ["--remove", "https://a/"], [],
                                    ["--list"]])
def test_a_failed_webhook_read_is_reported_and_writes_nothing(zemk, server, reply, out, change):
    server.reply("/vm/full-config", **reply)
    server.reply("/vm/patch", body=OK)
    r = run(zemk, server, "webhook", "vm1", *change)
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert server.paths() == ["/vm/full-config"]


def test_webhook_transport_failure_of_the_read_writes_nothing(zemk, server):
    server.reply("/vm/full-config", close=True)
    r = run(zemk, server, "webhook", "vm1", "--add", "https://n/")
    assert r.status == 0 and r.stdout.startswith("❌ API error: ")
    assert server.paths() == ["/vm/full-config"]


@pytest.mark.parametrize("reply", [{"status": 500, "body": "boom"}, {"close": True},
                                   {"body": {"webhookUrls": 7}}])
def test_webhook_clear_does_not_need_the_stored_list(zemk, server, reply):
    server.reply("/vm/full-config", **reply)
    server.reply("/vm/patch", body=OK)
    r = run(zemk, server, "webhook", "vm1", "--clear", "--add", "https://n/")
    assert (r.status, r.stdout) == (0, OK_OUT)
    assert server.requests[-1].query == [("name", "vm1"), ("webhookUrls", '["https:\\/\\/n\\/"]')]


# ---- the template twins: the same rows, the template named first ----------------------------

@pytest.mark.parametrize("args,expected", [
    (["sound", "--sound-card", "HDA", "--input", "on"],
     [("soundInput", "true"), ("soundDevice", "HDA")]),
    (["camera", "--device", "preferred", "--enabled", "YES"],
     [("cameraEnabled", "true"), ("cameraDevice", "preferred")]),
    (["input", "--mouse", "Legacy"], [("inputMouse", "Legacy")]),
    (["startup", "--auto-pause-minutes", "30", "--auto-start", "true", "--window-close",
      "Background"],
     [("autoStart", "true"), ("windowCloseBehavior", "Background"), ("autoPauseMinutes", "30")]),
    (["security", "--password", "pässwörd", "--screenshot", "false", "--clipboard", "true"],
     [("secClipboard", "true"), ("secScreenshot", "false"),
      ("secPasswordHash", password_hash("pässwörd"))]),
    (["security", "--clear-password", "--password", "x"], [("secPasswordHash", "")]),
    (["schedule", "--clear-start-time", "--start-time", "08:30", "--days", "1,2,3,4,5"],
     [("scheduleDays", "1,2,3,4,5"), ("scheduleStart", "")]),
    (["auto-snapshot", "--max", "7", "--type", "Daily"],
     [("autoSnapshotsType", "Daily"), ("autoSnapshotsMax", "7")]),
    (["rosetta", "--mount-name", "tag"], [("rosettaName", "tag")]),
    (["restore-image", "--image", ""], [("restoreImage", "")]),
    (["boot-disk", "--device", "Recovery"], [("bootDisk", "Recovery")]),
])
def test_template_sections_patch_the_template(zemk, server, args, expected):
    server.reply("/vm/patch", body=OK)
    r = zemk("template", "config", args[0], "Ubuntu base", *args[1:], *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, OK_OUT, "")
    assert [(q.path, q.query) for q in server.requests] == [
        ("/api/token-info", []), ("/vm/patch", [("template", "Ubuntu base")] + expected)]


@pytest.mark.parametrize("args,fragment", [
    (["restore-image", "base"], "--image"),
    (["restore-image", "base", "--image", "i", "--dfu-restore"], "--dfu-restore"),
    (["ha", "base", "--reset"], "ha"),
    (["ssh", "base", "--username", "bob"], "ssh"),
    (["provisioning", "base", "--enabled", "true"], "provisioning"),
])
def test_template_sections_keep_to_their_own_options(zemk, server, args, fragment):
    r = zemk("template", "config", *args, *remote(server))
    assert (r.status, r.stdout) == (64, "")
    first = r.stderr.splitlines()[0]
    assert first.startswith("Error: ") and fragment in first
    assert server.requests == []


def test_template_webhook_reads_and_writes_the_template(zemk, server):
    server.reply("/vm/template/full-config", body={"webhookUrls": ["https://t/1"]})
    server.reply("/vm/patch", body=OK)
    r = zemk("template", "config", "webhook", "Ubuntu base", "--add", "https://t/2",
             *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, OK_OUT, "")
    assert [(q.path, q.query) for q in server.requests] == [
        ("/api/token-info", []),
        ("/vm/template/full-config", [("template", "Ubuntu base")]),
        ("/vm/patch", [("template", "Ubuntu base"),
                       ("webhookUrls", '["https:\\/\\/t\\/1","https:\\/\\/t\\/2"]')])]


# ---- help ------------------------------------------------------------------------------------

def test_group_lists_the_sections_in_order(zemk):
    assert subcommand_names(zemk("config").stdout)[:18] == [
        "info", "general", "cpu", "display", "sound", "camera", "input", "startup", "ha",
        "security", "provisioning", "schedule", "auto-snapshot", "rosetta", "restore-image",
        "boot-disk", "webhook", "ssh"]


@pytest.mark.parametrize("path,examples", [
    ("sound", ["config sound ubuntu --input false",
               'config sound win11 --output-device "MacBook Pro Speakers"',
               'config sound sequoia --input-device "USB Microphone"']),
    ("camera", ["config camera win11 --enabled true --device preferred"]),
    ("input", ["config input ubuntu --keyboard Legacy --mouse Legacy"]),
    ("startup", ["config startup ubuntu --auto-start true --startup-delay 10",
                 "config startup ubuntu --sleep-behavior Suspend --window-close Background",
                 "config startup ubuntu --auto-pause true --auto-pause-minutes 30 "
                 "--auto-pause-action Pause"]),
    ("ha", None),
    ("security", ["config security ubuntu --clipboard true --screenshot false",
                  'config security ubuntu --password "my password"']),
    ("provisioning", ['config provisioning sequoia --enabled true --full-name "Jane Appleseed" '
                      "--username jane",
                      "config provisioning sequoia --password secret --auto-login true"]),
    ("schedule", ["config schedule ubuntu --enabled true --days 1,2,3,4,5 --start-time 08:30 "
                  "--stop-time 18:00"]),
    ("auto-snapshot", ["config auto-snapshot ubuntu --enabled true --type Daily --max 7"]),
    ("rosetta", ["config rosetta ubuntu --enabled true --caching true"]),
    ("restore-image", ["config restore-image sequoia --image sequoia"]),
    ("boot-disk", ["config boot-disk ubuntu --device Auto",
                   "config boot-disk sequoia --device Recovery"]),
    ("webhook", ["config webhook ubuntu --add https://hooks.example.com/halvora",
                 "config webhook ubuntu --remove https://hooks.example.com/halvora"]),
    ("ssh", ["config ssh ubuntu --username dev --auth-type password --password secret"]),
])
def test_section_help_examples(zemk, path, examples):
    r = zemk("config", path, "--help", env={"COLUMNS": "200"})
    assert (r.status, r.stderr) == (0, "")
    if examples is None:
        assert "EXAMPLES:" not in r.stdout
    else:
        tail = r.stdout.split("\n\nEXAMPLES:\n", 1)[1]
        assert tail.splitlines() == ["  zemk " + e for e in examples]


@pytest.mark.parametrize("path,expected", [
    ("sound", ["OVERVIEW: Edit sound settings.", "--input <true|false>",
               "Enable audio input / microphone", "--output <true|false>",
               "--input-device <input-device>", "--output-device <output-device>",
               "--sound-card <sound-card>",
               "Windows VMs: the sound card, 'hda' (HD Audio) or 'usb' (USB Audio)"]),
    ("camera", ["OVERVIEW: Use a Mac camera in a VM.\n\nThe VM sees the camera as Halvora "
                "Camera; macOS and Linux VMs need Guest Tools. Linux also needs v4l2loopback. "
                "List the Mac's cameras with 'zemk cameras'.",
                "--enabled <true|false>", "Connect the camera", "--device <camera>"]),
    ("startup", ["OVERVIEW: Edit startup and shutdown behaviour.", "--startup-delay <seconds>",
                 '--sleep-behavior <action>',
                 'On host sleep: "Do Nothing", Pause, Suspend, Shutdown or Stop',
                 "--window-close <Ask|Suspend|Shutdown|Stop|Background>",
                 "--auto-pause-battery-level <percent>",
                 "Battery level threshold (%) to trigger auto-pause"]),
    ("ha", ["OVERVIEW: Edit High Availability: restart the VM when it crashes, stops responding "
            "or was left stopped by an unexpected exit.\n\nSettings change while the VM is "
            "stopped; --reset works at any time.\nShow the settings and the live status with "
            "'zemk config info ha <name>'.",
            "--policy <on-failure|always>", "--heartbeat-port <port|default>", "--reset",
            "Clear the Failed state and the restart count"]),
    ("security", ["OVERVIEW: Edit security settings.", "--stats <true|false>",
                  "--password <password>", "Plain-text password to set", "--clear-password",
                  "Remove the existing password"]),
    ("schedule", ["OVERVIEW: Edit VM start/stop schedule.", "--days <days>",
                  'Comma-separated days 1-7 (1=Mon, 7=Sun), e.g. "1,2,3,4,5"',
                  "--start-time <HH:mm>", "--clear-start-time", "--clear-stop-time"]),
    ("restore-image", ["OVERVIEW: Set the macOS IPSW restore image.", "--image <image>",
                       "--dfu-restore", "Enable DFU restore for macOS installation (only enable "
                       "if standard installation fails)."]),
    ("boot-disk", ["OVERVIEW: Set the boot device.", "--device <device>",
                   'Disk, CD/DVD, or network block device name; "Auto"; or "Recovery" '
                   "(macOS only)"]),
    ("webhook", ["OVERVIEW: Manage VM webhook notification URLs.", "--add <url>",
                 "--remove <url>", "--clear", "Remove all webhook URLs", "--list",
                 "List current webhook URLs"]),
])
def test_section_help_texts(zemk, path, expected):
    assert_help_shows_in_order(zemk("config", path, "--help", env={"COLUMNS": "400"}), expected)
