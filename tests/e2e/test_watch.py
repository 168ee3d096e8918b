"""`zemk watch`: frames, keys, Ctrl+C and the terminal given back."""

import re
import signal
import subprocess
import termios
import time

import pytest

from conftest import TOKEN, remote
from fakeserver import drip
from terminal import Terminal

START = b"\x1b[?25l\x1b[2J"
END = b"\x1b[?25h\x1b[2J\x1b[H"
UNREACHABLE = "\x1b[H\x1b[2K❌ Could not reach Halvora API\n".encode()
TIME = re.compile(rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")

TWO_VMS = {"vms": [
    {"name": "ub", "info": {"state": "running", "os": "Linux", "cpu": "12%",
                            "memory": "4 GB", "ipAddresses": ["192.168.64.5"]}},
    {"name": "wk", "info": {"state": "stopped", "os": "Windows", "cpu": "0%",
                            "memory": "8 GB"}},
]}


def frame(lines):
    return ("\x1b[H" + "".join("\x1b[2K" + line + "\n" for line in lines) + "\x1b[J").encode()


TWO_VMS_FRAME = frame([
    "Halvora Monitor" + " " * 11 + "Updated: TIME",
    "─" * 54,
    " " + "Name  " + "State      " + "OS       " + "  CPU" + "  Memory" + "  IP Address  ",
    "─" * 54,
    " " + "ub    " + "● running  " + "Linux    " + "  12%" + "  4 GB  " + "  192.168.64.5",
    " " + "wk    " + "○ stopped  " + "Windows  " + "   0%" + "  8 GB  " + "  -           ",
    "─" * 54,
    "2 VMs" + " " * 19 + "Press q to quit · interval: 2s",
])

# Narrower than its title and footer: they run together.
EMPTY_FRAME = frame([
    "Halvora MonitorUpdated: TIME",
    "─" * 31,
    " " + "Name  " + "State  " + "OS  " + "  CPU" + "  Memory",
    "─" * 31,
    "─" * 31,
    "0 VMsPress q to quit · interval: 7s",
])


def stamped(output):
    """The output with every update time replaced by TIME, and how many there were."""
    return TIME.subn(b"TIME", output)


@pytest.mark.parametrize("keys", [b"q", b"Q", b"\x1b", b"\x03", b"xyz\nq"])
def test_a_quit_key_on_input_ends_after_the_first_frame(zemk, server, keys):
    server.reply("/vm/all", body=TWO_VMS)
    r = zemk("watch", *remote(server), input=keys)
    assert (r.status, r.stderr) == (0, "")
    assert stamped(r.stdout_bytes) == (START + TWO_VMS_FRAME + END, 1)
    assert len(server.requests) == 1
    req = server.requests[0]
    assert (req.method, req.path, req.raw_query) == ("GET", "/vm/all", "")
    assert req.headers["x-auth-token"] == TOKEN


def test_empty_list_frame(zemk, server):
    server.reply("/vm/all", body={"vms": []})
    r = zemk("watch", "--interval", "7", *remote(server), input="q")
    assert stamped(r.stdout_bytes) == (START + EMPTY_FRAME + END, 1)


@pytest.mark.parametrize("reply", [
    {"status": 401, "body": {"result": "error", "message": "Invalid token"}},
    {"status": 200, "body": "<html>"},
    {"close": True},
])
def test_no_list_draws_the_error_line(zemk, server, reply):
    server.reply("/vm/all", **reply)
    r = zemk("watch", *remote(server), input="q")
    assert (r.status, r.stdout_bytes) == (0, START + UNREACHABLE + END)


def run_until_interrupted(zemk, server, args, stdin, frames):
    """Starts watch, waits for `frames` requests, sends SIGINT; (status, stdout)."""
    p = zemk.start("watch", *args, *remote(server), stdin=stdin)
    server.wait_for_requests(frames, timeout=20)
    p.send_signal(signal.SIGINT)
    out, err = p.communicate(timeout=10)
    assert err == b""
    return p.returncode, out


def test_closed_input_keeps_refreshing_until_ctrl_c(zemk, server):
    server.reply("/vm/all", body={"vms": []})
    # The third request is sent after the second frame is drawn (Ctrl+C may cut
    # the fetch in flight short, which then draws nothing).
    status, out = run_until_interrupted(zemk, server, ["--interval", "1"],
                                        subprocess.DEVNULL, frames=3)
    assert status == 0
    assert out.startswith(START) and out.endswith(END)
    assert out.count(b"\x1b[J") >= 2


def test_interval_zero_refreshes_without_reading_keys(zemk, server, tmp_path):
    # The "q" waiting on input is never read: only Ctrl+C ends the screen.
    server.reply("/vm/all", body={"vms": []})
    keys = tmp_path / "keys"
    keys.write_bytes(b"q")
    with open(keys, "rb") as stdin:
        status, out = run_until_interrupted(zemk, server, ["--interval", "0"], stdin,
                                            frames=5)
    assert status == 0 and out.endswith(END)
    assert len(server.requests) >= 5


def test_interval_must_be_an_integer(zemk, server):
    r = zemk("watch", "--interval", "1.5", *remote(server))
    assert r.status == 64 and r.stderr.startswith("Error: ")
    assert server.requests == []


def test_help_shows_examples(zemk):
    r = zemk("watch", "--help")
    assert r.status == 0
    assert r.stdout.startswith("OVERVIEW: Real-time VM monitor. Press q to quit.\n")
    assert "--interval <seconds>" in r.stdout
    assert "Refresh interval in seconds (default: 2)" in r.stdout
    assert r.stdout.endswith("EXAMPLES:\n  zemk watch\n  zemk watch --interval 5\n")


@pytest.fixture
def terminal(zemk, server):
    """Starts `zemk watch` on a pseudo-terminal that is its controlling
    terminal; the server has two VMs."""
    server.reply("/vm/all", body=TWO_VMS)
    started = []

    def start(*args, **kw):
        t = Terminal(zemk, "watch", *args, *remote(server), controlling=True, **kw)
        started.append(t)
        return t

    yield start
    for t in started:
        t.close()


# q, Q, Esc, an arrow key (it begins with Esc), Ctrl+C (SIGINT from the terminal).
@pytest.mark.parametrize("keys", [b"q", b"Q", b"\x1b", b"\x1b[A", b"\x03"])
def test_keys_on_a_terminal_end_the_screen_and_restore_it(terminal, keys):
    t = terminal()
    t.expect("Press q to quit")
    lflag = termios.tcgetattr(t.slave)[3]
    # Keys one by one without echo; Ctrl+C still raises SIGINT.
    assert (lflag & termios.ICANON, lflag & termios.ECHO, lflag & termios.ISIG) == (
        0, 0, termios.ISIG)
    t.send(keys)
    assert t.wait()[0::2] == (0, "")
    assert t.mode() == t.initial_mode
    assert t.screen.startswith(START)
    assert t.screen.endswith(END)


def test_terminal_keeps_refreshing_until_a_key(terminal, server):
    t = terminal("--interval", "1")
    t.expect(b"\x1b[J")
    t.expect(b"\x1b[J")
    t.send(b"x")  # ignored
    t.expect(b"\x1b[J")
    t.send(b"\x03")
    assert t.wait()[0] == 0
    assert t.mode() == t.initial_mode
    assert len(server.requests) >= 3


def test_reader_of_the_output_going_away_ends_the_screen(terminal):
    # `zemk watch | head -c 1` typed at a terminal: the screen must end and
    # give the terminal back instead of dying by SIGPIPE in key-input mode.
    t = terminal("--interval", "1", stdout_pipe=True)
    assert t.proc.stdout.read(1) == START[:1]
    t.proc.stdout.close()
    assert t.proc.wait(timeout=10) == 0
    assert t.mode() == t.initial_mode


def test_ctrl_c_after_the_screen_ended_in_the_shell_exits_130(zemk, server):
    # Once the screen has released its action, SIGINT ends the process with
    # status 130 instead of killing it, and the line editor's raw mode is
    # given back.
    server.reply("/vm/all", body=TWO_VMS)
    t = Terminal(zemk, "shell", *remote(server), controlling=True)
    try:
        t.expect("zemk> ")
        t.send("watch\r")
        t.expect("Press q to quit")
        t.send("q")
        t.expect(END)
        t.expect("zemk> ")
        t.proc.send_signal(signal.SIGINT)
        assert t.wait()[0] == 130
        assert t.mode() == t.initial_mode
    finally:
        t.close()


@pytest.mark.parametrize("reply", [{"raw": drip(every=2.0)}, {"delay": 30}])
def test_ctrl_c_ends_a_fetch_in_flight_at_once(terminal, server, reply):
    # A server that drips its body, or says nothing: Ctrl+C must not wait
    # for the fetch's timeout. The first fetch draws a frame, the second hangs.
    t = terminal("--interval", "1")
    server.reply("/vm/all", **reply)
    t.expect("Press q to quit")
    server.wait_for_requests(2)
    time.sleep(0.3)
    began = time.monotonic()
    t.send(b"\x03")
    status, _, err = t.wait()
    assert time.monotonic() - began < 2.5  # a fetch took 5 s (silent) or for ever (dripping)
    assert (status, err) == (0, "")
    assert t.mode() == t.initial_mode
    # Nothing is drawn for the fetch that was cut short.
    assert t.screen.endswith(b"\x1b[J" + END)
