#!/usr/bin/env python3
"""Whole runs of starfield on a pseudo-terminal that answers like a modern
terminal (primary attributes, synchronized output, cell size in pixels).

Prints, side by side for several terminal sizes:
  - start-up: time to the first title line, and with -X to the first picture,
    beside the time that `true` takes to start and end on the same
    pseudo-terminal and the time to the first output of --version (process
    start and the program's loading), in interleaved starts, with each
    start's ratios to them
  - CPU seconds per second of animation at the default pace
  - bytes written per held picture, held pictures, late pictures, lateness p99
  - peak memory
and, for every speed setting at 80 x 25, the 99th percentile of lateness.

usage: bench/terminal_run.py [STARFIELD] [--seconds N] [--starts N] [--start-only]
"""
import argparse, fcntl, os, pty, re, select, shutil, signal, struct, sys, termios, time

from run_tools import load_average, median, spread_text

ANSWERS = [
    (b"\x1b[c", b"\x1b[?62;22c"),            # primary attributes: no sixel
    (b"\x1b[?2026$p", b"\x1b[?2026;2$y"),    # synchronized output: supported
    (b"\x1b[16t", b"\x1b[6;16;8t"),          # cell size: 16 x 8 pixels
]


class Run:
    def __init__(self, binary, columns, rows, args):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            env = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor")
            env.pop("TMUX", None)
            os.execve(binary, [binary] + args, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ,
                    struct.pack("HHHH", rows, columns, columns * 8, rows * 16))
        os.kill(self.pid, signal.SIGWINCH)
        self.start = time.monotonic()
        self.output = bytearray()
        self.scanned = 0
        self.marks = {}

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return True
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            now = time.monotonic() - self.start
            if not data:
                self.marks.setdefault("end", now)
                return False
            self.output += data
            for query, answer in ANSWERS:
                # Every primary attributes query is answered, as a terminal does:
                # the program follows each picture with one.
                repeated = query == b"\x1b[c"
                count = self.output.count(query, max(0, self.scanned - 16)) if repeated else 1
                if repeated or query not in self.marks:
                    if self.output.find(query, max(0, self.scanned - 16)) >= 0:
                        self.marks.setdefault(query, now)
                        os.write(self.fd, answer * count)
            self.scanned = len(self.output)
            self.marks.setdefault("output", now)
            if b"Tolvek" in self.output and "title" not in self.marks:
                self.marks["title"] = now
            alt = self.output.find(b"\x1b[?1049h")
            if alt >= 0 and len(self.output) - alt > 300 and "picture" not in self.marks:
                self.marks["picture"] = now

    def pump_until(self, done, seconds):
        end = time.monotonic() + seconds
        while not done(self) and time.monotonic() < end and self.pump(0.005):
            pass

    def cpu_seconds(self):
        # Time on a CPU in nanoseconds, user and system, finer than /proc/PID/stat.
        with open(f"/proc/{self.pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9

    def keys(self, data):
        os.write(self.fd, data)

    def finish(self, timeout=30):
        self.pump_until_exit(timeout)
        _, status = os.waitpid(self.pid, 0)
        return status

    def pump_until_exit(self, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.pump(0.2):
            pass


def stats_line(run):
    text = run.output.decode("utf-8", "replace")
    m = re.search(r"starfield: (\d+) pictures held.*?(\d+) shown late.*?lateness ([\d.]+) ms mean, "
                  r"([\d.]+) ms 99th.*?skipped.*?(\d+) bytes written.*?CPU ([\d.]+) s; peak memory (\d+) kB", text, re.S)
    return m.groups() if m else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/release/starfield")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--starts", type=int, default=15)
    parser.add_argument("--start-only", action="store_true")
    a = parser.parse_args()
    binary = os.path.abspath(a.binary)

    print(f"start-up (pseudo-terminal that answers at once), {a.starts} interleaved starts each, "
          f"min / median / max; {load_average()}")
    true = shutil.which("true")
    marks = {"true": [], "version": [], "title": [], "picture": []}
    for _ in range(a.starts):
        # The floors: a process that starts and ends on the same
        # pseudo-terminal, and this program writing one line.
        nothing = Run(true, 80, 25, [])
        nothing.pump_until_exit(5)
        os.waitpid(nothing.pid, 0)
        marks["true"].append(nothing.marks.get("end", float("nan")))
        version = Run(binary, 80, 25, ["--version"])
        version.pump_until_exit(5)
        os.waitpid(version.pid, 0)
        marks["version"].append(version.marks.get("output", float("nan")))
        title = Run(binary, 80, 25, [])
        title.pump_until(lambda r: "title" in r.marks, 2.0)
        title.keys(b"n")
        title.finish()
        marks["title"].append(title.marks.get("title", float("nan")))
        skip = Run(binary, 80, 25, ["-X"])
        skip.pump_until(lambda r: "picture" in r.marks, 2.0)
        skip.keys(b"\x1b")
        skip.finish()
        marks["picture"].append(skip.marks.get("picture", float("nan")))

    def per_start(name, floor):
        return [x / y for x, y in zip(marks[name], marks[floor]) if y > 0]

    print(f"  {'':38} {'ms':>24}   {'/ true':>18}   {'/ --version':>18}")
    rows = [("true to its end (the floor)", "true"), ("first output of --version", "version"),
            ("first title line", "title"), ("first picture, -X", "picture")]
    for label, name in rows:
        line = f"  {label:38} {spread_text(marks[name], scale=1000, digits=1):>24}"
        if name != "true":
            line += f"   {spread_text(per_start(name, 'true'), digits=2):>18}"
        if name in ("title", "picture"):
            line += f"   {spread_text(per_start(name, 'version'), digits=2):>18}"
        print(line)
    print(f"  targets: the first title line and the first picture each at most 1.5 x the first "
          f"output of --version (median of the starts' ratios: "
          f"{median(per_start('title', 'version')):.2f}, {median(per_start('picture', 'version')):.2f})")
    if a.start_only:
        return

    print(f"\nanimation at the default pace for {a.seconds:g} s, then Esc and the fall")
    print(f"  {'size':>9} {'CPU/s':>8} {'held':>6} {'late':>5} {'p99 ms':>7} {'bytes/pic':>10} {'peak kB':>8}")
    for columns, rows in [(80, 25), (160, 50), (320, 100)]:
        run = Run(binary, columns, rows, ["-X", "--stats"])
        run.pump(1.0)
        cpu0, t0 = run.cpu_seconds(), time.monotonic()
        run.pump(a.seconds)
        cpu1, t1 = run.cpu_seconds(), time.monotonic()
        run.keys(b"\x1b")
        run.finish()
        s = stats_line(run)
        held, late, _, p99, written, _, peak = s if s else ("?",) * 7
        per = int(written) / max(1, int(held)) if s else float("nan")
        print(f"  {columns:>4} x {rows:<3} {100 * (cpu1 - cpu0) / (t1 - t0):7.2f}% {held:>6} {late:>5} "
              f"{p99:>7} {per:10.0f} {peak:>8}")
    print("  targets: CPU at most 1% at 80 x 25 and 3% at 320 x 100; 99% on view within 1 ms;"
          " peak memory at most 8 MB")

    print("\nlateness by speed setting at 80 x 25 (3 s at the setting, then the fall)")
    for setting in range(11):
        run = Run(binary, 80, 25, ["-X", "--stats"])
        run.pump(0.3)
        run.keys(b"]" * setting)
        run.pump(3.0)
        run.keys(b"\x1b")
        run.finish()
        s = stats_line(run)
        print(f"  setting {setting:2}: held {s[0]:>5}, late {s[1]:>3}, 99th percentile {s[3]} ms"
              if s else f"  setting {setting:2}: no stats")


if __name__ == "__main__":
    main()
