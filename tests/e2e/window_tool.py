#!/usr/bin/env python3
"""Looks at and acts on the program's window for the window tests.

usage: window_tool.py COMMAND WINDOW-ID [ARGS]
  close                 ask the window to close, as a window manager's close button does
  size                  print the window's width and height
  save FILE.ppm         save a screenshot of the window
  title                 the picture is the title screen: nine lines in light grey
  the-end               the picture is the final text screen: "the end." in light grey
  speed-line [N]        the mode 13 picture shows "Speed : N" (0 unless given) on
                        row 23 in white
  no-speed-line         row 23 holds no text: at most a few white star pixels
  only-colour RRGGBB    every pixel of the window is of that colour
  icon                  the window has an icon (_NET_WM_ICON) of at least 32 x 32,
                        not all of one colour
  stars                 the picture holds only black and the star colours 15, 7, 8,
                        and fills the 4:3 rectangle centred in the window
  pointer-hidden        the pointer, over the window, is an empty picture
  properties            print the names of the window's properties, one a line
  saver-on              the X server's own screen saver is on (blanking the screen)
usage: window_tool.py make WIDTH HEIGHT
                        make a window as another program would, print its id,
                        and keep it until stdin closes (or the tool is ended)
usage: window_tool.py keycodes KEY...
                        type X key codes through XTEST, as the keyboard's own
                        keys come: N presses and releases key N, N+ holds it
                        down, N- lets it go (108 is the right Alt key)
usage: window_tool.py screen-colour X Y W H RRGGBB
                        the screen's W x H pixels at X, Y (whatever windows show
                        there) are all of that colour
usage: window_tool.py grab-server SECONDS
                        hold a grab of the X server that long (no other client's
                        requests are served meanwhile)
usage: window_tool.py hold
                        stay connected until stdin closes, so that the X server
                        keeps its settings (a keyboard layout) between clients
usage: window_tool.py saver-after SECONDS
                        let the X server's screen saver come on after SECONDS
                        without input, until stdin closes (the server forgets
                        the setting when its last client leaves)
Exit status 0 when the check holds, 1 with a reason on stderr when not.
"""
import os, re, sys
from Xlib import X, Xatom, display as xdisplay
from Xlib.protocol import event

BLACK, WHITE, LIGHT, DARK = (0, 0, 0), (255, 255, 255), (170, 170, 170), (85, 85, 85)
FONTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'src', 'machine',
                     'vga_fonts.cpp')
TITLE = ["Tolvek's Starfield (Oh joy!)",
         "----------------------------------------------------",
         "You should probably have at LEAST a 386 to run this.",
         "It runs best on a 486DX/33.  Hit 'n' if you want  to",
         "abort now.",
         "-----------------------------------------------------",
         "'[' makes starfield faster (starts off at max speed.)",
         "']' slows down starfield (10 settings.)",
         "<Esc> Quits."]


def fail(why):
    print('window_tool: ' + why, file=sys.stderr)
    sys.exit(1)


def font(height):
    text = open(FONTS).read()
    name = 'kFont8x%d' % height
    body = text[text.index(name):]
    body = body[:body.index('}};')]
    return [[int(v, 16) for v in re.findall(r'0x([0-9a-f]{2})', row)]
            for row in re.findall(r'\{(0x[^}]*)\}', body)]


def letterbox(w, h):
    if w * 3 <= h * 4:
        pw, ph = w, w * 3 // 4
    else:
        pw, ph = h * 4 // 3, h
    return (w - pw) // 2, (h - ph) // 2, pw, ph


class Shot:
    """The window's pixels as (r, g, b) rows (or those of an area of it)."""

    def __init__(self, win, area=None):
        g = win.get_geometry()
        x, y, self.w, self.h = area or (0, 0, g.width, g.height)
        img = win.get_image(x, y, self.w, self.h, X.ZPixmap, 0xFFFFFFFF)
        if g.depth != 24:
            fail('expected a 24-bit visual, got depth %d' % g.depth)
        data = img.data
        stride = len(data) // self.h
        self.rows = [[(data[y * stride + 4 * x + 2], data[y * stride + 4 * x + 1],
                       data[y * stride + 4 * x]) for x in range(self.w)] for y in range(self.h)]

    def colours(self):
        counts = {}
        for row in self.rows:
            for c in row:
                counts[c] = counts.get(c, 0) + 1
        return counts

    def sample(self, sw, sh):
        """The picture scaled back to the screen's own sw x sh pixels."""
        px, py, pw, ph = letterbox(self.w, self.h)
        return [[self.rows[py + (2 * y + 1) * ph // (2 * sh)][px + (2 * x + 1) * pw // (2 * sw)]
                 for x in range(sw)] for y in range(sh)]

    def save(self, path):
        with open(path, 'wb') as f:
            f.write(b'P6 %d %d 255\n' % (self.w, self.h))
            f.write(bytes(v for row in self.rows for c in row for v in c))


def text_screen(lines, columns=80, rows=25, colour=LIGHT):
    glyphs = font(16)
    pic = [[BLACK] * (columns * 8) for _ in range(rows * 16)]
    for r, line in enumerate(lines):
        for k, ch in enumerate(line):
            for dy, bits in enumerate(glyphs[ord(ch)]):
                for dx in range(8):
                    if bits & (0x80 >> dx):
                        pic[r * 16 + dy][k * 8 + dx] = colour
    return pic


def compare(shot, expected):
    sh, sw = len(expected), len(expected[0])
    got = shot.sample(sw, sh)
    wrong = sum(1 for y in range(sh) for x in range(sw) if got[y][x] != expected[y][x])
    if wrong > sw * sh // 1000:
        fail('%d of %d pixels differ from the expected picture' % (wrong, sw * sh))


def check_only(shot, allowed):
    other = {c: n for c, n in shot.colours().items() if c not in allowed}
    if other:
        fail('colours other than %s: %s' % (allowed, sorted(other.items())[:5]))


def stars(shot):
    counts = shot.colours()
    check_only(shot, {BLACK, WHITE, LIGHT, DARK})
    for c in (WHITE, LIGHT, DARK):
        if counts.get(c, 0) == 0:
            fail('no pixel of colour %s' % (c,))
    xs = [x for row in shot.rows for x, c in enumerate(row) if c != BLACK]
    ys = [y for y, row in enumerate(shot.rows) if any(c != BLACK for c in row)]
    px, py, pw, ph = letterbox(shot.w, shot.h)
    if min(xs) < px or max(xs) >= px + pw or min(ys) < py or max(ys) >= py + ph:
        fail('stars outside the 4:3 picture %s: x %d..%d, y %d..%d'
             % ((px, py, pw, ph), min(xs), max(xs), min(ys), max(ys)))
    if max(xs) - min(xs) < pw * 0.9 or max(ys) - min(ys) < ph * 0.9:
        fail('the stars do not fill the 4:3 picture %s: x %d..%d, y %d..%d'
             % ((px, py, pw, ph), min(xs), max(xs), min(ys), max(ys)))
    print('picture %dx%d at %d,%d in a %dx%d window' % (pw, ph, px, py, shot.w, shot.h))


def speed_line(shot, setting='0'):
    glyphs = font(8)
    got = shot.sample(320, 200)

    def cell(k, ch):
        """Glyph pixels of character ch at column k, and how many are white;
        the other pixels of the cell, and how many are white."""
        on = off = on_white = off_white = 0
        for dy, bits in enumerate(glyphs[ord(ch)]):
            for dx in range(8):
                white = got[176 + dy][k * 8 + dx] == WHITE
                if bits & (0x80 >> dx):
                    on, on_white = on + 1, on_white + white
                else:
                    off, off_white = off + 1, off_white + white
        return on, on_white, off, off_white

    text = "Speed : %s " % setting
    on = off = on_white = off_white = 0
    for k, ch in enumerate(text):
        a, b, c, d = cell(k, ch)
        on, on_white, off, off_white = on + a, on_white + b, off + c, off_white + d
    # Stars pass through the line: a few of its pixels may be lit or cut out.
    if on_white < on * 0.9 or off_white > off * 0.1:
        fail('no "%s" on row 23: %d of %d glyph pixels white, %d of %d others'
             % (text.strip(), on_white, on, off_white, off))
    # The setting's digits are told apart by the one they differ from least.
    for k, digit in enumerate(setting, start=8):
        def wrong(ch):
            a, b, c, d = cell(k, ch)
            return (a - b) + d
        nearest = min('0123456789', key=wrong)
        if nearest != digit:
            fail('row 23 shows "Speed : %s", not "%s" (character %d is nearest to %s)'
                 % (setting[:k - 8] + nearest, text.strip(), k + 1, nearest))


def no_speed_line(shot):
    got = shot.sample(320, 200)
    white = sum(got[176 + dy][x] == WHITE for dy in range(8) for x in range(88))
    if white > 20:
        fail('row 23 still holds text: %d white pixels' % white)


def icon(d, win):
    prop = win.get_full_property(d.intern_atom('_NET_WM_ICON'), X.AnyPropertyType)
    if prop is None or len(prop.value) < 2:
        fail('the window has no _NET_WM_ICON')
    values, sizes = list(prop.value), []
    while len(values) >= 2:
        w, h = values[0], values[1]
        pixels = values[2:2 + w * h]
        if len(pixels) != w * h:
            fail('a _NET_WM_ICON picture of %dx%d is cut short' % (w, h))
        if w >= 32 and h >= 32 and len(set(pixels)) > 2:
            print('icon %dx%d' % (w, h))
            return
        sizes.append('%dx%d' % (w, h))
        values = values[2 + w * h:]
    fail('no _NET_WM_ICON picture of 32 x 32 or more with a picture on it: %s' % sizes)


def close(d, win):
    wm_protocols = d.intern_atom('WM_PROTOCOLS')
    wm_delete = d.intern_atom('WM_DELETE_WINDOW')
    message = event.ClientMessage(window=win, client_type=wm_protocols,
                                  data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(message, event_mask=X.NoEventMask)
    d.flush()


def make(d, width, height):
    s = d.screen()
    win = s.root.create_window(0, 0, width, height, 0, s.root_depth, X.InputOutput,
                               X.CopyFromParent, background_pixel=s.white_pixel,
                               event_mask=X.ExposureMask | X.StructureNotifyMask)
    win.set_wm_name('given window')
    win.map()
    d.sync()
    print('0x%x' % win.id, flush=True)
    sys.stdin.read()


def pointer_hidden(d, win):
    from Xlib.ext import xfixes
    d.xfixes_query_version()
    image = d.xfixes_get_cursor_image(win)
    if any(pixel >> 24 for pixel in image.cursor_image):
        fail('the pointer is on view: a %dx%d picture' % (image.width, image.height))


def saver_on(d):
    from Xlib.ext import screensaver
    info = d.screen().root.screensaver_query_info()
    if info.state != screensaver.StateOn:
        fail('the screen saver is not on (state %d)' % info.state)


def main():
    d = xdisplay.Display()
    if sys.argv[1] == 'make':
        make(d, int(sys.argv[2]), int(sys.argv[3]))
        return
    if sys.argv[1] == 'keycodes':
        from Xlib.ext import xtest
        for token in sys.argv[2:]:
            code = int(token.rstrip('+-'))
            if not token.endswith('-'):
                xtest.fake_input(d, X.KeyPress, code)
            if not token.endswith('+'):
                xtest.fake_input(d, X.KeyRelease, code)
            d.sync()
        return
    if sys.argv[1] == 'screen-colour':
        x, y, w, h = (int(v) for v in sys.argv[2:6])
        want = tuple(int(sys.argv[6][i:i + 2], 16) for i in (0, 2, 4))
        check_only(Shot(d.screen().root, (x, y, w, h)), {want})
        return
    if sys.argv[1] == 'grab-server':
        import time
        d.grab_server()
        d.sync()
        print('grabbed', flush=True)
        time.sleep(float(sys.argv[2]))
        d.ungrab_server()
        d.sync()
        return
    if sys.argv[1] == 'hold':
        sys.stdin.read()
        return
    if sys.argv[1] == 'saver-after':
        d.set_screen_saver(int(sys.argv[2]), 0, X.PreferBlanking, X.AllowExposures)
        d.sync()
        sys.stdin.read()
        return
    command, wid = sys.argv[1], int(sys.argv[2], 0)
    win = d.create_resource_object('window', wid)
    if command == 'close':
        close(d, win)
        return
    if command == 'size':
        g = win.get_geometry()
        print(g.width, g.height)
        return
    if command == 'properties':
        for atom in win.list_properties():
            print(d.get_atom_name(atom))
        return
    if command == 'pointer-hidden':
        pointer_hidden(d, win)
        return
    if command == 'saver-on':
        saver_on(d)
        return
    if command == 'icon':
        icon(d, win)
        return
    shot = Shot(win)
    if command == 'save':
        shot.save(sys.argv[3])
    elif command == 'title':
        check_only(shot, {BLACK, LIGHT})
        compare(shot, text_screen(TITLE))
    elif command == 'the-end':
        check_only(shot, {BLACK, LIGHT})
        compare(shot, text_screen(["the end."]))
    elif command == 'speed-line':
        speed_line(shot, *sys.argv[3:4])
    elif command == 'no-speed-line':
        no_speed_line(shot)
    elif command == 'only-colour':
        want = tuple(int(sys.argv[3][i:i + 2], 16) for i in (0, 2, 4))
        check_only(shot, {want})
    elif command == 'stars':
        stars(shot)
    else:
        fail('unknown command ' + command)


if __name__ == "__main__":
    main()
