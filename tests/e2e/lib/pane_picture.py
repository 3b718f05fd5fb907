#!/usr/bin/env python3
"""Reads a tmux pane capture of the star picture (Unicode cells) and prints
how much of parts of the 320 x 200 screen is lit: pane_picture.py X0 X1 Y0 Y1
[X0 X1 Y0 Y1 ...], screen pixels, ends excluded, one number a part. The picture's place in the pane is taken from
the lit cells, which the stars spread over the whole screen."""
import sys

ROWS = 12  # sub-rows a cell, common to 1 x 2, 2 x 2, 2 x 3 and 2 x 4 cells


def cell_bits(ch):
    """The lit (column, sub-row) points of one character, or None."""
    c = ord(ch)
    points = set()

    def fill(col, r0, r1):
        for r in range(r0, r1):
            points.add((col, r))

    if 0x2800 <= c <= 0x28FF:  # braille, 2 x 4
        bits = c - 0x2800
        dots = [(0, 0), (0, 1), (0, 2), (1, 0), (1, 1), (1, 2), (0, 3), (1, 3)]
        for i, (col, row) in enumerate(dots):
            if bits & (1 << i):
                fill(col, row * 3, row * 3 + 3)
        return points
    if 0x1FB00 <= c <= 0x1FB3B:  # sextants, 2 x 3
        n = c - 0x1FB00 + 1
        for skipped in (21, 42):
            if n >= skipped:
                n += 1
        for i in range(6):
            if n & (1 << i):
                fill(i % 2, (i // 2) * 4, (i // 2) * 4 + 4)
        return points
    quadrants = {'▘': 1, '▝': 2, '▀': 3, '▖': 4, '▌': 5, '▞': 6, '▛': 7, '▗': 8,
                 '▚': 9, '▐': 10, '▜': 11, '▄': 12, '▙': 13, '▟': 14, '█': 15}
    if ch in quadrants:
        q = quadrants[ch]
        for i in range(4):
            if q & (1 << i):
                fill(i % 2, (i // 2) * 6, (i // 2) * 6 + 6)
        return points
    if ch == ' ':
        return points
    return None  # text, or something the picture does not use


def main():
    regions = [[float(a) for a in sys.argv[i:i + 4]] for i in range(1, len(sys.argv), 4)]
    lit = set()
    for row, line in enumerate(sys.stdin.read().split('\n')):
        for column, ch in enumerate(line):
            for col, sub in cell_bits(ch) or ():
                lit.add((column * 2 + col, row * ROWS + sub))
    if not lit:
        print(" ".join("0" for _ in regions))
        return
    left = min(x for x, _ in lit)
    right = max(x for x, _ in lit) + 1
    top = min(y for _, y in lit)
    bottom = max(y for _, y in lit) + 1
    # Stars lie in columns 1..319 and rows 1..199 of the screen.
    sx = (right - left) / 319.0
    sy = (bottom - top) / 199.0
    shares = []
    for x0, x1, y0, y1 in regions:
        ax0, ax1 = left + (x0 - 1) * sx, left + (x1 - 1) * sx
        ay0, ay1 = top + (y0 - 1) * sy, top + (y1 - 1) * sy
        inside = [(x, y) for x in range(int(ax0), int(ax1)) for y in range(int(ay0), int(ay1))]
        shares.append(f"{sum(p in lit for p in inside) / max(len(inside), 1):.3f}")
    print(" ".join(shares))


main()
