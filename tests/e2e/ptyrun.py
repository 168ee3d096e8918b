"""Runs a program on a pseudo-terminal that is its controlling terminal, so
that typed keys, Ctrl+C (as SIGINT from the line discipline) and terminal modes
behave as they do for a user."""

import fcntl
import os
import select
import subprocess
import termios
import time


class PtyProcess:
    def __init__(self, argv, env, rows=40, cols=120, stdout=None):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ,
                    rows.to_bytes(2, "little") + cols.to_bytes(2, "little") + bytes(4))
        self.output = bytearray()
        self.initial_stty = self.stty()  # as found, before the program ran
        self.proc = subprocess.Popen(
            argv, env=env, stdin=self.slave, stdout=self.slave if stdout is None else stdout,
            stderr=self.slave,
            start_new_session=True,
            # Make the pty the controlling terminal of the new session.
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))

    def stty(self):
        """The terminal's settings as `stty -g` prints them."""
        return subprocess.run(["stty", "-g"], stdin=self.slave, capture_output=True,
                              check=True).stdout

    def send(self, data):
        os.write(self.master, data)

    def _read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                pass

    def wait_for(self, needle, count=1, timeout=15):
        """Reads output until `needle` has appeared `count` times."""
        end = time.monotonic() + timeout
        while self.output.count(needle) < count:
            if time.monotonic() > end:
                raise AssertionError(f"{needle!r} not seen {count}x in {bytes(self.output)!r}")
            self._read(0.05)

    def wait(self, timeout=15):
        """The exit status (negative: killed by that signal) once the program ended."""
        end = time.monotonic() + timeout
        while self.proc.poll() is None:
            if time.monotonic() > end:
                self.kill()
                raise AssertionError(f"still running; output {bytes(self.output)!r}")
            self._read(0.05)
        self._read(0.05)
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        self.kill()
        os.close(self.master)
        os.close(self.slave)
