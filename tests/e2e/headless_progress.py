#!/usr/bin/env python3
"""The progress line of a headless recording, on a pseudo-terminal: shown
on standard error when it is a terminal, drawn over itself with growing
figures, cleared at the end; never with --quiet or when standard error is
a file; blanked too when a signal ends the run at once; keys from the
terminal still end the run as documented.
usage: headless_progress.py /path/to/starfield"""
import os, pty, re, select, signal, subprocess, sys, tempfile, time

STARFIELD = os.path.realpath(sys.argv[1])
PROGRESS = re.compile(rb"\rstarfield: recording: (\d+) pictures, \d+:\d\d\.\d\d, [\d.]+ MB written")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


class Run:
    """The program with the pty as standard error (and as its input and
    output where asked); everything the pty shows is kept."""

    def __init__(self, arguments, keys_from_terminal=True, stdin_bytes=None, stderr_file=None):
        self.master, slave = pty.openpty()
        stdin = slave if keys_from_terminal else subprocess.PIPE
        stdout = slave if keys_from_terminal else subprocess.DEVNULL
        stderr = open(stderr_file, "wb") if stderr_file else slave
        self.process = subprocess.Popen([STARFIELD, "--display=none", "-X"] + arguments,
                                        stdin=stdin, stdout=stdout, stderr=stderr,
                                        start_new_session=True)
        os.close(slave)
        if stderr_file:
            stderr.close()
        if stdin_bytes is not None:
            self.process.stdin.write(stdin_bytes)
            self.process.stdin.close()
        self.output = bytearray()

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    data = b""
                self.output += data
                if not data and self.process.poll() is not None:
                    return

    def wait(self, seconds):
        end = time.monotonic() + seconds
        while self.process.poll() is None and time.monotonic() < end:
            self.pump(0.05)
        self.pump(0.2)
        return self.process.poll()

    def type(self, keys):
        os.write(self.master, keys)

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)


def pictures_shown(output):
    return [int(m.group(1)) for m in PROGRESS.finditer(output)]


def cleared_at_end(output):
    """The last line drawn is blanked (CR, blanks, CR) and nothing is drawn after it."""
    last = list(PROGRESS.finditer(output))[-1]
    rest = output[last.end():]
    blank = re.search(rb"\r +\r", rest)
    return blank is not None and b"starfield: recording" not in rest


work = tempfile.mkdtemp()
gif = os.path.join(work, "run.gif")
frames = os.path.join(work, "frames")

# Keys from the terminal: the run records until Esc, the line growing.
run = Run([f"--record={gif}", f"--frames={frames}"])
try:
    run.pump(2.0)
    shown = pictures_shown(run.output)
    check(len(shown) >= 3, f"keys from the terminal: {len(shown)} progress lines in 2 s")
    check(shown == sorted(shown) and len(set(shown)) == len(shown),
          f"keys from the terminal: the count does not grow: {shown[:10]}")
    run.type(b"s")
    run.pump(0.3)
    check(run.process.poll() is None, "keys from the terminal: 's' ended the run")
    run.type(b"\x1b")
    status = run.wait(20)
    check(status == 0, f"keys from the terminal: status {status} after Esc")
    if shown:
        check(cleared_at_end(run.output), "keys from the terminal: the line is not cleared at the end")
    with open(gif, "rb") as f:
        check(f.read()[-1:] == b";", "keys from the terminal: the GIF is not finished")
    # The bytes shown are those written: the last line's figure is at most the files' size.
    written = os.path.getsize(gif) + sum(os.path.getsize(os.path.join(frames, n))
                                         for n in os.listdir(frames))
    last = PROGRESS.findall(run.output)
    megabytes = float(re.findall(rb"([\d.]+) MB", run.output)[-1]) if last else 0
    check(0 < megabytes * 1e6 <= written + 10_000,
          f"keys from the terminal: {megabytes} MB shown, {written} bytes written")
finally:
    run.end()

# A crash signal sent from outside ends the run at once, and blanks the line
# on the way out, as a second ending signal does.
for name, signals in (("SIGSEGV", [signal.SIGSEGV]), ("a second ending signal", [signal.SIGTERM, signal.SIGHUP])):
    run = Run([f"--record={gif}"])
    try:
        run.pump(1.0)
        check(pictures_shown(run.output), f"{name}: no progress line before it")
        os.killpg(run.process.pid, signal.SIGSTOP)  # both signals wait for each other
        for number in signals:
            os.kill(run.process.pid, number)
        os.killpg(run.process.pid, signal.SIGCONT)
        status = run.wait(20)
        # Signals waiting together come lowest number first, so either may be the first.
        check(status in [-number for number in signals], f"{name}: status {status}")
        if pictures_shown(run.output):
            check(cleared_at_end(run.output), f"{name}: the line is left on the terminal")
    finally:
        run.end()

# Keys from a pipe: the run is over in a moment, and the line with it.
run = Run([f"--record={gif}"], keys_from_terminal=False, stdin_bytes=b"0" * 3000 + b"\x1b")
try:
    status = run.wait(30)
    check(status == 0, f"keys from a pipe: status {status}")
    check(len(pictures_shown(run.output)) >= 1, "keys from a pipe: no progress line")
    if pictures_shown(run.output):
        check(cleared_at_end(run.output), "keys from a pipe: the line is not cleared at the end")
finally:
    run.end()

# --quiet: nothing at all on the terminal.
run = Run([f"--record={gif}", "--quiet"])
try:
    run.pump(1.0)
    run.type(b"\x1b")
    status = run.wait(20)
    check(status == 0, f"--quiet: status {status}")
    check(b"starfield: recording" not in run.output, "--quiet: a progress line was shown")
finally:
    run.end()

# Standard error a file: no progress line in it.
log = os.path.join(work, "stderr")
run = Run([f"--record={gif}"], keys_from_terminal=False, stdin_bytes=b"0" * 300 + b"\x1b",
          stderr_file=log)
try:
    status = run.wait(30)
    check(status == 0, f"standard error a file: status {status}")
    with open(log, "rb") as f:
        check(f.read() == b"", "standard error a file: something was written to it")
finally:
    run.end()

subprocess.run(["rm", "-rf", work])
if failures:
    print(f"{len(failures)} failure(s)")
    sys.exit(1)
print("the progress line shows, grows and goes at the end")
