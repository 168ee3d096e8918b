"""Where the server is: options over environment over a ~/.zemkrc profile, and every refusal."""

import json
import os

import pytest

from conftest import TOKEN

LOCAL = ("\u274c Local mode is only supported on macOS. Pass --server and --token to connect "
         "remotely.\n")
NO_TOKEN = ("\u274c --server requires a token. Pass --token, set ZEMK_TOKEN, or use a --profile "
            "with a token configured.\n")
NO_FILE = ("\u274c ~/.zemkrc not found. Create it with a \"profiles\" key to use --profile.\n")
BAD_FILE = "\u274c Failed to parse ~/.zemkrc \u2014 check that it is valid JSON.\n"
TRUST = ("\u274c --trust-certificate is only supported on macOS. Install the server certificate "
         "in this system's trust store.\n")
OK = {"result": "success", "message": "Started"}
DONE = "Request completed successfully.\nStarted\n"


def write_profiles(zemk, content):
    path = zemk.home / ".zemkrc"
    if isinstance(content, str):
        path.write_text(content)
    else:
        path.write_text(json.dumps(content))


@pytest.mark.parametrize("words,env,profiles,message", [
    ([], {}, None, LOCAL),
    (["--token", "t"], {"ZEMK_TOKEN": "t", "ZEMK_PORT": "1"}, None, LOCAL),
    (["--secure", "--trust-certificate"], {}, None, LOCAL),
    (["--profile", "p"], {}, {"profiles": {"p": {"token": "t"}}}, LOCAL),
    (["--server", "mac"], {}, None, NO_TOKEN),
    ([], {"ZEMK_SERVER": "mac"}, None, NO_TOKEN),
    (["--server", "mac", "--secure", "--trust-certificate"], {}, None, NO_TOKEN),
    (["--profile", "p", "--server", "mac", "--token", "t"], {}, None, NO_FILE),
    (["--profile", "p"], {}, {"profiles": {"p": {"server": "mac", "port": "49152"}}}, BAD_FILE),
    (["--profile", "p"], {}, {"profile": {"p": {}}}, BAD_FILE),
    (["--profile", "p"], {}, {"profiles": {"p": {"secure": "yes"}}}, BAD_FILE),
    (["--profile", "p"], {}, '{"profiles": {"p": {}}', BAD_FILE),
    (["--profile", "p"], {}, "", BAD_FILE),
    (["--profile", "p"], {}, {"profiles": {"q": {"server": "mac", "token": "t"}}},
     "\u274c Profile 'p' not found in ~/.zemkrc\n"),
    (["--profile", "Studio"], {}, {"profiles": {"studio": {"server": "mac", "token": "t"}}},
     "\u274c Profile 'Studio' not found in ~/.zemkrc\n"),
    (["--server", "mac", "--token", "t", "--secure", "--trust-certificate"], {}, None, TRUST),
    (["--server", "mac", "--token", "t", "--trust-certificate"], {"ZEMK_SECURE": "1"}, None,
     TRUST),
    (["--profile", "p"], {},
     {"profiles": {"p": {"server": "mac", "token": "t", "secure": True,
                         "trustCertificate": True}}}, TRUST),
    (["--profile", "p", "--secure"], {"ZEMK_TRUST_CERT": "0"},
     {"profiles": {"p": {"server": "mac", "token": "t", "trustCertificate": True}}}, TRUST),
    (["--server", "mac", "--token", "t"], {"ZEMK_SECURE": "yes", "ZEMK_TRUST_CERT": "TRUE"},
     None, TRUST),
])
def test_refusals_go_to_stderr_with_status_1(zemk, words, env, profiles, message):
    if profiles is not None:
        write_profiles(zemk, profiles)
    r = zemk("start", "vm1", *words, env=env)
    assert (r.status, r.stdout, r.stderr) == (1, "", message)


def fifo(path):
    os.mkfifo(path)


def big_file(path):
    # Valid, but past any sensible size for a profile file.
    path.write_text('{"profiles": {"p": {"server": "mac", "token": "t"}}}' + " " * (1 << 20))


@pytest.mark.parametrize("make", [
    os.mkdir,
    fifo,  # nothing ever writes: reading it would wait for ever
    lambda path: os.symlink("/dev/zero", path),  # reading it would never end
    big_file,
], ids=["directory", "fifo", "link-to-dev-zero", "over-1-MiB"])
def test_a_profile_file_that_is_no_small_regular_file_is_a_parse_failure(zemk, make):
    make(zemk.home / ".zemkrc")
    r = zemk("start", "vm1", "--profile", "p", timeout=10)
    assert (r.status, r.stdout, r.stderr) == (1, "", BAD_FILE)


def test_a_profile_file_through_a_link_is_read(zemk, server):
    real = zemk.home / "profiles.json"
    real.write_text(json.dumps({"profiles": {"p": {"server": "127.0.0.1", "port": server.port,
                                                   "token": "t"}}}) + " " * ((1 << 20) - 200))
    os.symlink(real, zemk.home / ".zemkrc")
    server.reply("/vm/start", body=OK)
    r = zemk("start", "vm1", "--profile", "p")
    assert (r.status, r.stdout, r.stderr) == (0, DONE, "")


def resolved_token(server):
    assert len(server.requests) == 1
    return server.requests[0].headers["x-auth-token"]


@pytest.mark.parametrize("words,env,profile,token", [
    # options only
    (["--server", "127.0.0.1", "--port", "{port}", "--token", "opt"], {}, None, "opt"),
    # environment only; an option wins over the environment
    ([], {"ZEMK_SERVER": "127.0.0.1", "ZEMK_PORT": "{port}", "ZEMK_TOKEN": "env"}, None, "env"),
    (["--token", "opt", "--port", "{port}"],
     {"ZEMK_SERVER": "127.0.0.1", "ZEMK_PORT": "1", "ZEMK_TOKEN": "env"}, None, "opt"),
    (["--port", "{port}"], {"ZEMK_SERVER": "127.0.0.1", "ZEMK_PORT": "+{port}",
                            "ZEMK_TOKEN": ""}, None, ""),
    # a profile, and the environment over the profile
    (["--profile", "p"], {}, {"server": "127.0.0.1", "port": "{port}", "token": "prof"}, "prof"),
    (["--profile", "p"], {"ZEMK_TOKEN": "env"}, {"server": "127.0.0.1", "port": "{port}"}, "env"),
    (["--profile", "p"], {"ZEMK_PORT": "{port}"}, {"server": "127.0.0.1", "port": 1,
                                                  "token": "prof"}, "prof"),
    (["--profile", "p", "--server", "127.0.0.1"], {},
     {"server": "elsewhere.invalid", "port": "{port}", "token": "prof"}, "prof"),
    # a bad ZEMK_PORT is ignored without a word
    (["--profile", "p"], {"ZEMK_PORT": "abc"},
     {"server": "127.0.0.1", "port": "{port}", "token": "prof"}, "prof"),
    (["--profile", "p"], {"ZEMK_PORT": "99999999999999999999"},
     {"server": "127.0.0.1", "port": "{port}", "token": "prof"}, "prof"),
    # "on" is no switch for ZEMK_SECURE: still plain HTTP
    (["--server", "127.0.0.1", "--port", "{port}", "--token", "t"], {"ZEMK_SECURE": "on"}, None,
     "t"),
    # trust without HTTPS passes
    (["--server", "127.0.0.1", "--port", "{port}", "--token", "t", "--trust-certificate"],
     {"ZEMK_TRUST_CERT": "1"}, None, "t"),
])
def test_resolution_order(zemk, server, words, env, profile, token):
    server.reply("/vm/start", body=OK)
    fill = lambda v: v.replace("{port}", str(server.port)) if isinstance(v, str) else v
    if profile is not None:
        write_profiles(zemk, {"profiles": {"p": {k: (int(fill(v)) if k == "port" else fill(v))
                                                 for k, v in profile.items()}}})
    r = zemk("start", "vm1", *map(fill, words), env={k: fill(v) for k, v in env.items()})
    assert (r.status, r.stdout, r.stderr) == (0, DONE, "")
    assert resolved_token(server) == token


@pytest.mark.parametrize("words,env,profile", [
    (["--secure"], {}, None),
    ([], {"ZEMK_SECURE": "TRUE"}, None),
    ([], {"ZEMK_SECURE": "Yes"}, None),
    (["--profile", "p"], {"ZEMK_SECURE": "0"}, {"secure": True}),
])
def test_https_is_switched_on_by_option_environment_or_profile(zemk, tls_server, words, env,
                                                                profile):
    tls_server.reply("/vm/start", body=OK)
    if profile is not None:
        write_profiles(zemk, {"profiles": {"p": profile}})
    r = zemk("start", "vm1", "--server", "127.0.0.1", "--port", tls_server.port, "--token", TOKEN,
             *words, env={"SSL_CERT_FILE": tls_server.ca_file, **env})
    assert (r.status, r.stdout, r.stderr) == (0, DONE, "")
    assert resolved_token(tls_server) == TOKEN
