"""Runs zemk on a pseudo-terminal: keys go in, the screen bytes come out."""

import fcntl
import os
import select
import subprocess
import sys
import termios
import time


class Terminal:
    """zemk with its standard input (and, unless `stdout_pipe`, its standard
    output) on the slave side of a fresh pseudo-terminal. The process gets no
    controlling terminal, so the keys reach it as plain bytes; with
    `controlling` the terminal is its controlling terminal, and Ctrl+C
    (byte 3) raises SIGINT unless the program switched signal keys off.
    With `job_control` zemk runs as the foreground job of a small job-control
    shell (jobshell.py) on its controlling terminal: Ctrl+Z (byte 26) stops
    it, `stopped()` waits for that, and `fg()` continues it in the foreground."""

    def __init__(self, zemk, *args, env=None, stdout_pipe=False, controlling=False,
                 job_control=False):
        self.master, self.slave = os.openpty()
        self.initial_mode = self.mode()
        command = [zemk.binary, *map(str, args)]
        pass_fds = ()
        if job_control:
            controlling = True
            self._report, report_w = os.pipe()
            control_r, self._control = os.pipe()
            command = [sys.executable, os.path.join(os.path.dirname(__file__), "jobshell.py"),
                       str(report_w), str(control_r), *command]
            pass_fds = (report_w, control_r)
        self.proc = subprocess.Popen(
            command, env=zemk.env(env), stdin=self.slave,
            stdout=subprocess.PIPE if stdout_pipe else self.slave,
            stderr=subprocess.PIPE, start_new_session=True, pass_fds=pass_fds,
            preexec_fn=(lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0)) if controlling else None)
        for fd in pass_fds:
            os.close(fd)
        self.screen = b""  # every byte the terminal received
        self._seen = 0

    def mode(self):
        """The terminal's settings as `stty -g` prints them."""
        return subprocess.run(["stty", "-g"], stdin=self.slave, capture_output=True,
                              check=True).stdout

    def stopped(self, timeout=10):
        """Waits until the job shell reports that zemk has stopped."""
        ready, _, _ = select.select([self._report], [], [], timeout)
        assert ready and os.read(self._report, 100) == b"stopped\n", "zemk never stopped"

    def fg(self):
        """Puts the stopped zemk back in the foreground and continues it."""
        os.write(self._control, b"f")

    def lflag(self):
        return termios.tcgetattr(self.slave)[3]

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
        for fd in (self.master, self.slave, getattr(self, "_report", None),
                   getattr(self, "_control", None)):
            if fd is not None:
                os.close(fd)
