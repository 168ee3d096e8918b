"""zemk mcp: start-up, the JSON-RPC line protocol, tool calls against the fake server,
cancellation, the audit log and client configurations. The binary runs on pipes."""

import json
import os
import select
import stat
import subprocess
import time

import pytest

from conftest import TOKEN, remote

START = "zemk mcp: serving 127.0.0.1:{port} in {mode} mode\n"


def rpc(id, method, params=None):
    m = {"jsonrpc": "2.0", "id": id, "method": method}
    if params is not None:
        m["params"] = params
    return json.dumps(m)


def call(id, name, arguments=None):
    params = {"name": name}
    if arguments is not None:
        params["arguments"] = arguments
    return rpc(id, "tools/call", params)


def mcp(zemk, server, lines, *args, env=None):
    """Runs a whole session: `lines` on stdin, then end of input."""
    r = zemk("mcp", *remote(server), *args, input="".join(line + "\n" for line in lines), env=env)
    replies = [json.loads(line) for line in r.stdout.splitlines()]
    return r, replies


class Session:
    """zemk mcp with its stdin kept open, for replies that must be read one at a time."""

    def __init__(self, zemk, server, *args):
        self.p = subprocess.Popen([zemk.binary, "mcp", *remote(server), *args], env=zemk.env(),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        self.buffer = b""

    def send(self, line):
        self.p.stdin.write(line.encode() + b"\n")
        self.p.stdin.flush()

    def read(self, timeout=10):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.p.stdout], [], [], max(left, 0))
            if not ready:
                return None
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\n")
        return json.loads(line)

    def close(self):
        self.p.stdin.close()
        out = self.buffer + self.p.stdout.read()
        err = self.p.stderr.read().decode()
        return self.p.wait(timeout=20), [json.loads(x) for x in out.splitlines()], err


def text_of(reply):
    return [item["text"] for item in reply["result"]["content"] if item["type"] == "text"]


# ---- start-up -----------------------------------------------------------------------------


def test_end_of_input_at_once_leaves_only_the_start_line(zemk, server):
    r = zemk("mcp", *remote(server), input="")
    assert (r.status, r.stdout, r.stderr) == (0, "", START.format(port=server.port, mode="operate"))
    assert server.requests == []


def test_a_closed_standard_error_never_reaches_the_protocol_channel(zemk, server):
    # Started as "zemk mcp 2>&-": the start line and the audit echo go nowhere.
    server.reply("/vm/all", body={"vms": []})
    p = subprocess.run([zemk.binary, "mcp", *remote(server)], env=zemk.env(),
                       input=(call(1, "vm_list") + "\n").encode(), stdout=subprocess.PIPE,
                       preexec_fn=lambda: os.close(2), timeout=30)
    [reply] = [json.loads(line) for line in p.stdout.decode().splitlines()]
    assert (p.returncode, reply["id"], reply["result"]["isError"]) == (0, 1, False)
    assert [q.path for q in server.requests] == ["/vm/all"]


@pytest.mark.parametrize("args,mode", [
    (["--mode", "FULL", "--allow-destructive"], "full"),
    (["--mode", "Read"], "read"),
])
def test_the_mode_is_taken_in_any_case(zemk, server, args, mode):
    r = zemk("mcp", *remote(server), *args, input="")
    assert (r.status, r.stderr) == (0, START.format(port=server.port, mode=mode))


def test_without_a_server_the_local_mode_is_refused(zemk):
    r = zemk("mcp", input="")
    assert r.status == 1
    assert r.stdout == ""
    assert r.stderr == ("❌ Local mode is only supported on macOS. "
                        "Pass --server and --token to connect remotely.\n")


@pytest.mark.parametrize("args,message", [
    (["--mode", "reading"], "--mode must be read, operate or full."),
    (["--allow-destructive"], "--allow-destructive needs --mode full."),
    (["--print-config", "Cursor"], "--print-config takes claude-code, claude-desktop or cursor."),
    (["--mode", "x", "--print-config", "y"], "--mode must be read, operate or full."),
])
def test_option_errors_are_usage_errors(zemk, args, message):
    r = zemk("mcp", *args, input="")
    assert r.status == 64
    assert r.stdout == ""
    assert r.stderr.startswith("Error: " + message + "\n")


@pytest.mark.parametrize("host,args,warnings", [
    ("192.168.1.5", [], ["connecting to 192.168.1.5 over plain HTTP; the token is sent "
                         "unencrypted. Use --secure."]),
    ("LOCALHOST", [], []),
    ("::1", [], []),
    ("localhost", ["--trust-certificate"], ["--trust-certificate accepts any certificate for "
                                            "localhost."]),
    ("10.0.0.9", ["--trust-certificate"], [
        "connecting to 10.0.0.9 over plain HTTP; the token is sent unencrypted. Use --secure.",
        "--trust-certificate accepts any certificate for 10.0.0.9."]),
])
def test_connection_warnings(zemk, host, args, warnings):
    r = zemk("mcp", "--server", host, "--token", TOKEN, *args, input="")
    expected = "".join(f"zemk mcp: warning: {w}\n" for w in warnings)
    assert r.status == 0
    assert r.stderr == expected + f"zemk mcp: serving {host}:49152 in operate mode\n"


def test_stray_output_never_reaches_the_protocol_channel(zemk, server):
    # The parser's own output would go to stdout; here only protocol lines may.
    r, replies = mcp(zemk, server, [rpc(1, "ping")])
    assert replies == [{"jsonrpc": "2.0", "id": 1, "result": {}}]
    assert r.stdout == '{"id":1,"jsonrpc":"2.0","result":{}}\n'


# ---- the line protocol --------------------------------------------------------------------


@pytest.mark.parametrize("line,reply", [
    ("hello", {"jsonrpc": "2.0", "id": None,
               "error": {"code": -32700, "message": "Parse error"}}),
    ("[]", {"jsonrpc": "2.0", "id": None, "error": {
        "code": -32600, "message": "Invalid request: expected one JSON-RPC object per line"}}),
    ("42", {"jsonrpc": "2.0", "id": None, "error": {
        "code": -32600, "message": "Invalid request: expected one JSON-RPC object per line"}}),
    ('{"id":5}', {"jsonrpc": "2.0", "id": 5,
                  "error": {"code": -32600, "message": "Invalid request: missing method"}}),
    ('{"id":5,"method":7}', {"jsonrpc": "2.0", "id": 5, "error": {
        "code": -32600, "message": "Invalid request: missing method"}}),
    (rpc(6, "tools/LIST"), {"jsonrpc": "2.0", "id": 6,
                            "error": {"code": -32601, "message": "Method not found: tools/LIST"}}),
    (rpc(7, "notifications/cancelled"), {"jsonrpc": "2.0", "id": 7, "error": {
        "code": -32601, "message": "Method not found: notifications/cancelled"}}),
    (rpc(None, "ping"), {"jsonrpc": "2.0", "id": None, "result": {}}),
    ("  \t" + rpc("a", "ping") + " \r", {"jsonrpc": "2.0", "id": "a", "result": {}}),
    (rpc(8, "resources/list"), {"jsonrpc": "2.0", "id": 8, "result": {"resources": []}}),
    (rpc(9, "resources/templates/list"),
     {"jsonrpc": "2.0", "id": 9, "result": {"resourceTemplates": []}}),
    (rpc(10, "prompts/list"), {"jsonrpc": "2.0", "id": 10, "result": {"prompts": []}}),
    (rpc(11, "tools/call"), {"jsonrpc": "2.0", "id": 11, "error": {
        "code": -32602, "message": "Invalid params: 'name' is required"}}),
    (rpc(12, "tools/call", {"name": 3}), {"jsonrpc": "2.0", "id": 12, "error": {
        "code": -32602, "message": "Invalid params: 'name' is required"}}),
])
def test_each_line_gets_its_one_reply(zemk, server, line, reply):
    r, replies = mcp(zemk, server, [line])
    assert replies == [reply]
    assert "zemk mcp: {" not in r.stderr  # no tool call, no audit record


@pytest.mark.parametrize("line", [
    "", "   \t", '{"method":"ping"}', '{"id":1,"result":{}}', '{"id":1,"error":{}}', "{}",
    '{"jsonrpc":"2.0","method":"notifications/initialized"}',
    json.dumps({"jsonrpc": "2.0", "method": "tools/call", "params": {"name": "vm_list"}}),
])
def test_blank_lines_notifications_and_client_replies_get_no_answer(zemk, server, line):
    r, replies = mcp(zemk, server, [line])
    assert (r.status, replies, server.requests) == (0, [], [])


def test_invalid_utf8_and_a_last_line_without_line_feed(zemk, server):
    r = zemk("mcp", *remote(server), input=b'{"id":"\xff","method":"ping"}\n' + rpc(2, "ping").encode())
    assert [json.loads(x) for x in r.stdout.splitlines()] == [
        {"jsonrpc": "2.0", "id": "\ufffd", "result": {}},
        {"jsonrpc": "2.0", "id": 2, "result": {}}]


PARSE_ERROR = '{"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"}'
PING = b'{"jsonrpc":"2.0","id":1,"method":"ping"}'


@pytest.mark.parametrize("line", [
    PING + b"\x00" + PING,
    PING + b"\x00",
    b"\x00" + PING,
    b'{"jsonrpc":"2.0","id":"a\x00b","method":"ping"}',
])
def test_a_line_holding_a_nul_byte_is_no_json_and_nothing_after_it_is_lost(zemk, server, line):
    r = zemk("mcp", *remote(server), input=line + b"\n" + rpc(2, "ping").encode() + b"\n")
    assert r.stdout.splitlines() == [PARSE_ERROR, '{"id":2,"jsonrpc":"2.0","result":{}}']


def test_lines_of_any_length_are_read_whole_across_reads(zemk, server):
    # Lengths that put line feeds anywhere in a read, and one line of several reads.
    sizes = [n * 7919 % 90000 for n in range(1, 120)] + [3 << 20, 0]
    lines = [rpc(n, "ping", {"pad": "x" * size}) for n, size in enumerate(sizes, 1)]
    r, replies = mcp(zemk, server, lines)
    assert replies == [{"jsonrpc": "2.0", "id": n, "result": {}} for n in range(1, len(sizes) + 1)]


@pytest.mark.parametrize("id", [
    "123456789012345678901234", "-123456789012345678901234", "18446744073709551616", "1.50",
    "1E2", "-0.0", "1e-400",
])
def test_a_numeric_id_comes_back_exactly_as_sent(zemk, server, id):
    lines = ['{"jsonrpc":"2.0","id":%s,"method":"ping"}' % id,
             '{"jsonrpc":"2.0","id":%s,"method":"nope"}' % id,
             '{"jsonrpc":"2.0","id":%s,"method":"tools/call","params":{"name":"nope"}}' % id]
    r = zemk("mcp", *remote(server), input="".join(line + "\n" for line in lines))
    assert r.stdout.splitlines() == [
        '{"id":%s,"jsonrpc":"2.0","result":{}}' % id,
        '{"error":{"code":-32601,"message":"Method not found: nope"},"id":%s,"jsonrpc":"2.0"}'
        % id,
        '{"id":%s,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool \'nope\'.",'
        '"type":"text"}],"isError":true}}' % id]


INSTRUCTIONS = [
    "Halvora runs Linux, macOS and Windows virtual machines on a Mac (remote Mac "
    "http://127.0.0.1:{port}).",
    "VM, snapshot, checkpoint and template names must be exact: call vm_list (and the *_query "
    "tools) first.",
    "Creating VMs, downloads, clones, detaches and disk conversions return as soon as they "
    "start; poll vm_query status, image_query status or checkpoint_query list.",
    "Settings changes (vm_config_set, vm_config_device) mostly apply the next time the VM "
    "starts.",
]


@pytest.mark.parametrize("requested,negotiated", [
    ("2025-03-26", "2025-03-26"), ("2024-11-05", "2024-11-05"), ("2025-06-18", "2025-06-18"),
    ("2026-01-01", "2025-06-18"), (7, "2025-06-18"), (None, "2025-06-18"),
])
def test_initialize_negotiates_the_version(zemk, server, requested, negotiated):
    params = None if requested is None else {"protocolVersion": requested}
    _, replies = mcp(zemk, server, [rpc(1, "initialize", params)])
    result = replies[0]["result"]
    assert result["protocolVersion"] == negotiated
    assert result["capabilities"] == {"tools": {"listChanged": False}}
    assert result["serverInfo"] == {"name": "halvora", "title": "Halvora", "version": "2.0"}


@pytest.mark.parametrize("args,tail", [
    ([], ["Mode: operate.",
          "Deleting, restoring and other data-losing actions are disabled on this server."]),
    (["--mode", "full", "--allow-admin"], [
        "Mode: full, admin allowed.",
        "Deleting, restoring and other data-losing actions are disabled on this server."]),
    (["--mode", "full", "--allow-destructive", "--allow-secrets", "--allow-admin",
      "--allow-vm", "web, DB"], [
        "Mode: full, destructive actions allowed, admin allowed, secrets allowed.",
        "Before any destructive_action, confirm the exact target with the user.",
        "Only these VMs may be used: db, web."]),
])
def test_the_instructions_follow_the_policy(zemk, server, args, tail):
    _, replies = mcp(zemk, server, [rpc(1, "initialize", {})], *args)
    lines = [x.format(port=server.port) for x in INSTRUCTIONS] + tail
    assert replies[0]["result"]["instructions"] == "\n".join(lines)


OPERATE_TOOLS = ["vm_list", "vm_query", "vm_screenshot", "vm_power", "vm_live_devices",
                 "vm_config_get", "snapshot_query", "checkpoint_query", "template_query",
                 "image_query", "network_query", "host_devices"]


@pytest.mark.parametrize("args,names", [
    ([], OPERATE_TOOLS),
    (["--mode", "read"], [n for n in OPERATE_TOOLS if n not in ("vm_power", "vm_live_devices")]),
    (["--mode", "read", "--allow-admin"],
     [n for n in OPERATE_TOOLS if n not in ("vm_power", "vm_live_devices")]
     + ["token_admin", "server_settings"]),
    (["--mode", "full", "--allow-destructive", "--allow-admin"], [
        "vm_list", "vm_query", "vm_screenshot", "vm_power", "vm_live_devices", "vm_manage",
        "vm_config_get", "vm_config_set", "vm_config_device", "snapshot_query", "snapshot_manage",
        "checkpoint_query", "checkpoint_manage", "template_query", "template_manage",
        "image_query", "image_manage", "network_query", "network_manage", "host_devices",
        "destructive_action", "token_admin", "server_settings"]),
])
def test_tools_list_holds_what_the_mode_allows_in_catalog_order(zemk, server, args, names):
    _, replies = mcp(zemk, server, [rpc(1, "tools/list")], *args)
    assert [t["name"] for t in replies[0]["result"]["tools"]] == names


def test_tool_objects_and_schemas(zemk, server):
    _, replies = mcp(zemk, server, [rpc(1, "tools/list")])
    tools = {t["name"]: t for t in replies[0]["result"]["tools"]}
    assert tools["vm_screenshot"] == {
        "name": "vm_screenshot",
        "title": "Screenshot a VM",
        "description": "Capture the display of a running VM and return it as an image, so you "
                       "can see what is on the screen.",
        "annotations": {"title": "Screenshot a VM", "readOnlyHint": True,
                        "destructiveHint": False, "idempotentHint": True,
                        "openWorldHint": False},
        "inputSchema": {
            "type": "object", "additionalProperties": False, "required": ["vm"],
            "properties": {
                "vm": {"type": "string", "description": "VM name (exact; see vm_list)."},
                "format": {"type": "string", "enum": ["jpeg", "png"],
                           "description": "Image format (default jpeg; png is lossless but "
                                          "larger)."},
                "quality": {"type": "number", "minimum": 0.1, "maximum": 1,
                            "description": "JPEG quality 0.1-1.0 (default 0.7)."}}}}
    query = tools["vm_query"]["inputSchema"]
    assert query["required"] == ["action"]
    assert query["properties"]["vms"] == {
        "type": "array", "items": {"type": "string"},
        "description": "VM names (exact; see vm_list). Several VMs are handled in one call. "
                       "(actions: status; required for status)"}
    assert query["properties"]["limit"] == {
        "type": "integer", "minimum": 1, "maximum": 1000,
        "description": "Maximum entries (default 50). (actions: logs)"}
    assert tools["vm_query"]["description"].endswith(
        "\n\nActions:\n- status: Power state of one or more VMs.\n"
        "- info: Detailed information about a VM.\n- ip: IP addresses of a running VM.\n"
        "- stats: CPU, memory, disk and network stats of a VM.\n- resources: One live guest CPU "
        "and memory sample (needs a running VM with current Guest Tools; takes about a second "
        "when the guest needs a second CPU reading).\n- logs: Recent log entries of a VM, newest "
        "first.\n- balloon: Memory balloon state of a running Linux or Windows VM.\n- camera: "
        "Which Mac camera a running VM uses.\n- sound: Which Mac output and microphone a running "
        "VM uses.\n- usb: Available and attached USB devices of a running VM (macOS 27+).\n"
        "- linked_clone_info: A linked clone's origin (parent, fork date) and detach progress.\n"
        "- linked_clone_list: A VM's direct linked clones.")


def test_an_older_version_lists_without_titles_and_a_newer_initialize_restores_them(zemk, server):
    _, replies = mcp(zemk, server, [
        rpc(1, "initialize", {"protocolVersion": "2024-11-05"}), rpc(2, "tools/list"),
        rpc(3, "initialize", {"protocolVersion": "2025-06-18"}), rpc(4, "tools/list")])
    assert all(set(t) == {"name", "description", "inputSchema"}
               for t in replies[1]["result"]["tools"])
    assert all("title" in t and "annotations" in t for t in replies[3]["result"]["tools"])


# ---- tool calls -----------------------------------------------------------------------------


def test_vm_query_status_sends_the_names_and_token(zemk, server):
    server.reply("/vm/status", body={"vms": [{"name": "web", "state": "running"}]})
    r, replies = mcp(zemk, server, [call(1, "vm_query", {"action": "status",
                                                          "vms": ["web", "db"]})])
    req = server.requests[0]
    assert (req.method, req.path, req.query) == ("GET", "/vm/status", [("name", "web,db")])
    assert req.headers["x-auth-token"] == TOKEN
    assert replies == [{"jsonrpc": "2.0", "id": 1, "result": {
        "content": [{"type": "text", "text": '{"vms":[{"name":"web","state":"running"}]}'}],
        "isError": False,
        "structuredContent": {"vms": [{"name": "web", "state": "running"}]}}}]
    assert r.status == 0


def test_an_older_version_gets_no_structured_content(zemk, server):
    server.reply("/vm/info", body={"name": "web"})
    _, replies = mcp(zemk, server, [rpc(1, "initialize", {"protocolVersion": "2025-03-26"}),
                                    call(2, "vm_query", {"action": "info", "vm": "web"})])
    assert replies[1]["result"] == {
        "content": [{"type": "text", "text": '{"name":"web"}'}], "isError": False}


@pytest.mark.parametrize("name,arguments,path,query", [
    ("vm_list", None, "/vm/all", []),
    ("vm_list", {"names_only": False}, "/vm/all", []),
    ("vm_list", {"names_only": True}, "/vm/list", []),
    ("vm_query", {"action": "logs", "vm": "web"}, "/vm/logs", [("name", "web"), ("limit", "50")]),
    ("vm_query", {"action": "logs", "vm": "web", "limit": " 7 "}, "/vm/logs",
     [("name", "web"), ("limit", "7")]),
    ("vm_query", {"action": "status", "vms": "a, b,,c"}, "/vm/status", [("name", "a,b,c")]),
    ("vm_query", {"action": "info", "vm": "a+b c&name=x#é"}, "/vm/info",
     [("name", "a+b c&name=x#é")]),
    ("snapshot_query", {"action": "info", "vm": "web", "snapshot": "s1&name=prod"},
     "/vm/snapshot/info", [("name", "web"), ("snapshot", "s1&name=prod")]),
    ("vm_live_devices", {"action": "balloon_set", "vm": "web", "target": "12345678901234567"},
     "/vm/balloon/set", [("name", "web"), ("target", "12345678901234567")]),
    ("vm_screenshot", {"vm": "web"}, "/vm/screenshot",
     [("name", "web"), ("format", "jpeg"), ("quality", "0.7")]),
    ("vm_screenshot", {"vm": "web", "quality": 1}, "/vm/screenshot",
     [("name", "web"), ("format", "jpeg"), ("quality", "1.0")]),
    ("vm_screenshot", {"vm": "web", "format": "PNG", "quality": 0.5}, "/vm/screenshot",
     [("name", "web"), ("format", "png")]),
])
def test_each_call_sends_its_request(zemk, server, name, arguments, path, query):
    server.reply(path, body={"result": "success"})
    mcp(zemk, server, [call(1, name, arguments)])
    assert [(r.path, r.query) for r in server.requests] == [(path, query)]


def test_plus_and_separators_never_change_the_query(zemk, server):
    server.reply("/vm/info", body={})
    mcp(zemk, server, [call(1, "vm_query", {"action": "info", "vm": "a+b c&name=x#é"})])
    assert server.requests[0].raw_query == "name=a%2Bb%20c%26name%3Dx%23%C3%A9"


@pytest.mark.parametrize("arguments,args,text,outcome", [
    ({"action": "info"}, [], "'vm' is required for action 'info'.", "error"),
    ({"vm": "web"}, [], "'action' is required. Valid actions: status, info, ip, stats, resources, "
     "logs, balloon, camera, sound, usb, linked_clone_info, linked_clone_list.", "invalid"),
    ({"action": "Info", "vm": "web"}, [], "Unknown action 'Info' for vm_query. Valid actions: "
     "status, info, ip, stats, resources, logs, balloon, camera, sound, usb, linked_clone_info, "
     "linked_clone_list.", "invalid"),
    ({"action": "info", "vm": "web", "x": 1}, [],
     "Unknown argument 'x' for action 'info'. Valid arguments: vm.", "error"),
    ({"action": "logs", "vm": "web", "limit": 1001}, [], "'limit' must be at most 1000.", "error"),
    ({"action": "logs", "vm": "web", "limit": 2.5}, [], "'limit' must be a whole number.",
     "error"),
    ({"action": "logs", "vm": "web", "limit": "+-5"}, [], "'limit' must be a whole number.",
     "error"),
    ({"action": "status", "vms": ["dev", "Prod"]}, ["--allow-vm", "dev"],
     "VM 'Prod' is not in this MCP server's --allow-vm list.", "error"),
    # A value that names no VM is refused like a VM that is not allowed.
    ({"action": "status", "vms": ",,"}, ["--allow-vm", "dev"],
     "VM ',,' is not in this MCP server's --allow-vm list.", "error"),
    ({"action": "status", "vms": []}, ["--allow-vm", "dev"],
     "VM '' is not in this MCP server's --allow-vm list.", "error"),
    ({"action": "info", "vm": " , "}, ["--allow-vm", "dev"],
     "VM ' , ' is not in this MCP server's --allow-vm list.", "error"),
])
def test_refused_calls_are_error_results_and_audited(zemk, server, arguments, args, text,
                                                      outcome):
    r, replies = mcp(zemk, server, [call(1, "vm_query", arguments)], *args)
    assert replies[0]["result"] == {"content": [{"type": "text", "text": text}], "isError": True}
    assert server.requests == []
    record = json.loads(r.stderr.splitlines()[-1][len("zemk mcp: "):])
    assert (record["tool"], record["outcome"]) == ("vm_query", outcome)


@pytest.mark.parametrize("name,arguments,text,outcome", [
    ("nope", {}, "Unknown tool 'nope'.", "unknown-tool"),
    ("vm_power", {"action": "start", "vms": ["a"]}, "This action changes a VM's power state; start "
     "the MCP server with --mode operate or --mode full.", "denied"),
    ("token_admin", {"action": "list"}, "This action manages tokens or server settings; start the "
     "MCP server with --allow-admin.", "denied"),
    ("destructive_action", {"action": "vm_delete", "vm": "a"}, "This action can lose data; start "
     "the MCP server with --mode full --allow-destructive.", "denied"),
])
def test_unknown_and_denied_calls(zemk, server, name, arguments, text, outcome):
    r, replies = mcp(zemk, server, [call(1, name, arguments)], "--mode", "read")
    assert text_of(replies[0]) == [text]
    assert replies[0]["result"]["isError"] is True
    assert json.loads(r.stderr.splitlines()[-1][10:])["outcome"] == outcome


def test_a_refused_connection_is_an_error_result(zemk, server):
    port = server.port
    server.stop()
    r = zemk("mcp", *remote(server), input=call(1, "vm_list") + "\n")
    reply = json.loads(r.stdout)
    assert text_of(reply) == [
        f"Cannot reach Halvora at http://127.0.0.1:{port}. Check that the Mac is on, Halvora is "
        "running, and the CLI server and external access are enabled in its Settings."]
    assert reply["result"]["isError"] is True


@pytest.mark.parametrize("status,body,texts,error", [
    (200, b"", ["Done."], False),
    (200, b"OK", ["OK"], False),
    (502, b"<html>bad gateway.</html>\n", ["HTTP 502: <html>bad gateway.</html>"], True),
    (200, {"result": "ERROR", "message": "VM is locked"}, ["VM is locked"], True),
    (200, {"result": "error"}, ["The request failed."], True),
    (404, {"result": "error", "message": "Not found."}, [
        "HTTP 404 Not Found: Not found. This Halvora version may not support the action, or the "
        "name does not exist."], True),
    (401, {}, ["HTTP 401 Unauthorized. The token was rejected; check --token / ZEMK_TOKEN or the "
               "profile."], True),
    (500, [1], ["HTTP 500", "[1]"], True),
    (200, {"secPasswordHash": "x", "hasPassword": True},
     ['{"hasPassword":true,"secPasswordHash":"[redacted]"}'], False),
])
def test_server_answers_become_results(zemk, server, status, body, texts, error):
    server.reply("/vm/info", status=status, body=body)
    _, replies = mcp(zemk, server, [call(1, "vm_query", {"action": "info", "vm": "web"})])
    assert text_of(replies[0]) == texts
    assert replies[0]["result"]["isError"] is error


@pytest.mark.parametrize("status,texts,error", [
    (200, ['{"result":"success"}\x00<html>'], False),
    (500, ['HTTP 500: {"result":"success"}\x00<html>'], True),
])
def test_a_body_holding_a_nul_byte_is_no_json(zemk, server, status, texts, error):
    # The body is all its bytes: shown as text, with no structured content.
    server.reply("/vm/info", status=status, body=b'{"result":"success"}\x00<html>')
    _, replies = mcp(zemk, server, [call(1, "vm_query", {"action": "info", "vm": "web"})])
    assert replies[0]["result"] == {"content": [{"type": "text", "text": t} for t in texts],
                                    "isError": error}


@pytest.mark.parametrize("path,body,allow,kept", [
    ("/vm/list", {"vms": [" Alpha ", "beta", 7], "count": 3}, ["alpha"],
     {"vms": [" Alpha "], "count": 3}),
    ("/vm/all", {"vms": [{"name": "ALPHA\t"}, {"name": "alpha\n"}, {"id": 1}, {"name": "b"}]},
     ["alpha"], {"vms": [{"name": "ALPHA\t"}]}),
    ("/vm/all", {"vms": "none"}, ["alpha"], {"vms": "none"}),
    ("/vm/all", {"vms": [{"name": "b"}]}, [], {"vms": [{"name": "b"}]}),
])
def test_vm_list_keeps_only_allowed_vms(zemk, server, path, body, allow, kept):
    server.reply(path, body=body)
    args = [x for a in allow for x in ("--allow-vm", a)]
    _, replies = mcp(zemk, server, [call(1, "vm_list", {"names_only": path == "/vm/list"})], *args)
    assert replies[0]["result"]["structuredContent"] == kept
    assert json.loads(text_of(replies[0])[0]) == kept


@pytest.mark.parametrize("reply,result", [
    ({"state": "stopped", "ipAddresses": []},
     {"vm": "web", "ipAddresses": [], "state": "stopped", "message": "VM is not running"}),
    ({"state": "running"}, {"vm": "web", "ipAddresses": [], "state": "running",
                            "message": "No IP address found (VM may still be booting)"}),
    ({"ipAddresses": ["10.0.0.2"]}, {"vm": "web", "ipAddresses": ["10.0.0.2"], "state": "unknown"}),
])
def test_vm_query_ip_reshapes_the_info(zemk, server, reply, result):
    server.reply("/vm/info", body=reply)
    _, replies = mcp(zemk, server, [call(1, "vm_query", {"action": "ip", "vm": "web"})])
    assert replies[0]["result"]["structuredContent"] == result
    assert server.requests[0].query == [("name", "web")]


PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 4


def test_a_screenshot_is_an_image_item(zemk, server):
    server.reply("/vm/screenshot", body=PNG, headers={"Content-Type": "image/PNG; q=1"})
    _, replies = mcp(zemk, server, [call(1, "vm_screenshot", {"vm": "web", "format": "png"})])
    import base64
    assert replies[0]["result"] == {"isError": False, "content": [
        {"type": "image", "data": base64.b64encode(PNG).decode(), "mimeType": "image/PNG"},
        {"type": "text", "text": f"Screenshot of 'web' (image/PNG, {len(PNG)} bytes)."}]}


def test_a_401_screenshot_retries_once_with_a_web_token(zemk, server):
    server.reply("/vm/screenshot", status=401, body={"result": "error"})
    server.reply("/vm/screenshot", body=PNG, headers={"Content-Type": "image/jpeg"})
    server.reply("/vm/webtoken", body={"token": "w+1"})
    _, replies = mcp(zemk, server, [call(1, "vm_screenshot", {"vm": "web"})])
    assert [(r.path, r.query) for r in server.requests] == [
        ("/vm/screenshot", [("name", "web"), ("format", "jpeg"), ("quality", "0.7")]),
        ("/vm/webtoken", [("name", "web")]),
        ("/vm/screenshot", [("name", "web"), ("format", "jpeg"), ("quality", "0.7"),
                            ("token", "w+1")])]
    assert replies[0]["result"]["isError"] is False


@pytest.mark.parametrize("status,body,texts", [
    (200, {"message": "no token today"}, ['{"message":"no token today"}']),
    (200, {"token": ""}, ['{"token":""}']),
    (403, {"result": "error", "message": "Forbidden"}, [
        "HTTP 403 Forbidden: Forbidden. The token used by this MCP server does not allow this "
        "action."]),
])
def test_a_screenshot_without_a_web_token_is_an_error(zemk, server, status, body, texts):
    server.reply("/vm/screenshot", status=401, body={})
    server.reply("/vm/webtoken", status=status, body=body)
    _, replies = mcp(zemk, server, [call(1, "vm_screenshot", {"vm": "web"})])
    assert text_of(replies[0]) == texts
    assert replies[0]["result"]["isError"] is True
    assert server.paths() == ["/vm/screenshot", "/vm/webtoken"]


@pytest.mark.parametrize("body,headers,text", [
    (b"", {"Content-Type": "image/png"}, "No screenshot was returned."),
    ({"result": "success"}, {}, "No screenshot was returned."),
    ({"message": "VM is not running"}, {}, "VM is not running"),
])
def test_a_screenshot_answer_that_is_no_image_is_an_error(zemk, server, body, headers, text):
    server.reply("/vm/screenshot", body=body, headers=headers)
    _, replies = mcp(zemk, server, [call(1, "vm_screenshot", {"vm": "web"})])
    assert (text_of(replies[0]), replies[0]["result"]["isError"]) == ([text], True)


# ---- concurrency and cancellation -------------------------------------------------------------


def test_a_slow_call_never_delays_a_fast_one_and_cancelled_calls_get_no_answer(zemk, server):
    server.reply("/vm/stats", body={"slow": True}, delay=3)
    server.reply("/vm/info", body={"fast": True})
    s = Session(zemk, server)
    s.send(call(30, "vm_query", {"action": "stats", "vm": "a"}))
    server.wait_for_requests(1)
    s.send(call(31, "vm_query", {"action": "info", "vm": "b"}))
    assert s.read()["id"] == 31
    s.send(json.dumps({"jsonrpc": "2.0", "method": "notifications/cancelled",
                       "params": {"requestId": 30}}))
    s.send(rpc(32, "ping"))
    assert s.read() == {"jsonrpc": "2.0", "id": 32, "result": {}}
    status, rest, err = s.close()
    assert (status, rest) == (0, [])
    records = [json.loads(x[10:]) for x in err.splitlines() if x.startswith("zemk mcp: {")]
    assert sorted((r["outcome"], r["tool"]) for r in records) == [
        ("error", "vm_query"), ("ok", "vm_query")]


def test_a_cancellation_must_name_the_id_of_the_same_kind(zemk, server):
    server.reply("/vm/stats", body={"done": True}, delay=1)
    s = Session(zemk, server)
    s.send(call("7", "vm_query", {"action": "stats", "vm": "a"}))
    server.wait_for_requests(1)
    s.send(json.dumps({"jsonrpc": "2.0", "method": "notifications/cancelled",
                       "params": {"requestId": 7}}))
    assert s.read()["id"] == "7"
    assert s.close()[0] == 0


def test_a_cancellation_names_a_long_id_exactly(zemk, server):
    # Both ids round to the same double: only the one named is cancelled.
    big = 123456789012345678901234
    server.reply("/vm/stats", body={"done": True}, delay=1)
    s = Session(zemk, server)
    s.send(call(big, "vm_query", {"action": "stats", "vm": "a"}))
    s.send(call(big + 1, "vm_query", {"action": "stats", "vm": "b"}))
    server.wait_for_requests(2)
    s.send(json.dumps({"jsonrpc": "2.0", "method": "notifications/cancelled",
                       "params": {"requestId": big}}))
    assert s.read()["id"] == big + 1
    assert s.close()[:2] == (0, [])


def test_end_of_input_waits_for_running_calls(zemk, server):
    server.reply("/vm/stats", body={"n": 1}, delay=1)
    r, replies = mcp(zemk, server, [call(1, "vm_query", {"action": "stats", "vm": "a"}),
                                    call(2, "vm_query", {"action": "stats", "vm": "b"})])
    assert r.status == 0
    assert sorted(x["id"] for x in replies) == [1, 2]


# ---- audit log ----------------------------------------------------------------------------------


def test_the_audit_log_is_created_private_with_one_line_per_call(zemk, server, tmp_path):
    server.reply("/vm/info", body={})
    log = tmp_path / "audit.log"
    r, _ = mcp(zemk, server, [call(1, "vm_query", {"action": "info", "vm": "web", "x": 1}),
                              call(2, "vm_query", {"action": "info", "vm": 7}),
                              call(3, "vm_query", {"action": "status", "vms": ["a", "b"]})],
               "--audit-log", str(log))
    assert stat.S_IMODE(os.stat(log).st_mode) == 0o600
    records = [json.loads(x) for x in log.read_text().splitlines()]
    assert len(records) == 3
    for rec in records:
        assert set(rec) - {"vm", "vms"} == {"time", "tool", "outcome", "ms", "action"}
        assert isinstance(rec["ms"], int)
        assert rec["time"].endswith("Z") and len(rec["time"]) == 20
    by_action = sorted(((r["action"], r.get("vm"), r.get("vms")) for r in records), key=str)
    assert by_action == [("info", "web", None), ("info", None, None), ("status", None, ["a", "b"])]
    echoed = [x[10:] for x in r.stderr.splitlines() if x.startswith("zemk mcp: {")]
    assert sorted(echoed) == sorted(log.read_text().splitlines())


def test_an_existing_audit_log_is_appended_to(zemk, server, tmp_path):
    log = tmp_path / "audit.log"
    log.write_text("earlier\n")
    os.chmod(log, 0o644)
    mcp(zemk, server, [call(1, "nope")], "--audit-log", str(log))
    lines = log.read_text().splitlines()
    assert lines[0] == "earlier" and json.loads(lines[1])["outcome"] == "unknown-tool"
    assert stat.S_IMODE(os.stat(log).st_mode) == 0o644


def test_a_tilde_audit_path_lands_in_home(zemk, server):
    mcp(zemk, server, [call(1, "nope")], "--audit-log", "~/a.log")
    assert json.loads((zemk.home / "a.log").read_text())["tool"] == "nope"


def test_an_unopenable_audit_log_is_reported_and_serving_goes_on(zemk, server, tmp_path):
    path = tmp_path / "missing" / "a.log"
    r, replies = mcp(zemk, server, [rpc(1, "ping")], "--audit-log", str(path))
    assert f"zemk mcp: cannot open audit log {path}\n" in r.stderr
    assert replies == [{"jsonrpc": "2.0", "id": 1, "result": {}}]


# ---- client configurations and the tool list -----------------------------------------------------


def test_claude_code_configuration_never_prints_the_token(zemk):
    r = zemk("mcp", "--print-config", "claude-code", "--server", "mac.local", "--token", "SECRET",
             "--mode", "FULL", "--allow-vm", "a, b", "--audit-log", "~/x/../a.log")
    assert r.status == 0 and r.stderr == ""
    assert r.stdout == (f"claude mcp add halvora --env ZEMK_TOKEN=<token> -- {zemk.binary} mcp "
                        f"--server mac.local --mode full --allow-vm \"a, b\" --audit-log "
                        f"{zemk.home}/a.log\n")
    assert "SECRET" not in r.stdout + r.stderr


@pytest.mark.parametrize("client,hint", [
    ("claude-desktop", "Claude Desktop (Settings > Developer > Edit Config)"),
    ("cursor", "~/.cursor/mcp.json"),
])
def test_json_configurations(zemk, client, hint):
    r = zemk("mcp", "--print-config", client, "--profile", "studio", "--port", "8", "--secure")
    assert r.status == 0
    assert r.stderr == f'Add this to {hint} (merge into an existing "mcpServers" object):\n'
    assert json.loads(r.stdout) == {"mcpServers": {"halvora": {
        "command": zemk.binary,
        "args": ["mcp", "--profile", "studio", "--port", "8", "--secure"]}}}
    assert r.stdout.index('"args"') < r.stdout.index('"command"')


def test_print_config_wins_over_list_tools(zemk):
    r = zemk("mcp", "--print-config", "cursor", "--list-tools", "--server", "h")
    assert json.loads(r.stdout)["mcpServers"]["halvora"]["env"] == {"ZEMK_TOKEN": "<token>"}


def test_list_tools_needs_no_server(zemk):
    r = zemk("mcp", "--list-tools", "--mode", "read")
    assert r.status == 0 and r.stderr == ""
    tools = json.loads(r.stdout)["tools"]
    assert "vm_power" not in [t["name"] for t in tools]
    assert all("title" in t and "annotations" in t for t in tools)
    assert r.stdout.startswith('{\n  "tools": [\n')
