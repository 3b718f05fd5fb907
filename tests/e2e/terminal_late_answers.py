#!/usr/bin/env python3
"""No terminal answer reaches the shell, however late it comes within the
bound that covers slow terminals (2 s): with answers 0.6 to 1.5 s late, a
run left at once with "n" at the title, and a run ended with Esc, leave
nothing in the terminal's input for the shell and nothing echoed on its
screen.
usage: terminal_late_answers.py /path/to/starfield"""
import os, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from pty_terminal import PtyTerminal

STARFIELD = os.path.realpath(sys.argv[1])
ANSWER = b"[?62;22c"  # what the terminal answers; the program never writes it
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def nothing_left(t, what):
    t.pump(2.0)  # whatever the terminal still had to say
    left = t.left_in_input()
    check(left == b"", f"{what}: left for the shell: {left!r}")
    check(ANSWER not in t.output, f"{what}: an answer was echoed")


for delay in ((0.6, 0.6), (1.0, 1.0), (1.5, 1.5), (0.6, 1.5), (0.6, 1.5)):
    what = f"'n' at the title, answers {delay[0]}-{delay[1]} s late"
    t = PtyTerminal([STARFIELD], answer_delay=delay)
    try:
        check(t.wait_for_output(b"Quits.", 5), f"{what}: no title")
        t.type(b"n")
        typed = time.monotonic()
        status = t.wait_for_end(6)
        check(status == 0, f"{what}: status {status}")
        if status is not None:
            check(t.ended_at - typed < 3, f"{what}: took {t.ended_at - typed:.1f} s to end")
        nothing_left(t, what)
    finally:
        t.kill()

for run in range(2):
    what = f"Esc in the star field, answers 0.6-1.5 s late (run {run + 1})"
    t = PtyTerminal([STARFIELD, "-X", "--refresh=350"], answer_delay=(0.6, 1.5))
    try:
        check(t.wait_for_output(b"\x1b[?1049h", 5), f"{what}: no star field")
        t.pump(1.5)
        t.type(b"\x1b")
        status = t.wait_for_end(15)
        check(status == 0, f"{what}: status {status}")
        nothing_left(t, what)
    finally:
        t.kill()

if failures:
    sys.exit(1)
print("all passed")
