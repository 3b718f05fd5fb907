#!/usr/bin/python3
"""Whole runs of the window display under a private Xvfb, side by side with a
minimal SDL program that presents a 320 x 200 texture at 70 Hz (its source is
bench/minimal_sdl_window.cpp).

Prints for each: CPU as a share of one core, peak memory, and for starfield
its own --stats lateness (measured where the picture goes on view, after the
window's present call); then the ratios against the targets: CPU at most half
the minimal program's, peak memory at most 24 MB, 99 % of pictures within
1 ms of their refresh.

usage: bench/window_run.py [BUILD-DIR] [--seconds N] [--rounds N]
"""
import argparse, os, pty, re, resource, select, shutil, subprocess, sys, tempfile, time
from Xlib import X, display as xdisplay
from Xlib.protocol import event

from run_tools import start_xvfb


def find_window(d, name):
    def walk(w):
        try:
            if w.get_wm_name() == name:
                return w
            for child in w.query_tree().children:
                found = walk(child)
                if found:
                    return found
        except Exception:
            return None
        return None
    return walk(d.screen().root)


def close_window(d, win):
    protocols = d.intern_atom('WM_PROTOCOLS')
    delete = d.intern_atom('WM_DELETE_WINDOW')
    win.send_event(event.ClientMessage(window=win, client_type=protocols,
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                   event_mask=X.NoEventMask)
    d.flush()


def run(argv, seconds, env, close_name=None):
    """Runs argv on a pseudo-terminal; returns (cpu seconds, wall seconds, peak KiB, output)."""
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(argv[0], argv, env)
    out = bytearray()
    closed = False
    d = xdisplay.Display(env['DISPLAY']) if close_name else None
    while True:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                out += os.read(fd, 65536)
            except OSError:
                pass
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            break
        if close_name and not closed and time.monotonic() - start >= seconds:
            win = find_window(d, close_name)
            if win:
                close_window(d, win)
                closed = True
    wall = time.monotonic() - start
    try:
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            out += chunk
    except OSError:
        pass
    os.close(fd)
    return usage.ru_utime + usage.ru_stime, wall, usage.ru_maxrss, out.decode(errors='replace')


def main():
    p = argparse.ArgumentParser()
    p.add_argument('build', nargs='?', default='build/release')
    p.add_argument('--seconds', type=float, default=10)
    p.add_argument('--rounds', type=int, default=2)
    a = p.parse_args()
    starfield = os.path.abspath(os.path.join(a.build, 'starfield'))
    minimal = os.path.abspath(os.path.join(a.build, 'bench', 'minimal_sdl_window'))
    if not shutil.which('Xvfb'):
        sys.exit('Xvfb is not installed')
    work = tempfile.mkdtemp()
    xvfb, disp = start_xvfb()
    env = dict(os.environ, DISPLAY=disp, SDL_VIDEODRIVER='x11', TERM='xterm')
    env.pop('WAYLAND_DISPLAY', None)
    env.pop('SDL_RENDER_DRIVER', None)
    rows = []
    try:
        for _ in range(a.rounds):
            cpu, wall, kib, _ = run([minimal, str(a.seconds)], a.seconds, env)
            rows.append(('minimal SDL program', cpu / wall, kib, None))
            cpu, wall, kib, out = run([starfield, '--display=window', '-X', '--stats'],
                                      a.seconds, env, close_name='starfield')
            m = re.search(r'(\d+) pictures held.*?(\d+) shown late \(over 1 ms\), lateness '
                          r'([\d.]+) ms mean, ([\d.]+) ms 99th', out, re.S)
            rows.append(('starfield --display=window', cpu / wall, kib, m.groups() if m else None))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    print('%-28s %8s %10s  %s' % ('run', 'CPU', 'peak MB', 'pictures held, late (>1 ms), '
                                  'lateness mean / p99'))
    for name, share, kib, late in rows:
        extra = '%s, %s late, %s / %s ms' % late if late else ''
        print('%-28s %7.1f%% %10.1f  %s' % (name, 100 * share, kib / 1024, extra))
    mine = [r for r in rows if r[3] is not None or r[0].startswith('starfield')]
    base = [r for r in rows if r[0].startswith('minimal')]
    mean = lambda xs: sum(xs) / len(xs)
    cpu_ratio = mean([r[1] for r in mine]) / mean([r[1] for r in base])
    peak = max(r[2] for r in mine) / 1024
    late = [r[3] for r in mine if r[3]]
    share_late = (sum(int(l[1]) for l in late) / max(sum(int(l[0]) for l in late), 1)) if late else float('nan')
    print('CPU starfield / minimal: %.2f (target at most 0.50)' % cpu_ratio)
    print('peak memory: %.1f MB (target at most 24 MB)' % peak)
    print('pictures later than 1 ms: %.2f %% (target at most 1 %%)' % (100 * share_late))


main()
