"""Reads the PNG files the tests meet: 8-bit RGB, RGBA, and indexed colour
(the browser's screenshots and the headless display's frames)."""
import struct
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
    if depth != 8 or interlace != 0 or colour not in (2, 3, 6):
        raise ValueError('unsupported PNG (depth %d, colour type %d)' % (depth, colour))
    bpp = {2: 3, 3: 1, 6: 4}[colour]
    return width, height, colour, _unfilter(zlib.decompress(compressed), width, height, bpp), palette


def decode_png(data):
    """(width, height, rows of (r, g, b) tuples)."""
    width, height, colour, rows, palette = decode_png_raw(data)
    if colour == 3:
        return width, height, [[palette[v] for v in row] for row in rows]
    bpp = 3 if colour == 2 else 4
    return width, height, [[tuple(row[x * bpp:x * bpp + 3]) for x in range(width)]
                           for row in rows]


def indexed_png(path):
    """An indexed PNG file: (width, height, pixel indices row after row, palette)."""
    with open(path, 'rb') as f:
        width, height, colour, rows, palette = decode_png_raw(f.read())
    if colour != 3:
        raise ValueError('%s is not an indexed PNG' % path)
    return width, height, b''.join(bytes(r) for r in rows), palette
