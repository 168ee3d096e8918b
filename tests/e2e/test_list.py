"""`zemk list`: the VM table, its failures and the JSON pass-through."""

import signal
import socket

import pytest

from conftest import TOKEN, remote

SEP54 = "─" * 54

TWO_VMS = {"vms": [
    {"name": "ub", "info": {"state": "running", "os": "Linux", "cpu": "12%",
                            "memory": "4 GB", "ipAddresses": ["192.168.64.5"]}},
    {"name": "wk", "info": {"state": "stopped", "os": "Windows", "cpu": "0%",
                            "memory": "8 GB", "ipAddresses": []}},
]}


def assert_one_list_request(server):
    assert len(server.requests) == 1
    r = server.requests[0]
    assert (r.method, r.path, r.raw_query, r.body) == ("GET", "/vm/all", "", b"")
    assert r.headers["x-auth-token"] == TOKEN


def test_two_vms_table(zemk, server):
    server.reply("/vm/all", body=TWO_VMS)
    r = zemk("list", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == "\n".join([
        SEP54,
        " NAME  STATE      OS         CPU  MEMORY  IP ADDRESS  ",
        SEP54,
        " ub    ● running  Linux      12%  4 GB    192.168.64.5",
        " wk    ○ stopped  Windows     0%  8 GB    -           ",
        SEP54,
        "2 VMs",
    ]) + "\n"
    assert_one_list_request(server)


def vm(name, **info):
    return {"name": name, "info": info}


@pytest.mark.parametrize("vms,lines", [
    # No addresses at all: no IP column; one VM: "1 VM".
    ([vm("alpha", state="paused", os="macOS", cpu="3%", memory="16 GB")], [
        "─" * 38,
        " " + "NAME   " + "STATE     " + "OS     " + "  CPU" + "  MEMORY",
        "─" * 38,
        " " + "alpha  " + "◐ paused  " + "macOS  " + "   3%" + "  16 GB ",
        "─" * 38,
        "1 VM",
    ]),
    # Symbols are case-sensitive; no "info" gives the defaults; numbers and
    # null for figures show as "-"; a non-text address spoils the addresses.
    ([vm("a", state="Running", os="Linux", cpu=7, memory=None),
      {"name": "b"},
      vm("c", state="suspended", os="Linux", cpu="1%", memory="2 GB",
         ipAddresses=["10.0.0.1", 5])], [
        "─" * 40,
        " " + "NAME  " + "STATE        " + "OS     " + "  CPU" + "  MEMORY",
        "─" * 40,
        " " + "a     " + "? Running    " + "Linux  " + "    -" + "  -     ",
        " " + "b     " + "? unknown    " + "-      " + "    -" + "  -     ",
        " " + "c     " + "◐ suspended  " + "Linux  " + "   1%" + "  2 GB  ",
        "─" * 40,
        "3 VMs",
    ]),
    # A long CPU figure pushes the rest of its own row only; elements without
    # a text name are skipped; two addresses are joined.
    ([vm("x", state="running", os="BSD", cpu="123.45%", memory="1 GB",
         ipAddresses=["10.0.0.2", "fe80::1"]),
      {"name": 42, "info": {"state": "running"}},
      vm("y", state="stopped", os="BSD", cpu="0%", memory="1 GB")], [
        "─" * 55,
        " " + "NAME  " + "STATE      " + "OS   " + "  CPU" + "  MEMORY" + "  IP ADDRESS       ",
        "─" * 55,
        " " + "x     " + "● running  " + "BSD  " + "123.45%" + "  1 GB  " + "  10.0.0.2, fe80::1",
        " " + "y     " + "○ stopped  " + "BSD  " + "   0%" + "  1 GB  " + "  -                ",
        "─" * 55,
        "2 VMs",
    ]),
    # Widths count what a reader sees: one family emoji is one character.
    ([vm("👨‍👩‍👧", state="running", os="Linux", cpu="1%", memory="1 GB")], [
        "─" * 38,
        " " + "NAME  " + "STATE      " + "OS     " + "  CPU" + "  MEMORY",
        "─" * 38,
        " " + "👨‍👩‍👧     " + "● running  " + "Linux  " + "   1%" + "  1 GB  ",
        "─" * 38,
        "1 VM",
    ]),
])
def test_table_layout(zemk, server, vms, lines):
    server.reply("/vm/all", body={"vms": vms, "other": True})
    r = zemk("list", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.splitlines() == lines


@pytest.mark.parametrize("body", [
    {"vms": []},
    {"vms": [{"info": {"state": "running"}}, {"name": None}]},
])
def test_no_vms_prints_none(zemk, server, body):
    server.reply("/vm/all", body=body)
    r = zemk("list", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "(none)\n", "")


@pytest.mark.parametrize("status,body", [
    (401, {"result": "error", "message": "Invalid token"}),  # refused token
    (200, "not json"),
    (200, [{"name": "a"}]),                                  # not an object
    (200, {"vms": {"name": "a"}}),                           # not an array
    (200, {"vms": [{"name": "a"}, "b"]}),                    # one element spoils it
    (200, ""),
])
def test_unusable_answers_read_as_unreachable(zemk, server, status, body):
    server.reply("/vm/all", status=status, body=body)
    r = zemk("list", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "❌ Could not reach Halvora API\n", "")
    assert_one_list_request(server)


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# A server that is down, and a port no URL can hold. The JSON form keeps
# standard output for JSON and names the failure on standard error.
@pytest.mark.parametrize("port,why", [
    (closed_port, "Could not connect to the server."),
    (lambda: -1, "Failed to construct API URL"),
])
@pytest.mark.parametrize("fmt", ["text", "json"])
def test_no_answer(zemk, port, why, fmt):
    r = zemk("list", "--server", "127.0.0.1", "--port", port(), "--token", TOKEN,
             "--format", fmt)
    if fmt == "text":
        assert (r.status, r.stdout, r.stderr) == (0, "❌ Could not reach Halvora API\n", "")
    else:
        assert (r.status, r.stdout, r.stderr) == (0, "", f"❌ Could not reach Halvora API: {why}\n")


@pytest.mark.parametrize("reply,why", [
    ({"close": True}, "The network connection was lost."),
    ({"body": TWO_VMS, "delay": 25}, "The request timed out."),
])
def test_json_names_a_failed_request_on_standard_error(zemk, server, reply, why):
    server.reply("/vm/all", **reply)
    r = zemk("list", "--format", "json", *remote(server), timeout=15)
    assert (r.status, r.stdout, r.stderr) == (0, "", f"❌ Could not reach Halvora API: {why}\n")
    assert_one_list_request(server)


def test_silent_server_gives_up_after_the_short_timeout(zemk, server):
    # The ordinary 60-second request timeout would outlast the runner's limit.
    server.reply("/vm/all", body=TWO_VMS, delay=25)
    r = zemk("list", *remote(server), timeout=15)
    assert (r.status, r.stdout) == (0, "❌ Could not reach Halvora API\n")


@pytest.mark.parametrize("status,body", [
    (200, b'{"vms":[{"name":"a"}],  "x":"\\/"}'),
    (401, b'{"result":"error","message":"Invalid token"}'),
    (200, b"{\"n\":\"caf\xe9\"}"),  # invalid UTF-8 comes out as U+FFFD
    (204, b""),
])
def test_json_passes_the_body_through(zemk, server, status, body):
    server.reply("/vm/all", status=status, body=body)
    r = zemk("list", "--format", "json", *remote(server))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout_bytes == body.replace(b"\xe9", "\ufffd".encode()) + b"\n"
    assert_one_list_request(server)


def test_only_lower_case_json_selects_json(zemk, server):
    server.reply("/vm/all", body=TWO_VMS)
    r = zemk("list", "--format", "JSON", *remote(server))
    assert r.stdout.endswith("\n2 VMs\n")


def test_https(zemk, tls_server):
    tls_server.reply("/vm/all", body={"vms": []})
    r = zemk("list", *remote(tls_server), "--secure", env={"SSL_CERT_FILE": tls_server.ca_file})
    assert (r.status, r.stdout) == (0, "(none)\n")
    assert tls_server.paths() == ["/vm/all"]


def test_without_a_server_nothing_is_sent(zemk):
    r = zemk("list")
    assert r.status == 1 and r.stdout == ""
    assert r.stderr == ("❌ Local mode is only supported on macOS. "
                        "Pass --server and --token to connect remotely.\n")


def test_help_shows_examples(zemk):
    r = zemk("list", "--help")
    assert r.status == 0
    assert r.stdout.startswith("OVERVIEW: List all VMs.\n")
    assert r.stdout.endswith("EXAMPLES:\n  zemk list\n  zemk list --format json\n")


def test_ctrl_c_before_any_loop_kills_the_process(zemk, server):
    # No interrupt handler exists outside the long-running loops: SIGINT keeps
    # its default effect.
    server.reply("/vm/all", body=TWO_VMS, delay=10)
    p = zemk.start("list", *remote(server))
    server.wait_for_requests()
    p.send_signal(signal.SIGINT)
    assert p.wait(timeout=10) == -signal.SIGINT
