#!/usr/bin/env python3
"""Runs a command with a new pseudo-terminal as its standard input and output,
as a user's terminal would be, and exits with its status (128 + N for a
signal). Its standard error stays ours. usage: run_in_pty.py COMMAND..."""
import os, pty, select, signal, sys

def main():
    master, slave = pty.openpty()
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.setsid()
        os.dup2(slave, 0)
        os.dup2(slave, 1)
        if slave > 1:
            os.close(slave)
        os.execvp(sys.argv[1], sys.argv[1:])
    os.close(slave)

    def stop(signum, frame):
        os.kill(pid, signal.SIGKILL)
        os._exit(128 + signum)

    # Stopping this runner stops the command too (it leads a session of its own).
    signal.signal(signal.SIGTERM, stop)
    while True:
        # Drain the terminal so the child never blocks writing to it.
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))

main()
