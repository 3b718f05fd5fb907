#!/usr/bin/env python3
"""Finds the picture the program held that a screenshot of a terminal shows:
the frames the program wrote with --frames=DIR (indexed PNG, pixel =
palette index) beside a screenshot of its star field, and prints as
NAME=VALUE lines for a shell's eval:
  stars       lit pieces on the screenshot (8-connected, brightness over 50)
  near_stars, middle_stars, far_stars
              of them, by the brightness of their brightest pixel (white,
              light grey, dark grey), as the layers are drawn
  candidates  frames written within a second before the screenshot
  best        the frame that the most pieces agree with (0: none)
  unmatched   pieces of the screenshot that show no star of that frame: a
              star of its layer's brightness within 3/4 of a screen pixel
              of the piece's centre, the screenshot laid over the frame
              so that the outermost pieces meet the outermost stars
A screenshot of a picture the program held has no unmatched piece but for
the odd piece of stars that touch; a star left behind or drawn twice, or a
layer in another brightness, is one.
usage: held_pictures.py SHOT.png FRAMES_DIR SHOT_TIME (seconds since the epoch)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png import decode_png_raw, decode_rgb  # noqa: E402

LIT = 50
LAYERS = (("near", 213, 256), ("middle", 128, 213), ("far", LIT, 128))


def layer_of(brightness):
    for name, low, high in LAYERS:
        if low <= brightness < high:
            return name
    return None


def brightness(r, g, b):
    return (77 * r + 150 * g + 29 * b) >> 8


def screenshot_stars(path):
    """(centre x, centre y, layer) of each lit piece."""
    width, height, rgb = decode_rgb(open(path, "rb").read())
    grey = [brightness(rgb[i], rgb[i + 1], rgb[i + 2]) for i in range(0, len(rgb), 3)]
    seen = bytearray(width * height)
    stars = []
    for start, value in enumerate(grey):
        if value < LIT or seen[start]:
            continue
        seen[start] = 1
        stack = [start]
        xs = ys = count = 0
        brightest = 0
        while stack:
            at = stack.pop()
            y, x = divmod(at, width)
            xs += x
            ys += y
            count += 1
            brightest = max(brightest, grey[at])
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < width and 0 <= ny < height:
                        n = ny * width + nx
                        if not seen[n] and grey[n] >= LIT:
                            seen[n] = 1
                            stack.append(n)
        stars.append((xs / count + 0.5, ys / count + 0.5, layer_of(brightest)))
    return stars


def frame_stars(path):
    """{(x, y): layer} of the frame's lit pixels."""
    width, height, colour, rows, palette = decode_png_raw(open(path, "rb").read())
    layers = [layer_of(brightness(*c)) for c in palette]
    lit = {}
    for y, row in enumerate(rows):
        for x, index in enumerate(row):
            layer = layers[index] if index < len(layers) else None
            if layer:
                lit[(x, y)] = layer
    return lit


def unmatched(stars, lit):
    """Pieces of the screenshot that show no star of the frame."""
    if len(lit) < 2 or len(stars) < 2:
        return len(stars)
    fx = [x for x, _ in lit]
    fy = [y for _, y in lit]
    sx = [s[0] for s in stars]
    sy = [s[1] for s in stars]
    if max(fx) == min(fx) or max(fy) == min(fy):
        return len(stars)
    # The outermost pieces are the outermost stars: the scale and place.
    scale_x = (max(sx) - min(sx)) / (max(fx) - min(fx))
    scale_y = (max(sy) - min(sy)) / (max(fy) - min(fy))
    left = min(sx) - scale_x * (min(fx) + 0.5)
    top = min(sy) - scale_y * (min(fy) + 0.5)
    missing = 0
    for x, y, layer in stars:
        u = (x - left) / scale_x - 0.5
        v = (y - top) / scale_y - 0.5
        found = False
        for px in (int(u) - 1, int(u), int(u) + 1, int(u) + 2):
            for py in (int(v) - 1, int(v), int(v) + 1, int(v) + 2):
                if abs(px - u) <= 0.75 and abs(py - v) <= 0.75 and lit.get((px, py)) == layer:
                    found = True
        missing += not found
    return missing


def main():
    shot, frames, shot_time = sys.argv[1], sys.argv[2], float(sys.argv[3])
    stars = screenshot_stars(shot)
    names = sorted(n for n in os.listdir(frames) if n.endswith(".png"))
    candidates = []
    for name in names:
        written = os.path.getmtime(os.path.join(frames, name))
        if shot_time - 1.0 <= written <= shot_time + 0.1:
            candidates.append(name)
    best, fewest = 0, len(stars)
    for name in candidates:
        missing = unmatched(stars, frame_stars(os.path.join(frames, name)))
        if missing < fewest or not best:
            best, fewest = int(name.split(".")[0]), missing
    print(f"stars={len(stars)}")
    for name, _, _ in LAYERS:
        print(f"{name}_stars={sum(1 for s in stars if s[2] == name)}")
    print(f"candidates={len(candidates)}")
    print(f"best={best}")
    print(f"unmatched={fewest}")


if __name__ == "__main__":
    main()
