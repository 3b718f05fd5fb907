#!/usr/bin/env python3
"""Compares two screenshots of the same size (binary PPM files, as
`convert a.png ppm:-` writes them) pixel by pixel and prints, as NAME=VALUE
lines for a shell's eval:
  differing        pixels whose colours differ by more than 24 in a channel
  differ_left, differ_top, differ_width, differ_height
                   the box around them (width and height 0 when none)
"""
import sys

from shot_figures import ppm_pixels


def read_rgb(path):
    with open(path, "rb") as f:
        return ppm_pixels(f.read())


def main():
    width, height, first = read_rgb(sys.argv[1])
    other_width, other_height, second = read_rgb(sys.argv[2])
    if (width, height) != (other_width, other_height):
        sys.exit(f"the screenshots differ in size: {width}x{height}, {other_width}x{other_height}")
    differing = 0
    left, top, right, bottom = width, height, -1, -1
    for y in range(height):
        row = y * width * 3
        a = first[row:row + width * 3]
        b = second[row:row + width * 3]
        if a == b:
            continue
        for x in range(width):
            i = x * 3
            if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > 24:
                differing += 1
                left, right = min(left, x), max(right, x)
                top, bottom = min(top, y), max(bottom, y)
    print(f"differing={differing}")
    print(f"differ_left={left if differing else 0}\ndiffer_top={top if differing else 0}")
    print(f"differ_width={right - left + 1 if differing else 0}")
    print(f"differ_height={bottom - top + 1 if differing else 0}")


main()
