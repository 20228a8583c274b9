#!/usr/bin/env node
// Regenerates browser/logo.png, the Quillmoor mark shown on the loading page:
// a gold "Q" whose tail is a quill feather, on a dark blue tile (the page
// rounds the tile's corners with CSS).
//
//   node scripts/make-logo.mjs [output.png]     (default: browser/logo.png)
//
// Only Node's standard library is used. The artwork is a handful of shapes
// sampled 4x4 times per pixel, so every pixel is a mix of exactly two colours
// with one of 17 coverage levels; that fits an indexed PNG with a 17-entry
// palette, which keeps the file at a few KB. Same Node version, same bytes.

import { writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const SIZE = 168;
const SUB = 4; // samples per pixel along each axis
const BLUE = [0x10, 0x2a, 0x4d];
const GOLD = [0xd1, 0x9a, 0x1e];

// The bowl of the Q.
const BOWL = { x: 73, y: 72, outer: 50, inner: 35 };

// The quill lies on a straight axis from its tip (inside the bowl) down to
// the nib outside the bowl's lower right.
const TIP = { x: 66, y: 62 };
const NIB = { x: 144, y: 146 };
const AXIS_LEN = Math.hypot(NIB.x - TIP.x, NIB.y - TIP.y);
const U = { x: (NIB.x - TIP.x) / AXIS_LEN, y: (NIB.y - TIP.y) / AXIS_LEN };
const V = { x: -U.y, y: U.x };
const VANE_END = 0.74;   // fraction of the axis covered by the feather vane
const VANE_HALF = 15;    // widest half-width of the vane
const SHAFT_HALF = 1.3;  // the blue line drawn down the middle of the vane
const GAP = 4.5;         // blue margin separating the vane from the bowl
const BARREL_HALF = 3.2; // half-width of the bare quill where the vane stops

function vaneHalfWidth(s) {
  if (s <= 0 || s >= VANE_END) return 0;
  const t = s / VANE_END;
  // Fuller towards the nib end, drawn out to a point at the tip.
  return VANE_HALF * Math.pow(Math.sin(Math.PI * t), 0.7) * (0.55 + 0.45 * t);
}

function isGold(x, y) {
  const dx = x - TIP.x;
  const dy = y - TIP.y;
  const s = (dx * U.x + dy * U.y) / AXIS_LEN;
  const d = dx * V.x + dy * V.y;
  const half = vaneHalfWidth(s);

  // Two notches cut into one side of the vane, as on a real feather.
  const notched = [0.3, 0.5].some((at) => {
    const along = s * AXIS_LEN - at * AXIS_LEN - d * 0.55;
    return d > 2 && Math.abs(along) < 1.1;
  });
  if (half > 0 && Math.abs(d) < half) {
    return Math.abs(d) > SHAFT_HALF && !notched;
  }

  // From the end of the vane to the nib: the barrel, tapering to a point.
  if (s >= VANE_END && s <= 1) {
    const t = (s - VANE_END) / (1 - VANE_END);
    const barrel = BARREL_HALF * (1 - t) + 0.4 * t;
    if (Math.abs(d) < barrel) return true;
  }

  const r = Math.hypot(x - BOWL.x, y - BOWL.y);
  if (r < BOWL.inner || r > BOWL.outer) return false;
  // Keep the bowl clear of the quill so the quill reads as lying on top.
  const clearance = s > 0 && s < VANE_END ? half + GAP : s >= VANE_END && s <= 1.02 ? BARREL_HALF + GAP : 0;
  return !(clearance > 0 && Math.abs(d) < clearance);
}

function render() {
  const levels = SUB * SUB;
  const rows = Buffer.alloc(SIZE * (SIZE + 1));
  for (let py = 0; py < SIZE; py++) {
    const row = py * (SIZE + 1);
    rows[row] = 0; // filter type: none
    for (let px = 0; px < SIZE; px++) {
      let hits = 0;
      for (let sy = 0; sy < SUB; sy++) {
        for (let sx = 0; sx < SUB; sx++) {
          if (isGold(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)) hits++;
        }
      }
      rows[row + 1 + px] = hits; // palette index = gold coverage out of `levels`
    }
  }
  const palette = Buffer.alloc(3 * (levels + 1));
  for (let i = 0; i <= levels; i++) {
    for (let c = 0; c < 3; c++) {
      palette[3 * i + c] = Math.round(BLUE[c] + ((GOLD[c] - BLUE[c]) * i) / levels);
    }
  }
  return { rows, palette };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function encodePng({ rows, palette }) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(SIZE, 0);
  ihdr.writeUInt32BE(SIZE, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 3; // colour type: indexed
  ihdr[10] = 0; // compression
  ihdr[11] = 0; // filter method
  ihdr[12] = 0; // no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('PLTE', palette),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const here = path.dirname(fileURLToPath(import.meta.url));
const out = process.argv[2] ?? path.join(here, '..', 'browser', 'logo.png');
const png = encodePng(render());
writeFileSync(out, png);
console.log(`${out}: ${SIZE}x${SIZE}, ${png.length} bytes`);
