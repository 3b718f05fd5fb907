#!/usr/bin/python3
"""Whole runs of the sixel picture in a real terminal: xterm as a VT340
(80 x 25) under a private Xvfb, running `starfield -X --stats` for N
seconds, then Esc. Prints for each round the program's CPU as a share of
one core and, from --stats, the pictures held, those on view more than
1 ms after their refresh, the 99th percentile of that lateness and the
pictures skipped (target: 99 % within 1 ms, CPU at most 3 %). With
--baseline OTHER/starfield the rounds alternate between the two programs.
Rounds go on until the CPU figures (and the ratio to the baseline) hold,
the middle half within 10 % of the median after at least 5 rounds, or 15
rounds (--rounds) have run; min / median / max end it, with the load.

usage: bench/sixel_xterm_run.py [STARFIELD] [--seconds N] [--rounds MAX] [--baseline OTHER]
"""
import argparse, os, re, shutil, sys, tempfile

from run_tools import (MAX_ROUNDS, MIN_ROUNDS, load_average, run_in_terminal, spread_text,
                       start_xvfb, steady)


def xterm_vt340(shell_command):
    return ["xterm", "-ti", "vt340", "-geometry", "80x25", "-e", "sh", "-c", shell_command]


def one_run(binary, seconds, work, env):
    cpu, text = run_in_terminal(xterm_vt340, binary, seconds, work, env)
    m = re.search(r"(\d+) pictures held.*?(\d+) shown late .*?, ([\d.]+) ms 99th "
                  r"percentile; (\d+) skipped", text)
    return (cpu, *map(float, m.groups())) if m else (cpu, float("nan"), float("nan"),
                                                      float("nan"), float("nan"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/release/starfield")
    parser.add_argument("--baseline", default=None)
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--rounds", type=int, default=MAX_ROUNDS)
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
    print(f"xterm -ti vt340, 80 x 25, {a.seconds:g} s a run, until the figures hold or "
          f"{a.rounds} rounds; {load_average()}")
    print(f"  {'run':<10} {'CPU':>7} {'held':>6} {'late':>5} {'on time':>8} {'p99 ms':>7} {'skipped':>8}")
    try:
        for round_ in range(a.rounds):
            cpus = [[r[0] for r in rows] for rows in results.values()]
            ratios = [x / y for x, y in zip(*cpus)] if a.baseline else []
            if round_ >= MIN_ROUNDS and steady(cpus[0]) and (not a.baseline or steady(ratios)):
                break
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
    print(f"  {len(results['starfield'])} rounds; {load_average()}; min / median / max:")
    for name, rows in results.items():
        print(f"  {name}: CPU {spread_text([r[0] for r in rows], ' % of a core', 100, 2)}, "
              f"within 1 ms {spread_text([r[1] for r in rows], ' %', digits=1)}, "
              f"p99 {spread_text([r[2] for r in rows], ' ms', digits=2)}")
    if a.baseline:
        cpus = [[r[0] for r in rows] for rows in results.values()]
        print(f"  CPU to the baseline's: {spread_text([x / y for x, y in zip(*cpus)], digits=2)}")
    print("  targets: 99 % within 1 ms; CPU at most 3 % of a core")


if __name__ == "__main__":
    main()
