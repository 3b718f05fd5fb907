#!/usr/bin/python3
"""The window display's processor time while it runs, start-up apart, under
private Xvfb servers, in interleaved rounds (A B C D A B C D ...) until the
ratios hold:

  minimal      a minimal SDL program that presents a 320 x 200 texture at
               70 Hz in a 960 x 720 window (bench/minimal_sdl_window.cpp)
  windowed     starfield --display=window -X, its 960 x 720 window
  full screen  starfield in full screen on a 3840 x 2160 screen
  minimised    the windowed run with its window minimised (unmapped)

Each run is measured from one second after its window appears, for
--seconds; the processor time before that (start-up and the first
pictures) is printed apart. Prints min / median / max of each as a share
of one core, the ratios against their targets (windowed at most half the
minimal program, minimised at most a fifth of the windowed), full screen
beside the windowed, the peak memory (target at most 24 MB) and, from
--stats, the pictures shown more than 1 ms late (target at most 1 %).

usage: bench/window_run.py [BUILD-DIR] [--seconds N]
"""
import argparse, os, pty, re, select, shutil, sys, time
from Xlib import X, display as xdisplay
from Xlib.protocol import event

from run_tools import (cpu_seconds, interleaved_rounds, load_average, median, ratios,
                       spread_text, start_xvfb)

SETTLE = 1.0  # seconds from the window's appearance to the start of the measurement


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


class Run:
    """One run on a pseudo-terminal: its start-up and running processor time,
    peak memory and output."""

    def __init__(self, argv, env, name, seconds, minimise=False, close=True):
        self.output = bytearray()
        pid, fd = pty.fork()
        if pid == 0:
            os.execve(argv[0], argv, env)
        d = xdisplay.Display(env['DISPLAY'])
        win, until = None, time.monotonic() + 20
        while win is None and time.monotonic() < until:
            self._read(fd, 0.02)
            win = find_window(d, name)
        if win is None:
            os.kill(pid, 9)
            sys.exit('no window %r appeared: %s' % (name, self.output.decode(errors='replace')))
        self._read(fd, SETTLE)
        if minimise:
            win.unmap()
            d.sync()
            self._read(fd, 0.5)
        self.startup = cpu_seconds(pid)
        self._read(fd, seconds)
        self.share = (cpu_seconds(pid) - self.startup) / seconds
        if close:
            close_window(d, win)
        while True:
            self._read(fd, 0.05)
            done, _, usage = os.wait4(pid, os.WNOHANG)
            if done:
                break
        self._read(fd, 0)
        os.close(fd)
        self.peak_kib = usage.ru_maxrss

    def _read(self, fd, seconds):
        until = time.monotonic() + seconds
        while True:
            left = until - time.monotonic()
            ready, _, _ = select.select([fd], [], [], max(left, 0))
            if ready:
                try:
                    chunk = os.read(fd, 65536)
                    if chunk:
                        self.output += chunk
                except OSError:
                    pass
            if left <= 0:
                return


def main():
    p = argparse.ArgumentParser()
    p.add_argument('build', nargs='?', default='build/release')
    p.add_argument('--seconds', type=float, default=5)
    a = p.parse_args()
    starfield = os.path.abspath(os.path.join(a.build, 'starfield'))
    minimal = os.path.abspath(os.path.join(a.build, 'bench', 'minimal_sdl_window'))
    if not shutil.which('Xvfb'):
        sys.exit('Xvfb is not installed')
    servers = []
    try:
        window_server = start_xvfb()
        large_server = start_xvfb('3840x2160x24')
        servers = [window_server[0], large_server[0]]
        base = dict(os.environ, SDL_VIDEODRIVER='x11', TERM='xterm')
        base.pop('WAYLAND_DISPLAY', None)
        base.pop('SDL_RENDER_DRIVER', None)
        env = dict(base, DISPLAY=window_server[1])
        large = dict(base, DISPLAY=large_server[1])
        runs = {}

        def measure(name, make):
            def run():
                r = make()
                runs.setdefault(name, []).append(r)
                return r.share
            return name, run

        stats = [starfield, '--display=window', '-X', '--stats']
        measures = [
            measure('minimal', lambda: Run([minimal, str(SETTLE + a.seconds + 1)], env, 'minimal',
                                           a.seconds, close=False)),
            measure('windowed', lambda: Run(stats, env, 'starfield', a.seconds)),
            measure('full screen', lambda: Run([starfield, '--display=window', '--screensaver',
                                                '--stats'], large, 'starfield', a.seconds)),
            measure('minimised', lambda: Run(stats, env, 'starfield', a.seconds, minimise=True)),
        ]
        watched = [lambda f: ratios(f, 'windowed', 'minimal'),
                   lambda f: ratios(f, 'minimised', 'windowed'),
                   lambda f: ratios(f, 'full screen', 'windowed')]
        before = load_average()
        figures = interleaved_rounds(measures, watched)
    finally:
        for s in servers:
            s.terminate()
            s.wait()
    rounds = len(figures['minimal'])
    print('%d interleaved rounds of %g s each, processor time as a share of one core, '
          'min / median / max; %s at the start, %s at the end'
          % (rounds, a.seconds, before, load_average()))
    for name in ('minimal', 'windowed', 'full screen', 'minimised'):
        startup = [r.startup for r in runs[name]]
        print('  %-12s running %s   start-up and first second %s' %
              (name, spread_text(figures[name], ' %', 100, 2), spread_text(startup, ' s')))
    for a_, b_, target in (('windowed', 'minimal', 'target at most 0.50'),
                           ('minimised', 'windowed', 'target at most 0.20'),
                           ('full screen', 'windowed', 'a 3840 x 2160 screen beside 960 x 720')):
        r = ratios(figures, a_, b_)
        print('  %-24s %s  (median %.2f; %s)' % (a_ + ' / ' + b_, spread_text(r, digits=2),
                                                 median(r), target))
    for name in ('windowed', 'full screen', 'minimised'):
        held = late = 0
        for r in runs[name]:
            m = re.search(r'(\d+) pictures held.*?(\d+) shown late \(over 1 ms\)',
                          r.output.decode(errors='replace'), re.S)
            if m:
                held, late = held + int(m.group(1)), late + int(m.group(2))
        print('  %-12s peak memory %.1f MB%s; pictures later than 1 ms: %.2f %% of %d%s'
              % (name, max(r.peak_kib for r in runs[name]) / 1024,
                 ' (target at most 24 MB)' if name == 'windowed' else '',
                 100 * late / max(held, 1), held,
                 ' (none on view, none kept to its refresh)' if name == 'minimised' else ''))
    print('  (target: at most 1 % of the pictures on view later than 1 ms)')

main()
