#!/usr/bin/env python3
"""Signals that end a run in a bare terminal (a pseudo-terminal with no
terminal emulator's help): every signal whose default ends the process,
SIGTRAP among them, leaves the line settings as found, the main screen
back and the cursor shown; a crash signal sent from outside during a
recording leaves no temporary file, and the GIF that was there unchanged.
usage: terminal_ending_signals.py /path/to/starfield"""
import glob, os, signal, sys, tempfile, termios

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from pty_terminal import PtyTerminal

STARFIELD = os.path.realpath(sys.argv[1])
ALTERNATE = b"\x1b[?1049h"
MAIN = b"\x1b[?1049l"
HIDDEN = b"\x1b[?25l"
SHOWN = b"\x1b[?25h"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def terminal_restored(t, found, what):
    check(t.line_settings() == found, f"{what}: line settings not as found")
    out = bytes(t.output)
    check(out.rfind(MAIN) > out.rfind(ALTERNATE), f"{what}: left on the alternate screen")
    check(out.rfind(SHOWN) > out.rfind(HIDDEN), f"{what}: cursor left hidden")


def run_and_signal(name, arguments, what):
    """Starts the star field, sends SIG<name> once it moves; returns the
    terminal, its line settings before the run, and the status."""
    number = signal.Signals["SIG" + name].value
    t = PtyTerminal([STARFIELD, "-X"] + arguments)
    found = t.line_settings()
    started = t.wait_for_output(ALTERNATE, 5)
    t.pump(1.0)
    check(started and t.status is None, f"{what}: no star field")
    os.kill(t.pid, number)
    status = t.wait_for_end(10)
    check(status == 128 + number, f"{what}: status {status}, not {128 + number}")
    return t, found


for name in ("TRAP", "SYS", "XCPU", "VTALRM", "STKFLT"):
    t = None
    try:
        t, found = run_and_signal(name, [], f"SIG{name}")
        terminal_restored(t, found, f"SIG{name}")
    finally:
        if t:
            t.kill()

# A crash signal sent with kill during a recording: the core dump comes at
# once, the GIF as far as written is dropped with its temporary file.
work = tempfile.mkdtemp()
try:
    gif = os.path.join(work, "run.gif")
    for name in ("SEGV", "ABRT", "BUS", "FPE", "ILL"):
        with open(gif, "w") as f:
            f.write("an earlier recording")
        t = None
        try:
            t, found = run_and_signal(name, [f"--record={gif}"], f"SIG{name} while recording")
            terminal_restored(t, found, f"SIG{name} while recording")
            left = glob.glob(os.path.join(work, ".run.gif.*"))
            check(not left, f"SIG{name} while recording: left {left}")
            with open(gif) as f:
                check(f.read() == "an earlier recording", f"SIG{name}: the earlier GIF changed")
        finally:
            if t:
                t.kill()
            for path in glob.glob(os.path.join(work, ".run.gif.*")):
                os.unlink(path)
finally:
    for path in glob.glob(os.path.join(work, "*")) + glob.glob(os.path.join(work, ".*")):
        os.unlink(path)
    os.rmdir(work)

if failures:
    print(f"{len(failures)} failure(s)")
    sys.exit(1)
print("ending signals restore a bare terminal and leave no temporary file")
