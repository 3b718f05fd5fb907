#!/usr/bin/env python3
"""Drives the web page in headless Chromium for the web tests.

usage: web_tool.py SCENARIO PAGE-DIR STARFIELD
  flow        title, stars (paused while the page is hidden), the fall, "the end.",
              a new run by key and by click
  speed-line  "s" shows "Speed : 0" (at 10 Hz, so that it stays long enough)
  resize      4:3 and crisp pixels at several sizes and pixel ratios; full screen
  frames      with ?-X&clock=12:00:00.00 every held picture is the headless
              display's --frames picture of the same number
  refusals    options the page refuses, a long message, refresh beyond the
              page's cap, and pages that cannot start
  browser-keys  the browser's own keys stay its own at the title, in the run
              and after the end; every keyboard layout types "[", "]" and "s"
  idle        the title and "the end." run no timer and no animation frame
  load        no error on a normal load, the screen's text for a screen
              reader, reduced motion, the page opened as a file
  firefox     flow, the speed line, the browser's keys, the layouts, touch,
              a waiting page and file:// in Firefox (over Marionette)
  phone       a phone's touch screen: a tap passes the title, the controls
              change the speed, show it and end the run
The page is served from PAGE-DIR on 127.0.0.1; STARFIELD is the native
program, for the headless pictures. Exit status 0 when every check holds.
"""
import base64
import contextlib
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, 'lib'))
sys.path.insert(0, here)

from devtools import Browser, DevToolsError  # noqa: E402
from marionette import Firefox  # noqa: E402
from page_server import serve  # noqa: E402
from png import decode_rgb  # noqa: E402
import window_tool as screen  # noqa: E402  (the window tests' picture checks)

BLACK, WHITE, LIGHT, DARK = screen.BLACK, screen.WHITE, screen.LIGHT, screen.DARK


def fail(why):
    print('FAIL: ' + why, file=sys.stderr)
    sys.exit(1)



class PageShot(screen.Shot):
    """The canvas as a screenshot of the page shows it, and whether the rest
    of the stage around it is black."""

    def __init__(self, width, height, rows, canvas, stage):
        x0, y0, x1, y1 = canvas
        self.rows = [row[x0:x1] for row in rows[y0:y1]]
        self.w, self.h = x1 - x0, y1 - y0
        self.page_size = (width, height)
        self.around = sum(1 for y in range(max(0, stage[1]), min(height, stage[3]))
                          for x in range(max(0, stage[0]), min(width, stage[2]))
                          if not (x0 <= x < x1 and y0 <= y < y1) and rows[y][x] != BLACK)

    def sample(self, sw, sh):
        """The picture scaled back to the screen's own sw x sh pixels."""
        return [[self.rows[(2 * y + 1) * self.h // (2 * sh)][(2 * x + 1) * self.w // (2 * sw)]
                 for x in range(sw)] for y in range(sh)]


def page_stars(shot, width=320, height=200):
    """The star field fills the canvas, in its colours only, with nothing
    but black around it; where the page is large enough, every picture
    pixel is a block of the same whole number of device pixels."""
    screen.check_only(shot, {BLACK, WHITE, LIGHT, DARK})
    counts = shot.colours()
    for c in (WHITE, LIGHT, DARK):
        if counts.get(c, 0) == 0:
            fail('no pixel of colour %s' % (c,))
    if shot.around:
        fail('%d pixels lit beside the picture' % shot.around)
    xs = [x for row in shot.rows for x, c in enumerate(row) if c != BLACK]
    ys = [y for y, row in enumerate(shot.rows) if any(c != BLACK for c in row)]
    if max(xs) - min(xs) < shot.w * 0.9 or max(ys) - min(ys) < shot.h * 0.9:
        fail('the stars do not fill the %dx%d picture: x %d..%d, y %d..%d'
             % (shot.w, shot.h, min(xs), max(xs), min(ys), max(ys)))
    if shot.w < width or shot.h < height:
        return None
    if shot.w % width or shot.h % height:
        fail('the %dx%d picture is shown at %dx%d device pixels, not a whole multiple'
             % (width, height, shot.w, shot.h))
    sx, sy = shot.w // width, shot.h // height
    for by in range(height):
        for bx in range(width):
            first = shot.rows[by * sy][bx * sx]
            for y in range(by * sy, by * sy + sy):
                row = shot.rows[y]
                for x in range(bx * sx, bx * sx + sx):
                    if row[x] != first:
                        fail('picture pixel %d,%d is not one %dx%d block: %s at %d,%d'
                             % (bx, by, sx, sy, row[x], x, y))
    ratio = shot.w / shot.h
    print('picture %dx%d (%d x %d a pixel, %.2f : 1) in a %dx%d page'
          % (shot.w, shot.h, sx, sy, ratio, shot.page_size[0], shot.page_size[1]))
    return sx, sy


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
        self.css_width = width

    def open(self, query=''):
        self.browser.navigate(self.url + query)

    def open_url(self, url):
        self.browser.navigate(url)

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    def wait_for(self, expression, timeout=10):
        try:
            return self.browser.wait_for(expression, timeout)
        except DevToolsError as e:
            fail('%s (console: %s)' % (e, self.browser.console[-5:]))

    def resize(self, width, height, scale=1, mobile=False):
        self.scale = scale
        self.css_width = width
        self.browser.resize(width, height, scale, mobile)

    def shot(self):
        w, h, rows = self.browser.screenshot()
        boxes = self.evaluate("""['screen', 'stage'].map(name => {
            const r = document.getElementById(name).getBoundingClientRect();
            return [r.left, r.top, r.right, r.bottom];
        })""")
        canvas, stage = ([round(v * w / self.css_width) for v in box] for box in boxes)
        return PageShot(w, h, rows, canvas, stage)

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


class FirefoxPage(Page):
    """The same page in headless Firefox, driven over Marionette."""

    def __init__(self, url, width=640, height=480):
        self.url = url
        self.browser = Firefox(width, height)
        self.scale = 1
        self.resize(width, height)

    def open(self, query=''):
        self.browser.navigate(self.url + query)

    def open_url(self, url):
        self.browser.navigate(url)

    def evaluate(self, expression):
        value = self.browser.evaluate(expression)
        if isinstance(value, dict) and '__error' in value:
            fail('%s: %s' % (expression, value['__error']))
        return value

    def wait_for(self, expression, timeout=10):
        until = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > until:
                fail('still false after %g s in Firefox: %s' % (timeout, expression))
            time.sleep(0.05)

    def resize(self, width, height, scale=1, mobile=False):
        if scale != 1:
            fail('Firefox here is driven at a pixel ratio of 1 only')
        self.css_width = width
        self.browser.resize(width, height)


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
    retry(5, lambda: page_stars(page.shot()))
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
    # A click on the title is a key: it passes the title.
    page.wait_for('starfieldTest.atTitle()', 5)
    page.click_canvas()
    page.wait_for('starfieldTest.onView().held > 0', 5)
    retry(5, lambda: page_stars(page.shot()))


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
    retry(5, lambda: page_stars(page.shot()))
    try:
        screen.speed_line(page.shot())
    except SystemExit:
        pass
    else:
        fail('a speed line before any key')
    page.key('s')
    retry(4, lambda: screen.speed_line(page.shot()))


def type_ahead(page):
    """Esc after a burst of keys at the slowest setting is neither late nor
    lost: the type-ahead holds 15 keys, so "the end." shows within the
    fall's time and a few frames (a frame lasts eleven refreshes there)."""
    page.open('?-X')
    page.wait_for('starfieldTest.onView().held > 0')
    synthetic_keys(page, [[']', 'BracketRight', []]] * 10)  # setting 10, a key a frame
    time.sleep(2)
    synthetic_keys(page, [['x', 'KeyX', []]] * 255 + [['Escape', 'Escape', []]])
    typed = time.monotonic()
    retry(15, lambda: check_the_end(page.shot()))
    print('Esc after a burst of 255 keys brought "the end." in %.1f s'
          % (time.monotonic() - typed))


def check_crisp(page, width, height, scale=1, blocks=None):
    """The stars in whole blocks of device pixels (blocks: the size the
    page should choose) at this size and pixel ratio."""
    page.resize(width, height, scale)

    def check():
        shot = page.shot()
        if shot.page_size != (round(width * scale), round(height * scale)):
            fail('screenshot %dx%d for a %dx%d page at %g' % (shot.page_size + (width, height,
                                                                               scale)))
        got = page_stars(shot)
        if blocks and got != blocks:
            fail('a %dx%d page at %g shows %s blocks, not %s' % (width, height, scale, got,
                                                                  blocks))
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
    # The block sizes: the largest within a tenth of 4:3, else the nearest
    # to 4:3 (at 1024 x 768 4:3 itself would need blocks of 3 x 3.6).
    for width, height, scale, blocks in ((640, 480, 1, (2, 2)), (1000, 500, 1, (2, 2)),
                                         (500, 900, 1, (1, 1)), (333, 250, 1, None),
                                         (480, 360, 1.5, (2, 2)), (1024, 768, 1, (3, 3)),
                                         (960, 640, 2, (5, 6)), (1920, 1080, 1, (4, 5))):
        check_crisp(page, width, height, scale, blocks)
    # Full screen: Alt+Enter as in the window, and the button.
    page.key('Enter', ('alt',))
    page.wait_for('document.fullscreenElement !== null', 5)
    page.key('Enter', ('alt',))
    page.wait_for('document.fullscreenElement === null', 5)
    page.evaluate('document.getElementById("full-screen").click()')
    page.wait_for('document.fullscreenElement !== null', 5)
    retry(5, lambda: page_stars(page.shot()))
    page.evaluate('document.exitFullscreen()')
    page.wait_for('document.fullscreenElement === null', 5)
    if page.state() != 'running':
        fail('the run did not go on through the full-screen toggles')


def rect(page, selector):
    return page.evaluate("""(() => { const r = document.querySelector(%r).getBoundingClientRect();
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                width: r.width, height: r.height}; })()""" % selector)


def tap(page, selector):
    r = rect(page, selector)
    if r['width'] == 0:
        fail('%s is not on view' % selector)
    page.browser.tap((r['left'] + r['right']) / 2, (r['top'] + r['bottom']) / 2)


def text_of(page, element):
    return page.evaluate('document.getElementById(%r).textContent' % element)


def wait_text(page, element, wanted, timeout=10):
    """Waits until the element's text holds `wanted`."""
    until = time.monotonic() + timeout
    while wanted not in text_of(page, element):
        if time.monotonic() > until:
            fail('%s says "%s", not "%s" (at %s)' % (element, text_of(page, element), wanted,
                                                    traceback.format_stack()[-2].strip()))
        time.sleep(0.05)


CONTROLS = ('[data-key="["]', '[data-key="]"]', '[data-key="s"]', '[data-key="Escape"]')


def check_controls(page, upright):
    """The controls are buttons named for what they do, a finger's size,
    out of the picture's way: below it held upright, beside it in landscape."""
    picture = rect(page, '#screen')
    for selector, name in zip(CONTROLS, ('[ faster', '] slower', 's speed', 'Esc end')):
        r = rect(page, selector)
        label = page.evaluate('document.querySelector(%r).textContent' % selector)
        if label != name:
            fail('the control %s is named "%s", not "%s"' % (selector, label, name))
        if r['width'] < 44 or r['height'] < 44:
            fail('the control "%s" is %gx%g CSS px, less than 44' % (name, r['width'],
                                                                    r['height']))
        if upright and r['top'] < picture['bottom'] - 0.5:
            fail('the control "%s" is not below the picture: %s, %s' % (name, r, picture))
        if not upright and r['left'] < picture['right'] - 0.5:
            fail('the control "%s" is not beside the picture: %s, %s' % (name, r, picture))


def phone(page):
    """A phone: 390 x 844 CSS pixels at a pixel ratio of 3, touch only."""
    page.browser.touch_screen()
    page.resize(390, 844, 3, mobile=True)
    page.open()
    page.wait_for('starfieldTest.state() === "running" && starfieldTest.atTitle()')
    retry(5, lambda: check_title(page.shot()))
    if not page.evaluate('document.body.classList.contains("touch")'):
        fail('the page on a touch screen shows no controls')
    check_controls(page, upright=True)
    wait_text(page, 'hint', 'tap')
    wait_text(page, 'reader', "Hit 'n' if you want")
    picture = rect(page, '#screen')
    if picture['width'] < 390 * 0.8:
        fail('upright, the picture is only %g of 390 CSS px wide' % picture['width'])
    # A tap on the picture passes the title.
    tap(page, '#screen')
    page.wait_for('starfieldTest.onView().held > 0', 5)
    blocks = retry(5, lambda: page_stars(page.shot()))
    print('on the phone the stars are %s blocks' % (blocks,))
    # Each control: slower twice, faster once, then the speed line says 1.
    tap(page, '[data-key="]"]')
    tap(page, '[data-key="]"]')
    tap(page, '[data-key="["]')
    tap(page, '[data-key="s"]')
    wait_text(page, 'reader', 'Speed : 1', 3)
    # Turned to landscape, the controls go beside the picture.
    page.resize(844, 390, 3, mobile=True)
    page.wait_for('document.getElementById("screen").getBoundingClientRect().bottom <= 390', 5)
    retry(5, lambda: check_controls(page, upright=False))
    retry(5, lambda: page_stars(page.shot()))
    page.resize(390, 844, 3, mobile=True)
    runs = page.evaluate('starfieldTest.runs()')
    tap(page, '[data-key="Escape"]')
    page.wait_for('starfieldTest.state() === "ended"', 15)
    wait_text(page, 'reader', 'the end.')
    wait_text(page, 'hint', 'Press a key or tap to run again')
    retry(5, lambda: check_the_end(page.shot()))
    # A tap after the end runs again; "n" at its title ends that run at once.
    tap(page, '#screen')
    new_run(page, runs)
    page.wait_for('starfieldTest.atTitle()', 5)
    tap(page, '#key-n')
    page.wait_for('starfieldTest.state() === "ended"', 5)
    wait_text(page, 'hint', 'Press a key or tap to run again')


# After the page's own handler (on the document): what became of each key.
KEY_LOG_LISTENER = "addEventListener('keydown', e => keyLog.push([e.key, e.defaultPrevented]))"
KEY_LOG = 'window.keyLog = []; window.' + KEY_LOG_LISTENER + ';'


# The browser's keys: its shortcuts, the F-keys, Tab; key, code and the
# modifiers held (shift, ctrl, alt, meta).
BROWSER_KEYS = [
    ('r', 'KeyR', 'ctrl'), ('f', 'KeyF', 'ctrl'), ('+', 'Equal', 'ctrl shift'),
    ('-', 'Minus', 'ctrl'), ('l', 'KeyL', 'ctrl'), ('ArrowLeft', 'ArrowLeft', 'alt'),
    ('r', 'KeyR', 'meta'), ('t', 'KeyT', 'ctrl shift'), ('d', 'KeyD', 'alt'),
    ('F1', 'F1', ''), ('F5', 'F5', ''), ('F11', 'F11', ''), ('F12', 'F12', ''),
    ('F4', 'F4', 'alt'), ('Tab', 'Tab', ''), ('Tab', 'Tab', 'shift'),
]


def synthetic_keys(page, keys, alt_graph=False):
    """Dispatches keydown events as a keyboard's (keys: key, code, modifiers);
    returns, for each, whether the page cancelled it."""
    return page.evaluate("""((keys, altGraph) => keys.map(([key, code, held]) => {
        const e = new KeyboardEvent('keydown', {key, code, bubbles: true, cancelable: true,
            shiftKey: held.includes('shift'), ctrlKey: held.includes('ctrl'),
            altKey: held.includes('alt'), metaKey: held.includes('meta'),
            modifierAltGraph: altGraph});
        (document.activeElement || document.body).dispatchEvent(e);
        document.activeElement.dispatchEvent(new KeyboardEvent('keyup', {key, code,
            bubbles: true}));
        return e.defaultPrevented;
    }))(%s, %s)""" % (json.dumps(keys), 'true' if alt_graph else 'false'))


def check_browser_keys(page, where):
    # Where the browser could not put the log in before the page's scripts.
    page.evaluate('window.keyLog ? 0 : (window.keyLog = [], %s, 0)' % KEY_LOG_LISTENER)
    prevented = synthetic_keys(page, BROWSER_KEYS)
    taken = [k for k, p in zip(BROWSER_KEYS, prevented) if p]
    if taken:
        fail('%s the page cancels the browser\'s keys %s' % (where, taken))
    # Real key events too: Tab moves to the full-screen button and back.
    page.evaluate('document.getElementById("screen").focus(); keyLog.length = 0')
    page.key('Tab')
    page.key('F1')
    page.key('F12')
    page.key('Tab', ('shift',))
    log = [k for k in page.evaluate('keyLog') if k[0] not in ('Shift', 'Control', 'Alt', 'Meta')]
    if any(p for _, p in log) or len(log) != 4:
        fail('%s real Tab, F1, F12 and Shift+Tab came out as %s' % (where, log))


def browser_keys(page):
    """The browser's keys stay its own at the title, during the run and
    after the end; they are not a key to the program either."""
    page.browser.send('Page.addScriptToEvaluateOnNewDocument', {'source': KEY_LOG})
    page.open()
    page.wait_for('starfieldTest.state() === "running" && starfieldTest.atTitle()')
    check_browser_keys(page, 'at the title')
    time.sleep(0.3)
    if not page.evaluate('starfieldTest.atTitle()'):
        fail("the browser's keys passed the title")
    # The program's own keys are still the page's: cancelled, and they count.
    if synthetic_keys(page, [('x', 'KeyX', '')]) != [True]:
        fail('a plain key at the title was not taken')
    page.wait_for('starfieldTest.onView().held > 0', 5)
    check_browser_keys(page, 'during the run')
    if synthetic_keys(page, [('s', 'KeyS', '')]) != [True]:
        fail('"s" during the run was not taken')
    wait_text(page, 'reader', 'Speed : 0', 3)
    if synthetic_keys(page, [('Enter', 'Enter', 'alt')]) != [True]:
        fail('Alt+Enter, the full-screen toggle, was not taken')
    page.wait_for('document.fullscreenElement !== null', 5)
    page.evaluate('document.exitFullscreen()')
    page.wait_for('document.fullscreenElement === null', 5)
    page.key('Escape')
    page.wait_for('starfieldTest.state() === "ended"', 15)
    runs = page.evaluate('starfieldTest.runs()')
    check_browser_keys(page, 'after the end')
    # Scroll Lock and the other modifiers are no key after the end either.
    synthetic_keys(page, [('ScrollLock', 'ScrollLock', ''), ('Shift', 'ShiftLeft', 'shift')])
    time.sleep(0.5)
    if page.state() != 'ended' or page.evaluate('starfieldTest.runs()') != runs:
        fail('a browser key or a modifier after the end started a new run')
    layouts(page)


# Where each layout has the program's keys: code and key of "[", "]", "s",
# and whether AltGr types the bracket.
LAYOUTS = {
    'us': ('BracketLeft', 'BracketRight', False), 'uk': ('BracketLeft', 'BracketRight', False),
    'de': ('Digit8', 'Digit9', True), 'fr': ('Digit5', 'Minus', True),
    'es': ('BracketLeft', 'BracketRight', True), 'it': ('BracketLeft', 'BracketRight', True),
    'ch': ('BracketLeft', 'BracketRight', True),
}


def layouts(page):
    """Every layout types the program's keys: "]" twice and "s" show the
    speed two slower, "[" twice and "s" back at 0, AltGr reported alone (X11)
    or with the Ctrl and Alt of Windows."""
    runs = page.evaluate('starfieldTest.runs()')
    page.open('?-X')
    page.wait_for('starfieldTest.onView().held > 0', 10)
    for name, (left, right, alt_graph) in LAYOUTS.items():
        for mods in ('', 'ctrl alt') if alt_graph else ('',):
            for keys, speed in ((((']', right), (']', right)), 2),
                                ((('[', left), ('[', left)), 0)):
                taken = synthetic_keys(page, [k + (mods,) for k in keys], alt_graph)
                taken += synthetic_keys(page, [('s', 'KeyS', '')])
                if taken != [True] * 3:
                    fail('on the %s layout (%s) the keys were taken as %s'
                         % (name, mods or 'AltGr', taken))
                wait_text(page, 'reader', 'Speed : %d' % speed, 5)
                # The line stays its 50 pictures; an "s" meanwhile adds nothing.
                page.wait_for('document.getElementById("reader").textContent === ""', 5)
    print('the layouts %s typed the speed keys' % ', '.join(LAYOUTS))


WAKE_UP_COUNTER = """
window.wakeUps = 0;
for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
  const real = window[name];
  window[name] = function () { window.wakeUps++; return real.apply(window, arguments); };
}
"""


def idle(page, counter_installed=False):
    """A page that waits for a key uses no timer and no animation frame.
    (The counter goes in before the page's scripts where the browser can,
    else once the page is loaded.)"""
    if not counter_installed:
        page.browser.send('Page.addScriptToEvaluateOnNewDocument', {'source': WAKE_UP_COUNTER})
    page.open()
    page.wait_for('starfieldTest.state() === "running" && starfieldTest.atTitle()')
    if counter_installed:
        page.evaluate('(() => { %s })()' % WAKE_UP_COUNTER)
    for where in ('the title', 'the end'):
        time.sleep(1)
        before = page.evaluate('wakeUps')
        time.sleep(3)
        calls = page.evaluate('wakeUps') - before
        print('%d timer and animation-frame calls in 3 s at %s' % (calls, where))
        if calls > 3:
            fail('%d timer or animation-frame calls in 3 s at %s' % (calls, where))
        if where == 'the title':
            page.key('x')
            page.wait_for('starfieldTest.onView().held > 0', 5)
            page.key('Escape')
            page.wait_for('starfieldTest.state() === "ended"', 15)
    # The key event wakes it: a key after the end starts the next run.
    page.key('x')
    page.wait_for('starfieldTest.state() === "running" && starfieldTest.atTitle()', 5)


def load(page, page_dir):
    """A normal load: no console error, no failed request; the title's text
    for a screen reader; "the end." in it after the end. Reduced motion
    keeps ?-X waiting for a key. A page opened as a file says how to serve it."""
    page.browser.send('Log.enable')
    page.browser.send('Network.enable')
    page.open()
    page.wait_for('starfieldTest.state() === "running" && starfieldTest.atTitle()')
    wait_text(page, 'reader', '\n'.join(screen.TITLE))
    if not page.evaluate('document.getElementById("screen").getAttribute("aria-label")'):
        fail('the canvas has no label')
    if page.evaluate('document.getElementById("reader").getAttribute("aria-live")') != 'polite':
        fail('the text of the screen is not a live region')
    page.key('x')
    page.wait_for('starfieldTest.onView().held > 0', 5)
    page.key('Escape')
    page.wait_for('starfieldTest.state() === "ended"', 15)
    if page.evaluate('document.getElementById("reader").textContent').strip() != 'the end.':
        fail('after the end the screen reader has "%s"' % text_of(page, 'reader'))
    wait_text(page, 'hint', 'Press a key or click to run again')
    time.sleep(0.5)
    if page.browser.errors:
        fail('a normal load gave %s' % page.browser.errors[:5])
    # A slow download shows its progress, then the title.
    page.browser.send('Network.setCacheDisabled', {'cacheDisabled': True})
    page.browser.send('Network.emulateNetworkConditions', {
        'offline': False, 'latency': 100, 'downloadThroughput': 60000,
        'uploadThroughput': 60000})
    page.open()
    shown = page.wait_for('!document.getElementById("loading").hidden && '
                          '/[0-9]+ %/.test(document.getElementById("loading-text").textContent) &&'
                          ' document.getElementById("loading-text").textContent', 10)
    print('while the WebAssembly downloads: "%s"' % shown)
    page.wait_for('starfieldTest.atTitle()', 20)
    if page.evaluate('document.getElementById("loading").hidden') is not True:
        fail('the loading bar stays on view over the title')
    page.browser.send('Network.emulateNetworkConditions', {
        'offline': False, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
    page.browser.send('Network.setCacheDisabled', {'cacheDisabled': False})
    # Reduced motion: ?-X waits for a key and says why.
    page.browser.send('Emulation.setEmulatedMedia',
                      {'features': [{'name': 'prefers-reduced-motion', 'value': 'reduce'}]})
    page.open('?-X')
    page.wait_for('starfieldTest.state() === "waiting"', 10)
    wait_text(page, 'hint', 'reduced motion')
    time.sleep(1)
    if page.evaluate('starfieldTest.pictures()') != 0:
        fail('with reduced motion the stars started by themselves')
    page.click_canvas()
    page.wait_for('starfieldTest.onView().held > 0', 5)
    retry(5, lambda: page_stars(page.shot()))
    page.browser.send('Emulation.setEmulatedMedia', {'features': []})
    # Opened as a file.
    page.open_url('file://' + os.path.join(os.path.abspath(page_dir), 'index.html'))
    text = page.wait_for('(starfieldTest.state() === "running" && "running") || '
                         '(!document.getElementById("message").hidden && '
                         'document.getElementById("message").textContent)', 10)
    if text != 'running' and not ('./run.sh --web' in text and 'python3 -m http.server' in text):
        fail('opened as a file the page says "%s"' % text)
    print('opened as a file: %s' % text)


def firefox(page, page_dir):
    """The flows of the other scenarios, in Firefox: keys, the speed line and
    the live region, the browser's keys, touch, a waiting page, file://."""
    flow(page)
    page.open('?-X')
    page.wait_for('starfieldTest.onView().held > 0', 10)
    retry(5, lambda: page_stars(page.shot()))
    page.key('s')
    wait_text(page, 'reader', 'Speed : 0', 3)
    page.open()
    page.wait_for('starfieldTest.state() === "running" && starfieldTest.atTitle()')
    wait_text(page, 'reader', '\n'.join(screen.TITLE))
    check_browser_keys(page, 'at the title')
    if not page.evaluate('starfieldTest.atTitle()'):
        fail("the browser's keys passed the title")
    layouts(page)
    check_browser_keys(page, 'during the run')
    # Touch: a tap passes the title and shows the controls, which drive the run.
    page.open()
    page.wait_for('starfieldTest.state() === "running" && starfieldTest.atTitle()')
    r = rect(page, '#screen')
    page.browser.tap((r['left'] + r['right']) / 2, (r['top'] + r['bottom']) / 2)
    page.wait_for('starfieldTest.onView().held > 0', 5)
    page.wait_for('document.body.classList.contains("touch")', 5)
    check_controls(page, upright=False)
    for selector in ('[data-key="]"]', '[data-key="]"]', '[data-key="["]', '[data-key="s"]'):
        r = rect(page, selector)
        page.browser.tap((r['left'] + r['right']) / 2, (r['top'] + r['bottom']) / 2)
    wait_text(page, 'reader', 'Speed : 1', 3)
    r = rect(page, '[data-key="Escape"]')
    page.browser.tap((r['left'] + r['right']) / 2, (r['top'] + r['bottom']) / 2)
    page.wait_for('starfieldTest.state() === "ended"', 15)
    wait_text(page, 'reader', 'the end.')
    wait_text(page, 'hint', 'Press a key or tap to run again')
    idle(page, counter_installed=True)
    # Opened as a file, Firefox runs the page.
    page.open_url('file://' + os.path.join(os.path.abspath(page_dir), 'index.html'))
    text = page.wait_for('(starfieldTest.state() === "running" && "running") || '
                         '(!document.getElementById("message").hidden && '
                         'document.getElementById("message").textContent)', 10)
    if text != 'running' and not ('./run.sh --web' in text and 'python3 -m http.server' in text):
        fail('opened as a file the page says "%s"' % text)
    print('opened as a file in Firefox: %s' % text)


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


@contextlib.contextmanager
def served_page(page_dir, width=640, height=480, **serving):
    """A Chromium page on a server of page_dir (serve's types and headers
    in serving); the page and the server end on leaving, whatever happened."""
    server, url = serve(page_dir, **serving)
    try:
        page = Page(url, width, height)
        try:
            yield page
        finally:
            page.close()
    finally:
        server.shutdown()


def shown_message(page):
    """The text of the page's message box, once it is on view (5 s at most)."""
    return page.wait_for('document.getElementById("message").hidden === false && '
                         'document.getElementById("message").textContent', 5)


def refusals(page_dir):
    with served_page(page_dir) as page:
        for query, expected in (('?display=none', "'--display' is not available in the page"),
                                ('?clock=25:00:00.00', '--clock must be HH:MM:SS.hh'),
                                ('?frames=x', "'--frames' is not available in the page"),
                                ('?--stats', "'--stats' is not available in the page")):
            page.open(query)
            text = shown_message(page)
            if expected not in text:
                fail('for %s the page says "%s", not "%s"' % (query, text, expected))
            if page.state() != 'failed' or page.on_view()['width']:
                fail('the page ran the program for %s' % query)
    # A page whose WebAssembly cannot be downloaded says so.
    work = tempfile.mkdtemp(prefix='starfield-page-')
    try:
        for name in os.listdir(page_dir):
            if name != 'starfield.wasm':
                shutil.copy(os.path.join(page_dir, name), work)
        with served_page(work) as page:
            page.open()
            text = shown_message(page)
            if 'starfield.wasm' not in text or '404' not in text:
                fail('with no starfield.wasm the page says "%s"' % text)
    finally:
        shutil.rmtree(work)
    # A long bad option on a small page: the box wraps it and scrolls, on view whole.
    with served_page(page_dir, 300, 160) as page:
        page.open('?clock=' + 'y' * 3000)
        shown_message(page)
        box = page.evaluate("""(() => { const m = document.getElementById('message');
            const r = m.getBoundingClientRect();
            return [r.left, r.top, r.right, r.bottom, m.scrollHeight > m.clientHeight,
                    getComputedStyle(m).overflowY]; })()""")
        if box[0] < 0 or box[1] < 0 or box[2] > 300 or box[3] > 160:
            fail('the box of a long message is not all on view: %s' % box)
        if not box[4] or box[5] != 'auto':
            fail('the box of a long message does not scroll: %s' % box)
        # A refresh faster than the page holds is capped, and said so.
        page.open('?-X&refresh=1000')
        note = page.wait_for('!document.getElementById("note").hidden && '
                             'document.getElementById("note").textContent', 5)
        if 'refresh=1000' not in note or '200' not in note:
            fail('for refresh=1000 the page says "%s"' % note)
        page.wait_for('starfieldTest.onView().held > 0', 5)
        first = page.evaluate('[performance.now(), starfieldTest.onView().held]')
        time.sleep(2)
        last = page.evaluate('[performance.now(), starfieldTest.onView().held]')
        rate = (last[1] - first[1]) * 1000 / (last[0] - first[0])
        print('refresh=1000: "%s"; %.0f pictures held a second' % (note, rate))
        if rate > 205:
            fail('refresh=1000 held %.0f pictures a second, more than the cap' % rate)
    # A server that sends the script as something else, with nosniff.
    with served_page(page_dir, types={'.js': 'application/octet-stream'},
                     headers={'X-Content-Type-Options': 'nosniff'}) as page:
        page.open()
        text = shown_message(page)
        if 'application/octet-stream' not in text or 'text/javascript' not in text:
            fail('with the script refused by its type the page says "%s"' % text)
    # A browser without WebAssembly (switched off, or too old).
    with served_page(page_dir) as page:
        page.browser.send('Page.addScriptToEvaluateOnNewDocument',
                          {'source': 'delete window.WebAssembly;'})
        page.open()
        text = shown_message(page)
        if 'needs WebAssembly' not in text:
            fail('without WebAssembly the page says "%s"' % text)
        if page.message() is None:
            fail('the message is not on view')


def main():
    scenario, page_dir, starfield = sys.argv[1], sys.argv[2], sys.argv[3]
    if scenario == 'refusals':
        refusals(page_dir)
        print('pass')
        return
    server, url = serve(page_dir)
    page = FirefoxPage(url) if scenario == 'firefox' else Page(url)
    try:
        if scenario == 'firefox':
            firefox(page, page_dir)
        elif scenario == 'flow':
            flow(page)
        elif scenario == 'speed-line':
            speed_line(page)
        elif scenario == 'type-ahead':
            type_ahead(page)
        elif scenario == 'resize':
            resize(page)
        elif scenario == 'frames':
            frames(page, starfield)
        elif scenario == 'phone':
            phone(page)
        elif scenario == 'browser-keys':
            browser_keys(page)
        elif scenario == 'idle':
            idle(page)
        elif scenario == 'load':
            load(page, page_dir)
        else:
            fail('unknown scenario ' + scenario)
        errors = [m for m in getattr(page.browser, 'console', []) if m.startswith('exception')]
        if errors:
            fail('the page threw: %s' % errors[:3])
    finally:
        page.close()
        server.shutdown()
    print('pass')


if __name__ == '__main__':
    main()
