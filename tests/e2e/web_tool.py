#!/usr/bin/env python3
"""Drives the web page in headless Chromium for the web tests.

usage: web_tool.py SCENARIO PAGE-DIR STARFIELD
  flow        title, stars (paused while the page is hidden), the fall, "the end.",
              a new run by key and by click
  speed-line  "s" shows "Speed : 0" (at 10 Hz, so that it stays long enough)
  resize      4:3 and crisp pixels at several sizes and pixel ratios; full screen
  frames      with ?-X&clock=12:00:00.00 every held picture is the headless
              display's --frames picture of the same number
  refusals    options the page refuses, and pages that cannot start
The page is served from PAGE-DIR on 127.0.0.1; STARFIELD is the native
program, for the headless pictures. Exit status 0 when every check holds.
"""
import base64
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, 'lib'))
sys.path.insert(0, here)

from devtools import Browser, DevToolsError  # noqa: E402
from page_server import serve  # noqa: E402
from png import decode_rgb  # noqa: E402
import window_tool as screen  # noqa: E402  (the window tests' picture checks)

BLACK, LIGHT = screen.BLACK, screen.LIGHT


def fail(why):
    print('FAIL: ' + why, file=sys.stderr)
    sys.exit(1)



class PageShot(screen.Shot):
    """A screenshot of the page, with the parts that are not the canvas
    (the full-screen button) painted black."""

    def __init__(self, width, height, rows, masks=()):
        self.w, self.h, self.rows = width, height, rows
        for x0, y0, x1, y1 in masks:
            for y in range(max(0, y0), min(height, y1)):
                row = self.rows[y]
                for x in range(max(0, x0), min(width, x1)):
                    row[x] = BLACK


def retry(seconds, check):
    """Runs the check until it passes (returns without SystemExit), at most that long."""
    until = time.monotonic() + seconds
    while True:
        try:
            return check()
        except SystemExit:
            if time.monotonic() >= until:
                raise
            time.sleep(0.2)


class Page:
    def __init__(self, url, width=640, height=480, args=()):
        self.url = url
        self.browser = Browser(width, height, args)
        self.browser.open_page(width, height)
        self.scale = 1

    def open(self, query=''):
        self.browser.navigate(self.url + query)

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    def wait_for(self, expression, timeout=10):
        try:
            return self.browser.wait_for(expression, timeout)
        except DevToolsError as e:
            fail('%s (console: %s)' % (e, self.browser.console[-5:]))

    def resize(self, width, height, scale=1):
        self.scale = scale
        self.browser.resize(width, height, scale)

    def shot(self):
        w, h, rows = self.browser.screenshot()
        # The button is on view until the pointer has been still a while.
        box = self.evaluate("""(() => {
            const b = document.getElementById('full-screen');
            if (b.hidden || getComputedStyle(b).display === 'none') return null;
            const r = b.getBoundingClientRect();
            return [r.left, r.top, r.right, r.bottom];
        })()""")
        masks = []
        if box:
            s = self.scale
            masks.append((int(box[0] * s) - 2, int(box[1] * s) - 2,
                          int(box[2] * s) + 3, int(box[3] * s) + 3))
        return PageShot(w, h, rows, masks)

    def state(self):
        return self.evaluate('starfieldTest.state()')

    def on_view(self):
        return self.evaluate('starfieldTest.onView()')

    def key(self, name, modifiers=()):
        self.browser.key(name, modifiers)

    def click_canvas(self):
        x, y = self.evaluate("""(() => { const r = document.getElementById('screen')
            .getBoundingClientRect(); return [r.left + r.width / 3, r.top + r.height / 3]; })()""")
        self.browser.click(x, y)

    def message(self):
        """The page's message, when it shows one: its text, else None."""
        return self.evaluate("""(() => {
            const m = document.getElementById('message');
            const r = m.getBoundingClientRect();
            return m.hidden || r.width === 0 || r.height === 0 ? null : m.textContent;
        })()""")

    def close(self):
        self.browser.close()


def check_title(shot):
    screen.check_only(shot, {BLACK, LIGHT})
    screen.compare(shot, screen.text_screen(screen.TITLE))


def check_the_end(shot):
    screen.check_only(shot, {BLACK, LIGHT})
    screen.compare(shot, screen.text_screen(["the end."]))


def new_run(page, runs_before):
    page.wait_for('starfieldTest.runs() > %d && starfieldTest.state() === "running"' % runs_before,
                  5)
    retry(5, lambda: check_title(page.shot()))


def flow(page):
    page.open()
    page.wait_for('starfieldTest.state() === "running"')
    retry(5, lambda: check_title(page.shot()))
    if page.evaluate('starfieldTest.onView().held') != 0:
        fail('the title screen counts as a held picture')
    page.key('x')
    retry(5, lambda: screen.stars(page.shot()))
    held = page.evaluate('starfieldTest.onView().held')
    time.sleep(0.5)
    later = page.evaluate('starfieldTest.onView().held')
    if later <= held:
        fail('the star field does not move: picture %d, then %d half a second later'
             % (held, later))
    hidden(page)
    page.key('Escape')
    retry(15, lambda: check_the_end(page.shot()))
    page.wait_for('starfieldTest.state() === "ended"', 2)
    runs = page.evaluate('starfieldTest.runs()')
    time.sleep(1)
    check_the_end(page.shot())
    if page.state() != 'ended' or page.evaluate('starfieldTest.runs()') != runs:
        fail('"the end." did not stay on view until a key')
    page.key('x')
    new_run(page, runs)
    # "n" on the title screen ends the run at once; the title stays, and a
    # click starts the next run.
    runs = page.evaluate('starfieldTest.runs()')
    page.key('n')
    page.wait_for('starfieldTest.state() === "ended"', 5)
    time.sleep(0.3)
    check_title(page.shot())
    page.click_canvas()
    new_run(page, runs)


def hidden(page):
    """A hidden page neither runs ahead nor piles up work for when it is seen."""
    page.evaluate("""Object.defineProperty(document, 'hidden', {configurable: true,
        get: () => true}); document.dispatchEvent(new Event('visibilitychange'))""")
    time.sleep(0.2)
    before = page.evaluate('starfieldTest.pictures()')
    time.sleep(1)
    after = page.evaluate('starfieldTest.pictures()')
    if after - before > 1:
        fail('the hidden page held %d pictures in a second' % (after - before))
    page.evaluate("""delete document.hidden;
        document.dispatchEvent(new Event('visibilitychange'))""")
    time.sleep(0.5)
    seen = page.evaluate('starfieldTest.pictures()')
    # Half a second at 70 Hz is 35 pictures; the second it was hidden would be 70 more.
    if not 0 < seen - after < 60:
        fail('seen again, the page held %d pictures in half a second' % (seen - after))


def speed_line(page):
    page.open('?-X&refresh=10')
    page.wait_for('starfieldTest.onView().held > 0')
    retry(5, lambda: screen.stars(page.shot()))
    try:
        screen.speed_line(page.shot())
    except SystemExit:
        pass
    else:
        fail('a speed line before any key')
    page.key('s')
    retry(4, lambda: screen.speed_line(page.shot()))


def check_crisp(page, width, height, scale=1):
    page.resize(width, height, scale)
    page.wait_for('document.getElementById("screen").width === %d' % round(width * scale), 5)

    def check():
        shot = page.shot()
        if (shot.w, shot.h) != (round(width * scale), round(height * scale)):
            fail('screenshot %dx%d for a %dx%d page at %g' % (shot.w, shot.h, width, height, scale))
        screen.stars(shot)
    retry(5, check)


def resize(page):
    page.open()
    page.wait_for('starfieldTest.state() === "running"')
    # The title, exactly, in three shapes of page: wide, tall, and at twice
    # the pixels of a high-density screen.
    for width, height, scale in ((640, 480, 1), (1000, 500, 1), (700, 900, 1), (500, 400, 2)):
        page.resize(width, height, scale)
        retry(5, lambda: check_title(page.shot()))
    page.resize(640, 480)
    page.key('x')
    for width, height, scale in ((640, 480, 1), (1000, 500, 1), (500, 900, 1), (333, 250, 1),
                                 (480, 360, 1.5)):
        check_crisp(page, width, height, scale)
    # Full screen: Alt+Enter as in the window, and the button.
    page.key('Enter', ('alt',))
    page.wait_for('document.fullscreenElement !== null', 5)
    page.key('Enter', ('alt',))
    page.wait_for('document.fullscreenElement === null', 5)
    page.evaluate('document.getElementById("full-screen").click()')
    page.wait_for('document.fullscreenElement !== null', 5)
    retry(5, lambda: screen.stars(page.shot()))
    page.evaluate('document.exitFullscreen()')
    page.wait_for('document.fullscreenElement === null', 5)
    if page.state() != 'running':
        fail('the run did not go on through the full-screen toggles')


HASH_HOOK = """
window.heldPictures = {};
// Set as soon as the page makes its test interface, before any picture.
(() => {
  let made;
  Object.defineProperty(window, 'starfieldTest', {
    configurable: true,
    get: () => made,
    set: (value) => {
      made = value;
      made.onPicture = (pixels, width, height, held) => {
        if (!held) return;
        const copy = pixels.slice();
        window.heldPictures[held] = 'pending';
        crypto.subtle.digest('SHA-1', copy).then(d => {
          window.heldPictures[held] = width + 'x' + height + ' ' +
              Array.from(new Uint8Array(d), b => b.toString(16).padStart(2, '0')).join('');
        });
      };
    },
  });
})();
"""


def rgba_of(path):
    """A PNG file's pixels as the canvas holds them: R, G, B, A bytes."""
    with open(path, 'rb') as f:
        width, height, rgb = decode_rgb(f.read())
    rgba = bytearray(b'\xff' * (width * height * 4))
    for channel in range(3):
        rgba[channel::4] = rgb[channel::3]
    return width, height, bytes(rgba)


def frames(page, starfield):
    count = 120
    work = tempfile.mkdtemp(prefix='starfield-frames-')
    try:
        directory = os.path.join(work, 'frames')
        os.mkdir(directory)
        run = subprocess.run([starfield, '--display=none', '--clock=12:00:00.00',
                              '--frames=' + directory, '-X'], input=b'x' * count,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        if run.returncode != 0:
            fail('the headless run failed: ' + run.stderr.decode())
        names = sorted(os.listdir(directory))
        if len(names) != count:
            fail('the headless run wrote %d frames, not %d' % (len(names), count))
        expected = {}
        for i, name in enumerate(names, 1):
            w, h, rgba = rgba_of(os.path.join(directory, name))
            expected[i] = (w, h, rgba)
    finally:
        shutil.rmtree(work)

    page.browser.send('Page.addScriptToEvaluateOnNewDocument', {'source': HASH_HOOK})
    page.open('?-X&clock=12:00:00.00')
    page.wait_for('starfieldTest.onView().held > 0')
    # The picture on view is the held picture of its number, pixel for pixel.
    for _ in range(3):
        view = page.evaluate('[starfieldTest.onView(), starfieldTest.viewPixels()]')
        held = view[0]['held']
        pixels = base64.b64decode(view[1])
        if held <= count:
            w, h, rgba = expected[held]
            if (view[0]['width'], view[0]['height']) != (w, h) or pixels != rgba:
                wrong = sum(1 for i in range(0, min(len(pixels), len(rgba)), 4)
                            if pixels[i:i + 4] != rgba[i:i + 4])
                fail('the picture on view (held picture %d) differs from frame %d in %d pixels'
                     % (held, held, wrong))
        time.sleep(0.3)
    page.wait_for('Object.keys(heldPictures).length >= %d && '
                  'Object.values(heldPictures).every(v => v !== "pending")' % count, 20)
    got = page.evaluate('heldPictures')
    for i in range(1, count + 1):
        w, h, rgba = expected[i]
        want = '%dx%d %s' % (w, h, hashlib.sha1(rgba).hexdigest())
        if got.get(str(i)) != want:
            fail('held picture %d is not the headless frame %d: %s, not %s'
                 % (i, i, got.get(str(i)), want))
    print('%d held pictures are the headless frames' % count)


def refusals(page_dir):
    server, url = serve(page_dir)
    try:
        page = Page(url)
        try:
            for query, expected in (('?display=none', "'--display' is not available in the page"),
                                    ('?clock=25:00:00.00', '--clock must be HH:MM:SS.hh'),
                                    ('?frames=x', "'--frames' is not available in the page"),
                                    ('?--stats', "'--stats' is not available in the page")):
                page.open(query)
                text = page.wait_for('document.getElementById("message").hidden === false && '
                                     'document.getElementById("message").textContent', 5)
                if expected not in text:
                    fail('for %s the page says "%s", not "%s"' % (query, text, expected))
                if page.state() != 'failed' or page.on_view()['width']:
                    fail('the page ran the program for %s' % query)
        finally:
            page.close()
    finally:
        server.shutdown()
    # A page whose WebAssembly cannot be downloaded says so.
    work = tempfile.mkdtemp(prefix='starfield-page-')
    try:
        for name in os.listdir(page_dir):
            if name != 'starfield.wasm':
                shutil.copy(os.path.join(page_dir, name), work)
        server, url = serve(work)
        try:
            page = Page(url)
            try:
                page.open()
                text = page.wait_for('document.getElementById("message").hidden === false && '
                                     'document.getElementById("message").textContent', 5)
                if 'starfield.wasm' not in text or '404' not in text:
                    fail('with no starfield.wasm the page says "%s"' % text)
            finally:
                page.close()
        finally:
            server.shutdown()
    finally:
        shutil.rmtree(work)
    # A browser without WebAssembly (switched off, or too old).
    server, url = serve(page_dir)
    try:
        page = Page(url)
        try:
            page.browser.send('Page.addScriptToEvaluateOnNewDocument',
                              {'source': 'delete window.WebAssembly;'})
            page.open()
            text = page.wait_for('document.getElementById("message").hidden === false && '
                                 'document.getElementById("message").textContent', 5)
            if 'needs WebAssembly' not in text:
                fail('without WebAssembly the page says "%s"' % text)
            if page.message() is None:
                fail('the message is not on view')
        finally:
            page.close()
    finally:
        server.shutdown()


def main():
    scenario, page_dir, starfield = sys.argv[1], sys.argv[2], sys.argv[3]
    if scenario == 'refusals':
        refusals(page_dir)
        print('pass')
        return
    server, url = serve(page_dir)
    page = Page(url)
    try:
        if scenario == 'flow':
            flow(page)
        elif scenario == 'speed-line':
            speed_line(page)
        elif scenario == 'resize':
            resize(page)
        elif scenario == 'frames':
            frames(page, starfield)
        else:
            fail('unknown scenario ' + scenario)
        errors = [m for m in page.browser.console if m.startswith('exception')]
        if errors:
            fail('the page threw: %s' % errors[:3])
    finally:
        page.close()
        server.shutdown()
    print('pass')


if __name__ == '__main__':
    main()
