"""A minimal job-control shell, run as the session leader of a pseudo-terminal:
it runs one command as the terminal's foreground job, reports on `report`
when the job stops ("stopped\n"), and on a byte from `control` puts it back
in the foreground and continues it (`fg`). It ends as the job ends, by the
same status or signal.

Usage: jobshell.py REPORT_FD CONTROL_FD PROGRAM ARGS..."""

import os
import signal
import sys

report, control = int(sys.argv[1]), int(sys.argv[2])
argv = sys.argv[3:]
signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # taking the terminal back
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.close(report)
    os.close(control)
    os.execv(argv[0], argv)
try:
    os.setpgid(pid, pid)
except OSError:
    pass  # the child has done it already
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        os.tcsetpgrp(0, os.getpgrp())
        os.write(report, b"stopped\n")
        if not os.read(control, 1):
            os.killpg(pid, signal.SIGKILL)
            continue
        os.tcsetpgrp(0, pid)
        os.killpg(pid, signal.SIGCONT)
        continue
    if os.WIFSIGNALED(status):
        signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
        os.kill(os.getpid(), os.WTERMSIG(status))
    sys.exit(os.waitstatus_to_exitcode(status))
