#!/usr/bin/python3
"""CPU used by `zemk watch --interval 2` while it idles between frames.

Runs the real binary on a pseudo-terminal against the fake Halvora server,
lets it settle, then reads its CPU time from /proc over a measuring window and
reports it as a share of one core. Target: well under 1%.

    bench/watch_idle_cpu.py [seconds]      # default 20

The binary is $ZEMK_BIN, else build-release/zemk, else build/zemk (the
sanitizer build costs more CPU per frame; prefer the release build).
"""

import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from fakeserver import FakeServer  # noqa: E402
from terminal import Terminal  # noqa: E402


def binary():
    for candidate in (os.environ.get("ZEMK_BIN"),
                      os.path.join(ROOT, "build-release", "zemk"),
                      os.path.join(ROOT, "build", "zemk")):
        if candidate and os.path.exists(candidate):
            return candidate
    sys.exit("no zemk binary: build it first")


class Zemk:
    """What Terminal needs of the test runner: the binary and its environment."""

    def __init__(self, path):
        self.binary = path

    def env(self, extra=None):
        return {"HOME": "/tmp", "PATH": "/usr/bin:/bin", "TZ": "UTC", "LANG": "C.UTF-8",
                "ASAN_OPTIONS": "detect_leaks=0", **(extra or {})}


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    utime, stime = int(fields[11]), int(fields[12])
    return (utime + stime) / os.sysconf("SC_CLK_TCK")


def main():
    window = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
    server = FakeServer()
    server.reply("/vm/all", body={"vms": [
        {"name": f"vm{i}", "info": {"state": "running", "os": "Linux", "cpu": f"{i}%",
                                    "memory": "4 GB", "ipAddresses": [f"10.0.0.{i}"]}}
        for i in range(12)]})
    zemk = binary()
    p = Terminal(Zemk(zemk), "watch", "--interval", "2", "--server", "127.0.0.1",
                 "--port", server.port, "--token", "bench", controlling=True)
    try:
        p.expect("Press q to quit")
        time.sleep(3)  # past start-up and the first frames
        start_cpu, start_wall = cpu_seconds(p.proc.pid), time.monotonic()
        start_frames = len(server.requests)
        end = start_wall + window
        while time.monotonic() < end:
            p._read(0.5)  # keep the terminal drained
        used = cpu_seconds(p.proc.pid) - start_cpu
        wall = time.monotonic() - start_wall
        frames = len(server.requests) - start_frames
        p.send(b"q")
        p.wait()
    finally:
        p.close()
        server.stop()
    print(f"binary: {zemk}")
    print(f"window: {wall:.1f} s, frames: {frames}, CPU: {used:.3f} s "
          f"= {100 * used / wall:.2f}% of one core")


if __name__ == "__main__":
    main()
