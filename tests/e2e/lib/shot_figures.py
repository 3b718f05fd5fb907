#!/usr/bin/env python3
"""Reads a screenshot as binary PPM on standard input and prints figures of
it as NAME=VALUE lines for a shell's eval:
  background   the commonest brightness, 0..255
  ink          pixels that differ from the background by more than 64
  ink_mean     their mean brightness
  blobs        lit pieces (brighter than the background by more than 64,
               joined side by side) of the picture
  blob_width   the commonest width of the lit pieces of width at most 4
  odd_widths   pieces of width at most 4 that are not of that width
"""
import sys
from collections import Counter


def ppm_pixels(data):
    """The width, the height and the RGB bytes of a binary PPM image."""
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at:at + width * height * 3]


def read_ppm(data):
    width, height, pixels = ppm_pixels(data)
    grey = [(77 * pixels[i] + 150 * pixels[i + 1] + 29 * pixels[i + 2]) >> 8
            for i in range(0, len(pixels), 3)]
    return width, height, grey


def main():
    width, height, grey = read_ppm(sys.stdin.buffer.read())
    background = Counter(grey).most_common(1)[0][0]
    ink = [g for g in grey if abs(g - background) > 64]
    lit = [g > background + 64 for g in grey]
    seen = bytearray(width * height)
    widths = Counter()
    blobs = 0
    for start in range(width * height):
        if not lit[start] or seen[start]:
            continue
        blobs += 1
        stack = [start]
        seen[start] = 1
        left = right = start % width
        while stack:
            p = stack.pop()
            x, y = p % width, p // width
            left, right = min(left, x), max(right, x)
            for q in ((p - 1) if x > 0 else -1, (p + 1) if x + 1 < width else -1,
                      p - width, p + width):
                if 0 <= q < width * height and lit[q] and not seen[q]:
                    seen[q] = 1
                    stack.append(q)
        if right - left + 1 <= 4:
            widths[right - left + 1] += 1
    common = widths.most_common(1)[0][0] if widths else 0
    print(f"background={background}")
    print(f"ink={len(ink)}")
    print(f"ink_mean={sum(ink) // len(ink) if ink else -1}")
    print(f"blobs={blobs}")
    print(f"blob_width={common}")
    print(f"odd_widths={sum(n for w, n in widths.items() if w != common)}")


if __name__ == "__main__":
    main()
