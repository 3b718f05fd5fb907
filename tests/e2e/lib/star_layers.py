#!/usr/bin/env python3
"""Reads a screenshot of a terminal's window as binary PPM on standard input
and prints figures of the star field in it as NAME=VALUE lines for a
shell's eval.

The picture is the dark area of the window: the rows, then the columns
within them, of which at least half the pixels are dark. Its stars are the
lit pieces in it (8-connected) but one in the window's bottom right corner
(weston's pointer), each of one layer by its brightest pixel:
near (white), middle (light grey) or far (dark grey). Printed:
  picture_left, picture_top, picture_width, picture_height
  stars            lit pieces in the picture
  span_left, span_top, span_width, span_height  the box around all of them
  aspect_milli     span_width / span_height, in thousandths
  LAYER_stars      pieces of the layer (LAYER: near, middle, far)
  LAYER_size       the commonest size of its pieces, WxH in pixels
  LAYER_share      the percentage of that size among its whole stars (not
                   cut by the window's edge): the pieces
                   at most one and a half times that size a side (wider or
                   taller ones are stars side by side, not a star that grew)
  LAYER_line_share the percentage of those stars that have the commonest
                   size among the stars of their line (the same top row,
                   lines of two stars or more): stars move along their line,
                   so this is how many keep one size as they move
  largest_area     the pixels of the largest piece's box
"""
import os
import sys
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shot_figures import read_ppm  # noqa: E402

DARK = 45
LIT = 50
# Each layer by the range of its brightest pixel, floor excluded.
LAYERS = (("near", 213, 255), ("middle", 128, 213), ("far", LIT, 128))


def longest_run(flags):
    best = (0, -1)
    start = None
    for i, flag in enumerate(flags + [False]):
        if flag and start is None:
            start = i
        elif not flag and start is not None:
            if i - start > best[1] - best[0] + 1:
                best = (start, i - 1)
            start = None
    return best


def main():
    width, height, grey = read_ppm(sys.stdin.buffer.read())
    dark_rows = [sum(1 for g in grey[y * width:(y + 1) * width] if g < DARK) * 2 >= width
                 for y in range(height)]
    top, bottom = longest_run(dark_rows)
    rows = bottom - top + 1
    if rows <= 0:
        print("picture_width=0\npicture_height=0\nstars=0\naspect_milli=0")
        return
    dark_columns = [sum(1 for y in range(top, bottom + 1) if grey[y * width + x] < DARK) * 2 >= rows
                    for x in range(width)]
    left, right = longest_run(dark_columns)

    seen = set()
    pieces = []
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if grey[y * width + x] <= LIT or (x, y) in seen:
                continue
            stack = [(x, y)]
            seen.add((x, y))
            x0 = x1 = x
            y0 = y1 = y
            peak = 0
            while stack:
                px, py = stack.pop()
                peak = max(peak, grey[py * width + px])
                x0, x1, y0, y1 = min(x0, px), max(x1, px), min(y0, py), max(y1, py)
                for qx in (px - 1, px, px + 1):
                    for qy in (py - 1, py, py + 1):
                        if (left <= qx <= right and top <= qy <= bottom and (qx, qy) not in seen
                                and grey[qy * width + qx] > LIT):
                            seen.add((qx, qy))
                            stack.append((qx, qy))
            # weston's pointer is kept in the bottom right corner.
            if x1 < width - 2 or y1 < height - 2:
                pieces.append((x0, y0, x1, y1, peak))

    print(f"picture_left={left}\npicture_top={top}")
    print(f"picture_width={right - left + 1}\npicture_height={rows}")
    print(f"stars={len(pieces)}")
    if pieces:
        span_left = min(p[0] for p in pieces)
        span_top = min(p[1] for p in pieces)
        span_width = max(p[2] for p in pieces) - span_left + 1
        span_height = max(p[3] for p in pieces) - span_top + 1
    else:
        span_left = span_top = span_width = span_height = 0
    print(f"span_left={span_left}\nspan_top={span_top}")
    print(f"span_width={span_width}\nspan_height={span_height}")
    print(f"aspect_milli={span_width * 1000 // span_height if span_height else 0}")
    largest = 0
    for name, floor, ceiling in LAYERS:
        sizes = Counter()
        stars = []
        for x0, y0, x1, y1, peak in pieces:
            # A piece that the window's edge cuts is no whole star.
            whole = x0 > 0 and y0 > 0 and x1 < width - 1 and y1 < height - 1
            if whole and floor < peak <= ceiling:
                sizes[(x1 - x0 + 1, y1 - y0 + 1)] += 1
                stars.append((y0, (x1 - x0 + 1, y1 - y0 + 1)))
        (w, h), most = sizes.most_common(1)[0] if sizes else ((0, 0), 0)
        single = [(line, size) for line, size in stars if size[0] * 2 <= w * 3 and size[1] * 2 <= h * 3]
        print(f"{name}_stars={len(single)}\n{name}_size={w}x{h}")
        print(f"{name}_share={most * 100 // len(single) if single else 0}")
        lines = {}
        for line, size in single:
            lines.setdefault(line, Counter())[size] += 1
        on_lines = [counts for counts in lines.values() if sum(counts.values()) >= 2]
        in_lines = sum(sum(counts.values()) for counts in on_lines)
        agreeing = sum(counts.most_common(1)[0][1] for counts in on_lines)
        print(f"{name}_line_share={agreeing * 100 // in_lines if in_lines else 100}")
    for x0, y0, x1, y1, _ in pieces:
        largest = max(largest, (x1 - x0 + 1) * (y1 - y0 + 1))
    print(f"largest_area={largest}")


main()
