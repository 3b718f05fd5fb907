#!/usr/bin/env python3
"""No run outlives its Esc by more than the closing fall, even on a machine
with every core busy: the program runs many times, a few at once, on
pseudo-terminals that answer no query, while a busy loop runs on every
core. Each run gets Esc at a random moment and must end within a generous
bound, with status 0 and the terminal restored.
usage: terminal_loaded_runs.py /path/to/starfield [runs]"""
import os, random, subprocess, sys, termios, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from pty_terminal import PtyTerminal

STARFIELD = os.path.realpath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 40
AT_ONCE = 4
# The fall takes about six seconds on an idle machine; twice that and more
# is left for the load.
BOUND = 20.0
failures = []
took = []
lock = threading.Lock()


def check(ok, what):
    if not ok:
        with lock:
            failures.append(what)
            print("FAIL:", what, flush=True)


def one_run(number):
    t = PtyTerminal([STARFIELD, "-X"], answers=False)
    try:
        if not t.wait_for_output(b"\x1b[?1049h", 15):
            check(False, f"run {number}: no star field")
            return
        t.pump(random.uniform(0.2, 1.5))
        t.type(b"\x1b")
        sent = time.monotonic()
        status = t.wait_for_end(BOUND)
        if status is None:
            with open(f"/proc/{t.pid}/wchan") as f:
                where = f.read()
            check(False, f"run {number}: still running {BOUND:.0f} s after Esc (in {where})")
            return
        with lock:
            took.append(t.ended_at - sent)
        check(status == 0, f"run {number}: status {status}")
        lflag = t.line_settings()[3]
        check(bool(lflag & termios.ICANON) and bool(lflag & termios.ECHO),
              f"run {number}: line settings not restored")
    finally:
        t.kill()
        os.close(t.master)
        os.close(t.slave)


def worker(numbers):
    for n in numbers:
        one_run(n)


busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
        for _ in range(os.cpu_count() or 1)]
try:
    threads = [threading.Thread(target=worker, args=(range(i, RUNS, AT_ONCE),))
               for i in range(AT_ONCE)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
finally:
    for b in busy:
        b.kill()
        b.wait()

if took:
    took.sort()
    print(f"{len(took)} runs under load: Esc to exit {took[0]:.1f} s to {took[-1]:.1f} s, "
          f"median {took[len(took) // 2]:.1f} s")
if failures:
    sys.exit(1)
print("all passed")
