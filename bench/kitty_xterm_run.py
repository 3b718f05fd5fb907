#!/usr/bin/python3
"""Whole runs of the program in kitty beside the same in xterm: both at
80 x 25 cells under one private Xvfb, running `starfield -X --stats` for N
seconds, then Esc, by turns (kitty, xterm, kitty, ...). Kitty gets real
pixels through its graphics protocol, xterm Unicode cells. Prints for each
round the program's CPU as a share of one core and, from --stats, the
pictures held and skipped, then the medians and the ratio of the two CPU
medians (target: kitty at most 3 x xterm). With --baseline OTHER/starfield
that program runs in kitty in the same rounds, for a change to the kitty
picture. Kitty renders in software under Xvfb and is heavy: the figure
here is the program's own CPU, not the terminal's.

usage: bench/kitty_xterm_run.py [STARFIELD] [--seconds N] [--rounds N] [--baseline OTHER]
"""
import argparse, os, re, shutil, sys, tempfile

from run_tools import median, run_in_terminal, start_xvfb


def terminal_command(terminal, shell_command):
    if terminal == "kitty":
        return ["kitty", "-o", "remember_window_size=no", "-o", "initial_window_width=80c",
                "-o", "initial_window_height=25c", "sh", "-c", shell_command]
    return ["xterm", "-geometry", "80x25", "-e", "sh", "-c", shell_command]


def one_run(terminal, binary, seconds, work, env):
    # kitty's start-up, in software, is slow: it is left out.
    cpu, text = run_in_terminal(lambda command: terminal_command(terminal, command), binary,
                                seconds, work, env, settle=2.0, patience=20.0)
    held = re.search(r"(\d+) pictures held", text)
    skipped = re.search(r"(\d+) skipped", text)
    nan = float("nan")
    return (cpu, float(held.group(1)) if held else nan,
            float(skipped.group(1)) if skipped else nan)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/release/starfield")
    parser.add_argument("--baseline", default=None)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--rounds", type=int, default=3)
    a = parser.parse_args()
    for tool in ("Xvfb", "xterm", "kitty", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")
    runs = [("kitty", "kitty", os.path.abspath(a.binary)),
            ("xterm", "xterm", os.path.abspath(a.binary))]
    if a.baseline:
        runs.append(("kitty base", "kitty", os.path.abspath(a.baseline)))
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1")
    for name in ("TMUX", "KITTY_WINDOW_ID", "KITTY_PID"):
        env.pop(name, None)
    work = tempfile.mkdtemp()
    results = {name: [] for name, _, _ in runs}
    print(f"kitty beside xterm, 80 x 25 cells, {a.seconds:g} s a run, {a.rounds} rounds")
    print(f"  {'run':<11} {'CPU':>7} {'held':>6} {'skipped':>8}")
    try:
        for _ in range(a.rounds):
            for name, terminal, binary in runs:
                cpu, held, skipped = one_run(terminal, binary, a.seconds, work, env)
                results[name].append(cpu)
                print(f"  {name:<11} {100 * cpu:6.2f}% {held:6.0f} {skipped:8.0f}", flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    medians = {name: median(cpus) for name, cpus in results.items()}
    for name, value in medians.items():
        print(f"  median {name}: CPU {100 * value:.2f}% of a core")
    print(f"  kitty / xterm: {medians['kitty'] / medians['xterm']:.2f} (target at most 3)")
    if a.baseline:
        print(f"  kitty / kitty base: {medians['kitty'] / medians['kitty base']:.2f}")


if __name__ == "__main__":
    main()
