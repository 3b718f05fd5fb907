"""What the whole-run benchmarks share: a private Xvfb, a process's CPU
time and the median of a round's figures."""
import os, subprocess, sys


def start_xvfb():
    """An Xvfb on a display number it picks itself: (process, ":N")."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def cpu_seconds(pid):
    """Time on a CPU, user and system, finer than /proc/PID/stat."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def median(values):
    values = sorted(values)
    return values[len(values) // 2]
