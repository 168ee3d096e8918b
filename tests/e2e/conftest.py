"""Fixtures: the fake Halvora server and a runner for the real zemk binary."""

import os
import pathlib
import shutil
import ssl
import stat
import subprocess
import tempfile
from dataclasses import dataclass

import pytest

from fakeserver import FakeServer, make_certificates

ZEMK = os.environ.get("ZEMK_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "zemk")
TOKEN = "t0k-secret"


@dataclass
class Result:
    status: int
    stdout: str
    stderr: str
    stdout_bytes: bytes


class Zemk:
    def __init__(self, home):
        self.home = home
        self.binary = os.path.abspath(ZEMK)

    def env(self, extra=None):
        env = {
            "HOME": str(self.home),
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "TZ": "UTC",
            "LANG": "C.UTF-8",
            "ASAN_OPTIONS": "detect_leaks=0",
        }
        env.update(extra or {})
        return env

    def __call__(self, *args, env=None, input=None, timeout=30, user=None):
        """Runs zemk to its end; `user`, a (uid, gid) pair, runs it as that user."""
        as_user = {}
        if user and user[0] != os.geteuid():
            as_user = {"user": user[0], "group": user[1], "extra_groups": []}
        p = subprocess.run([self.binary, *map(str, args)], env=self.env(env),
                           input=input.encode() if isinstance(input, str) else input,
                           capture_output=True, timeout=timeout,
                           stdin=None if input is not None else subprocess.DEVNULL, **as_user)
        return Result(p.returncode, p.stdout.decode("utf-8", "replace"),
                      p.stderr.decode("utf-8", "replace"), p.stdout)

    def start(self, *args, stdin=subprocess.DEVNULL):
        """Starts zemk without waiting for it; its stdout and stderr are pipes."""
        return subprocess.Popen([self.binary, *map(str, args)], env=self.env(), stdin=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def remote(server, token=TOKEN):
    """The connection options that point zemk at `server`."""
    return ["--server", "127.0.0.1", "--port", str(server.port), "--token", token]


@pytest.fixture
def zemk(tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    return Zemk(home)


@pytest.fixture
def workdir(tmp_path, monkeypatch):
    """The current directory of zemk (it inherits ours)."""
    d = tmp_path / "work"
    d.mkdir()
    monkeypatch.chdir(d)
    return d


@pytest.fixture
def user_dir(zemk):
    """An ordinary user, as (uid, gid), and a directory of its own that it reaches: the
    current user, or `nobody` when the suite runs as root (root may write any file)."""
    user = (os.getuid(), os.getgid())
    if user[0] == 0:
        user = (65534, 65534)
        path = os.path.dirname(zemk.binary)
        while path != "/":
            if not os.stat(path).st_mode & stat.S_IXOTH:
                pytest.skip(f"{zemk.binary} cannot be run by an ordinary user")
            path = os.path.dirname(path)
    d = tempfile.mkdtemp(prefix="zemk-user-")
    os.chown(d, *user)
    try:
        yield pathlib.Path(d), user
    finally:
        shutil.rmtree(d, ignore_errors=True)


@pytest.fixture
def server():
    s = FakeServer()
    yield s
    s.stop()


@pytest.fixture(scope="session")
def certificates(tmp_path_factory):
    return make_certificates(tmp_path_factory.mktemp("certs"))


@pytest.fixture
def tls_server(certificates):
    ca, crt, key = certificates
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(crt, key)
    s = FakeServer(tls_context=ctx)
    s.ca_file = ca
    yield s
    s.stop()
