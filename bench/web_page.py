#!/usr/bin/env python3
"""Measures the web page in headless Chromium: what it weighs, how soon the
title is on the canvas after the page's load event, and its pace.

usage: bench/web_page.py [PAGE-DIR] [--runs N] [--seconds S]
PAGE-DIR defaults to build/web/page (tools/build-web.sh builds it).

- size: every file of the page, uncompressed (target: 250 kB in all), and
  gzip-compressed as a server would send it;
- time to title: from the page's load event (and from the navigation's
  start) to the animation frame that put the title on the canvas, over N
  loads with the browser's cache off (every byte downloaded and compiled
  again) and N with it on (target: 100 ms after the load event);
- pace: over S seconds of the star field (?-X), the pictures held and
  those drawn a second, side by side with the browser's animation frames:
  on a 60 Hz screen some of the 70 pictures a second fall between two
  frames and are skipped, never queued;
- processor time (--cpu-rounds R, 0 to leave it out; --engines to choose
  the browsers): the star field
  (?-X) beside a minimal page that puts a 320 x 200 image on a canvas each
  animation frame, at 1024 x 768 and 3840 x 2160, and the title waiting
  for a key beside a static page; R rounds of C seconds (--cpu-seconds)
  each, the pages taking turns, in the browser's renderer processes and in
  all its processes (the compositor's work is in the GPU process).
  Targets: the renderer at most 1.2 x the minimal page at 1024 x 768 and
  1.5 x at 4K; the title at most 1.1 x the static page.
"""
import argparse
import gzip
import os
import statistics
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'tests', 'e2e', 'lib'))
from devtools import Browser  # noqa: E402
from marionette import Firefox, MarionetteError  # noqa: E402
from page_server import serve  # noqa: E402

# Counts the browser's animation frames.
FRAME_COUNTER = """
window.benchFrames = 0;
(function count() { window.benchFrames++; requestAnimationFrame(count); })();
"""



def sizes(directory):
    print('page size (uncompressed, gzip -9):')
    total = total_gz = 0
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), 'rb') as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        total += len(data)
        total_gz += packed
        print('  %-16s %8.1f kB %8.1f kB' % (name, len(data) / 1000, packed / 1000))
    print('  %-16s %8.1f kB %8.1f kB   (target: 250 kB uncompressed)'
          % ('all', total / 1000, total_gz / 1000))


TITLE_ON_VIEW = """(() => {
  const v = starfieldTest.onView();
  if (v.width !== 640 || !v.drawnAt) return null;
  const pixels = atob(starfieldTest.viewPixels());
  for (let i = 0; i < pixels.length; i += 4) {
    if (pixels.charCodeAt(i) === 170) {
      const nav = performance.getEntriesByType('navigation')[0];
      return [v.drawnAt, nav.loadEventStart];
    }
  }
  return null;
})()"""


def time_to_title(browser, url, runs, cache):
    browser.send('Network.enable')
    browser.send('Network.setCacheDisabled', {'cacheDisabled': not cache})
    after_load, after_start = [], []
    for _ in range(runs):
        browser.navigate('about:blank')
        browser.navigate(url)
        deadline = time.monotonic() + 10
        found = None
        while not found and time.monotonic() < deadline:
            found = browser.evaluate(TITLE_ON_VIEW)
            if not found:
                time.sleep(0.01)
        if not found:
            sys.exit('web_page: the title did not come on the canvas')
        drawn, load = found
        after_load.append(drawn - load)
        after_start.append(drawn)
    label = 'cache on ' if cache else 'cache off'
    print('  %s: after the load event median %5.1f ms (%.1f..%.1f); after the navigation '
          'started %5.1f ms' % (label, statistics.median(after_load), min(after_load),
                                max(after_load), statistics.median(after_start)))


def pace(browser, url, seconds):
    browser.send('Page.addScriptToEvaluateOnNewDocument', {'source': FRAME_COUNTER})
    browser.navigate(url + '?-X')
    browser.wait_for('starfieldTest.onView().held > 0')
    start = browser.evaluate('[performance.now(), starfieldTest.pictures(), benchFrames, '
                             'starfieldTest.onView().held]')
    drawn_changes = 0
    last = start[3]
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        held = browser.evaluate('starfieldTest.onView().held')
        drawn_changes += held != last
        last = held
        time.sleep(0.002)
    end = browser.evaluate('[performance.now(), starfieldTest.pictures(), benchFrames, '
                           'starfieldTest.onView().held]')
    elapsed = (end[0] - start[0]) / 1000
    held_rate = (end[3] - start[3]) / elapsed
    frames = (end[2] - start[2]) / elapsed
    print('pace over %.1f s of the star field (?-X, 70 Hz display clock):' % elapsed)
    print('  pictures held %.1f a second; animation frames %.1f a second; '
          'pictures drawn at least %.1f a second (sampled)'
          % (held_rate, frames, drawn_changes / elapsed))
    print('  pictures skipped: %.1f a second (%.0f %% of those held)'
          % (max(0.0, held_rate - frames), 100 * max(0.0, held_rate - frames) / held_rate))


# The control: a 320 x 200 picture of 300 moving points put on a canvas at
# every animation frame, enlarged by the browser to the 4:3 letterbox.
MINIMAL_PAGE = """<!doctype html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
canvas { position: absolute; image-rendering: pixelated; }
</style></head><body><canvas width="320" height="200"></canvas><script>
const canvas = document.querySelector('canvas');
const context = canvas.getContext('2d', { alpha: false });
function fit() {
  const w = Math.min(innerWidth, innerHeight * 4 / 3), h = w * 3 / 4;
  Object.assign(canvas.style, { width: w + 'px', height: h + 'px',
    left: (innerWidth - w) / 2 + 'px', top: (innerHeight - h) / 2 + 'px' });
}
fit();
addEventListener('resize', fit);
const image = new ImageData(320, 200);
const stars = Array.from({ length: 300 }, () => [Math.random() * 320 | 0, Math.random() * 200 | 0]);
function frame() {
  image.data.fill(0);
  for (const s of stars) {
    s[0] = (s[0] + 319) % 320;
    const at = (s[1] * 320 + s[0]) * 4;
    image.data[at] = image.data[at + 1] = image.data[at + 2] = 255;
    image.data[at + 3] = 255;
  }
  for (let i = 3; i < image.data.length; i += 4) image.data[i] = 255;
  context.putImageData(image, 0, 0);
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>
"""

STATIC_PAGE = """<!doctype html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; background: #000; color: #aaa; font: 16px monospace; }
</style></head><body><pre>A static page: text on black, no script.</pre></body></html>
"""


def is_renderer(command):
    """Chromium's renderers, and Firefox's content processes for tabs."""
    return b'--type=renderer' in command or (b'-contentproc' in command and b'tab' in command)


def process_times(root_pid):
    """Processor time (s) of the browser's processes so far, by kind: its
    renderers, and all of them."""
    ticks = os.sysconf('SC_CLK_TCK')
    parents, kinds, times = {}, {}, {}
    for name in os.listdir('/proc'):
        if not name.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % name) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            with open('/proc/%s/cmdline' % name, 'rb') as f:
                command = f.read()
        except OSError:
            continue
        pid = int(name)
        parents[pid] = int(fields[1])
        times[pid] = (int(fields[11]) + int(fields[12])) / ticks
        kinds[pid] = 'renderer' if is_renderer(command) else 'other'
    renderer = everything = 0.0
    for pid, used in times.items():
        up = pid
        while up in parents and up != root_pid:
            up = parents[up]
        if up != root_pid:
            continue
        everything += used
        if kinds[pid] == 'renderer':
            renderer += used
    return renderer, everything


def holds(browser, expression):
    """Whether the expression is true in the page (false while it throws)."""
    try:
        value = browser.evaluate(expression)
    except Exception:  # the page is not there yet: the browser's own error
        return False
    return bool(value) and not isinstance(value, dict)


def cpu_share(browser, url, seconds, ready=None, settle=1):
    """The share of a core the page takes over `seconds`, once `settle`
    seconds have passed after `ready` held: (renderers, all processes)."""
    browser.navigate(url)
    until = time.monotonic() + 20
    while ready and not holds(browser, ready):
        if time.monotonic() > until:
            sys.exit('web_page: %s never held on %s' % (ready, url))
        time.sleep(0.05)
    time.sleep(settle)
    start_time, (start_renderer, start_all) = time.monotonic(), process_times(browser.process.pid)
    time.sleep(seconds)
    end_time, (end_renderer, end_all) = time.monotonic(), process_times(browser.process.pid)
    elapsed = end_time - start_time
    return (end_renderer - start_renderer) / elapsed, (end_all - start_all) / elapsed


def median_range(values):
    return '%5.1f %% (%.1f..%.1f)' % (100 * statistics.median(values), 100 * min(values),
                                        100 * max(values))


def open_browser(engine, width, height):
    """A headless browser with a page of width x height CSS pixels, or None
    (said) when it is not installed."""
    if engine.lower() == 'chromium':
        browser = Browser(width, height)
        browser.open_page(width, height)
        return browser
    try:
        browser = Firefox(width, height)
    except MarionetteError as error:
        print('  Firefox: %s' % error)
        return None
    browser.resize(width, height)
    return browser


def report(engine, size, what, against, target, ours, theirs, seconds):
    def ratio(i):
        # Of the medians: a page that takes nearly nothing makes the ratio
        # of single rounds meaningless.
        a = statistics.median(o[i] for o in ours)
        b = statistics.median(t[i] for t in theirs)
        return a / b if b > 0 else float('inf') if a > 0 else 1.0
    print('  %s, %s at %s: renderer %s beside %s for %s; all processes %s beside %s'
          % (engine, what, size, median_range([o[0] for o in ours]),
             median_range([t[0] for t in theirs]), against,
             median_range([o[1] for o in ours]), median_range([t[1] for t in theirs])))
    # One tick of the kernel's processor clock over a round, as a share of a core.
    tick = 1.0 / os.sysconf('SC_CLK_TCK') / seconds
    if max(statistics.median(o[0] for o in ours), statistics.median(t[0] for t in theirs)) \
            <= 1.5 * tick:
        print('    both renderers within a tick of the processor clock (%.1f %% of a core) of '
              'nothing: no ratio to tell   (target: renderer at most %.1f x)'
              % (100 * tick, target))
        return
    print('    ratio of the medians: renderer %.2f x, all processes %.2f x   (target: renderer '
          'at most %.1f x)' % (ratio(0), ratio(1), target))


def processor_time(page_dir, rounds, seconds, engines):
    import tempfile
    work = tempfile.mkdtemp(prefix='starfield-bench-')
    try:
        for name, text in (('minimal.html', MINIMAL_PAGE), ('static.html', STATIC_PAGE)):
            with open(os.path.join(work, name), 'w') as f:
                f.write(text)
        page_server, page_url = serve(page_dir)
        control_server, control_url = serve(work)
        try:
            print('processor time, %d rounds of %g s, the pages taking turns (median, min..max '
                  'of a core):' % (rounds, seconds))
            cases = (
                ('1024x768', 1024, 768, page_url + '?-X', 'starfieldTest.onView().held > 0',
                 control_url + 'minimal.html', 'the star field', 'the minimal page', 1.2),
                ('3840x2160', 3840, 2160, page_url + '?-X', 'starfieldTest.onView().held > 0',
                 control_url + 'minimal.html', 'the star field', 'the minimal page', 1.5),
                ('1024x768', 1024, 768, page_url, 'starfieldTest.atTitle()',
                 control_url + 'static.html', 'the title', 'a static page', 1.1),
            )
            for engine in engines:
                for size, width, height, url, ready, control, what, against, target in cases:
                    browser = open_browser(engine, width, height)
                    if not browser:
                        break
                    try:
                        ours, theirs = [], []
                        for _ in range(rounds):
                            # A waiting page settles first: the download
                            # and compilation are not its waiting.
                            settle = 3 if 'title' in what else 1
                            ours.append(cpu_share(browser, url, seconds, ready, settle))
                            theirs.append(cpu_share(browser, control, seconds, None, settle))
                    finally:
                        browser.close()
                    report(engine, size, what, against, target, ours, theirs, seconds)
        finally:
            page_server.shutdown()
            control_server.shutdown()
    finally:
        import shutil
        shutil.rmtree(work)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page', nargs='?',
                        default=os.path.join(here, '..', 'build', 'web', 'page'))
    parser.add_argument('--runs', type=int, default=10)
    parser.add_argument('--seconds', type=float, default=3)
    parser.add_argument('--cpu-rounds', type=int, default=5)
    parser.add_argument('--cpu-seconds', type=float, default=5)
    parser.add_argument('--engines', default='Chromium,Firefox',
                        help='the browsers of the processor-time figures, comma-separated')
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.page, 'starfield.wasm')):
        sys.exit('web_page: no page in %s (tools/build-web.sh builds it)' % args.page)
    sizes(args.page)
    server, url = serve(args.page)
    try:
        with Browser(800, 600) as browser:
            browser.open_page(800, 600)
            print('title on the canvas, %d loads each (target: 100 ms after the load event):'
                  % args.runs)
            time_to_title(browser, url, args.runs, cache=False)
            time_to_title(browser, url, args.runs, cache=True)
            pace(browser, url, args.seconds)
    finally:
        server.shutdown()
    if args.cpu_rounds > 0:
        processor_time(args.page, args.cpu_rounds, args.cpu_seconds, args.engines.split(','))


if __name__ == '__main__':
    main()
