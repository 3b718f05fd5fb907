#!/usr/bin/env python3
"""Runs one end-to-end test so that nothing it starts outlives it.

usage: test_session.py COMMAND...

The test runs in a session of its own, and this runner makes itself a child
subreaper, so that a process that leaves the test's process tree on purpose
(a tmux server, the shell that script or a terminal starts in a session of
its own, a D-Bus daemon) is reparented to the runner and stays one of its
descendants. When the test ends, pass or fail, and also when the runner is
told to stop (SIGTERM, SIGINT, SIGHUP), every descendant still running gets
SIGTERM (and SIGCONT, for a stopped job), then SIGKILL a little later. The
runner exits with the test's status (128 + N when a signal ended it) and
names on standard error what it had to end, since a test whose own trap
ends everything leaves nothing for it.

The test finds the runner's pid in STARFIELD_E2E_SESSION, which its shell
helpers use to end the same processes from the test's own trap.
"""
import ctypes
import os
import signal
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def make_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        error = ctypes.get_errno()
        sys.exit(f'test_session: cannot become a subreaper: {os.strerror(error)}')


def processes():
    """Maps each live pid to (parent pid, state, name), from /proc."""
    table = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as stat:
                text = stat.read()
        except OSError:
            continue
        # The name stands in parentheses and may itself hold blanks or ")".
        name = text[text.index('(') + 1:text.rindex(')')]
        fields = text[text.rindex(')') + 2:].split()
        table[int(entry)] = (int(fields[1]), fields[0], name)
    return table


def descendants(root):
    """The pids below root that are still running (not zombies), with names."""
    table = processes()
    children = {}
    for pid, (parent, _, _) in table.items():
        children.setdefault(parent, []).append(pid)
    found, todo = {}, [root]
    while todo:
        for child in children.get(todo.pop(), []):
            if table[child][1] != 'Z':
                found[child] = table[child][2]
            todo.append(child)
    return found


def reap():
    """Collects the exit of every child that has ended, ours or adopted."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def send(pid, number):
    try:
        os.kill(pid, number)
    except ProcessLookupError:
        pass


def end_descendants(grace=3.0):
    """Ends everything below this runner; returns the names of what it ended."""
    ended = {}
    deadline = time.monotonic() + grace
    while True:
        reap()
        left = descendants(os.getpid())
        if not left:
            break
        killing = time.monotonic() >= deadline
        for pid, name in left.items():
            if pid not in ended or killing:
                ended[pid] = name
                send(pid, signal.SIGKILL if killing else signal.SIGTERM)
                send(pid, signal.SIGCONT)
        time.sleep(0.05)
    return sorted(set(ended.values()))


def start(command, environment):
    pid = os.fork()
    if pid == 0:
        os.setsid()
        try:
            os.execvpe(command[0], command, environment)
        except OSError as error:
            print(f'test_session: cannot run {command[0]}: {error.strerror}', file=sys.stderr)
            os._exit(127)
    return pid


def main():
    if len(sys.argv) < 2:
        sys.exit('usage: test_session.py COMMAND...')
    make_subreaper()
    environment = dict(os.environ, STARFIELD_E2E_SESSION=str(os.getpid()))
    test = start(sys.argv[1:], environment)

    stopped_at = []

    def forward(number, frame):
        # The test gets the signal first, so that its trap ends what it
        # started and reports; the sweep below follows either way.
        stopped_at.append(time.monotonic())
        send(-test, number)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, forward)

    # Every child is reaped as it ends, the test's and the adopted ones, so
    # that no ended process lingers as a zombie while the test looks at ps.
    # A test that has not ended ten seconds after the signal is killed.
    status = None
    while status is None:
        pid, code = os.waitpid(-1, os.WNOHANG)
        if pid == test:
            status = os.waitstatus_to_exitcode(code)
        elif pid == 0:
            if stopped_at and time.monotonic() - stopped_at[0] > 10:
                send(-test, signal.SIGKILL)
            time.sleep(0.1)
    left = end_descendants()
    if left:
        print('test_session: ended what the test left running: ' + ', '.join(left),
              file=sys.stderr)
    sys.exit(128 - status if status < 0 else status)


main()
