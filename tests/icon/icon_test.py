"""The program's icon as the build made it (window/CMakeLists.txt): every size Windows draws it at is there, each
entry decodes as the indexed PNG it says it is, and each is the store's logo: its pixels against the vector
drawn large once and averaged over the area each one covers (read from a summed-area table), the corners cut
as the loading page cuts them. The whole icon stays within 10 KB.

Reads the icon with its own PNG and DIB readers.

usage: icon_test.py <rsvg-convert> <logo.svg> <icon.ico>"""

import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

RSVG_CONVERT, LOGO, ICON = sys.argv[1:4]
# Each entry is held against the vector drawn at a whole multiple of its size near this, so that each of its
# pixels covers a square of whole reference pixels.
REFERENCE = 512

# Small icons at 100, 125, 150 and 200 %, large ones at the same, and Explorer's largest.
SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
# The loading page: the logo at 120 CSS pixels, its corners rounded by 27.
RADIUS = 27 / 120
# How far an entry's pixels may miss the logo's mean, in a channel: at worst, and on average. (A logo one
# pixel off misses by 190 or more at worst, 5 or more on average.)
WORST = 40
MEAN = 1.5

failures = []


def check(passed, what):
    print(f"{'ok  ' if passed else 'FAIL'} {what}")
    if not passed:
        failures.append(what)


def decode_png(data):
    """(width, height, rows of (r, g, b, a)) for the 8-bit PNGs here: palette (the logo) and RGBA (icons)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature"
    chunks, at = {}, 8
    while at < len(data):
        (length,) = struct.unpack_from(">I", data, at)
        kind = data[at + 4 : at + 8]
        body = data[at + 8 : at + 8 + length]
        assert struct.unpack_from(">I", data, at + 8 + length)[0] == zlib.crc32(kind + body), f"CRC of {kind}"
        chunks.setdefault(kind, []).append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"][0])
    assert depth == 8 and interlace == 0 and colour in (3, 6), f"depth {depth}, colour type {colour}"
    step = 1 if colour == 3 else 4
    stride = width * step
    raw = zlib.decompress(b"".join(chunks[b"IDAT"]))
    assert len(raw) == height * (stride + 1), "IDAT length"
    previous = bytes(stride)
    rows = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 4:
                p = a + b - c
                predictor = min((abs(p - a), 0, a), (abs(p - b), 1, b), (abs(p - c), 2, c))[2]
            else:
                predictor = [0, a, b, (a + b) >> 1][kind]
            line[i] = (line[i] + predictor) & 0xFF
        previous = bytes(line)
        if colour == 3:
            palette = chunks[b"PLTE"][0]
            alpha = chunks.get(b"tRNS", [b""])[0]
            rows.append([tuple(palette[3 * i : 3 * i + 3]) + ((alpha[i] if i < len(alpha) else 255),) for i in line])
        else:
            rows.append([tuple(line[x : x + 4]) for x in range(0, stride, 4)])
    return width, height, rows


def read_icon(data):
    """{size: (colour type, rows)} after checking the directory; every entry must be a PNG."""
    reserved, kind, count = struct.unpack_from("<HHH", data)
    assert (reserved, kind) == (0, 1), "an icon file"
    entries, ends = {}, []
    for i in range(count):
        width, height, colours, _, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        size = width or 256
        assert (height or 256) == size and colours == 0 and (planes, bits) == (1, 32), f"entry {i} directory"
        assert offset >= 6 + 16 * count and offset + length <= len(data), f"entry {i} out of the file"
        ends.append((offset, offset + length))
        body = data[offset : offset + length]
        assert body[:8] == b"\x89PNG\r\n\x1a\n", f"entry {i} is a PNG"
        w, h, rows = decode_png(body)
        assert (w, h) == (size, size), f"PNG of {w} x {h} listed as {size}"
        entries[size] = (body[25], rows)
    ends.sort()
    assert all(a[1] <= b[0] for a, b in zip(ends, ends[1:])), "entries overlap"
    return entries


def premultiplied(pixel):
    r, g, b, a = pixel
    return (r * a / 255, g * a / 255, b * a / 255, a)


def summed_area(rows):
    """table[y][x]: the sum of each premultiplied channel over rows[:y][:x]."""
    size = len(rows)
    table = [[(0.0,) * 4 for _ in range(size + 1)]]
    for y in range(size):
        line = [(0.0,) * 4]
        for x in range(size):
            pixel = premultiplied(rows[y][x])
            line.append(tuple(line[x][c] + table[y][x + 1][c] - table[y][x][c] + pixel[c] for c in range(4)))
        table.append(line)
    return table


def logo_mean(table, x0, y0, x1, y1):
    """The logo's mean premultiplied colour over a square of whole reference pixels."""
    return [(table[y1][x1][c] - table[y0][x1][c] - table[y1][x0][c] + table[y0][x0][c]) / ((x1 - x0) * (y1 - y0))
            for c in range(4)]


def differences(rows, table):
    """Per pixel and premultiplied channel of an entry, how far it is from the logo's mean over the square that
    pixel covers."""
    size = len(rows)
    scale = (len(table) - 1) // size
    return [abs(premultiplied(rows[y][x])[c] - wanted[c])
            for y in range(size) for x in range(size)
            for wanted in [logo_mean(table, x * scale, y * scale, (x + 1) * scale, (y + 1) * scale)]
            for c in range(4)]


def drawn_logo(size, work):
    """The vector drawn at a whole multiple of size, as a summed-area table."""
    drawn = Path(work) / f"logo-{size}.png"
    side = size * max(2, REFERENCE // size)
    subprocess.run([RSVG_CONVERT, "--width", str(side), "--height", str(side), "--output", str(drawn), LOGO],
                   check=True, timeout=60)
    width, height, rows = decode_png(drawn.read_bytes())
    assert (width, height) == (side, side), f"the logo drawn at {side} came out {width} x {height}"
    return summed_area(rows)


def main():
    data = Path(ICON).read_bytes()
    try:
        entries = read_icon(data)
    except (AssertionError, KeyError, struct.error, zlib.error) as error:
        check(False, f"the icon reads as a .ico of PNG entries ({error})")
        return 1
    check(sorted(entries) == SIZES, f"the sizes are {SIZES} (have {sorted(entries)})")
    check(all(kind == 3 for kind, _ in entries.values()), "every entry is an indexed PNG")
    check(len(data) <= 10_240, f"the icon takes 10 KB or less beside a program of about 125 KB ({len(data)} bytes)")
    # Of the rounded tile, the page's corners cut away (4 - pi) r^2.
    tile = 1 - (4 - 3.141592653589793) * RADIUS**2
    for size, (_, rows) in sorted(entries.items()):
        alpha = [[p[3] for p in row] for row in rows]
        last = size - 1
        middle = size // 2
        check(all(alpha[y][x] <= 1 for x, y in ((0, 0), (last, 0), (0, last), (last, last)))
              and all(alpha[y][x] == 255 for x, y in ((middle, 0), (0, middle), (last, middle), (middle, last)))
              and alpha[middle][middle] == 255,
              f"{size}: the corners are clear, the edges' middles and the centre opaque")
        covered = sum(map(sum, alpha)) / (255 * size * size)
        check(abs(covered - tile) < 0.006, f"{size}: the corners are cut as the page rounds them "
              f"({covered:.4f} of the square covered, {tile:.4f} wanted)")
        # Each pixel is the logo's mean over the square it covers, but for what 128 colours leave of it and where
        # shapes meet inside one pixel (drawn one over the other, an edge's coverage counts twice).
        with tempfile.TemporaryDirectory() as work:
            missed = differences(rows, drawn_logo(size, work))
        worst, mean = max(missed), sum(missed) / len(missed)
        check(worst <= WORST and mean <= MEAN,
              f"{size}: every pixel is the logo averaged over its area (worst {worst:.1f}, mean {mean:.2f})")

    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
