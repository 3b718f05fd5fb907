#!/usr/bin/env python3
"""Esc is never late or lost: after a burst of keys at the slowest setting
(each frame then lasts eleven refreshes), the type-ahead holds at most 15
keys, Esc among them, so the run ends within the closing fall's time and a
few frames, not after hundreds of frames.
usage: terminal_type_ahead.py /path/to/starfield"""
import os, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from pty_terminal import PtyTerminal

STARFIELD = os.path.realpath(sys.argv[1])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


t = PtyTerminal([STARFIELD, "-X"])
try:
    check(t.wait_for_output(b"\x1b[?1049h", 5), "no star field")
    t.type(b"]" * 10)  # setting 10, a key a frame
    t.pump(3.0)
    t.type(b"x" * 255 + b"\x1b")
    sent = time.monotonic()
    status = t.wait_for_end(60)
    check(status == 0, f"status {status}")
    if status is not None:
        # The fall takes about six seconds; 15 frames at setting 10 about 2.4.
        took = t.ended_at - sent
        print(f"Esc after a burst of 255 keys ended the run in {took:.1f} s")
        check(took < 15, f"Esc after a burst took {took:.1f} s to end the run")
finally:
    t.kill()

if failures:
    sys.exit(1)
print("all passed")
