"""A small client of Firefox's Marionette protocol, for the web tests.

Firefox started with --marionette listens on a TCP port of 127.0.0.1 (here
one it picks itself: the profile's marionette.port is 0, and Firefox writes
the port it took to the profile's MarionetteActivePort). Each message is its
length in decimal, a colon, then a JSON text: a command is
[0, id, name, parameters], its answer [1, id, error, result]. The commands
are WebDriver's (navigate, execute a script, input actions, screenshots).
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

from png import decode_png


class MarionetteError(Exception):
    pass


# WebDriver's codes for the keys without a character.
KEY_CODES = {'Escape': '\ue00c', 'Enter': '\ue007', 'Tab': '\ue004', 'Shift': '\ue008',
             'Control': '\ue009', 'Alt': '\ue00a', 'Meta': '\ue03d', 'F1': '\ue031',
             'F5': '\ue035', 'F12': '\ue03c', 'ArrowUp': '\ue013'}
MODIFIER_KEYS = {'shift': 'Shift', 'ctrl': 'Control', 'alt': 'Alt', 'meta': 'Meta'}


def find_firefox():
    for name in ('firefox-esr', 'firefox'):
        path = shutil.which(name)
        if path:
            return path
    return None


class Firefox:
    """Headless Firefox with one page, driven over Marionette."""

    def __init__(self, width=800, height=600, prefs=None):
        binary = find_firefox()
        if not binary:
            raise MarionetteError('firefox is not installed')
        self.profile = tempfile.mkdtemp(prefix='starfield-firefox-')
        settings = {'marionette.port': 0, 'browser.shell.checkDefaultBrowser': False,
                    'browser.startup.homepage_override.mstone': 'ignore',
                    'datareporting.policy.dataSubmissionEnabled': False,
                    'toolkit.telemetry.reportingpolicy.firstRun': False,
                    'app.update.disabledForTesting': True,
                    'browser.aboutwelcome.enabled': False,
                    # A page opened as a file may load the files beside it.
                    'security.fileuri.strict_origin_policy': False}
        settings.update(prefs or {})
        with open(os.path.join(self.profile, 'user.js'), 'w') as f:
            for name, value in settings.items():
                f.write('user_pref(%s, %s);\n' % (json.dumps(name), json.dumps(value)))
        self.log = open(os.path.join(self.profile, 'firefox.log'), 'wb')
        environment = dict(os.environ, MOZ_HEADLESS='1',
                           MOZ_HEADLESS_WIDTH=str(width), MOZ_HEADLESS_HEIGHT=str(height))
        self.process = subprocess.Popen(
            [binary, '--marionette', '--headless', '--no-remote', '--profile', self.profile,
             '--window-size=%d,%d' % (width, height), 'about:blank'],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, env=environment)
        self._next_id = 0
        self.sock = None
        try:
            self._connect()
            self.command('WebDriver:NewSession', {'capabilities': {'alwaysMatch': {
                'acceptInsecureCerts': True}}})
        except Exception:
            self.close()
            raise

    def _connect(self, timeout=60):
        port_file = os.path.join(self.profile, 'MarionetteActivePort')
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise MarionetteError('firefox ended (status %s) before it listened'
                                      % self.process.returncode)
            try:
                with open(port_file) as f:
                    port = int(f.read().strip())
                self.sock = socket.create_connection(('127.0.0.1', port), timeout=5)
                break
            except (OSError, ValueError):
                if time.monotonic() > deadline:
                    raise MarionetteError('firefox does not listen for Marionette')
                time.sleep(0.1)
        self.sock.settimeout(60)
        self._buffer = b''
        self._receive()  # the greeting: the protocol's level

    def _receive(self):
        while b':' not in self._buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise MarionetteError('firefox closed the connection')
            self._buffer += chunk
        length, rest = self._buffer.split(b':', 1)
        length = int(length)
        while len(rest) < length:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise MarionetteError('firefox closed the connection')
            rest += chunk
        self._buffer = rest[length:]
        return json.loads(rest[:length])

    def command(self, name, parameters=None):
        self._next_id += 1
        ident = self._next_id
        data = json.dumps([0, ident, name, parameters or {}]).encode()
        self.sock.sendall(b'%d:%s' % (len(data), data))
        while True:
            message = self._receive()
            if message[0] == 1 and message[1] == ident:
                break
        if message[2]:
            error = message[2]
            raise MarionetteError('%s: %s: %s' % (name, error.get('error'),
                                                  error.get('message')))
        result = message[3]
        return result.get('value') if isinstance(result, dict) and 'value' in result else result

    def navigate(self, url):
        self.command('WebDriver:Navigate', {'url': url})

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (a promise's result once settled)."""
        # Evaluated as the DevTools protocol does, statements and all: the
        # value is the last one's.
        return self.command('WebDriver:ExecuteAsyncScript', {
            'script': 'const done = arguments[arguments.length - 1];'
                      'new Promise(ok => ok((0, eval)(arguments[0])))'
                      '.then(done, e => done({"__error": String(e)}));',
            'args': [expression]})

    def actions(self, sources):
        self.command('WebDriver:PerformActions', {'actions': sources})
        self.command('WebDriver:ReleaseActions')

    def key(self, name, modifiers=()):
        """Presses and releases one key, with its modifiers held."""
        value = KEY_CODES.get(name, name)
        held = [KEY_CODES[MODIFIER_KEYS[m]] for m in modifiers]
        steps = ([{'type': 'keyDown', 'value': k} for k in held] +
                 [{'type': 'keyDown', 'value': value}, {'type': 'keyUp', 'value': value}] +
                 [{'type': 'keyUp', 'value': k} for k in reversed(held)])
        self.actions([{'type': 'key', 'id': 'keyboard', 'actions': steps}])

    def pointer(self, x, y, kind):
        self.actions([{'type': 'pointer', 'id': kind, 'parameters': {'pointerType': kind},
                       'actions': [{'type': 'pointerMove', 'x': int(x), 'y': int(y),
                                    'origin': 'viewport'},
                                   {'type': 'pointerDown', 'button': 0},
                                   {'type': 'pause', 'duration': 50},
                                   {'type': 'pointerUp', 'button': 0}]}])

    def click(self, x, y):
        self.pointer(x, y, 'mouse')

    def tap(self, x, y):
        self.pointer(x, y, 'touch')

    def resize(self, width, height):
        """Makes the page's viewport width x height CSS pixels."""
        for _ in range(3):
            inner = self.evaluate('[innerWidth, innerHeight]')
            rect = self.command('WebDriver:GetWindowRect')
            self.command('WebDriver:SetWindowRect', {
                'width': rect['width'] + width - inner[0],
                'height': rect['height'] + height - inner[1]})
            if self.evaluate('[innerWidth, innerHeight]') == [width, height]:
                return
        raise MarionetteError('the viewport stays %s, not %dx%d'
                              % (self.evaluate('[innerWidth, innerHeight]'), width, height))

    def screenshot(self):
        """The viewport as it is on view: (width, height, rows of (r, g, b))."""
        data = self.command('WebDriver:TakeScreenshot', {'full': False, 'hash': False})
        return decode_png(base64.b64decode(data))

    def close(self):
        try:
            if self.sock:
                self.command('Marionette:Quit', {'flags': ['eForceQuit']})
        except (MarionetteError, OSError):
            pass
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        if self.sock:
            self.sock.close()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
