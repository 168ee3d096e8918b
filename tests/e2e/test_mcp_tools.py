"""The MCP tools that act: power, live devices, VM management, configuration,
devices, webhooks, snapshots, checkpoints, templates, images, networks,
destructive actions, tokens and server settings, driven through `zemk mcp`
on pipes against the fake server."""

import base64
import hashlib
import hmac
import json
import os

import pytest
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

from conftest import TOKEN
from test_mcp import call, mcp, rpc

OK = {"result": "success", "message": "Done"}
FULL = ("--mode", "full")


def session(zemk, server, tool, arguments, *options):
    """One tools/call through `zemk mcp`: the call's result and the run's stderr."""
    r, replies = mcp(zemk, server, [call(1, tool, arguments)], *options)
    assert r.status == 0, r.stderr
    return replies[0]["result"], r.stderr


def text_of(result):
    return "\n".join(item["text"] for item in result["content"])


def audit_outcome(stderr):
    records = [json.loads(line[len("zemk mcp: "):]) for line in stderr.splitlines()
               if line.startswith("zemk mcp: {")]
    assert len(records) == 1, stderr
    return records[0]["outcome"]


def change(section, settings, **target):
    """The arguments of vm_config_set's set for `section` of VM dev (or the given target)."""
    return {"action": "set", **(target or {"vm": "dev"}), "section": section,
            "settings": settings}


# ---- one request each: the method, path and query items in order ----------------------

REQUESTS = [
    # vm_power and vm_live_devices
    ((), "vm_power", {"action": "start", "vms": ["web"]}, "GET", "/vm/start", [("name", "web")]),
    ((), "vm_power", {"action": "stop", "vms": "a, b"}, "GET", "/vm/stop", [("name", "a,b")]),
    ((), "vm_live_devices", {"action": "sound_select", "vm": "dev", "direction": "INPUT",
                             "device": "default"},
     "GET", "/vm/sound/select", [("name", "dev"), ("direction", "input"), ("device", "default")]),
    # Whole numbers given as text keep every digit, also beyond what a double holds.
    ((), "vm_live_devices", {"action": "balloon_set", "vm": "dev", "target": "12345678901234567"},
     "GET", "/vm/balloon/set", [("name", "dev"), ("target", "12345678901234567")]),
    # vm_manage
    (FULL, "vm_manage", {"action": "create", "vm": "n", "os": "linux", "cpu": 2, "memory": 4096,
                         "disk": 64, "image": "ubuntu", "headless": False, "dfu_restore": True},
     "GET", "/vm/quick-create", [("name", "n"), ("os", "linux"), ("cpu", "2"), ("memory", "4096"),
                                 ("disk", "64"), ("image", "ubuntu"), ("dfuRestore", "true")]),
    (FULL, "vm_manage", {"action": "group_set", "vm": "dev"},
     "GET", "/vm/group/set", [("name", "dev"), ("group", "")]),
    (FULL, "vm_manage", {"action": "tag_color", "vm": "dev", "color": "none"},
     "GET", "/vm/tagcolor/set", [("name", "dev"), ("color", "")]),
    (FULL, "vm_manage", {"action": "tag_color", "vm": "dev", "color": "Lavender"},
     "GET", "/vm/tagcolor/set", [("name", "dev"), ("color", "#E0C8FF")]),
    (FULL, "vm_manage", {"action": "group_rename", "old_group": "a", "new_group": "b"},
     "GET", "/vm/group/rename", [("oldgroup", "a"), ("newgroup", "b")]),
    (FULL, "vm_manage", {"action": "linked_clone_create", "vm": "p", "clone": "c", "live": False},
     "GET", "/vm/linkedclone/create", [("name", "p"), ("clone", "c"),
                                       ("generateMacAddress", "true")]),
    (FULL, "vm_manage", {"action": "linked_clone_create", "vm": "p", "clone": "c",
                         "keep_mac_address": True, "from_checkpoint": "k", "live": True},
     "GET", "/vm/linkedclone/create", [("name", "p"), ("clone", "c"), ("forkCheckpointName", "k"),
                                       ("live", "true"), ("generateMacAddress", "false")]),
    # snapshots, checkpoints and templates
    (FULL, "snapshot_manage", {"action": "create", "vm": "web", "snapshot": "s1"},
     "GET", "/vm/snapshot/create", [("name", "web"), ("snapshot", "s1"), ("notes", "")]),
    (FULL, "snapshot_manage", {"action": "create", "vm": "web", "snapshot": "s1", "notes": "n",
                               "live": True},
     "GET", "/vm/snapshot/create", [("name", "web"), ("snapshot", "s1"), ("notes", "n"),
                                    ("live", "true")]),
    (FULL, "snapshot_manage", {"action": "update", "vm": "web", "snapshot": "s1", "notes": ""},
     "GET", "/vm/snapshot/update", [("name", "web"), ("snapshot", "s1"), ("notes", "")]),
    (FULL, "snapshot_manage", {"action": "tag_color", "vm": "web", "snapshot": "s1",
                               "color": "red"},
     "GET", "/vm/snapshot/tagcolor/set", [("name", "web"), ("snapshot", "s1"),
                                          ("color", "#FF3B30")]),
    (FULL, "checkpoint_manage", {"action": "create", "vm": "web", "checkpoint": "c1",
                                 "live": False},
     "GET", "/vm/checkpoint/create", [("name", "web"), ("checkpoint", "c1"), ("notes", "")]),
    (FULL, "template_manage", {"action": "tag_color", "template": "base", "color": "green"},
     "GET", "/vm/template/tagcolor/set", [("template", "base"), ("color", "#34C759")]),
    (FULL, "template_manage", {"action": "clone", "template": "base", "new_name": "b2"},
     "GET", "/vm/template/clone", [("template", "base"), ("name", "b2"), ("notes", "")]),
    ((), "template_query", {"action": "list"}, "GET", "/vm/template/list", []),
    # images, networks and host devices
    (FULL, "image_manage", {"action": "cancel"}, "GET", "/vm/images/status", []),
    (FULL, "image_manage", {"action": "cancel", "image": "a+b"},
     "GET", "/vm/images/cancel", [("q", "a+b")]),
    (FULL, "network_manage", {"action": "add", "network": "lab"},
     "GET", "/network/add", [("name", "lab"), ("type", "Shared"), ("mask", "255.255.255.0"),
                             ("mtu", "1500"), ("enable", "true"), ("ipv6Enabled", "false")]),
    (FULL, "network_manage", {"action": "add", "network": "lab", "disabled": True, "ipv6": True,
                              "ipv6_prefix": "fd00:1::", "subnet": "10.9.8.0", "mtu": 9000},
     "GET", "/network/add", [("name", "lab"), ("type", "Shared"), ("mask", "255.255.255.0"),
                             ("mtu", "9000"), ("enable", "false"), ("ipv6Enabled", "true"),
                             ("subnet", "10.9.8.0"), ("ipv6Prefix", "fd00:1::")]),
    (FULL, "network_manage", {"action": "add", "network": "lab", "ipv6": False},
     "GET", "/network/add", [("name", "lab"), ("type", "Shared"), ("mask", "255.255.255.0"),
                             ("mtu", "1500"), ("enable", "true"), ("ipv6Enabled", "false")]),
    (FULL, "network_manage", {"action": "update", "network": "lab"},
     "GET", "/network/update", [("oldname", "lab"), ("name", "lab")]),
    (FULL, "network_manage", {"action": "update", "network": "lab", "new_name": "lab2",
                              "enabled": False},
     "GET", "/network/update", [("oldname", "lab"), ("enable", "false"), ("name", "lab2")]),
    ((), "host_devices", {"action": "audio_devices"}, "GET", "/vm/audiodevices", []),
    # configuration reads, changes and devices
    ((), "vm_config_get", {"action": "port_forwards", "template": "base", "net": "n0"},
     "GET", "/vm/network/pf/list", [("template", "base"), ("net", "n0")]),
    (FULL, "vm_config_set", change("cpu", {"memory": 8192, "cpu": 4}),
     "GET", "/vm/patch", [("name", "dev"), ("cpu", "4"), ("memory", "8192")]),
    (FULL, "vm_config_set", change("cpu", {"cpu": "2", "balloon": "yes"}, template="base"),
     "GET", "/vm/patch", [("template", "base"), ("cpu", "2"), ("memoryBalloon", "true")]),
    (FULL, "vm_config_set", change("display", {"auto": False, "width": 1920}),
     "GET", "/vm/patch", [("name", "dev"), ("displayMode", "force"), ("displayWidth", "1920")]),
    (FULL, "vm_config_set", change("startup", {"sleep_behavior": "do nothing", "startup_delay": 0}),
     "GET", "/vm/patch", [("name", "dev"), ("startupDelay", "0"),
                          ("sleepBehavior", "Do Nothing")]),
    (FULL, "vm_config_set", change("schedule", {"start_time": "08:00", "clear_stop_time": True}),
     "GET", "/vm/patch", [("name", "dev"), ("scheduleStart", "08:00"), ("scheduleStop", "")]),
    (FULL, "vm_config_set", change("restore_image", {"dfu_restore": True, "image": "x"}),
     "GET", "/vm/patch", [("name", "dev"), ("restoreImage", "x"), ("dfuRestore", "true")]),
    (FULL + ("--allow-secrets",), "vm_config_set",
     change("security", {"clear_password": True}),
     "GET", "/vm/patch", [("name", "dev"), ("secPasswordHash", "")]),
    (FULL + ("--allow-secrets",), "vm_config_set",
     change("security", {"password": "hunter2", "clear_password": False}),
     "GET", "/vm/patch",
     [("name", "dev"),
      ("secPasswordHash", base64.b64encode(hashlib.sha256(b"hunter2").digest()).decode())]),
    (FULL + ("--allow-secrets",), "vm_config_set",
     change("ssh", {"clear_credentials": True, "port": None}),
     "GET", "/vm/patch", [("name", "dev"), ("sshClearCredentials", "true")]),
    (FULL, "vm_config_set", {"action": "ha_reset", "vm": "dev"},
     "GET", "/vm/ha/reset", [("name", "dev")]),
    (FULL, "vm_config_device", {"action": "disk_add", "vm": "dev", "size": 64, "type": "FIXED"},
     "GET", "/vm/disk/add", [("name", "dev"), ("size", "64"), ("type", "FIXED")]),
    (FULL, "vm_config_device", {"action": "disk_add", "vm": "dev", "size": "9007199254740993"},
     "GET", "/vm/disk/add", [("name", "dev"), ("size", "9007199254740993")]),
    (FULL, "vm_config_set", change("cpu", {"memory": " 9007199254740993 "}),
     "GET", "/vm/patch", [("name", "dev"), ("memory", "9007199254740993")]),
    (FULL, "vm_config_device", {"action": "disk_add", "vm": "dev", "size": 8, "read_only": False},
     "GET", "/vm/disk/add", [("name", "dev"), ("size", "8")]),
    (FULL, "vm_config_device", {"action": "port_forward_add", "template": "base", "net": "n0",
                                "host_port": 8080, "guest_port": 80, "protocol": "udp"},
     "GET", "/vm/network/pf/add", [("template", "base"), ("net", "n0"), ("hostPort", "8080"),
                                   ("guestPort", "80"), ("protocol", "UDP")]),
    (FULL, "vm_config_device", {"action": "cd_update", "vm": "dev", "cd": "cd0", "image": ""},
     "GET", "/vm/cd/update", [("name", "dev"), ("cd", "cd0"), ("image", "")]),
    # destructive actions
    (FULL + ("--allow-destructive",), "destructive_action",
     {"action": "snapshot_restore", "vm": "web", "snapshot": "s1", "restart": True,
      "safety": True},
     "GET", "/vm/snapshot/restore", [("name", "web"), ("snapshot", "s1"), ("notes", ""),
                                     ("restart", "true"), ("safety", "true")]),
    (FULL + ("--allow-destructive",), "destructive_action",
     {"action": "checkpoint_delete", "vm": "web", "checkpoint": "c1", "restart": False},
     "GET", "/vm/checkpoint/delete", [("name", "web"), ("checkpoint", "c1"), ("notes", "")]),
    (FULL + ("--allow-destructive",), "destructive_action",
     {"action": "checkpoint_flatten", "vm": "web", "all": True},
     "GET", "/vm/checkpoint/flatten", [("name", "web")]),
    (FULL + ("--allow-destructive",), "destructive_action",
     {"action": "image_remove_with_file", "image": "iso"},
     "GET", "/vm/images/remove", [("q", "iso"), ("deleteFile", "1")]),
    (FULL + ("--allow-destructive",), "destructive_action",
     {"action": "disk_resize", "template": "base", "disk": "d0", "size": 128},
     "GET", "/vm/disk/resize", [("template", "base"), ("disk", "d0"), ("size", "128")]),
    (FULL + ("--allow-destructive",), "destructive_action",
     {"action": "untracked_images_delete_all"}, "GET", "/vm/images/untracked/deleteAll", []),
    # tokens
    (("--allow-admin",), "token_admin", {"action": "list"}, "GET", "/api/tokens", []),
    (("--allow-admin",), "token_admin", {"action": "create", "label": "ci"},
     "GET", "/api/tokens/create", [("label", "ci"), ("vmNames", "*"), ("scope", "operator")]),
    (("--allow-admin",), "token_admin",
     {"action": "create", "label": "ci", "vms": ["a", "b"], "scope": "admin", "templates": True,
      "networks": False},
     "GET", "/api/tokens/create", [("label", "ci"), ("vmNames", "a,b"), ("scope", "admin"),
                                   ("templates", "1")]),
    (("--allow-admin",), "token_admin", {"action": "update", "token_id": "t1", "expires": ""},
     "PUT", "/api/tokens/update", [("tokenId", "t1"), ("expiresOn", "")]),
    (("--allow-admin",), "token_admin", {"action": "revoke", "token_id": "t1"},
     "DELETE", "/api/tokens/revoke", [("tokenId", "t1")]),
    (("--allow-admin",), "token_admin", {"action": "enable", "token_id": "t1"},
     "POST", "/api/tokens/enable", [("tokenId", "t1")]),
]


@pytest.mark.parametrize("options,tool,arguments,method,path,query", REQUESTS)
def test_action_sends_its_request(zemk, server, options, tool, arguments, method, path, query):
    server.reply(path, body=OK)
    result, stderr = session(zemk, server, tool, arguments, *options)
    assert [(r.method, r.path, r.query) for r in server.requests] == [(method, path, query)]
    req = server.requests[0]
    assert req.headers["x-auth-token"] == TOKEN and req.body == b""
    assert "+" not in req.raw_query
    assert result["isError"] is False, text_of(result)
    assert result["structuredContent"] == OK
    assert audit_outcome(stderr) == "ok"


# ---- refused before any request ----------------------------------------------------------

REFUSALS = [
    ((), "vm_manage", {"action": "clone", "vm": "a", "new_name": "b"},
     "This action changes VMs or settings; start the MCP server with --mode full.", "denied"),
    (FULL, "vm_manage", {"action": "unlock", "vm": "a", "password": "p"},
     "'unlock' needs a password or key and is disabled. Start the MCP server with "
     "--allow-secrets, or use zemk directly.", "denied"),
    (FULL + ("--allow-vm", "dev"), "vm_manage",
     {"action": "group_rename", "old_group": "a", "new_group": "b"},
     "group_rename changes every VM in the group and is disabled with --allow-vm. Use group_set "
     "for each allowed VM.", "error"),
    (FULL + ("--allow-vm", "dev"), "snapshot_manage",
     {"action": "create_vm", "vm": "dev", "snapshot": "s", "new_name": "other"},
     "VM 'other' is not in this MCP server's --allow-vm list.", "error"),
    (FULL, "vm_manage", {"action": "create", "vm": "n", "os": "linux", "cpu": 1, "memory": 256,
                         "disk": 1, "image": ""},
     "'image' must not be empty.", "error"),
    (FULL, "snapshot_manage", {"action": "update", "vm": "web", "snapshot": "s1"},
     "Give new_name and/or notes.", "error"),
    (FULL, "network_manage", {"action": "add", "network": "lab", "mtu": 9001},
     "'mtu' must be at most 9000.", "error"),
    (FULL, "vm_config_set", change("cpu", {"cores": 4}),
     "Unknown setting 'cores' for section 'cpu'. Valid settings: cpu, memory, balloon.", "error"),
    (FULL, "vm_config_set", change("ha", {"enabled": True}, template="base"),
     "Section 'ha' applies to VMs only, not templates.", "error"),
    (FULL, "vm_config_set", change("display", {"auto": True}, template="base"),
     "'auto' applies to VMs only, not templates.", "error"),
    (FULL, "vm_config_set", {"action": "set", "vm": "dev", "template": "base",
                             "section": "cpu", "settings": {"cpu": 1}},
     "Give either 'vm' or 'template', not both.", "error"),
    (FULL, "vm_config_set", change("cpu", {}),
     "'settings' is empty. Give at least one setting to change.", "error"),
    (FULL, "vm_config_set", change("cpu", {"cpu": None}),
     "Nothing to change.", "error"),
    (FULL, "vm_config_set", change("cpu", {"cpu": 0}),
     "'cpu' must be at least 1.", "error"),
    (FULL, "vm_config_set", change("ha", {"policy": "never"}),
     "'policy' must be one of: on-failure, always.", "error"),
    (FULL, "vm_config_set", change("boot_disk", {"device": None}),
     "'device' is required for section boot_disk.", "error"),
    (FULL, "vm_config_set", change("security", {"password": None}),
     "'password' carries a password or key and is disabled. Start the MCP server with "
     "--allow-secrets, or use zemk config directly.", "error"),
    (FULL, "vm_config_set", change("security", {"pin": 1}),
     "Unknown setting 'pin' for section 'security'. Valid settings: clipboard, copy_paste_files, "
     "time_sync, auto_update_guest_tools, share_printer, share_battery, share_notifications, "
     "screenshot, screen_record, stats.", "error"),
    (FULL + ("--allow-secrets",), "vm_config_set",
     change("security", {"password": "x", "clear_password": True}),
     "Give either password or clear_password, not both.", "error"),
    (FULL + ("--allow-secrets",), "vm_config_set",
     change("ssh", {"clear_credentials": True, "port": 22}),
     "clear_credentials removes all stored credentials; don't combine it with other settings.",
     "error"),
    (FULL, "vm_config_set", change("schedule", {"clear_start_time": True, "start_time": "08:00"}),
     "Give start_time or clear_start_time, not both.", "error"),
    (FULL, "vm_config_device", {"action": "disk_add", "vm": "dev", "size": 64, "type": "sparse"},
     "Disk 'type' must be Dynamic or Fixed.", "error"),
    # A whole number is a sign and digits, nothing more: "+-1" is not -1.
    (FULL, "vm_config_device", {"action": "network_add", "vm": "dev", "type": "nat",
                                "ip_suffix": "+-1"},
     "'ip_suffix' must be a whole number.", "error"),
    (FULL, "vm_config_device", {"action": "disk_compact", "template": "base", "disk": "d"},
     "'disk_compact' applies to VMs only, not templates.", "error"),
    (FULL, "vm_config_device", {"action": "webhook_clear"},
     "Give 'vm' (a VM name) or 'template' (a template name).", "error"),
    (FULL, "destructive_action", {"action": "vm_delete", "vm": "dev"},
     "This action can lose data; start the MCP server with --mode full --allow-destructive.",
     "denied"),
    (FULL + ("--allow-destructive",), "destructive_action",
     {"action": "checkpoint_flatten", "vm": "web", "checkpoint": "c1", "all": True},
     "Give either 'checkpoint' or all=true.", "error"),
    (FULL + ("--allow-destructive",), "destructive_action",
     {"action": "checkpoint_flatten", "vm": "web", "all": False},
     "Give either 'checkpoint' or all=true.", "error"),
    (FULL, "token_admin", {"action": "list"},
     "This action manages tokens or server settings; start the MCP server with --allow-admin.",
     "denied"),
    (("--allow-admin",), "server_settings", {"action": "set", "setting": "sound", "value": True},
     "'setting' must be one of: favorites, tag-colors, groups, screenshot-background, "
     "server-mode, window-border.", "error"),
]


@pytest.mark.parametrize("options,tool,arguments,message,outcome", REFUSALS)
def test_refused_before_any_request(zemk, server, options, tool, arguments, message, outcome):
    result, stderr = session(zemk, server, tool, arguments, *options)
    assert server.requests == []
    assert result == {"content": [{"type": "text", "text": message}], "isError": True}
    assert audit_outcome(stderr) == outcome


def test_destructive_tool_is_listed_only_when_allowed(zemk, server):
    def listed(*options):
        _, replies = mcp(zemk, server, [rpc(1, "tools/list")], *options)
        return [t["name"] for t in replies[0]["result"]["tools"]]

    assert "destructive_action" not in listed(*FULL)
    assert "destructive_action" in listed(*FULL, "--allow-destructive")


# ---- unlocking answers the challenge; the password never travels ------------------------

def unlock_response(password, nonce):
    key = hashlib.sha256(password.encode()).digest()
    return hmac.new(key, nonce.encode(), hashlib.sha256).hexdigest()


@pytest.mark.parametrize("nonce", ["n0nce+/=", ""])
def test_unlock_answers_the_challenge(zemk, server, nonce):
    server.reply("/vm/unlock/challenge", status=403, body={"nonce": nonce})
    server.reply("/vm/unlock", body=OK)
    result, _ = session(zemk, server, "vm_manage",
                        {"action": "unlock", "vm": "dev", "password": "s3cret"},
                        *FULL, "--allow-secrets")
    assert [(r.path, r.query) for r in server.requests] == [
        ("/vm/unlock/challenge", [("name", "dev")]),
        ("/vm/unlock", [("name", "dev"), ("nonce", nonce),
                        ("hmac", unlock_response("s3cret", nonce))]),
    ]
    assert result["isError"] is False
    assert all("s3cret" not in r.raw_query for r in server.requests)


def test_unlock_without_a_nonce_returns_the_challenge_answer(zemk, server):
    server.reply("/vm/unlock/challenge", status=404,
                 body={"result": "error", "message": "No such VM."})
    result, _ = session(zemk, server, "vm_manage",
                        {"action": "unlock", "vm": "dev", "password": "s3cret"},
                        *FULL, "--allow-secrets")
    assert server.paths() == ["/vm/unlock/challenge"]
    assert text_of(result) == ("HTTP 404 Not Found: No such VM. This Halvora version may not "
                               "support the action, or the name does not exist.")
    assert result["isError"] is True


# ---- secrets: sealed under the installation id, fetched once per call -----------------

INSTALLATION = "inst-1234"


def decrypt(text):
    sealed = json.loads(text)
    key = hashlib.sha256(INSTALLATION.encode()).digest()
    data = base64.b64decode(sealed["data"])
    return AESGCM(key).decrypt(base64.b64decode(sealed["iv"]), data, None).decode()


PEM = "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n"


def test_ssh_password_and_key_are_sealed_with_one_installation_id_request(zemk, server):
    key = zemk.home / "id_ed25519"
    key.write_text(PEM)
    server.reply("/api/installation-id", body={"installationId": INSTALLATION})
    server.reply("/vm/patch", body=OK)
    result, _ = session(zemk, server, "vm_config_set",
                        change("ssh", {"key_file": "~/id_ed25519", "password": "pw",
                                       "username": "me"}),
                        *FULL, "--allow-secrets")
    assert result["isError"] is False, text_of(result)
    assert server.paths() == ["/api/installation-id", "/vm/patch"]
    query = server.requests[1].query
    assert [k for k, _ in query] == ["name", "sshUsername", "sshEncryptedPassword",
                                     "sshEncryptedPrivateKey"]
    assert decrypt(query[2][1]) == "pw" and decrypt(query[3][1]) == PEM


def test_provisioning_password_is_sealed(zemk, server):
    server.reply("/api/installation-id", body={"installationId": INSTALLATION})
    server.reply("/vm/patch", body=OK)
    session(zemk, server, "vm_config_set",
            change("provisioning", {"username": "u", "password": "pa ss"}),
            *FULL, "--allow-secrets")
    query = server.requests[1].query
    assert [k for k, _ in query] == ["name", "provisioningUsername",
                                     "provisioningEncryptedPassword"]
    assert decrypt(query[2][1]) == "pa ss"


def test_ssh_secrets_are_disabled_without_allow_secrets(zemk, server):
    result, _ = session(zemk, server, "vm_config_set",
                        change("ssh", {"password": "pw"}), *FULL)
    assert text_of(result) == ("'password' carries a password or key and is disabled. Start the "
                               "MCP server with --allow-secrets, or use zemk config directly.")
    assert server.requests == []


@pytest.mark.parametrize("make,message", [
    (None, "Cannot read key file '{path}': No such file or directory"),
    (lambda p: p.mkdir(), "Cannot read key file '{path}': Is a directory"),
    (lambda p: os.mkfifo(p), "Cannot read key file '{path}': Not a regular file"),
    (lambda p: p.write_bytes(b"x" * (1024 * 1024 + 1)),
     "Cannot read key file '{path}': Larger than 1 MiB"),
    (lambda p: p.write_bytes(b"PRIVATE KEY \xff"),
     "Cannot read key file '{path}': Not valid UTF-8"),
    (lambda p: p.write_text("ssh-ed25519 AAAA me@host\n"), "'{path}' is not a PEM private key."),
])
def test_unusable_key_files_send_nothing(zemk, server, make, message):
    path = zemk.home / "key"
    if make:
        make(path)
    server.reply("/api/installation-id", body={"installationId": INSTALLATION})
    result, _ = session(zemk, server, "vm_config_set",
                        change("ssh", {"key_file": "~/key"}), *FULL, "--allow-secrets")
    assert text_of(result) == message.format(path="~/key")
    assert result["isError"] is True
    assert "/vm/patch" not in server.paths()


def test_a_key_file_name_holding_a_nul_byte_names_no_file(zemk, server):
    (zemk.home / "key").write_text(PEM)  # where the name would end at the NUL
    server.reply("/api/installation-id", body={"installationId": INSTALLATION})
    result, _ = session(zemk, server, "vm_config_set",
                        change("ssh", {"key_file": "~/key\0.pub"}), *FULL, "--allow-secrets")
    assert text_of(result) == "Cannot read key file '~/key\\x00.pub': Invalid argument"
    assert "/vm/patch" not in server.paths()


def test_installation_id_failure_ends_the_change(zemk, server):
    server.reply("/api/installation-id", status=403, body={"result": "error"})
    result, _ = session(zemk, server, "vm_config_set",
                        change("ssh", {"password": "pw"}), *FULL, "--allow-secrets")
    assert text_of(result) == ("Could not fetch the server's installation ID (needed to encrypt "
                               "the password).")
    assert server.paths() == ["/api/installation-id"]


# ---- configuration reads ----------------------------------------------------------------

CONFIG = {
    "name": "dev", "cpu": 4, "memorySize": 8192,
    "inputDevice": {"keyboard": "Mac", "mouse": "Legacy"},
    "soundInput": True, "soundInputDeviceID": "mic-1",
    "hasPassword": True, "secPasswordHash": "abc", "sshHasPassword": False,
}


@pytest.mark.parametrize("section,settings", [
    ("input", {"inputDevice.keyboard": "Mac", "inputDevice.mouse": "Legacy"}),
    ("cpu", {"cpu": 4, "memorySize": 8192, "memoryBalloon": None}),
    ("sound", {"soundDevice": None, "soundInput": True, "soundInputDeviceName": None,
               "soundOutput": None, "soundOutputDeviceName": None,
               "soundInputDeviceID": "mic-1", "soundOutputDeviceID": None}),
    ("ssh", {"sshUsername": None, "sshPort": None, "sshAuthType": None, "sshHasPassword": False,
             "sshHasPrivateKey": None}),
])
def test_config_section_picks_its_fields(zemk, server, section, settings):
    server.reply("/vm/full-config", body=CONFIG)
    result, _ = session(zemk, server, "vm_config_get",
                        {"action": "section", "vm": "dev", "section": section})
    assert [(r.path, r.query) for r in server.requests] == [("/vm/full-config", [("name", "dev")])]
    assert result["structuredContent"] == {"section": section, "target": "dev",
                                           "settings": settings}


def test_config_section_all_is_the_redacted_configuration(zemk, server):
    server.reply("/vm/template/full-config", body=CONFIG)
    result, _ = session(zemk, server, "vm_config_get",
                        {"action": "section", "template": "base", "section": "all"})
    assert server.requests[0].query == [("template", "base")]
    assert result["structuredContent"] == dict(CONFIG, secPasswordHash="[redacted]")


def test_config_section_of_a_configuration_that_is_not_an_object(zemk, server):
    server.reply("/vm/full-config", body=[1, 2])
    result, _ = session(zemk, server, "vm_config_get",
                        {"action": "section", "vm": "dev", "section": "cpu"})
    assert result["structuredContent"] == {"items": [1, 2]}


@pytest.mark.parametrize("options,present", [
    ((), False),
    (("--allow-secrets",), True),
])
def test_settings_schema(zemk, server, options, present):
    result, _ = session(zemk, server, "vm_config_get", {"action": "settings_schema"}, *options)
    assert server.requests == []
    sections = result["structuredContent"]["sections"]
    assert list(sections)[:2] == ["auto_snapshot", "boot_disk"]  # keys sorted
    assert sections["cpu"] == {
        "summary": "CPU cores, memory and memory ballooning.", "vmOnly": False,
        "settings": {"balloon": {"type": "boolean", "description": "Memory ballooning."},
                     "cpu": {"type": "integer", "description": "CPU cores.", "minimum": 1},
                     "memory": {"type": "integer", "description": "Memory in MB (at least 256).",
                                "minimum": 256}}}
    assert sections["display"]["settings"]["auto"]["vmOnly"] is True
    assert sections["ssh"]["vmOnly"] is True
    assert set(sections["ssh"]["settings"]) >= {"username", "port", "auth_type"}
    assert ("password" in sections["security"]["settings"]) is present
    assert ("key_file" in sections["ssh"]["settings"]) is present
    if present:  # the entries keyed "password" pass through the redaction
        assert sections["security"]["settings"]["password"] == "[redacted]"


# ---- webhook URLs: read, change, write back whole -------------------------------------

ABSENT = object()  # a configuration without "webhookUrls"


@pytest.mark.parametrize("action,stored,url,written", [
    ("webhook_add", ["https://a/x"], "https://b/y+z", ["https://a/x", "https://b/y+z"]),
    ("webhook_add", ["https://a/x"], "https://a/x", ["https://a/x"]),
    ("webhook_remove", ["u", "v", "u"], "u", ["v"]),
    ("webhook_remove", ["u"], "w", ["u"]),
    ("webhook_clear", ["u"], None, []),
    # Absent or null, the stored list is empty.
    ("webhook_add", ABSENT, "u", ["u"]),
    ("webhook_add", None, "u", ["u"]),
    ("webhook_remove", None, "u", []),
    ("webhook_clear", 5, None, []),
])
def test_webhook_edits_write_the_whole_list(zemk, server, action, stored, url, written):
    config = {"name": "dev"} if stored is ABSENT else {"webhookUrls": stored}
    server.reply("/vm/full-config", body=config)
    server.reply("/vm/patch", body=OK)
    arguments = {"action": action, "vm": "dev"}
    if url is not None:
        arguments["url"] = url
    result, _ = session(zemk, server, "vm_config_device", arguments, *FULL)
    assert server.paths() == ["/vm/full-config", "/vm/patch"]
    text = json.dumps(written, separators=(",", ":"))
    assert server.requests[1].query == [("name", "dev"), ("webhookUrls", text)]
    assert "+" not in server.requests[1].raw_query
    assert result["isError"] is False


@pytest.mark.parametrize("status,body,message", [
    (404, {"result": "error", "message": "VM not found"}, "VM not found"),
    (500, b"", "Could not read the configuration of template 'base'."),
    (200, {"result": "error", "message": "Locked"}, "Locked"),
    # A successful answer that is no configuration, or a list of another shape: writing back
    # would lose the stored URLs.
    (200, b"<html>", "Could not read the configuration of template 'base'."),
    (200, [1], "Could not read the configuration of template 'base'."),
    (200, {"webhookUrls": ["a", 1]}, "Could not read the configuration of template 'base'."),
    # The body is all its bytes: JSON followed by a NUL byte is no JSON.
    (200, b'{"webhookUrls":["a"]}\x00<html>',
     "Could not read the configuration of template 'base'."),
])
def test_webhook_edit_after_a_failed_read_writes_nothing(zemk, server, status, body, message):
    server.reply("/vm/template/full-config", status=status, body=body)
    result, _ = session(zemk, server, "vm_config_device",
                        {"action": "webhook_add", "template": "base", "url": "u"}, *FULL)
    assert server.paths() == ["/vm/template/full-config"]
    assert text_of(result) == message and result["isError"] is True


@pytest.mark.parametrize("body,urls", [
    ({"webhookUrls": ["https://h/a"], "other": 1}, ["https://h/a"]),
    ({"webhookUrls": "https://h/a"}, []),
    ({"webhookUrls": None}, []),
    (b"OK", []),
])
def test_webhooks_list(zemk, server, body, urls):
    server.reply("/vm/full-config", body=body)
    result, _ = session(zemk, server, "vm_config_get", {"action": "webhooks", "vm": "dev"})
    assert result["structuredContent"] == {"target": "dev", "webhookUrls": urls}
    assert result["content"][0]["text"] == json.dumps(
        {"target": "dev", "webhookUrls": urls}, separators=(",", ":"))


def test_webhooks_list_of_a_missing_vm(zemk, server):
    server.reply("/vm/full-config", status=404, body={"result": "error", "message": "No VM."})
    result, _ = session(zemk, server, "vm_config_get", {"action": "webhooks", "vm": "dev"})
    assert result == {"content": [{"type": "text", "text": "No VM."}], "isError": True}


# ---- server settings --------------------------------------------------------------------

def test_server_settings_list(zemk, server):
    server.reply("/api/config", body={"favoritesEnabled": True, "groupsEnabled": False,
                                      "serverModeEnabled": 1, "port": 49152})
    result, _ = session(zemk, server, "server_settings", {"action": "list"}, "--allow-admin")
    assert [(r.method, r.path, r.query) for r in server.requests] == [("GET", "/api/config", [])]
    assert result["structuredContent"] == {"settings": {
        "favorites": True, "tag-colors": None, "groups": False, "screenshot-background": None,
        "server-mode": None, "window-border": None}}


def test_server_settings_list_error_is_returned(zemk, server):
    server.reply("/api/config", status=401, body={"result": "error", "message": "Bad token."})
    result, _ = session(zemk, server, "server_settings", {"action": "list"}, "--allow-admin")
    assert result["isError"] is True and "settings" not in json.dumps(result)


@pytest.mark.parametrize("setting,reply,confirmed", [
    ("window-border", {"windowBorderTagEnabled": False}, True),
    ("Window-Border", {"windowBorderTagEnabled": False, "x": 1}, True),
    ("window-border", b"", False),
    ("window-border", {"windowBorderTagEnabled": True}, False),
    ("window-border", {"windowBorderTagEnabled": 0}, False),
])
def test_server_settings_set(zemk, server, setting, reply, confirmed):
    server.reply("/settings/features", body=reply)
    result, _ = session(zemk, server, "server_settings",
                        {"action": "set", "setting": setting, "value": False}, "--allow-admin")
    req = server.requests[0]
    assert (req.method, req.path, req.query) == ("POST", "/settings/features", [])
    assert req.body == b'{"windowBorderTagEnabled":false}'
    assert req.headers["content-type"] == "application/json"
    if confirmed:
        assert result["isError"] is False
        assert result["structuredContent"] == {"result": "success", "setting": "window-border",
                                               "value": False}
    else:
        assert result == {"content": [{"type": "text", "text":
                          "The server did not confirm window-border = false."}], "isError": True}
