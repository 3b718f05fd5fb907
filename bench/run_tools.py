"""What the whole-run benchmarks share: a private Xvfb, a run of the
program in a terminal under it, a process's CPU time, the median of a
round's figures, and rounds that interleave the things compared until their
figures hold.

Run as a program it times shell commands in interleaved rounds (for the
shell scripts among the benchmarks):
  bench/run_tools.py rounds NAME=COMMAND ... [--ratio A/B ...]
prints each command's processor time (its own and its children's, user and
system) as min / median / max over the rounds, each ratio A/B as the
median of the rounds' ratios, and the load average."""
import os, subprocess, sys, time


def start_xvfb(screen="1280x1024x24"):
    """An Xvfb on a display number it picks itself: (process, ":N")."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen,
                             "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def _wait_for_file(path, seconds):
    deadline = time.monotonic() + seconds
    while not (os.path.exists(path) and os.path.getsize(path) > 0):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def run_in_terminal(terminal_command, binary, seconds, work, env, settle=1.0, patience=10.0):
    """Runs `binary -X --stats` in the terminal that terminal_command(SHELL
    COMMAND) starts on env's X server, types Esc after `seconds` and returns
    the program's share of a core over those seconds (the first `settle`
    seconds, its start-up, left out) and what --stats printed. `patience`
    bounds the waits for the start and for the end."""
    pidfile, stats = os.path.join(work, "pid"), os.path.join(work, "stats")
    for f in (pidfile, stats):
        if os.path.exists(f):
            os.remove(f)
    command = f'echo $$ >{pidfile}; exec {binary} -X --stats 2>{stats}'
    terminal = subprocess.Popen(terminal_command(command), env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not _wait_for_file(pidfile, patience):
            sys.exit(f"the program did not start in {terminal_command('')[0]}")
        pid = int(open(pidfile).read())
        time.sleep(settle)
        c0, t0 = cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        cpu = (cpu_seconds(pid) - c0) / (time.monotonic() - t0)
        windows = subprocess.run(["xdotool", "search", "--pid", str(terminal.pid)], env=env,
                                 capture_output=True, text=True).stdout.split()
        # No window manager: the pointer gives the focus; xterm takes real keys only.
        if windows:
            subprocess.run(["xdotool", "mousemove", "--window", windows[-1], "50", "50"], env=env)
            subprocess.run(["xdotool", "windowfocus", windows[-1]], env=env)
        subprocess.run(["xdotool", "key", "Escape"], env=env)
        _wait_for_file(stats, patience)
        text = open(stats).read() if os.path.exists(stats) else ""
    finally:
        terminal.terminate()
        terminal.wait()
    return cpu, text


def cpu_seconds(pid):
    """Time on a CPU, user and system, finer than /proc/PID/stat."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def load_average():
    """The machine's load over the last 1, 5 and 15 minutes, as printed."""
    return "load average %.2f, %.2f, %.2f" % os.getloadavg()


# A round's figures hold when the middle half of them lies within this
# fraction of their median, after at least MIN_ROUNDS rounds; no run goes on
# past MAX_ROUNDS.
SPREAD = 0.10
MIN_ROUNDS = 5
MAX_ROUNDS = 15


def steady(values, spread=SPREAD):
    """Whether the middle half of the values lies within spread of their median."""
    if len(values) < MIN_ROUNDS:
        return False
    ordered = sorted(values)
    middle = median(ordered)
    low, high = ordered[len(ordered) // 4], ordered[(3 * len(ordered)) // 4]
    return middle > 0 and (middle - low) <= spread * middle and (high - middle) <= spread * middle


def interleaved_rounds(measures, watched, min_rounds=MIN_ROUNDS, max_rounds=MAX_ROUNDS,
                       spread=SPREAD):
    """Runs each measure (a name and a function that returns a figure) once a
    round, in turn (A B A B ...), until every watched series (a function of
    the figures so far, such as a ratio a round) is steady or max_rounds
    have run. Returns the figures: a list a name."""
    figures = {name: [] for name, _ in measures}
    rounds = 0
    while rounds < max_rounds:
        for name, measure in measures:
            figures[name].append(measure())
        rounds += 1
        if rounds >= min_rounds and all(steady(w(figures), spread) for w in watched):
            break
    return figures


def ratios(figures, a, b):
    """The ratio a / b of each round."""
    return [x / y if y > 0 else float("inf") for x, y in zip(figures[a], figures[b])]


def spread_text(values, unit="", scale=1.0, digits=3):
    """min / median / max of values, as printed."""
    low, mid, high = min(values) * scale, median(values) * scale, max(values) * scale
    return f"{low:.{digits}f} / {mid:.{digits}f} / {high:.{digits}f}{unit}"


def _command_seconds(command):
    """The processor time of one shell command and its children."""
    pid = os.fork()
    if pid == 0:
        os.execv("/bin/sh", ["sh", "-c", command])
    _, status, usage = os.wait4(pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"failed ({status}): {command}")
    return usage.ru_utime + usage.ru_stime


def _rounds_main(arguments):
    commands, wanted = [], []
    while arguments:
        argument = arguments.pop(0)
        if argument == "--ratio":
            wanted.append(tuple(arguments.pop(0).split("/", 1)))
        else:
            name, command = argument.split("=", 1)
            commands.append((name, command))
    measures = [(name, lambda c=command: _command_seconds(c)) for name, command in commands]
    watched = [lambda f, a=a, b=b: ratios(f, a, b) for a, b in wanted] or \
              [lambda f, n=name: f[n] for name, _ in commands]
    before = load_average()
    figures = interleaved_rounds(measures, watched)
    rounds = len(figures[commands[0][0]])
    print(f"{rounds} interleaved rounds, processor time in seconds, min / median / max;"
          f" {before} at the start, {load_average()} at the end")
    for name, _ in commands:
        print(f"  {name:<24} {spread_text(figures[name], ' s')}")
    for a, b in wanted:
        print(f"  {a + ' / ' + b:<24} {spread_text(ratios(figures, a, b), digits=2)}"
              f"  (median of the rounds' ratios {median(ratios(figures, a, b)):.2f})")


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] != "rounds":
        sys.exit(__doc__)
    _rounds_main(sys.argv[2:])
