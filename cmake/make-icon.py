#!/usr/bin/env python3
"""Makes the program's icon from the store's logo (browser/logo.png): one .ico with the sizes Windows draws
the program at, from the title bar at 100 % to Explorer's largest view, the tile's corners rounded as the
loading page rounds them.

    python3 cmake/make-icon.py <logo.png> <out.ico>

Only the standard library. Same logo, same bytes: nothing in the file depends on the time, the machine or
the order of anything but the logo's pixels (and zlib's version, for the PNG entries)."""
import struct
import sys
import zlib
from pathlib import Path

# (size, stored as PNG). Small icons (title bar, taskbar, Alt+Tab's small view) are 16, 20, 24 and 32 at
# 100, 125, 150 and 200 %; large ones 32, 40, 48 and 64; Explorer scales its big views down from 256. The
# small sizes are plain 32-bit DIBs with a mask, which every icon reader takes; the larger ones are PNG, which
# Windows reads at any size since Vista: as DIBs, 40 to 64 would take 33 KB where they take 5, in a program
# of about 110.
SIZES = [(16, False), (20, False), (24, False), (32, False), (40, True), (48, True), (64, True), (256, True)]
# The loading page draws the 168-pixel logo at 120 CSS pixels with a 27-pixel border radius.
CORNER_RADIUS = 27 / 120
CORNER_SAMPLES = 8  # per axis, for the rounded corners' coverage


def read_png(data):
    """The image as rows of (r, g, b, a) tuples. Takes the 8-bit, non-interlaced PNGs a logo is saved as."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, chunks = 8, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at : at + 8])
        body = data[at + 8 : at + 8 + length]
        if struct.unpack(">I", data[at + 8 + length : at + 12 + length])[0] != zlib.crc32(kind + body):
            raise ValueError(f"bad CRC in chunk {kind!r}")
        chunks.append((kind, body))
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if chunks[0][0] != b"IHDR" or depth != 8 or channels is None or interlace:
        raise ValueError("only 8-bit, non-interlaced PNGs are read")
    palette, alphas = [], b""
    for kind, body in chunks:
        if kind == b"PLTE":
            palette = [tuple(body[i : i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alphas = body
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        method, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if method == 1:
                line[i] = (line[i] + left) & 0xFF
            elif method == 2:
                line[i] = (line[i] + up) & 0xFF
            elif method == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif method == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
            elif method != 0:
                raise ValueError(f"unknown filter {method} in row {y}")
        previous = line
        if colour == 3:
            rows.append([palette[i] + (alphas[i] if i < len(alphas) else 255,) for i in line])
        else:
            pixels = [tuple(line[i : i + channels]) for i in range(0, stride, channels)]
            expand = {0: lambda p: p * 3 + (255,), 2: lambda p: p + (255,), 4: lambda p: p[:1] * 3 + p[1:]}
            rows.append([expand.get(colour, lambda p: p)(p) for p in pixels])
    return rows


def area_weights(source, target):
    """For each target pixel, the source pixels it covers and by how much (a box filter the width of a
    target pixel: every source pixel counts by the area it shares)."""
    scale = source / target
    weights = []
    for i in range(target):
        start, end = i * scale, (i + 1) * scale
        taps = []
        for j in range(int(start), min(source, int(end) + 1)):
            share = min(end, j + 1) - max(start, j)
            if share > 1e-12:
                taps.append((j, share / scale))
        weights.append(taps)
    return weights


def cubic_weights(source, target):
    """Catmull-Rom for enlarging: keeps the logo's edges sharper than a linear ramp, and its slight overshoot
    is clipped."""

    def kernel(x):
        x = abs(x)
        if x < 1:
            return 1.5 * x**3 - 2.5 * x**2 + 1
        if x < 2:
            return -0.5 * x**3 + 2.5 * x**2 - 4 * x + 2
        return 0.0

    scale = source / target
    weights = []
    for i in range(target):
        centre = (i + 0.5) * scale - 0.5
        taps = {}
        for j in range(int(centre) - 1, int(centre) + 3):
            # Past the edge, the edge pixel repeats.
            taps[min(max(j, 0), source - 1)] = taps.get(min(max(j, 0), source - 1), 0.0) + kernel(centre - j)
        total = sum(taps.values())
        weights.append([(j, w / total) for j, w in sorted(taps.items())])
    return weights


def resample(rows, size):
    """The square image at size x size, with premultiplied alpha so transparent pixels lend no colour."""
    source = len(rows)
    weights = area_weights(source, size) if size <= source else cubic_weights(source, size)
    premultiplied = [[(r * a / 255, g * a / 255, b * a / 255, a) for r, g, b, a in row] for row in rows]
    across = [[tuple(sum(row[j][c] * w for j, w in taps) for c in range(4)) for taps in weights]
              for row in premultiplied]
    image = []
    for taps in weights:
        row = []
        for x in range(size):
            r, g, b, a = (sum(across[j][x][c] * w for j, w in taps) for c in range(4))
            a = min(max(a, 0.0), 255.0)
            colour = [min(max(v * 255 / a, 0.0), 255.0) if a > 0 else 0.0 for v in (r, g, b)]
            row.append(tuple(int(v + 0.5) for v in colour) + (int(a + 0.5),))
        image.append(row)
    return image


def round_corners(image):
    """Takes away what the loading page's border radius cuts off, with the edge's coverage as alpha."""
    size = len(image)
    radius = CORNER_RADIUS * size
    edge = int(radius) + 1
    n = CORNER_SAMPLES
    for y in range(size):
        for x in range(size):
            # Measured in the nearest corner's own square, mirrored so the corner is at the origin.
            cx, cy = min(x, size - 1 - x), min(y, size - 1 - y)
            if cx >= edge or cy >= edge:
                continue
            inside = 0
            for sy in range(n):
                for sx in range(n):
                    dx = radius - (cx + (sx + 0.5) / n)
                    dy = radius - (cy + (sy + 0.5) / n)
                    inside += dx <= 0 or dy <= 0 or dx * dx + dy * dy <= radius * radius
            r, g, b, a = image[y][x]
            image[y][x] = (r, g, b, (a * inside + n * n // 2) // (n * n))
    return image


def png_entry(image):
    """A PNG of 8-bit RGBA, the form Windows takes in an icon. Its rows go unfiltered: the tile's flat fields
    compress better so than through any of PNG's filters."""
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in image)
    size = len(image)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    body = chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    return b"\x89PNG\r\n\x1a\n" + body


def dib_entry(image):
    """A 32-bit BGRA bitmap, bottom row first, then the AND mask the shells that ignore alpha fall back on."""
    size = len(image)
    mask_stride = (size + 31) // 32 * 4
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(image) for r, g, b, a in row)
    mask = bytearray()
    for row in reversed(image):
        bits = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def make_icon(logo):
    rows = read_png(logo)
    if len(rows) != len(rows[0]):
        raise ValueError("the logo must be square")
    entries = [(size, (png_entry if as_png else dib_entry)(round_corners(resample(rows, size))))
               for size, as_png in SIZES]
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for size, body in entries:
        # 256 is written as 0; planes and bit count are what the resource compiler copies into the group.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    return out + b"".join(body for _, body in entries)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    logo, target = Path(sys.argv[1]), Path(sys.argv[2])
    icon = make_icon(logo.read_bytes())
    # Written whole or not at all, so an interrupted build leaves no half icon that looks up to date.
    partial = target.with_name(target.name + ".partial")
    partial.write_bytes(icon)
    partial.replace(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
