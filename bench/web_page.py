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
  frames and are skipped, never queued.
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page', nargs='?',
                        default=os.path.join(here, '..', 'build', 'web', 'page'))
    parser.add_argument('--runs', type=int, default=10)
    parser.add_argument('--seconds', type=float, default=3)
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


if __name__ == '__main__':
    main()
