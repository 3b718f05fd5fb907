#!/usr/bin/env python3
"""No run outlives its Esc by more than the closing fall, however the
machine runs it: the program runs many times, a few at once, on
pseudo-terminals that answer no query, under two loads. First a busy loop
on every core. Then a quota of processor time (a control group allowed one
core's time per tenth of a second, with a busy loop per core in it and the
program with them), which holds the program off the processor for most of
each tenth, as a container's quota or a busy host does. Each run gets Esc
at a random moment and must end within the fall's time and a little, with
status 0 and the terminal restored.
usage: terminal_loaded_runs.py /path/to/starfield [runs per load]"""
import os, random, subprocess, sys, termios, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from cpu_quota import CpuQuota
from pty_terminal import PtyTerminal

STARFIELD = os.path.realpath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 24
AT_ONCE = 4
# The fall takes 5.7 s; the end after it a moment. The sanitizer build
# under the quota took up to 7.3 s, and a run whose every delay added to
# the fall took 20 s.
BOUND = 10.0
failures = []
lock = threading.Lock()


def check(ok, what):
    if not ok:
        with lock:
            failures.append(what)
            print("FAIL:", what, flush=True)


def one_run(load, number, took, before_exec):
    t = PtyTerminal([STARFIELD, "-X"], answers=False, before_exec=before_exec)
    try:
        if not t.wait_for_output(b"\x1b[?1049h", 30):
            check(False, f"{load}, run {number}: no star field")
            return
        t.pump(random.uniform(0.2, 1.5))
        t.type(b"\x1b")
        sent = time.monotonic()
        status = t.wait_for_end(BOUND)
        if status is None:
            with open(f"/proc/{t.pid}/wchan") as f:
                where = f.read()
            status = t.wait_for_end(60)
            took_then = f"{t.ended_at - sent:.1f} s" if status is not None else "over a minute"
            check(False, f"{load}, run {number}: still running {BOUND:.0f} s after Esc "
                         f"(in {where}); it ended after {took_then}")
            return
        with lock:
            took.append(t.ended_at - sent)
        check(status == 0, f"{load}, run {number}: status {status}")
        lflag = t.line_settings()[3]
        check(bool(lflag & termios.ICANON) and bool(lflag & termios.ECHO),
              f"{load}, run {number}: line settings not restored")
    finally:
        t.kill()
        os.close(t.master)
        os.close(t.slave)


def run_under(load, before_exec=None):
    took = []
    threads = [threading.Thread(target=lambda i=i: [one_run(load, n, took, before_exec)
                                                     for n in range(i, RUNS, AT_ONCE)])
               for i in range(AT_ONCE)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if took:
        took.sort()
        print(f"{load}: {len(took)} runs, Esc to exit {took[0]:.1f} s to {took[-1]:.1f} s, "
              f"median {took[len(took) // 2]:.1f} s", flush=True)


def busy_loops(before_exec=None):
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=before_exec)
            for _ in range(os.cpu_count() or 1)]


def end_all(processes):
    for p in processes:
        p.kill()
        p.wait()


busy = busy_loops()
try:
    run_under("a busy loop on every core")
finally:
    end_all(busy)

quota, why_not = CpuQuota.make("starfield-loaded-runs", cpus=1)
if quota is None:
    print(f"the quota load was not run: {why_not}")
else:
    try:
        busy = busy_loops(quota.join)
        try:
            run_under("one core's time for a busy loop per core and the runs", quota.join)
            print(f"the group was held off the processor in {quota.throttled_periods()} periods")
        finally:
            end_all(busy)
    finally:
        quota.remove()

if failures:
    sys.exit(1)
print("all passed")
