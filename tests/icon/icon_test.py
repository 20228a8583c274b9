"""The program's icon as the build made it (cmake/make-icon.py): every size Windows draws it at is there, each
entry decodes as what it says it is, and each is the store's logo: its pixels against the logo averaged over
the area each one covers (read from a summed-area table, not the generator's filter), the corners cut as the
loading page cuts them. Then the generator run again gives the same bytes.

Reads the logo and the icon with its own PNG and DIB readers, sharing no code with the generator.

usage: icon_test.py <generator> <logo.png> <icon.ico>"""

import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

GENERATOR, LOGO, ICON = sys.argv[1:4]

# Small icons at 100, 125, 150 and 200 %, large ones at the same, and Explorer's largest.
SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
# The loading page: the logo at 120 CSS pixels, its corners rounded by 27.
RADIUS = 27 / 120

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


def decode_dib(data, size):
    """The rows (top first) of a 32-bit icon DIB, and its AND mask, after checking its header."""
    header = struct.unpack_from("<IiiHHIIiiII", data)
    assert header[:6] == (40, size, 2 * size, 1, 32, 0), f"header {header[:6]}"
    mask_stride = (size + 31) // 32 * 4
    assert len(data) == 40 + 4 * size * size + mask_stride * size, f"{len(data)} bytes"
    rows, mask = [], []
    for y in range(size - 1, -1, -1):
        start = 40 + 4 * size * y
        rows.append([(data[i + 2], data[i + 1], data[i], data[i + 3]) for i in range(start, start + 4 * size, 4)])
        bits = data[40 + 4 * size * size + mask_stride * y :]
        mask.append([bool(bits[x // 8] & (0x80 >> (x % 8))) for x in range(size)])
    return rows, mask


def read_icon(data):
    """{size: (format, rows, mask or None)} after checking the directory."""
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
        if body[:8] == b"\x89PNG\r\n\x1a\n":
            w, h, rows = decode_png(body)
            assert (w, h) == (size, size), f"PNG of {w} x {h} listed as {size}"
            entries[size] = ("png", rows, None)
        else:
            entries[size] = ("dib", *decode_dib(body, size))
    ends.sort()
    assert all(a[1] <= b[0] for a, b in zip(ends, ends[1:])), "entries overlap"
    return entries


def summed_area(rows):
    """table[y][x]: the sum of each channel over rows[:y][:x]."""
    size = len(rows)
    table = [[(0.0,) * 3 for _ in range(size + 1)]]
    for y in range(size):
        line = [(0.0,) * 3]
        for x in range(size):
            line.append(tuple(line[x][c] + table[y][x + 1][c] - table[y][x][c] + rows[y][x][c] for c in range(3)))
        table.append(line)
    return table


def area_sum(table, x, y):
    """The sum up to a point between pixels: the image is constant over each pixel, so the table is bilinear
    between its entries."""
    size = len(table) - 1
    x0, y0 = min(int(x), size - 1), min(int(y), size - 1)
    fx, fy = x - x0, y - y0
    return [
        table[y0][x0][c] * (1 - fx) * (1 - fy)
        + table[y0][x0 + 1][c] * fx * (1 - fy)
        + table[y0 + 1][x0][c] * (1 - fx) * fy
        + table[y0 + 1][x0 + 1][c] * fx * fy
        for c in range(3)
    ]


def logo_mean(table, x0, y0, x1, y1):
    """The logo's mean colour over a rectangle in its own pixels."""
    sums = [area_sum(table, x1, y1), area_sum(table, x0, y1), area_sum(table, x1, y0), area_sum(table, x0, y0)]
    return [(sums[0][c] - sums[1][c] - sums[2][c] + sums[3][c]) / ((x1 - x0) * (y1 - y0)) for c in range(3)]


def worst_difference(rows, table, cells):
    """The largest channel difference between the entry's premultiplied colour and the logo's, averaged over
    cells x cells squares of the entry (1: every pixel)."""
    size, logo = len(rows), len(table) - 1
    scale = logo / size
    worst = 0.0
    for by in range(0, size, cells):
        for bx in range(0, size, cells):
            block = [rows[y][x] for y in range(by, by + cells) for x in range(bx, bx + cells)]
            coverage = sum(p[3] for p in block) / (255 * len(block))
            shown = [sum(p[c] * p[3] for p in block) / (255 * len(block)) for c in range(3)]
            wanted = logo_mean(table, bx * scale, by * scale, (bx + cells) * scale, (by + cells) * scale)
            worst = max(worst, *(abs(shown[c] - wanted[c] * coverage) for c in range(3)))
    return worst


def main():
    width, height, logo = decode_png(Path(LOGO).read_bytes())
    check(width == height == 168, "the logo is the 168 x 168 one the loading page shows")
    table = summed_area(logo)
    data = Path(ICON).read_bytes()
    try:
        entries = read_icon(data)
    except (AssertionError, KeyError, struct.error, zlib.error) as error:
        check(False, f"the icon reads as a .ico of PNG and DIB entries ({error})")
        return 1
    check(sorted(entries) == SIZES, f"the sizes are {SIZES} (have {sorted(entries)})")
    check(all(entries.get(s, ("",))[0] == "dib" for s in SIZES if s <= 32) and entries.get(256, ("",))[0] == "png",
          "16 to 32 are 32-bit DIBs, as every icon reader takes them; 256 is PNG")
    check(len(data) < 40_000, f"the icon stays small beside a program of about 110 KB ({len(data)} bytes)")
    # Of the rounded tile, the page's corners cut away (4 - pi) r^2.
    tile = 1 - (4 - 3.141592653589793) * RADIUS**2
    for size, (kind, rows, mask) in sorted(entries.items()):
        alpha = [[p[3] for p in row] for row in rows]
        last = size - 1
        middle = size // 2
        check(all(alpha[y][x] == 0 for x, y in ((0, 0), (last, 0), (0, last), (last, last)))
              and all(alpha[y][x] == 255 for x, y in ((middle, 0), (0, middle), (last, middle), (middle, last)))
              and alpha[middle][middle] == 255,
              f"{size}: the corners are clear, the edges' middles and the centre opaque")
        covered = sum(map(sum, alpha)) / (255 * size * size)
        check(abs(covered - tile) < 0.006, f"{size}: the corners are cut as the page rounds them "
              f"({covered:.4f} of the square covered, {tile:.4f} wanted)")
        if mask is not None:
            check(all(mask[y][x] == (alpha[y][x] < 128) for y in range(size) for x in range(size)),
                  f"{size}: the AND mask is the alpha channel's clear half")
        if size <= width:
            # Each pixel is the logo's mean over the square it covers (rounded once).
            worst = worst_difference(rows, table, 1)
            check(worst <= 1.0, f"{size}: every pixel is the logo averaged over its area (worst {worst:.2f})")
        else:
            # Enlarged: the logo again over blocks of 16 x 16 pixels; within them the filter may sharpen. (Nearest
            # pixels miss by about 4 here, the logo one pixel off by 18.)
            worst = worst_difference(rows, table, 16)
            check(worst <= 1.5, f"{size}: the logo enlarged, block by block (worst {worst:.2f})")

    with tempfile.TemporaryDirectory() as work:
        again = Path(work) / "again.ico"
        subprocess.run([sys.executable, GENERATOR, LOGO, str(again)], check=True, timeout=120)
        check(again.read_bytes() == data, "made again from the same logo, the icon has the same bytes")

    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
