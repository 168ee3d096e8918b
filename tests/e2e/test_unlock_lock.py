"""unlock (challenge, hidden password, HMAC response) and lock."""

import fcntl
import hashlib
import hmac
import os
import select
import signal
import subprocess
import termios
import time

import pytest

from conftest import TOKEN, remote

SUCCESS = {"result": "success", "message": "VM unlocked"}
SUCCESS_OUT = "Request completed successfully.\nVM unlocked\n"


def expected_hmac(password, nonce):
    key = hashlib.sha256(password.encode()).digest()
    return hmac.new(key, nonce.encode(), hashlib.sha256).hexdigest()


def assert_only_challenge(server, name="vm1"):
    assert [(r.method, r.path, r.query) for r in server.requests] == [
        ("GET", "/vm/unlock/challenge", [("name", name)])]
    assert server.requests[0].headers["x-auth-token"] == TOKEN


def assert_unlock_sent(server, name, nonce, password):
    assert [r.path for r in server.requests] == ["/vm/unlock/challenge", "/vm/unlock"]
    challenge, unlock = server.requests
    assert challenge.query == [("name", name)]
    assert unlock.method == "GET"
    assert unlock.query == [("name", name), ("nonce", nonce),
                            ("hmac", expected_hmac(password, nonce))]
    assert all(r.headers["x-auth-token"] == TOKEN for r in server.requests)


@pytest.mark.parametrize("name,password,status,challenge", [
    ("vm1", "secret", 403, {"nonce": "abc123"}),
    # The status of the challenge is not looked at.
    ("vm1", "secret", 500, {"nonce": "abc123", "extra": [1, 2]}),
    # An empty password is a password: no prompt, the SHA-256 of zero bytes as key.
    ("vm1", "", 200, {"nonce": "n"}),
    # "error" without a message is no refusal; an empty nonce is a nonce.
    ("vm1", "pw", 200, {"result": "error", "nonce": ""}),
    ("my vm,+x", "p\u00e4ss w+rd", 200, {"nonce": "a+b/c=d&e f%"}),
])
def test_unlock_with_password_answers_the_challenge(server, zemk, name, password, status,
                                                    challenge):
    server.reply("/vm/unlock/challenge", status=status, body=challenge)
    server.reply("/vm/unlock", body=SUCCESS)
    r = zemk("unlock", name, "--password", password, *remote(server), input="never read\n")
    assert (r.status, r.stdout, r.stderr) == (0, SUCCESS_OUT, "")
    assert_unlock_sent(server, name, challenge["nonce"], password)
    # "+" reaches the server as it is.
    assert server.requests[1].raw_query.count("+") == (name + challenge["nonce"]).count("+")


@pytest.mark.parametrize("stdin,password", [
    ("typed\n", "typed"),
    ("first line\nsecond line\n", "first line"),
    ("crlf\r\n", "crlf"),
    ("no line end", "no line end"),
    ("", ""),  # end of input: the empty password
])
def test_unlock_prompts_on_a_pipe_after_the_challenge(server, zemk, stdin, password):
    server.reply("/vm/unlock/challenge", body={"nonce": "abc123"})
    server.reply("/vm/unlock", body=SUCCESS)
    r = zemk("unlock", "vm 1", *remote(server), input=stdin)
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == "Password for 'vm 1': \n" + SUCCESS_OUT
    assert_unlock_sent(server, "vm 1", "abc123", password)


def test_shell_reading_a_script_hands_the_next_line_to_the_prompt(server, zemk):
    server.reply("/vm/unlock/challenge", body={"nonce": "abc"})
    server.reply("/vm/unlock", body=SUCCESS)
    server.reply("/vm/lock", body={"result": "success", "message": "VM locked"})
    r = zemk("shell", *remote(server), input="unlock vm1\ntyped secret\nlock vm1\n")
    assert (r.status, r.stderr) == (0, "")
    assert "Password for 'vm1': \n" + SUCCESS_OUT in r.stdout
    assert "typed secret" not in r.stdout
    assert [r.path for r in server.requests] == ["/vm/unlock/challenge", "/vm/unlock", "/vm/lock"]
    assert ("hmac", expected_hmac("typed secret", "abc")) in server.requests[1].query


@pytest.mark.parametrize("reply,out", [
    (dict(body={"result": "error", "message": "VM has no password"}),
     "Error: VM has no password\n"),
    (dict(status=403, body={"result": "error", "message": "Forbidden", "nonce": "n"}),
     "Error: Forbidden\n"),
    (dict(body="<html><body>Bad gateway</body></html>"), "Error: Failed to reach server\n"),
    (dict(body=["nonce"]), "Error: Failed to reach server\n"),
    (dict(body=""), "Error: Failed to reach server\n"),
    (dict(close=True), "Error: Failed to reach server\n"),
    # Not refused, but no text nonce: nothing more to do.
    (dict(body={"result": "Error", "message": "other case"}), ""),
    (dict(body={"nonce": 12345}), ""),
    (dict(body={}), ""),
])
def test_unlock_stops_after_a_failed_challenge(server, zemk, reply, out):
    server.reply("/vm/unlock/challenge", **reply)
    r = zemk("unlock", "vm1", *remote(server), input="secret\n")
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert_only_challenge(server)


def test_unlock_prints_the_refusal_of_the_response(server, zemk):
    server.reply("/vm/unlock/challenge", body={"nonce": "abc"})
    server.reply("/vm/unlock", status=401, body={"result": "error", "message": "Wrong password"})
    r = zemk("unlock", "vm1", "--password", "bad", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, "❌ HTTP 401: Wrong password\n", "")
    assert_unlock_sent(server, "vm1", "abc", "bad")


def test_unlock_reports_an_unreachable_server(zemk):
    # A port nobody listens on.
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    r = zemk("unlock", "vm1", "--password", "x", "--server", "127.0.0.1", "--port", port,
             "--token", TOKEN)
    assert (r.status, r.stdout, r.stderr) == (0, "Error: Failed to reach server\n", "")


@pytest.mark.parametrize("reply,out", [
    ({"result": "success", "message": "VM locked"}, "Request completed successfully.\nVM locked\n"),
    ({"result": "error", "message": "VM has no password"},
     "Request errored.\nVM has no password\n"),
])
def test_lock_sends_one_action_request(server, zemk, reply, out):
    server.reply("/vm/lock", body=reply)
    r = zemk("lock", "my vm", *remote(server))
    assert (r.status, r.stdout, r.stderr) == (0, out, "")
    assert [(r.method, r.path, r.query) for r in server.requests] == [
        ("GET", "/vm/lock", [("name", "my vm")])]
    assert server.requests[0].headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("args", [["unlock", "vm1", "--password", "x"], ["lock", "vm1"]])
def test_local_mode_is_refused(zemk, args):
    r = zemk(*args)
    assert (r.status, r.stdout) == (1, "")
    assert r.stderr == ("❌ Local mode is only supported on macOS. "
                        "Pass --server and --token to connect remotely.\n")


@pytest.mark.parametrize("args,command,abstract", [
    (["unlock", "--help"], "unlock", "Unlock a password-protected VM to allow config changes."),
    (["help", "lock"], "lock", "Lock a password-protected VM."),
])
def test_help_shows_examples(zemk, args, command, abstract):
    r = zemk(*args)
    assert r.status == 0 and r.stdout.startswith(f"OVERVIEW: {abstract}\n")
    examples = r.stdout.split("\n\nEXAMPLES:\n", 1)[1].splitlines()
    assert examples and all(e.startswith(f"  zemk {command} ") for e in examples)


# --- On a terminal -----------------------------------------------------------


class Terminal:
    """zemk on a pseudo-terminal that is its controlling terminal."""

    def __init__(self, zemk, args):
        self.master, self.slave = os.openpty()
        self.modes = termios.tcgetattr(self.slave)
        self.output = b""

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen([zemk.binary, *map(str, args)], stdin=self.slave,
                                     stdout=self.slave, stderr=subprocess.PIPE,
                                     env=zemk.env(), start_new_session=True,
                                     preexec_fn=take_terminal)

    def read_until(self, text, timeout=20):
        deadline = time.time() + timeout
        while text.encode() not in self.output:
            left = deadline - time.time()
            assert left > 0, f"no {text!r} in {self.output!r}"
            if select.select([self.master], [], [], left)[0]:
                self.output += os.read(self.master, 4096)

    def finish(self, timeout=20):
        status = self.proc.wait(timeout)
        while select.select([self.master], [], [], 0.2)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.output += chunk
        stderr = self.proc.stderr.read().decode()
        return status, self.output.decode(errors="replace"), stderr

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stderr.close()
        os.close(self.master)
        os.close(self.slave)


@pytest.fixture
def terminal(zemk):
    opened = []

    def start(*args):
        t = Terminal(zemk, args)
        opened.append(t)
        return t

    yield start
    for t in opened:
        t.close()


def test_typed_password_is_not_echoed_and_modes_come_back(server, terminal):
    server.reply("/vm/unlock/challenge", body={"nonce": "abc123"})
    server.reply("/vm/unlock", body=SUCCESS)
    t = terminal("unlock", "vm1", *remote(server))
    t.read_until("Password for 'vm1': ")
    assert not termios.tcgetattr(t.slave)[3] & termios.ECHO
    os.write(t.master, b"s3cr3t-typed\r")
    status, out, err = t.finish()
    assert (status, err) == (0, "")
    assert "s3cr3t" not in out
    assert out == "Password for 'vm1': \r\n" + SUCCESS_OUT.replace("\n", "\r\n")
    assert termios.tcgetattr(t.slave) == t.modes
    assert_unlock_sent(server, "vm1", "abc123", "s3cr3t-typed")


@pytest.mark.parametrize("key,sig", [(b"\x03", signal.SIGINT), (b"\x1c", signal.SIGQUIT)])
def test_interrupt_at_the_prompt_restores_the_terminal(server, terminal, key, sig):
    server.reply("/vm/unlock/challenge", body={"nonce": "abc123"})
    t = terminal("unlock", "vm1", *remote(server))
    t.read_until("Password for 'vm1': ")
    os.write(t.master, b"half")
    time.sleep(0.2)
    os.write(t.master, key)
    status, out, _ = t.finish()
    # Ended as the key ends a program: killed by its signal (a shell shows 130 for Ctrl+C).
    assert status == -sig
    assert "half" not in out
    assert termios.tcgetattr(t.slave) == t.modes
    assert_only_challenge(server)
