#!/usr/bin/env python3
"""The terminal display against its floor, in tmux at 80 x 25: the CPU of
a starfield run at the default pace, side by side with the floor program
(bench/terminal_floor.cpp) writing the very bytes that run wrote, in as
many writes as it held pictures, at the same rate, with one sleep and one
write a picture. Each round records the
program's output (tmux pipe-pane) while measuring it, then replays that
output through the floor; the ratio of the two is printed for each round,
with the program's lateness and skipped pictures from --stats.

usage: bench/terminal_floor.py [STARFIELD] [--seconds N] [--rounds N]
"""
import argparse, os, re, shutil, subprocess, sys, tempfile, time


def cpu_seconds(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/release/starfield")
    parser.add_argument("--floor", default=None)
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--size", default="80x25")
    a = parser.parse_args()
    binary = os.path.abspath(a.binary)
    floor = os.path.abspath(a.floor or os.path.join(os.path.dirname(binary), "bench", "terminal_floor"))
    if not shutil.which("tmux"):
        sys.exit("tmux is not installed")
    columns, rows = a.size.split("x")
    work = tempfile.mkdtemp()
    socket = f"starfield-floor-{os.getpid()}"

    def tmux(*args, check=True):
        return subprocess.run(["tmux", "-L", socket, "-f", "/dev/null", *args], check=check,
                              capture_output=True, text=True).stdout.strip()

    def start(name, command):
        tmux("new-session", "-d", "-s", name, "-x", columns, "-y", rows, command)
        tmux("set-option", "-t", name, "remain-on-exit", "on")
        return int(tmux("display", "-p", "-t", name, "#{pane_pid}"))

    def measure(pid):
        time.sleep(1.0)  # start-up left out
        c0, t0 = cpu_seconds(pid), time.monotonic()
        time.sleep(a.seconds)
        return (cpu_seconds(pid) - c0) / (time.monotonic() - t0)

    print(f"tmux {columns} x {rows}, {a.seconds:g} s a measure, {a.rounds} rounds")
    print(f"  {'round':>5} {'program':>9} {'floor':>8} {'ratio':>6} {'late>1ms':>9} {'p99 ms':>7} {'skipped':>8}")
    ratios = []
    try:
        for round_ in range(1, a.rounds + 1):
            recording = os.path.join(work, f"out{round_}")
            stats = os.path.join(work, f"stats{round_}")
            pid = start("program", f"exec {binary} -X --stats 2>{stats}")
            tmux("pipe-pane", "-t", "program", "-O", f"cat > {recording}")
            program = measure(pid)
            tmux("send-keys", "-t", "program", "Escape")
            for _ in range(200):
                if os.path.exists(stats) and os.path.getsize(stats) > 0:
                    break
                time.sleep(0.05)
            tmux("kill-session", "-t", "program")
            text = open(stats).read()
            m = re.search(r"(\d+) pictures held.*?(\d+) shown late .*?, ([\d.]+) ms 99th "
                          r"percentile; (\d+) skipped", text)
            held, late, p99, skipped = m.groups() if m else ("1", "?", "?", "?")
            pid = start("floor", f"exec {floor} {recording} {held} 70")
            floor_cpu = measure(pid)
            tmux("kill-session", "-t", "floor")
            ratio = program / floor_cpu if floor_cpu > 0 else float("inf")
            ratios.append(ratio)
            print(f"  {round_:>5} {100 * program:8.2f}% {100 * floor_cpu:7.2f}% {ratio:6.2f} "
                  f"{late:>9} {p99:>7} {skipped:>8}")
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)
    ratios.sort()
    print(f"  median ratio {ratios[len(ratios) // 2]:.2f} (target at most 2.5; program at most 1 % of a core)")


if __name__ == "__main__":
    main()
