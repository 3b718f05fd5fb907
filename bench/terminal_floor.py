#!/usr/bin/env python3
"""The terminal display against its floor, in tmux at 80 x 25: the CPU of
a starfield run at the default pace, side by side with the floor program
(bench/terminal_floor.cpp) writing the very bytes that a run wrote, in as
many writes as it held pictures, at the same rate, with one sleep and one
write a picture. The two run at the same time, in one tmux server, and
are measured over the same seconds: each round's program records what it
writes (tmux pipe-pane) while the floor replays the round before's
recording (a first round only records). With --baseline OTHER/starfield,
that program runs beside them too, for a change to the terminal display.
The ratios are printed for each round, with the program's lateness and
skipped pictures from --stats; rounds go on until the ratios hold (the
middle half within 10 % of their median, at least 5 rounds) or 15 rounds
(--rounds) have run, and end with min / median / max and the load average.

usage: bench/terminal_floor.py [STARFIELD] [--seconds N] [--rounds MAX] [--baseline OTHER]
"""
import argparse, os, re, shutil, subprocess, sys, tempfile, time

from run_tools import (MAX_ROUNDS, MIN_ROUNDS, cpu_seconds, load_average, median, spread_text,
                       steady)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/release/starfield")
    parser.add_argument("--floor", default=None)
    parser.add_argument("--baseline", default=None)
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--rounds", type=int, default=MAX_ROUNDS)
    parser.add_argument("--size", default="80x25")
    a = parser.parse_args()
    binary = os.path.abspath(a.binary)
    floor = os.path.abspath(a.floor or os.path.join(os.path.dirname(binary), "bench", "terminal_floor"))
    baseline = os.path.abspath(a.baseline) if a.baseline else None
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

    def run_program(name, path, stats, recording=None):
        pid = start(name, f"exec {path} -X --stats 2>{stats}")
        if recording:
            tmux("pipe-pane", "-t", name, "-O", f"cat > {recording}")
        return pid

    def end_program(name, stats):
        tmux("send-keys", "-t", name, "Escape")
        for _ in range(200):
            if os.path.exists(stats) and os.path.getsize(stats) > 0:
                break
            time.sleep(0.05)
        tmux("kill-session", "-t", name)
        m = re.search(r"(\d+) pictures held.*?(\d+) shown late .*?, ([\d.]+) ms 99th "
                      r"percentile; (\d+) skipped", open(stats).read())
        return m.groups() if m else ("1", "?", "?", "?")

    def measure(pids):
        time.sleep(1.0)  # start-up left out
        c0, t0 = [cpu_seconds(p) for p in pids], time.monotonic()
        time.sleep(a.seconds)
        t = time.monotonic() - t0
        return [(cpu_seconds(p) - c) / t for p, c in zip(pids, c0)]

    print(f"tmux {columns} x {rows}, {a.seconds:g} s a measure, side by side, until the ratios "
          f"hold or {a.rounds} rounds; {load_average()}")
    header = f"  {'round':>5} {'program':>9} {'floor':>8} {'ratio':>6}"
    if baseline:
        header += f" {'baseline':>9} {'to it':>6}"
    print(header + f" {'late>1ms':>9} {'p99 ms':>7} {'skipped':>8}")
    ratios, to_baseline = [], []
    try:
        recording = os.path.join(work, "out0")
        stats = os.path.join(work, "stats0")
        run_program("program", binary, stats, recording)
        time.sleep(1.0 + a.seconds)
        held = end_program("program", stats)[0]
        for round_ in range(1, a.rounds + 1):
            if round_ > min(MIN_ROUNDS, a.rounds) and steady(ratios) and \
                    (not baseline or steady(to_baseline)):
                break
            replay, replay_held = recording, held
            recording = os.path.join(work, f"out{round_}")
            stats = os.path.join(work, f"stats{round_}")
            pids = [run_program("program", binary, stats, recording),
                    start("floor", f"exec {floor} {replay} {replay_held} 70")]
            if baseline:
                pids.append(run_program("baseline", baseline, os.path.join(work, f"base{round_}")))
            cpu = measure(pids)
            held, late, p99, skipped = end_program("program", stats)
            tmux("kill-session", "-t", "floor")
            if baseline:
                end_program("baseline", os.path.join(work, f"base{round_}"))
            ratio = cpu[0] / cpu[1] if cpu[1] > 0 else float("inf")
            ratios.append(ratio)
            line = f"  {round_:>5} {100 * cpu[0]:8.2f}% {100 * cpu[1]:7.2f}% {ratio:6.2f}"
            if baseline:
                to_baseline.append(cpu[0] / cpu[2] if cpu[2] > 0 else float("inf"))
                line += f" {100 * cpu[2]:8.2f}% {to_baseline[-1]:6.2f}"
            print(line + f" {late:>9} {p99:>7} {skipped:>8}")
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(work, ignore_errors=True)
    print(f"  {len(ratios)} rounds; {load_average()}")
    print(f"  ratio to the floor, min / median / max {spread_text(ratios, digits=2)} "
          "(target: median at most 2.5; program at most 1 % of a core)")
    if baseline:
        print(f"  ratio to the baseline, min / median / max {spread_text(to_baseline, digits=2)}")


if __name__ == "__main__":
    main()
