#!/usr/bin/env python3
"""The terminal at its limits, on a pseudo-terminal: one that stops reading
cannot hold the run (every ending signal, and Esc, still end it, in bounded
time, with the terminal restored); answers that come late do not reach the
shell; standard input a terminal without a controlling terminal is a
terminal like any other; absurd window sizes are laid out against a bound,
in bounded memory;
a one-cell terminal costs no more than a usual one.
usage: terminal_output_limits.py /path/to/starfield"""
import os, signal, sys, tempfile, termios, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from pty_terminal import PtyTerminal

STARFIELD = os.path.realpath(sys.argv[1])
ALTERNATE = b"\x1b[?1049h"
MAIN = b"\x1b[?1049l"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def restored(t):
    lflag = t.line_settings()[3]
    return bool(lflag & termios.ICANON) and bool(lflag & termios.ECHO)


def start_stars(t, what):
    ok = t.wait_for_output(ALTERNATE, 5)
    t.pump(1.0)
    check(ok and t.status is None, f"{what}: no star field")
    return ok


# A terminal that stops reading: the program cannot write, yet an ending
# signal ends it within about a second, by that signal.
for name in ("TERM", "INT", "HUP", "QUIT"):
    number = getattr(signal, "SIG" + name)
    t = PtyTerminal([STARFIELD, "-X"])
    try:
        if start_stars(t, f"stalled, SIG{name}"):
            t.reading = False
            t.pump(2.0)  # long enough to fill every buffer on the way
            check(t.status is None, f"stalled, SIG{name}: ended before the signal")
            sent = time.monotonic()
            os.kill(t.pid, number)
            status = t.wait_for_end(10)
            check(status == 128 + number, f"stalled, SIG{name}: status {status}")
            if status is not None:
                took = t.ended_at - sent
                check(took < 3, f"stalled, SIG{name}: took {took:.1f} s to end")
            check(restored(t), f"stalled, SIG{name}: line settings not restored")
    finally:
        t.kill()

# Esc while the terminal does not read: the fall runs at its own pace and
# the run ends (the fall takes about six seconds).
t = PtyTerminal([STARFIELD, "-X"])
try:
    if start_stars(t, "stalled, Esc"):
        t.reading = False
        t.pump(1.0)
        sent = time.monotonic()
        t.type(b"\x1b")
        status = t.wait_for_end(20)
        check(status == 0, f"stalled, Esc: status {status}")
        if status is not None:
            took = t.ended_at - sent
            check(took < 10, f"stalled, Esc: took {took:.1f} s to end")
        check(restored(t), "stalled, Esc: line settings not restored")
finally:
    t.kill()

# Answers to the start-up queries that come 0.2 s late, and a run that
# ends at once ("n" at the title): nothing is left for the shell to read.
t = PtyTerminal([STARFIELD], answer_delay=0.2)
try:
    check(t.wait_for_output(b"Quits.", 5), "late answers: no title")
    t.type(b"n")
    status = t.wait_for_end(5)
    check(status == 0, f"late answers: status {status}")
    t.pump(0.5)  # whatever else the terminal still had to say
    left = t.left_in_input()
    check(left == b"", f"late answers: left for the shell: {left!r}")
finally:
    t.kill()

# No controlling terminal, standard input a terminal, standard output a
# file: the run shows on standard input's terminal in raw mode, paced in
# real time, and Esc ends it.
with tempfile.TemporaryDirectory() as work:
    out = os.path.join(work, "out.txt")
    t = PtyTerminal([STARFIELD, "-X"], controlling=False, stdout_path=out)
    try:
        if start_stars(t, "no controlling terminal"):
            check(not t.line_settings()[3] & termios.ICANON,
                  "no controlling terminal: no raw mode")
            before = t.cpu_seconds()
            t.pump(2.0)
            cpu = (t.cpu_seconds() - before) / 2.0
            check(cpu < 0.3, f"no controlling terminal: {cpu:.0%} of a core")
            t.type(b"\x1b")
            status = t.wait_for_end(15)
            check(status == 0, f"no controlling terminal: status {status}")
            check(restored(t), "no controlling terminal: line settings not restored")
    finally:
        t.kill()

# Window sizes no screen has, under an address-space limit: laid out
# against the bound, the run goes on and ends as usual.
sanitized = b"__asan" in open(STARFIELD, "rb").read()
if not sanitized:  # the sanitizers reserve far more address space than any limit allows
    for columns, rows in ((30000, 10000), (65535, 65535)):
        what = f"{columns} x {rows}"
        t = PtyTerminal([STARFIELD, "-X"], columns=columns, rows=rows,
                        address_space=1 << 30)
        try:
            if start_stars(t, what):
                t.type(b"\x1b")
                status = t.wait_for_end(15)
                check(status == 0, f"{what}: status {status}")
                check(MAIN in t.output[-4096:], f"{what}: main screen not back")
                check(restored(t), f"{what}: line settings not restored")
        finally:
            t.kill()

    # Memory that runs out all the same (here in laying out a picture at the
    # cap, where a usual terminal's run takes less than this) ends the run
    # through its one way out, the terminal restored.
    with tempfile.TemporaryDirectory() as work:
        errors = os.path.join(work, "err")
        t = PtyTerminal([STARFIELD, "-X"], columns=2000, rows=2000, address_space=22 << 20,
                        stderr_path=errors, pixels=(40000, 60000))
        try:
            status = t.wait_for_end(10)
            check(status == 3, f"out of memory: status {status}")
            check(MAIN in t.output[-4096:], "out of memory: main screen not back")
            check(restored(t), "out of memory: line settings not restored")
            with open(errors) as f:
                check("starfield: out of memory" in f.read(), "out of memory: not said")
        finally:
            t.kill()

# An enormous window that answers no query, in kitty and in a terminal of
# cells: the picture is laid out at its cap, memory stays under 64 MB, the
# picture goes on view, and Esc, or one SIGTERM, ends the run as usual.
for name, environment in (("kitty", {"TERM": "xterm-kitty", "KITTY_WINDOW_ID": "1"}),
                          ("cells", {"TERM": "xterm-256color"})):
    for ending in ("Esc", "SIGTERM"):
        what = f"enormous {name} window, {ending}"
        t = PtyTerminal([STARFIELD, "-X"], columns=1999, rows=1999, pixels=(65535, 65535),
                        environment=environment, answers=False)
        try:
            peak = 0
            for _ in range(30):
                t.pump(0.1)
                peak = max(peak, t.peak_memory_mb())
            check(t.status is None, f"{what}: ended by itself, status {t.status}")
            check(len(t.output) > 100_000, f"{what}: only {len(t.output)} bytes of picture")
            sent = time.monotonic()
            if ending == "Esc":
                t.type(b"\x1b")
            else:
                os.kill(t.pid, signal.SIGTERM)
            while t.status is None and time.monotonic() - sent < 20:
                t.pump(0.1)
                peak = max(peak, t.peak_memory_mb())
            want = 0 if ending == "Esc" else 128 + signal.SIGTERM
            check(t.status == want, f"{what}: status {t.status}")
            limit = 10 if ending == "Esc" else 3
            if t.status is not None:
                took = t.ended_at - sent
                check(took < limit, f"{what}: took {took:.1f} s to end")
            print(f"{what}: peak memory {peak:.1f} MB")
            check(0 < peak < 64, f"{what}: {peak:.1f} MB of memory")
            check(restored(t), f"{what}: line settings not restored")
        finally:
            t.kill()

# A one-cell terminal: the picture costs no more than in a usual one.
for columns, rows in ((1, 1), (2, 1)):
    t = PtyTerminal([STARFIELD, "-X"], columns=columns, rows=rows)
    try:
        if start_stars(t, f"{columns} x {rows}"):
            before = t.cpu_seconds()
            t.pump(2.0)
            cpu = (t.cpu_seconds() - before) / 2.0
            check(cpu < 0.15, f"{columns} x {rows}: {cpu:.0%} of a core")
    finally:
        t.kill()

if failures:
    sys.exit(1)
print("all passed")
