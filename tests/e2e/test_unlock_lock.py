"""unlock (challenge, hidden password, HMAC response) and lock."""

import hashlib
import hmac
import signal
import socket
import termios

import pytest

from conftest import TOKEN, remote
from terminal import Terminal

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


@pytest.fixture
def terminal(zemk):
    """Starts zemk on a pseudo-terminal that is its controlling terminal."""
    started = []

    def start(*args):
        t = Terminal(zemk, *args, controlling=True)
        started.append(t)
        return t

    yield start
    for t in started:
        t.close()


def test_typed_password_is_not_echoed_and_modes_come_back(server, terminal):
    server.reply("/vm/unlock/challenge", body={"nonce": "abc123"})
    server.reply("/vm/unlock", body=SUCCESS)
    t = terminal("unlock", "vm1", *remote(server))
    t.expect("Password for 'vm1': ")
    # Off before the prompt shows.
    assert not termios.tcgetattr(t.slave)[3] & termios.ECHO
    t.send("s3cr3t-typed\r")
    status, _, err = t.wait()
    assert (status, err) == (0, "")
    assert t.screen.decode() == "Password for 'vm1': \r\n" + SUCCESS_OUT.replace("\n", "\r\n")
    assert t.mode() == t.initial_mode
    assert_unlock_sent(server, "vm1", "abc123", "s3cr3t-typed")


# Ctrl+C and Ctrl+\ kill the process as they would anywhere (a shell shows 130
# for Ctrl+C), but only after the terminal has its echo back.
@pytest.mark.parametrize("key,sig", [(b"\x03", signal.SIGINT), (b"\x1c", signal.SIGQUIT)])
def test_interrupt_at_the_prompt_restores_the_terminal(server, terminal, key, sig):
    server.reply("/vm/unlock/challenge", body={"nonce": "abc123"})
    t = terminal("unlock", "vm1", *remote(server))
    t.expect("Password for 'vm1': ")
    t.send("half")
    t.send(key)
    status, _, _ = t.wait()
    assert status == -sig
    assert b"half" not in t.screen
    assert t.mode() == t.initial_mode
    assert_only_challenge(server)


def test_interrupt_at_the_prompt_after_a_watch_in_the_shell(server, terminal):
    # Once the watch screen has taken Ctrl+C over, an interrupt with no action
    # installed ends the process with status 130: the terminal comes back too.
    server.reply("/vm/all", body={"vms": []})
    server.reply("/vm/unlock/challenge", body={"nonce": "abc123"})
    t = terminal("shell", *remote(server))
    t.expect("zemk> ")
    t.send("watch\r")
    t.expect("Press q to quit")
    t.send("q")
    t.expect("zemk> ")
    t.send("unlock vm1\r")
    t.expect("Password for 'vm1': ")
    assert not termios.tcgetattr(t.slave)[3] & termios.ECHO
    t.send("half\x03")
    status, _, _ = t.wait()
    assert status == 130
    assert b"half" not in t.screen
    assert t.mode() == t.initial_mode
    assert "/vm/unlock" not in server.paths()
