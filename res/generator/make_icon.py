#!/usr/bin/env python3
"""Writes the program's icon file from its PNG images: make_icon.py <out.ico> <png>...

Each image goes in at 4, 8 and 24 bits per pixel, as device-independent
bitmaps with an AND mask, which every version of Windows reads. Only the
standard library is used, so the Windows build needs nothing beyond Python.
"""

import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# The sixteen colours of the standard VGA palette, in their usual order.
STANDARD_16_COLOURS = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]

OPAQUE_FROM = 128  # alpha at or above which a pixel is drawn


def paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
    return (left, up, up_left)[distances.index(min(distances))]


def read_png(path):
    """Width, height and rows of (r, g, b, a), top row first, of an 8-bit RGB(A) PNG."""
    with open(path, "rb") as file:
        data = file.read()
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError(f"{path}: not a PNG file")
    position, compressed, header = len(PNG_SIGNATURE), b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: only non-interlaced 8-bit RGB or RGBA images are read")
    channels = 4 if colour_type == 6 else 3
    raw = zlib.decompress(compressed)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            predictor = (0, left, up, (left + up) // 2, paeth(left, up, up_left))[kind]
            line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) +
                     ((line[x * channels + 3],) if channels == 4 else (255,))
                     for x in range(width)])
        previous = line
    return width, height, rows


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((p - c) ** 2 for p, c in zip(palette[i], colour)))


def median_cut(colours, count):
    """At most `count` colours standing for `colours` (a list of RGB tuples)."""
    boxes = [list(colours)] if colours else []
    while len(boxes) < count:
        def spread(box):
            return max(max(c[k] for c in box) - min(c[k] for c in box) for k in range(3))
        splittable = [box for box in boxes if len(set(box)) > 1]
        if not splittable:
            break
        box = max(splittable, key=spread)
        channel = max(range(3), key=lambda k: max(c[k] for c in box) - min(c[k] for c in box))
        box.sort(key=lambda c: c[channel])
        middle = len(box) // 2
        boxes.remove(box)
        boxes += [box[:middle], box[middle:]]
    return [tuple(round(sum(c[k] for c in box) / len(box)) for k in range(3)) for box in boxes]


def palette_for(bits, opaque_colours):
    if bits == 4:
        return STANDARD_16_COLOURS
    # Index 0 stays black: a transparent pixel's colour, which the AND mask
    # leaves showing the screen through.
    distinct = sorted(set(opaque_colours))
    chosen = distinct if len(distinct) <= 255 else median_cut(opaque_colours, 255)
    return [(0, 0, 0)] + chosen


def row_bytes(bits, width):
    return (width * bits + 31) // 32 * 4


def icon_image(width, height, rows, bits):
    """One icon image: BITMAPINFOHEADER, palette, colour bits and AND mask, bottom row first."""
    opaque = [pixel[:3] for row in rows for pixel in row if pixel[3] >= OPAQUE_FROM]
    palette = palette_for(bits, opaque) if bits <= 8 else []
    index_of = {}
    colour_bits, mask_bits = bytearray(), bytearray()
    for row in reversed(rows):
        line = bytearray(row_bytes(bits, width))
        mask = bytearray(row_bytes(1, width))
        for x, (r, g, b, a) in enumerate(row):
            drawn = a >= OPAQUE_FROM
            if not drawn:
                mask[x // 8] |= 0x80 >> (x % 8)
                r = g = b = 0
            if bits == 24:
                line[x * 3:x * 3 + 3] = bytes((b, g, r))
                continue
            if (r, g, b) not in index_of:
                index_of[(r, g, b)] = nearest(palette, (r, g, b))
            index = index_of[(r, g, b)] if drawn else 0
            if bits == 8:
                line[x] = index
            else:
                line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        colour_bits += line
        mask_bits += mask
    palette_bytes = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    palette_bytes += bytes(4 * ((1 << bits if bits <= 8 else 0) - len(palette)))
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0,
                         len(colour_bits) + len(mask_bits), 0, 0, 0, 0)
    return header + palette_bytes + bytes(colour_bits) + bytes(mask_bits)


def icon_file(images):
    """An .ico file from (width, height, bits, image bytes) entries."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, bodies = b"", b""
    for width, height, bits, body in images:
        colour_count = 1 << bits if bits < 8 else 0
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, colour_count, 0, 1, bits,
                               len(body), offset + len(bodies))
        bodies += body
    return directory + entries + bodies


def main(arguments):
    if len(arguments) < 2:
        print("usage: make_icon.py <out.ico> <png>...", file=sys.stderr)
        return 2
    output, sources = arguments[0], arguments[1:]
    pictures = sorted((read_png(path) for path in sources), key=lambda p: -p[0])
    images = [(width, height, bits, icon_image(width, height, rows, bits))
              for width, height, rows in pictures for bits in (4, 8, 24)]
    with open(output, "wb") as file:
        file.write(icon_file(images))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
