#!/usr/bin/env python3
"""Standard output that nobody reads never holds the run: an ending signal
ends it within a second, by that signal, and in the terminal display Esc
still ends it (the text that could not go out is reported lost). Standard
output is a pipe that the test fills and then never reads.
usage: terminal_stalled_reader.py /path/to/starfield"""
import fcntl, os, signal, subprocess, sys, tempfile, termios, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from pty_terminal import PtyTerminal

STARFIELD = os.path.realpath(sys.argv[1])
ALTERNATE = b"\x1b[?1049h"
F_SETPIPE_SZ = 1031
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def full_pipe():
    """A pipe whose buffer is full: the next write to it blocks."""
    read_end, write_end = os.pipe()
    try:
        fcntl.fcntl(write_end, F_SETPIPE_SZ, 4096)
    except OSError:
        pass  # a larger pipe only takes longer to fill
    flags = fcntl.fcntl(write_end, fcntl.F_GETFL)
    fcntl.fcntl(write_end, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    try:
        while True:
            os.write(write_end, b"x" * 4096)
    except BlockingIOError:
        pass
    try:
        while True:
            os.write(write_end, b"x")
    except BlockingIOError:
        pass
    fcntl.fcntl(write_end, fcntl.F_SETFL, flags)  # the program gets it blocking
    return read_end, write_end


def restored(t):
    lflag = t.line_settings()[3]
    return bool(lflag & termios.ICANON) and bool(lflag & termios.ECHO)


# The headless display with keys from a file: every "s" writes the speed
# line to standard output, which soon stops taking it.
with tempfile.TemporaryDirectory() as work:
    keys = os.path.join(work, "keys")
    with open(keys, "wb") as f:
        f.write(b"s" * 20000 + b"\x1b")
    for name in ("TERM", "INT"):
        number = getattr(signal, "SIG" + name)
        read_end, write_end = full_pipe()
        with open(keys, "rb") as k:
            run = subprocess.Popen([STARFIELD, "--display=none", "-X"], stdin=k,
                                   stdout=write_end, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            time.sleep(1.5)
            check(run.poll() is None, f"headless, SIG{name}: ended before the signal")
            sent = time.monotonic()
            run.send_signal(number)
            try:
                status = run.wait(timeout=10)
            except subprocess.TimeoutExpired:
                status = None
            took = time.monotonic() - sent
            check(status == -number, f"headless, SIG{name}: status {status}")
            check(took < 1.5, f"headless, SIG{name}: took {took:.1f} s to end")
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
            os.close(read_end)

# The terminal display with standard output a pipe: the speed line goes
# there, and the star field freezes when nothing reads it.
def stalled_terminal(what):
    read_end, write_end = full_pipe()
    errors = os.path.join(tempfile.gettempdir(), f"stalled-{os.getpid()}.err")
    t = PtyTerminal([STARFIELD, "-X"], stdout_fd=write_end, stderr_path=errors)
    os.close(write_end)
    ok = t.wait_for_output(ALTERNATE, 5)
    check(ok, f"{what}: no star field")
    t.pump(0.5)
    t.type(b"s")
    t.pump(1.0)
    check(t.status is None, f"{what}: ended after the speed line")
    return t, read_end, errors


for name in ("TERM", "INT"):
    number = getattr(signal, "SIG" + name)
    t, read_end, errors = stalled_terminal(f"terminal, SIG{name}")
    try:
        sent = time.monotonic()
        os.kill(t.pid, number)
        status = t.wait_for_end(10)
        check(status == 128 + number, f"terminal, SIG{name}: status {status}")
        if status is not None:
            took = t.ended_at - sent
            check(took < 1.5, f"terminal, SIG{name}: took {took:.1f} s to end")
        check(restored(t), f"terminal, SIG{name}: line settings not restored")
    finally:
        t.kill()
        os.close(read_end)
        os.unlink(errors)

t, read_end, errors = stalled_terminal("terminal, Esc")
try:
    sent = time.monotonic()
    t.type(b"\x1b")
    status = t.wait_for_end(20)
    check(status == 1, f"terminal, Esc: status {status} (the text was lost)")
    if status is not None:
        took = t.ended_at - sent
        check(took < 12, f"terminal, Esc: took {took:.1f} s to end")
    check(restored(t), "terminal, Esc: line settings not restored")
    with open(errors) as f:
        said = f.read()
    check("starfield: standard output:" in said, f"terminal, Esc: the loss not said: {said!r}")
finally:
    t.kill()
    os.close(read_end)
    os.unlink(errors)

if failures:
    sys.exit(1)
print("all passed")
