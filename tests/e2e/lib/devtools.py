"""A small client of Chromium's DevTools protocol over --remote-debugging-pipe.

Chromium reads commands on its file descriptor 3 and writes answers and
events on 4, each message a JSON text ended by a NUL byte: no WebSocket, no
library. One browser, one page (a flattened session), the few commands the
web tests and the benchmark use.
"""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

from png import decode_png


class DevToolsError(Exception):
    pass


def find_chromium():
    for name in ('chromium', 'chromium-browser', 'google-chrome'):
        path = shutil.which(name)
        if path:
            return path
    return None


# The keys the tests type: key, code, Windows virtual key code, text.
KEYS = {
    'Escape': ('Escape', 'Escape', 27, ''),
    'Enter': ('Enter', 'Enter', 13, '\r'),
    'F1': ('F1', 'F1', 112, ''),
    'F12': ('F12', 'F12', 123, ''),
    'Tab': ('Tab', 'Tab', 9, ''),
    'ArrowUp': ('ArrowUp', 'ArrowUp', 38, ''),
    '[': ('[', 'BracketLeft', 219, '['),
    ']': (']', 'BracketRight', 221, ']'),
    ' ': (' ', 'Space', 32, ' '),
}
for _c in 'abcdefghijklmnopqrstuvwxyz':
    KEYS[_c] = (_c, 'Key' + _c.upper(), ord(_c.upper()), _c)
    KEYS[_c.upper()] = (_c.upper(), 'Key' + _c.upper(), ord(_c.upper()), _c.upper())

MODIFIER_BITS = {'alt': 1, 'ctrl': 2, 'meta': 4, 'shift': 8}


def _high(fd):
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return moved


class Browser:
    """Headless Chromium with one page, driven over the pipe."""

    def __init__(self, width=800, height=600, args=()):
        binary = find_chromium()
        if not binary:
            raise DevToolsError('chromium is not installed')
        self.profile = tempfile.mkdtemp(prefix='starfield-chromium-')
        # Above 4, so that putting them in place in the child clobbers none.
        to_browser_r, self._to_browser = (_high(fd) for fd in os.pipe())
        self._from_browser, from_browser_w = (_high(fd) for fd in os.pipe())

        def descriptors():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        command = [binary, '--headless=new', '--remote-debugging-pipe',
                   '--user-data-dir=' + self.profile, '--no-first-run',
                   '--no-default-browser-check', '--disable-gpu', '--disable-extensions',
                   '--disable-background-networking', '--disable-sync', '--mute-audio',
                   '--hide-scrollbars', '--window-size=%d,%d' % (width, height)]
        if os.geteuid() == 0:
            command.append('--no-sandbox')
        command += list(args)
        self.log = open(os.path.join(self.profile, 'chromium.log'), 'wb')
        self.process = subprocess.Popen(command + ['about:blank'], stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log,
                                        preexec_fn=descriptors, pass_fds=(3, 4))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._answers = {}
        self._events = []
        self._lock = threading.Condition()
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.session = None
        self.console = []  # the page's console messages and exceptions
        self.errors = []   # console errors, exceptions and failed requests

    def _read(self):
        pending = b''
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b''
            if not chunk:
                with self._lock:
                    self._closed = True
                    self._lock.notify_all()
                return
            pending += chunk
            while b'\0' in pending:
                text, pending = pending.split(b'\0', 1)
                message = json.loads(text)
                with self._lock:
                    if 'id' in message:
                        self._answers[message['id']] = message
                    else:
                        self._events.append(message)
                        self._note_console(message)
                    self._lock.notify_all()

    def _note_console(self, message):
        method = message.get('method')
        params = message.get('params', {})
        if method == 'Runtime.consoleAPICalled' and params.get('type') in ('error', 'assert'):
            self.errors.append('console.error: %s' % params.get('args'))
        elif method == 'Runtime.exceptionThrown':
            self.errors.append('exception: %s' % params.get('exceptionDetails'))
        elif method == 'Log.entryAdded' and params.get('entry', {}).get('level') == 'error':
            entry = params['entry']
            self.errors.append('%s: %s %s' % (entry.get('source'), entry.get('text'),
                                              entry.get('url', '')))
        elif method == 'Network.loadingFailed':
            self.errors.append('request failed: %s' % params.get('errorText'))
        elif method == 'Network.responseReceived':
            response = params.get('response', {})
            if response.get('status', 200) >= 400:
                self.errors.append('HTTP %s for %s' % (response.get('status'),
                                                       response.get('url')))
        if method == 'Runtime.consoleAPICalled':
            self.console.append(' '.join(str(a.get('value', a.get('description', '')))
                                         for a in params.get('args', [])))
        elif method == 'Runtime.exceptionThrown':
            details = params.get('exceptionDetails', {})
            self.console.append('exception: ' +
                                details.get('exception', {}).get('description',
                                                                 details.get('text', '')))

    def send(self, method, params=None, timeout=30, session=True):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {'id': ident, 'method': method, 'params': params or {}}
        if session and self.session:
            message['sessionId'] = self.session
        data = json.dumps(message).encode() + b'\0'
        while data:
            data = data[os.write(self._to_browser, data):]
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._answers:
                left = deadline - time.monotonic()
                if self._closed or left <= 0:
                    raise DevToolsError('no answer to %s (%s)' %
                                        (method, 'browser gone' if self._closed else 'timeout'))
                self._lock.wait(left)
            answer = self._answers.pop(ident)
        if 'error' in answer:
            raise DevToolsError('%s: %s' % (method, answer['error'].get('message')))
        return answer.get('result', {})

    def wait_event(self, method, timeout=10, since=0):
        """The first event of this method at or after index `since`."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for event in self._events[since:]:
                    if event.get('method') == method:
                        return event.get('params', {})
                left = deadline - time.monotonic()
                if self._closed or left <= 0:
                    raise DevToolsError('no %s event' % method)
                self._lock.wait(left)

    def event_count(self):
        with self._lock:
            return len(self._events)

    def open_page(self, width, height):
        target = self.send('Target.createTarget', {'url': 'about:blank'}, session=False)
        attached = self.send('Target.attachToTarget',
                             {'targetId': target['targetId'], 'flatten': True}, session=False)
        self.session = attached['sessionId']
        self.send('Page.enable')
        self.send('Runtime.enable')
        self.resize(width, height)

    def navigate(self, url, timeout=20):
        since = self.event_count()
        self.send('Page.navigate', {'url': url})
        self.wait_event('Page.loadEventFired', timeout, since)

    def resize(self, width, height, scale=1, mobile=False):
        self.send('Emulation.setDeviceMetricsOverride',
                  {'width': width, 'height': height, 'deviceScaleFactor': scale,
                   'mobile': mobile})

    def evaluate(self, expression, timeout=30):
        result = self.send('Runtime.evaluate',
                           {'expression': expression, 'awaitPromise': True,
                            'returnByValue': True}, timeout=timeout)
        if 'exceptionDetails' in result:
            details = result['exceptionDetails']
            raise DevToolsError('%s: %s' % (expression, details.get('exception', {}).get(
                'description', details.get('text'))))
        return result['result'].get('value')

    def wait_for(self, expression, timeout=10, interval=0.05):
        """Evaluates until the value is truthy; returns it."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() >= deadline:
                raise DevToolsError('still false after %g s: %s' % (timeout, expression))
            time.sleep(interval)

    def key(self, name, modifiers=()):
        """Presses and releases one key, as the keyboard would."""
        key, code, vk, text = KEYS[name]
        bits = sum(MODIFIER_BITS[m] for m in modifiers)
        if bits & ~MODIFIER_BITS['shift']:
            text = ''  # Ctrl, Alt and Meta combinations type nothing
        down = {'type': 'keyDown' if text else 'rawKeyDown', 'key': key, 'code': code,
                'windowsVirtualKeyCode': vk, 'modifiers': bits}
        if text:
            down['text'] = text
            down['unmodifiedText'] = text
        self.send('Input.dispatchKeyEvent', down)
        self.send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': key, 'code': code,
                                             'windowsVirtualKeyCode': vk, 'modifiers': bits})

    def click(self, x, y):
        for kind in ('mousePressed', 'mouseReleased'):
            self.send('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y,
                                                   'button': 'left', 'clickCount': 1})

    def touch_screen(self, on=True):
        """Emulates a touch screen: taps, and the media of a coarse pointer."""
        self.send('Emulation.setTouchEmulationEnabled', {'enabled': on, 'maxTouchPoints': 5})

    def tap(self, x, y):
        """A finger's short touch at x, y (CSS pixels)."""
        self.send('Input.dispatchTouchEvent', {'type': 'touchStart',
                                               'touchPoints': [{'x': x, 'y': y}]})
        self.send('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    def screenshot(self):
        """The page as it is on view: (width, height, rows of (r, g, b))."""
        data = self.send('Page.captureScreenshot', {'format': 'png'})['data']
        return decode_png(base64.b64decode(data))

    def close(self):
        try:
            if not self._closed:
                self.send('Browser.close', session=False, timeout=5)
        except DevToolsError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
