"""The interactive shell: lines read from a pipe or edited on a terminal, each
run as a command line against the connection resolved at start."""

import time

import pytest

from conftest import TOKEN, remote
from terminal import Terminal

PROMPT = "zemk> "
STARTED = {"result": "success", "message": "VM started."}
STARTED_TEXT = "Request completed successfully.\nVM started.\n"


def banner(server, host="127.0.0.1"):
    return f"zemk shell ({host}:{server.port}). Type 'help' or 'exit'.\n"


def run_shell(zemk, server, lines, *extra, env=None):
    return zemk("shell", *remote(server), *extra, input=lines, env=env)


def started_names(server):
    assert all(r.path == "/vm/start" for r in server.requests), server.requests
    return [r.query for r in server.requests]


def usage_message(zemk, server, *words):
    """The message the parser gives for `words` run directly."""
    r = zemk(*words, *remote(server))
    assert r.status == 64, r
    return r.stderr.split("\n", 1)[0].removeprefix("Error: ")


# Piped input -----------------------------------------------------------------


def test_exit_at_once_sends_nothing(zemk, server):
    r = run_shell(zemk, server, "exit\n")
    assert (r.status, r.stdout, r.stderr) == (0, banner(server) + PROMPT, "")
    assert server.requests == []


def test_a_line_runs_against_the_resolved_connection(zemk, server):
    server.reply("/vm/start", body=STARTED)
    r = run_shell(zemk, server, 'start "my vm"\n')
    assert (r.status, r.stderr) == (0, "")
    # No line end after the last prompt at end of input.
    assert r.stdout == banner(server) + PROMPT + STARTED_TEXT + PROMPT
    [req] = server.requests
    assert (req.method, req.path, req.query) == ("GET", "/vm/start", [("name", "my vm")])
    assert req.headers["x-auth-token"] == TOKEN


@pytest.mark.parametrize("lines,names", [
    ("start a\nstart b\n", ["a", "b"]),
    ("start a", ["a"]),                       # last line without a line end
    ("start a\r\n", ["a"]),                   # CRLF line ends
    ("start 'x y'z \"q\"\n", None),           # two words after start: a usage error
    ("start\ta\n", None),                     # a tab does not split words
    ("start a\"b c\"d\n", ["ab cd"]),
    ("start \"unterminated words\n", ["unterminated words"]),
    ("start C:\\vm\\\n", ["C:\\vm\\"]),
    ("start caf\u00e9,\u65e5\u672c\n", ["caf\u00e9,\u65e5\u672c"]),
    (b"start a\xffb\n", ["a\ufffdb"]),       # undecodable bytes read as U+FFFD
])
def test_words_of_a_line(zemk, server, lines, names):
    server.reply("/vm/start", body=STARTED)
    r = run_shell(zemk, server, lines)
    assert (r.status, r.stderr) == (0, "")
    if names is None:
        assert server.requests == []
        assert r.stdout.count(PROMPT) == 2
    else:
        assert started_names(server) == [[("name", n)] for n in names]


@pytest.mark.parametrize("line", ["", "   ", " \t \u3000", '""', "''", '"" \'\''])
def test_blank_lines_print_nothing(zemk, server, line):
    r = run_shell(zemk, server, f"{line}\n{line}\n")
    assert (r.status, r.stdout, r.stderr) == (0, banner(server) + PROMPT * 3, "")
    assert server.requests == []


@pytest.mark.parametrize("line", ["exit", "quit", "  exit  ", "\tquit\u00a0"])
def test_exit_and_quit_end_the_shell(zemk, server, line):
    r = run_shell(zemk, server, f"{line}\nstart a\n")
    assert (r.status, r.stdout, r.stderr) == (0, banner(server) + PROMPT, "")
    assert server.requests == []


@pytest.mark.parametrize("line", ["EXIT", "Exit", "exit now", "quit!", "clear now"])
def test_near_misses_run_as_command_lines(zemk, server, line):
    r = run_shell(zemk, server, f"{line}\nexit\n")
    message = usage_message(zemk, server, *line.split(" "))
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == banner(server) + PROMPT + message + "\n" + PROMPT
    assert server.requests == []


def test_clear_erases_the_screen(zemk, server):
    r = run_shell(zemk, server, "  clear \nexit\n")
    assert r.stdout == banner(server) + PROMPT + "\x1b[2J\x1b[H" + PROMPT


def test_errors_are_printed_and_the_loop_goes_on(zemk, server):
    server.reply("/vm/start", body=STARTED)
    r = run_shell(zemk, server, "start\nnosuch thing\nstart --bogus a\nstart ok\n")
    messages = [usage_message(zemk, server, *w.split())
                for w in ("start", "nosuch thing", "start --bogus a")]
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == (banner(server) + PROMPT + "".join(m + "\n" + PROMPT for m in messages)
                        + STARTED_TEXT + PROMPT)
    assert started_names(server) == [[("name", "ok")]]


@pytest.mark.parametrize("typed,direct", [
    ("help start", ["help", "start"]),
    ("start --help", ["start", "--help"]),
    ("start -h", ["start", "-h"]),
    ("help", ["help"]),
    ("--help", ["--help"]),
    ("-h", ["-h"]),
    ("help shell", ["help", "shell"]),        # no examples: the parser's own help
    ("config", ["config"]),                   # a group alone shows its help
    ("--version", ["--version"]),
])
def test_help_is_printed_as_the_program_prints_it(zemk, server, typed, direct):
    expected = zemk(*direct).stdout
    assert expected
    r = run_shell(zemk, server, typed + "\nexit\n")
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == banner(server) + PROMPT + expected + PROMPT
    assert server.requests == []


def test_help_of_start_shows_its_examples(zemk, server):
    r = run_shell(zemk, server, "help start\n")
    assert r.stdout.startswith(banner(server) + PROMPT + "OVERVIEW: Start a VM.")
    assert "\nEXAMPLES:\n  zemk start " in r.stdout


@pytest.mark.parametrize("extra,env,scheme", [
    ([], {}, "http"),
    (["--secure"], {}, "https"),
    (["--trust-certificate"], {}, "http"),
    ([], {"ZEMK_SECURE": "1"}, "https"),
])
def test_connection_options_are_appended(zemk, tls_server, server, extra, env, scheme):
    target = tls_server if scheme == "https" else server
    target.reply("/vm/start", body=STARTED)
    r = zemk("shell", *remote(target), *extra, input="start a\n",
             env={"SSL_CERT_FILE": str(tls_server.ca_file), **env})
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == banner(target) + PROMPT + STARTED_TEXT + PROMPT
    [req] = target.requests
    assert (req.query, req.headers["x-auth-token"]) == ([("name", "a")], TOKEN)


def test_no_words_runs_the_shell_from_the_environment(zemk, server):
    server.reply("/vm/start", body=STARTED)
    r = zemk(input="start a\n", env={"ZEMK_SERVER": "127.0.0.1", "ZEMK_PORT": str(server.port),
                                     "ZEMK_TOKEN": "env-token"})
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == banner(server) + PROMPT + STARTED_TEXT + PROMPT
    assert server.requests[0].headers["x-auth-token"] == "env-token"


def test_typed_words_come_first(zemk, server):
    # The resolved connection follows the typed words, so it wins.
    server.reply("/vm/start", body=STARTED)
    r = run_shell(zemk, server, "start a --token typed --port 1\n")
    assert r.status == 0 and r.stdout.endswith(STARTED_TEXT + PROMPT)
    assert server.requests[0].headers["x-auth-token"] == TOKEN


def test_a_token_that_begins_with_a_dash(zemk, server):
    server.reply("/vm/start", body=STARTED)
    r = zemk("shell", input="start a\n", env={"ZEMK_SERVER": "127.0.0.1",
                                              "ZEMK_PORT": str(server.port),
                                              "ZEMK_TOKEN": "-x9_tok"})
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.endswith(STARTED_TEXT + PROMPT)
    assert server.requests[0].headers["x-auth-token"] == "-x9_tok"


@pytest.mark.parametrize("line", ["rename --", "start -- --", "clone --"])
def test_messages_never_show_the_token(zemk, server, line):
    # "--" turns the appended connection words into arguments.
    r = run_shell(zemk, server, line + "\n")
    assert (r.status, r.stderr) == (0, "")
    assert TOKEN not in r.stdout
    assert server.requests == []


@pytest.mark.parametrize("token,lines,shown", [
    ("t0k", "t0k\nstart a t0k\n", ["Unknown subcommand '***'\n", "Unexpected argument '***'\n"]),
    # A short token is masked where it stands, never inside other words.
    ("a", "bogus\nstart x a\nstart x -- --token=a\n",
     ["Unknown subcommand 'bogus'\n", "Unexpected argument '***'\n",
      "Unexpected argument '--token=***'\n"]),
])
def test_the_token_is_masked_where_it_stands(zemk, server, token, lines, shown):
    r = zemk("shell", input=lines,
             env={"ZEMK_SERVER": "127.0.0.1", "ZEMK_PORT": str(server.port), "ZEMK_TOKEN": token})
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout.split(PROMPT)[1:] == [*shown, ""]
    assert server.requests == []


def test_a_nested_shell_returns_to_the_outer_one(zemk, server):
    server.reply("/vm/start", body=STARTED)
    r = run_shell(zemk, server, "shell\nstart in\nexit\nstart out\nexit\n")
    assert (r.status, r.stderr) == (0, "")
    assert r.stdout == (banner(server) + PROMPT + banner(server) + PROMPT + STARTED_TEXT + PROMPT
                        + PROMPT + STARTED_TEXT + PROMPT)
    assert started_names(server) == [[("name", "in")], [("name", "out")]]


@pytest.mark.parametrize("args,env", [
    ([], {}),                                      # no server
    (["--server", "127.0.0.1"], {}),              # a server without a token
    (["--profile", "nosuch"], {}),                 # no profile file
])
def test_connection_failures_end_before_the_banner(zemk, args, env):
    r = zemk("shell", *args, input="exit\n", env=env)
    direct = zemk("start", "a", *args, env=env)
    assert (r.status, r.stdout) == (1, "")
    assert r.stderr == direct.stderr and r.stderr.startswith("❌ ")


def test_a_command_that_ends_the_process_ends_the_shell(zemk, server):
    # A port that no URL can hold: the command's own pre-flight refusal.
    r = zemk("shell", "--server", "127.0.0.1", "--port", "-1", "--token", TOKEN,
             input="start a\nstart b\n")
    direct = zemk("start", "a", "--server", "127.0.0.1", "--port", "-1", "--token", TOKEN)
    assert direct.status == 1
    assert r.status == 1
    assert r.stdout == banner(server).replace(str(server.port), "-1") + PROMPT + direct.stdout
    assert r.stderr == direct.stderr


PING = '{"jsonrpc":"2.0","id":1,"method":"ping"}'
PONG = '{"id":1,"jsonrpc":"2.0","result":{}}'


# A command that reads input itself takes the lines that follow it, and the shell
# goes on with what it left; the MCP server reads to the end of input.
@pytest.mark.parametrize("lines,paths,output", [
    ("watch --interval 1\nq\nstart after\n", ["/vm/all", "/vm/start"], STARTED_TEXT + PROMPT),
    ("unlock vm1\ntyped secret\nstart after\n",
     ["/vm/unlock/challenge", "/vm/unlock", "/vm/start"], STARTED_TEXT + PROMPT),
    (f"mcp\n{PING}\n", [], PONG + "\n" + PROMPT),
], ids=["watch", "unlock", "mcp"])
def test_a_command_reads_the_lines_that_follow_it(zemk, server, lines, paths, output):
    server.reply("/vm/all", body={"vms": []})
    server.reply("/vm/unlock/challenge", body={"nonce": "abc"})
    server.reply("/vm/unlock", body={"result": "success", "message": "VM unlocked"})
    server.reply("/vm/start", body=STARTED)
    r = run_shell(zemk, server, lines)
    assert r.status == 0
    assert r.stdout.startswith(banner(server) + PROMPT) and r.stdout.endswith(output)
    assert "typed secret" not in r.stdout and "after" not in r.stdout
    assert server.paths() == paths
    if paths:
        assert server.requests[-1].query == [("name", "after")]
        assert r.stderr == ""
    else:
        assert r.stderr == f"zemk mcp: serving 127.0.0.1:{server.port} in operate mode\n"


# A terminal ------------------------------------------------------------------


@pytest.fixture
def terminal(zemk, server):
    """Opens the shell on a pseudo-terminal; checks afterwards that the
    terminal settings are what they were."""
    opened = []

    def open_terminal(*args, **kw):
        t = Terminal(zemk, "shell", *remote(server), *args, **kw)
        opened.append(t)
        t.expect(PROMPT)
        return t

    yield open_terminal
    for t in opened:
        try:
            assert t.mode() == t.initial_mode
        finally:
            t.close()


def redraw(line, back=0):
    return "\r" + PROMPT + line + "\x1b[K" + (f"\x1b[{back}D" if back else "")


def finish(t):
    """Ctrl-D on the empty line: the shell ends with status 0."""
    t.send("\x04")
    status, _, err = t.wait()
    assert (status, err) == (0, "")
    assert t.screen.endswith(b"\r\n")


def test_terminal_editing_keys(terminal, server):
    server.reply("/vm/start", body=STARTED)
    t = terminal()
    t.send("start v1\x1b[Dm")
    t.expect(redraw("start vm1", 1))
    t.send("\r")
    t.expect("\r\n" + STARTED_TEXT.replace("\n", "\r\n") + redraw(""))
    t.send("xx sta\x01\x0b" + "st\x02\x02\x05art \xc3\xa9\x7fb1\x17vm2\x15start b1\r")
    t.expect("\r\n")
    t.expect(redraw(""))
    finish(t)
    assert started_names(server) == [[("name", "vm1")], [("name", "b1")]]


def test_terminal_history_keeps_the_draft(terminal, server):
    server.reply("/vm/start", body=STARTED)
    t = terminal()
    for name in ("a", "b"):
        t.send(f"start {name}\r")
        t.expect(STARTED_TEXT.replace("\n", "\r\n") + redraw(""))
    t.send("sta\x1b[A")
    t.expect(redraw("start b"))
    t.send("\x1b[A\x1b[A")          # the oldest entry stays
    t.expect(redraw("start a") + redraw("start a"))
    t.send("\x1b[B")
    t.expect(redraw("start b"))
    t.send("\x1b[B")
    t.expect(redraw("sta"))
    t.send("rt c\r")
    t.expect(STARTED_TEXT.replace("\n", "\r\n") + redraw(""))
    t.send("  start c  \r")         # stored trimmed: a repeat is kept once
    t.expect(STARTED_TEXT.replace("\n", "\r\n") + redraw(""))
    t.send("\x1b[A\x1b[A\x1b[A\x1b[A")
    t.expect(redraw("start c") + redraw("start b") + redraw("start a") + redraw("start a"))
    t.send("\x15")
    finish(t)
    assert [q[0][1] for q in started_names(server)] == ["a", "b", "c", "c"]


def test_terminal_reverse_search(terminal, server):
    server.reply("/vm/start", body=STARTED)
    server.reply("/vm/stop", body=STARTED)
    t = terminal()
    for line in ("start alpha", "stop beta", "start gamma"):
        t.send(line + "\r")
        t.expect(redraw(""))
    t.send("\x12sta")
    t.expect("\r(reverse-i-search)`sta': start gamma\x1b[K")
    t.send("\x12")
    t.expect("\r(reverse-i-search)`sta': start alpha\x1b[K")
    t.send("\r")
    t.expect(redraw(""))
    t.send("\x12zz")
    t.expect("\r(reverse-i-search)`zz': \x1b[K")
    t.send("\x07")                  # leave the search: the line is as before
    t.expect(redraw(""))
    finish(t)
    assert [(r.path, r.query) for r in server.requests] == [
        ("/vm/start", [("name", "alpha")]), ("/vm/stop", [("name", "beta")]),
        ("/vm/start", [("name", "gamma")]), ("/vm/start", [("name", "alpha")])]


def test_terminal_ctrl_c_drops_the_line(terminal, server):
    t = terminal()
    t.send("start x\x03")
    t.expect("^C\r\n" + redraw(""))
    t.send("start y\x12st\x03")     # in a search it only leaves the search
    t.expect("\r(reverse-i-search)`st': \x1b[K" + redraw("start y"))
    t.send("\x15\r")
    t.expect("\r\n" + redraw(""))
    t.send("\x0c")
    t.expect("\x1b[2J\x1b[H" + redraw(""))
    finish(t)
    assert b"^C" not in t.screen.split(b"(reverse-i-search)")[1]
    assert server.requests == []


def test_terminal_is_normal_while_a_command_runs(terminal, server):
    server.reply("/vm/start", body=STARTED, delay=1.5)
    t = terminal()
    raw = t.mode()
    assert raw != t.initial_mode
    t.send("start slow\r")
    t.expect("\r\n")
    time.sleep(0.5)
    assert t.mode() == t.initial_mode
    t.expect(STARTED_TEXT.replace("\n", "\r\n") + redraw(""))
    assert t.mode() == raw
    t.send("exit\r")
    status, _, err = t.wait()
    assert (status, err) == (0, "")


def test_terminal_after_mcp_the_shell_has_its_output_back(terminal, server):
    server.reply("/vm/start", body=STARTED)
    t = terminal()
    t.send("mcp\r")
    t.expect("\r\n")
    t.send(PING + "\n")
    t.expect(PONG + "\r\n")
    t.send("\x04")                  # the end of the server's input
    t.expect(redraw(""))
    t.send("start after\r")
    t.expect("\r\n" + STARTED_TEXT.replace("\n", "\r\n") + redraw(""))
    t.send("\x04")
    status, _, err = t.wait()
    assert (status, err) == (0, f"zemk mcp: serving 127.0.0.1:{server.port} in operate mode\n")
    assert started_names(server) == [[("name", "after")]]


def test_terminal_input_with_redirected_output_reads_plain_lines(zemk, server):
    server.reply("/vm/start", body=STARTED)
    t = Terminal(zemk, "shell", *remote(server), stdout_pipe=True)
    try:
        t.send("start a\x1b[Db\n\x04")
        status, out, err = t.wait()
        assert (status, err) == (0, "")
        assert out.decode() == banner(server) + PROMPT + STARTED_TEXT + PROMPT
        assert started_names(server) == [[("name", "a\x1b[Db")]]
        assert t.mode() == t.initial_mode
    finally:
        t.close()
