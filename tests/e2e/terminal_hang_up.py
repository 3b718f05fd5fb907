#!/usr/bin/env python3
"""A terminal that hangs up ends every run that reads it, as a hang-up
does (status 129), also without a controlling terminal, where no SIGHUP
comes and the terminal only reads empty: the display that only takes keys
(--display=none with keys from a terminal) and the picture display. The
program shares its core with a busy loop, so that it cannot get by on
luck in the timing.
usage: terminal_hang_up.py /path/to/starfield"""
import os, shutil, signal, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from pty_terminal import PtyTerminal

STARFIELD = os.path.realpath(sys.argv[1])
TASKSET = shutil.which("taskset")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def wait_for_status(pid, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
        time.sleep(0.05)
    return None


core = min(os.sched_getaffinity(0))
pinned = [TASKSET, "-c", str(core)] if TASKSET else []
busy = subprocess.Popen(pinned + [sys.executable, "-c", "while True: pass"])
try:
    with tempfile.TemporaryDirectory() as work:
        frames = os.path.join(work, "frames")
        runs = (
            ("keys only", [STARFIELD, "--display=none", "-X", f"--frames={frames}"]),
            ("pictures", [STARFIELD, "-X"]),
        )
        for what, argv in runs:
            t = PtyTerminal(pinned + argv, controlling=False)
            try:
                t.pump(1.5)
                check(t.status is None, f"{what}: ended before the hang-up ({t.status})")
                if what == "keys only":
                    check(os.path.isdir(frames) and len(os.listdir(frames)) > 0,
                          f"{what}: no frames written")
                os.close(t.master)  # the terminal goes away
                status = wait_for_status(t.pid, 10)
                t.status = status if status is not None else t.status
                check(status == 128 + signal.SIGHUP, f"{what}: status {status} after the hang-up")
            finally:
                t.kill()
                shutil.rmtree(frames, ignore_errors=True)
finally:
    busy.kill()
    busy.wait()

if failures:
    sys.exit(1)
print("all passed")
