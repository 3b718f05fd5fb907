#!/usr/bin/env python3
"""Random command lines, made of the program's options, good and bad
values and random bytes, in three locales: every run ends with status 0, 1
or 2; a refusal is one line that names the program; no message holds a
byte that is not printable text in the locale (C0, DEL, C1, lone or as
UTF-8); a refusal that quotes nothing fits in 80 columns; and no run leaves
a file behind. The runs have no terminal and their input at its end, so
none shows a picture. usage: headless_random_command_lines.py /path/to/starfield [RUNS] [SEED]"""
import os, random, re, shutil, subprocess, sys, tempfile

STARFIELD = os.path.realpath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
SEED = int(sys.argv[3]) if len(sys.argv) > 3 else 20261225
NAMES = ["display", "clock", "refresh", "unit-ms", "frames", "record", "quiet", "stats",
         "screensaver", "window-id", "root", "help", "version", "bogus", ""]
VALUES = [b"", b"none", b"window", b"12:00:00.00", b"70", b"1e3", b"x.gif", b"fr", b"0x1a"]
LOCALES = ["C", "C.UTF-8", "de_DE.ISO-8859-1"]
CONTROL = "[\x00-\x09\x0b-\x1f\x7f-\x9f]"
rng = random.Random(SEED)


def random_bytes():
    return bytes(b for b in (rng.randrange(256) for _ in range(rng.choice([1, 3, 8, 20, 120]))) if b)


def argument():
    if rng.random() < 0.6:
        option = b"--" + rng.choice(NAMES).encode()
        value = rng.choice(VALUES + [random_bytes()])
        return option + b"=" + value if rng.random() < 0.5 else option
    return rng.choice([b"-X", b"--", random_bytes(), b"--" + random_bytes()])


def problems_of(status, err, locale):
    problems = []
    if status not in (0, 1, 2):
        problems.append(f"status {status}")
    if status == 2 and (err.count(b"\n") != 1 or not err.startswith(b"starfield: ")):
        problems.append("a refusal that is not one line naming the program")
    if locale == "C.UTF-8":
        try:
            if re.search(CONTROL, err.decode("utf-8")):
                problems.append("a control character in the message")
        except UnicodeDecodeError:
            problems.append("a message that is not UTF-8")
    elif re.search(CONTROL.encode("latin-1"), err) or (locale == "C" and re.search(rb"[\x80-\xff]", err)):
        problems.append("a byte that is not text in the locale")
    if status == 2 and b"'" not in err and len(err.rstrip(b"\n")) > 80:
        problems.append("a refusal wider than 80 columns")
    return problems


work = tempfile.mkdtemp()
failures = 0
statuses = {}
try:
    for run in range(RUNS):
        arguments = [argument() for _ in range(rng.randint(1, 4))]
        locale = rng.choice(LOCALES)
        result = subprocess.run([STARFIELD] + arguments, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=work,
                                env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": locale},
                                start_new_session=True, timeout=30)
        statuses[result.returncode] = statuses.get(result.returncode, 0) + 1
        problems = problems_of(result.returncode, result.stderr, locale)
        left = os.listdir(work)
        if left:
            problems.append(f"left {left}")
            for name in left:
                path = os.path.join(work, name)
                shutil.rmtree(path) if os.path.isdir(path) else os.unlink(path)
        if problems:
            failures += 1
            if failures <= 5:
                print(f"FAIL: run {run}, LANG={locale}, {arguments}: {', '.join(problems)}: "
                      f"{result.stderr[:200]!r}")
finally:
    shutil.rmtree(work)

print(f"{RUNS} random command lines (seed {SEED}): statuses {dict(sorted(statuses.items()))}, "
      f"{failures} with a fault")
sys.exit(1 if failures else 0)
