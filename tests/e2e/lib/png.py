"""Reads the PNG files the tests meet: 8-bit RGB, RGBA, and indexed colour
of 1 to 8 bits (the browser's screenshots and the headless display's frames), with
ImageMagick where it is installed and in Python where not."""
import shutil
import struct
import subprocess
import zlib


def _chunks(data):
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG file')
    at = 8
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError('bad PNG filter %d' % kind)
        rows.append(line)
        previous = line
    return rows


def decode_png_raw(data):
    """(width, height, colour type, rows of bytes, palette or None)."""
    header = None
    palette = None
    compressed = b''
    for kind, body in _chunks(data):
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            compressed += body
    width, height, depth, colour, _, _, interlace = header
    indexed_below_8 = colour == 3 and depth in (1, 2, 4)
    if (depth != 8 and not indexed_below_8) or interlace != 0 or colour not in (2, 3, 6):
        raise ValueError('unsupported PNG (depth %d, colour type %d)' % (depth, colour))
    raw = zlib.decompress(compressed)
    if indexed_below_8:
        # Indices of fewer bits are unfiltered a byte at a time, then unpacked
        # one to a byte, the leftmost pixel in the highest bits.
        per_byte = 8 // depth
        packed = _unfilter(raw, (width + per_byte - 1) // per_byte, height, 1)
        mask = (1 << depth) - 1
        rows = [bytearray((row[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & mask
                          for x in range(width)) for row in packed]
        return width, height, colour, rows, palette
    bpp = {2: 3, 3: 1, 6: 4}[colour]
    return width, height, colour, _unfilter(raw, width, height, bpp), palette


def _rgb_with_imagemagick(data):
    """ImageMagick's decoder, many times faster than the one here, when it is installed."""
    if not shutil.which('convert'):
        return None
    width, height = struct.unpack('>II', data[16:24])
    done = subprocess.run(['convert', 'png:-', '-depth', '8', 'rgb:-'], input=data,
                          capture_output=True)
    if done.returncode != 0 or len(done.stdout) != width * height * 3:
        return None
    return width, height, done.stdout


def decode_rgb(data):
    """(width, height, the pixels as R, G, B bytes row after row)."""
    fast = _rgb_with_imagemagick(data)
    if fast:
        return fast
    width, height, colour, rows, palette = decode_png_raw(data)
    if colour == 3:
        flat = [bytes(palette[v]) for row in rows for v in row]
        return width, height, b''.join(flat)
    if colour == 2:
        return width, height, b''.join(bytes(r) for r in rows)
    rgba = b''.join(bytes(r) for r in rows)
    out = bytearray(width * height * 3)
    for channel in range(3):
        out[channel::3] = rgba[channel::4]
    return width, height, bytes(out)


def decode_png(data):
    """(width, height, rows of (r, g, b) tuples)."""
    width, height, rgb = decode_rgb(data)
    stride = width * 3
    rows = []
    for y in range(height):
        line = rgb[y * stride:(y + 1) * stride]
        rows.append(list(zip(line[0::3], line[1::3], line[2::3])))
    return width, height, rows
