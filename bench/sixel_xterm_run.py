#!/usr/bin/python3
"""Whole runs of the sixel picture in a real terminal: xterm as a VT340
(80 x 25) under a private Xvfb, running `starfield -X --stats` for N
seconds, then Esc. Prints for each round the program's CPU as a share of
one core and, from --stats, the pictures held, those on view more than
1 ms after their refresh, the 99th percentile of that lateness and the
pictures skipped (target: 99 % within 1 ms, CPU at most 3 %). With
--baseline OTHER/starfield the rounds alternate between the two programs,
and the medians of both are printed side by side.

usage: bench/sixel_xterm_run.py [STARFIELD] [--seconds N] [--rounds N] [--baseline OTHER]
"""
import argparse, os, re, shutil, subprocess, sys, tempfile, time

from run_tools import cpu_seconds, median, start_xvfb


def one_run(binary, seconds, work, env):
    pidfile, stats = os.path.join(work, "pid"), os.path.join(work, "stats")
    for f in (pidfile, stats):
        if os.path.exists(f):
            os.remove(f)
    xterm = subprocess.Popen(["xterm", "-ti", "vt340", "-geometry", "80x25", "-e", "sh", "-c",
                              f'echo $$ >{pidfile}; exec {binary} -X --stats 2>{stats}'], env=env)
    try:
        for _ in range(100):
            if os.path.exists(pidfile) and os.path.getsize(pidfile) > 0:
                break
            time.sleep(0.05)
        pid = int(open(pidfile).read())
        time.sleep(1.0)  # start-up left out
        c0, t0 = cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        cpu = (cpu_seconds(pid) - c0) / (time.monotonic() - t0)
        window = subprocess.run(["xdotool", "search", "--pid", str(xterm.pid)], env=env,
                                capture_output=True, text=True).stdout.split()
        # No window manager: the pointer gives the focus; xterm takes real keys only.
        if window:
            subprocess.run(["xdotool", "mousemove", "--window", window[0], "50", "50"], env=env)
            subprocess.run(["xdotool", "windowfocus", window[0]], env=env)
        subprocess.run(["xdotool", "key", "Escape"], env=env)
        for _ in range(200):
            if os.path.exists(stats) and os.path.getsize(stats) > 0:
                break
            time.sleep(0.05)
        text = open(stats).read() if os.path.exists(stats) else ""
    finally:
        xterm.terminate()
        xterm.wait()
    m = re.search(r"(\d+) pictures held.*?(\d+) shown late .*?, ([\d.]+) ms 99th "
                  r"percentile; (\d+) skipped", text)
    return (cpu, *map(float, m.groups())) if m else (cpu, float("nan"), float("nan"),
                                                      float("nan"), float("nan"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/release/starfield")
    parser.add_argument("--baseline", default=None)
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--rounds", type=int, default=3)
    a = parser.parse_args()
    for tool in ("Xvfb", "xterm", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")
    programs = [("starfield", os.path.abspath(a.binary))]
    if a.baseline:
        programs.append(("baseline", os.path.abspath(a.baseline)))
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.pop("TMUX", None)
    work = tempfile.mkdtemp()
    results = {name: [] for name, _ in programs}
    print(f"xterm -ti vt340, 80 x 25, {a.seconds:g} s a run, {a.rounds} rounds")
    print(f"  {'run':<10} {'CPU':>7} {'held':>6} {'late':>5} {'on time':>8} {'p99 ms':>7} {'skipped':>8}")
    try:
        for _ in range(a.rounds):
            for name, binary in programs:
                cpu, held, late, p99, skipped = one_run(binary, a.seconds, work, env)
                on_time = 100 * (1 - late / held) if held == held and held > 0 else float("nan")
                results[name].append((cpu, on_time, p99))
                print(f"  {name:<10} {100 * cpu:6.2f}% {held:6.0f} {late:5.0f} {on_time:7.1f}% "
                      f"{p99:7.2f} {skipped:8.0f}")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    for name, rows in results.items():
        print(f"  median {name}: CPU {100 * median([r[0] for r in rows]):.2f}% of a core, "
              f"{median([r[1] for r in rows]):.1f}% within 1 ms, p99 {median([r[2] for r in rows]):.2f} ms")
    print("  targets: 99 % within 1 ms; CPU at most 3 % of a core")


if __name__ == "__main__":
    main()
