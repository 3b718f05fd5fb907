#!/usr/bin/env python3
"""Runs a command as a systemd session starts its programs: standard input
/dev/null, standard output and error one end of a connected Unix stream
socket (the journal's), in a session of its own. What comes out of the
socket goes to FILE; the exit status is the command's.

usage: window_session_output.py FILE COMMAND [ARG]...
"""
import os, socket, subprocess, sys, threading


def main():
    path, command = sys.argv[1], sys.argv[2:]
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    with open(os.devnull, 'rb') as null:
        child = subprocess.Popen(command, stdin=null, stdout=theirs, stderr=theirs,
                                 start_new_session=True)
    theirs.close()

    def drain():
        with open(path, 'wb') as out:
            while True:
                data = ours.recv(65536)
                if not data:
                    return
                out.write(data)
                out.flush()

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    try:
        status = child.wait()
    except KeyboardInterrupt:
        child.terminate()
        status = child.wait()
    reader.join(5)
    sys.exit(status if status >= 0 else 128 - status)


if __name__ == "__main__":
    main()
