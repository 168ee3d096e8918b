"""Runs zemk on a pseudo-terminal: keys go in, the screen bytes come out."""

import fcntl
import os
import select
import subprocess
import termios
import time


class Terminal:
    """zemk with its standard input (and, unless `stdout_pipe`, its standard
    output) on the slave side of a fresh pseudo-terminal. The process gets no
    controlling terminal, so the keys reach it as plain bytes; with
    `controlling` the terminal is its controlling terminal, and Ctrl+C
    (byte 3) raises SIGINT unless the program switched signal keys off."""

    def __init__(self, zemk, *args, env=None, stdout_pipe=False, controlling=False):
        self.master, self.slave = os.openpty()
        self.initial_mode = self.mode()
        self.proc = subprocess.Popen(
            [zemk.binary, *map(str, args)], env=zemk.env(env), stdin=self.slave,
            stdout=subprocess.PIPE if stdout_pipe else self.slave,
            stderr=subprocess.PIPE, start_new_session=True,
            preexec_fn=(lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0)) if controlling else None)
        self.screen = b""  # every byte the terminal received
        self._seen = 0

    def mode(self):
        """The terminal's settings as `stty -g` prints them."""
        return subprocess.run(["stty", "-g"], stdin=self.slave, capture_output=True,
                              check=True).stdout

    def send(self, keys):
        os.write(self.master, keys.encode() if isinstance(keys, str) else keys)

    def _read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        self.screen += data
        return bool(data)

    def expect(self, wanted, timeout=10):
        """Waits for `wanted` after what was expected before; returns the
        bytes up to and including it."""
        wanted = wanted.encode() if isinstance(wanted, str) else wanted
        deadline = time.monotonic() + timeout
        while (at := self.screen.find(wanted, self._seen)) < 0:
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left) and self.proc.poll() is not None:
                raise AssertionError(f"{wanted!r} never came; the screen shows {self.screen!r}")
        start, self._seen = self._seen, at + len(wanted)
        return self.screen[start:self._seen]

    def wait(self, timeout=10):
        """Waits for the end of zemk; returns (status, stdout pipe, stderr)."""
        out, err = self.proc.communicate(timeout=timeout)
        while self._read(0.05):
            pass
        return self.proc.returncode, out, err.decode("utf-8", "replace")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.master, self.slave):
            os.close(fd)
