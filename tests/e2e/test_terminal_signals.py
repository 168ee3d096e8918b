"""Signals while a terminal is ours (the watch screen, the shell's line editor, the
hidden password prompt): the terminal always comes back, a stop gives it back and
going on takes it again."""

import os
import signal
import termios
import time

import pytest

from conftest import remote
from terminal import Terminal

SHOW = b"\x1b[?25h\x1b[2J\x1b[H"  # the watch screen left: cursor shown, screen cleared
HIDE = b"\x1b[?25l\x1b[2J"
VMS = {"vms": [{"name": "ub", "info": {"state": "running"}}]}

# How each terminal program is started and recognised, and what its mode turns off.
PROGRAMS = {
    "watch": (["watch"], "Press q to quit", termios.ICANON | termios.ECHO),
    "shell": (["shell"], "zemk> ", termios.ICANON | termios.ECHO | termios.ISIG),
    "password": (["unlock", "vm1"], "Password for 'vm1': ", termios.ECHO),
}


@pytest.fixture
def start(zemk, server):
    server.reply("/vm/all", body=VMS)
    server.reply("/vm/unlock/challenge", body={"nonce": "n1"})
    started = []

    def run(program, **kw):
        words, ready, _ = PROGRAMS[program]
        t = Terminal(zemk, *words, *remote(server), controlling=True, **kw)
        started.append(t)
        t.expect(ready)
        return t

    yield run
    for t in started:
        t.close()


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT])
@pytest.mark.parametrize("program", PROGRAMS)
def test_ending_signals_give_the_terminal_back_and_end_by_the_signal(start, program, sig):
    t = start(program)
    assert t.lflag() & PROGRAMS[program][2] == 0
    t.proc.send_signal(sig)
    status, _, err = t.wait()
    assert (status, err) == (-sig, "")
    assert t.mode() == t.initial_mode
    if program == "watch":
        assert t.screen.endswith(SHOW)


@pytest.mark.parametrize("program", ["watch", "password"])
def test_ctrl_z_gives_the_terminal_back_and_fg_takes_it_again(start, server, program):
    t = start(program, job_control=True)
    off = PROGRAMS[program][2]
    t.send(b"\x1a")  # Ctrl+Z: SIGTSTP to the foreground job
    t.stopped()
    assert t.mode() == t.initial_mode
    shown = len(t.screen)
    t.fg()
    t.expect(HIDE if program == "watch" else "Password for 'vm1': ")
    deadline = time.monotonic() + 5
    while t.lflag() & off and time.monotonic() < deadline:
        time.sleep(0.02)
    assert t.lflag() & off == 0
    if program == "watch":
        t.expect("Press q to quit")  # drawn again at once, not after the interval
        t.send("q")
    else:
        t.send("rest-of-secret\r")
    status, _, err = t.wait()
    assert (status, err) == (0, "")
    assert b"rest-of-secret" not in t.screen[shown:]
    assert t.mode() == t.initial_mode
    if program == "watch":
        assert t.screen.endswith(SHOW)


def test_the_line_editor_draws_its_line_again_after_a_stop(start):
    t = start("shell", job_control=True)
    t.send("lis")
    t.expect("lis")
    # Signal keys are off in the line editor: the stop comes from `kill -TSTP`.
    [job] = open(f"/proc/{t.proc.pid}/task/{t.proc.pid}/children").read().split()
    os.kill(int(job), signal.SIGTSTP)
    t.stopped()
    assert t.mode() == t.initial_mode
    t.fg()
    t.expect("zemk> lis")
    assert t.lflag() & PROGRAMS["shell"][2] == 0
    t.send("t\r")
    t.expect("ub")
    t.send("exit\r")
    assert t.wait()[0] == 0
    assert t.mode() == t.initial_mode
