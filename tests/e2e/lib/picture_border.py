#!/usr/bin/env python3
"""Finds stripes of a terminal's own background between a picture and its
black margin on a screenshot of the terminal's window (any PNG), and prints
as NAME=VALUE lines for a shell's eval:
  black_left, black_right, black_top, black_bottom
              the columns and rows of the black area (picture and margin):
              those at least half black
  border_columns, border_rows
              columns and rows inside the black area of which at least a
              third of the pixels are in the terminal's own background
The terminal's background is the colour of the window's left edge, outside
its cells, at mid height.
usage: picture_border.py SHOT.png
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png import decode_rgb  # noqa: E402


def main():
    width, height, rgb = decode_rgb(open(sys.argv[1], "rb").read())

    def pixel(x, y):
        at = (y * width + x) * 3
        return rgb[at:at + 3]

    background = pixel(0, height // 2)
    black = b"\0\0\0"
    columns = [x for x in range(width)
               if sum(pixel(x, y) == black for y in range(height)) * 2 >= height]
    rows = [y for y in range(height)
            if sum(pixel(x, y) == black for x in range(width)) * 2 >= width]
    if not columns or not rows or background == black:
        print("black_left=-1\nblack_right=-1\nblack_top=-1\nblack_bottom=-1")
        print("border_columns=0\nborder_rows=0")
        return
    left, right, top, bottom = columns[0], columns[-1], rows[0], rows[-1]
    tall, wide = bottom - top + 1, right - left + 1
    border_columns = sum(
        1 for x in range(left, right + 1)
        if sum(pixel(x, y) == background for y in range(top, bottom + 1)) * 3 >= tall)
    border_rows = sum(
        1 for y in range(top, bottom + 1)
        if sum(pixel(x, y) == background for x in range(left, right + 1)) * 3 >= wide)
    print(f"black_left={left}\nblack_right={right}\nblack_top={top}\nblack_bottom={bottom}")
    print(f"border_columns={border_columns}\nborder_rows={border_rows}")


if __name__ == "__main__":
    main()
