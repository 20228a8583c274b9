// cmake/EmbedLoadingPage.cmake on small made-up inputs, and the logo recipe
// against the committed logo. Run by CTest (loading_page.embed):
//
//   CMAKE_COMMAND=<cmake> node --test tests/loading_page/embed.test.mjs

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { decodePng } from './png.mjs';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const script = path.join(root, 'cmake', 'EmbedLoadingPage.cmake');
const cmake = process.env.CMAKE_COMMAND ?? 'cmake';

// Enough of a PNG for the script: signature, then an IHDR of the given size
// (33 bytes so far, a multiple of 3), then `extra` filler bytes; the script
// reads only the header, and `extra % 3` picks the base64 padding case.
function fakePng(width, height, extra) {
  const head = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(head, 0);
  head.writeUInt32BE(13, 8);
  head.write('IHDR', 12, 'ascii');
  head.writeUInt32BE(width, 16);
  head.writeUInt32BE(height, 20);
  head[24] = 8;
  head[25] = 6;
  const filler = Buffer.alloc(extra);
  for (let i = 0; i < extra; i++) filler[i] = (i * 151 + 7) & 0xff; // all byte values turn up
  return Buffer.concat([head, filler]);
}

function embed(html, png) {
  const dir = mkdtempSync(path.join(tmpdir(), 'embed-loading-page-'));
  try {
    const files = {
      HTML_IN: path.join(dir, 'in.html'),
      PNG_IN: path.join(dir, 'in.png'),
      HTML_OUT: path.join(dir, 'out.html'),
      INC_OUT: path.join(dir, 'out.inc'),
    };
    writeFileSync(files.HTML_IN, html);
    writeFileSync(files.PNG_IN, png);
    const run = spawnSync(cmake, [...Object.entries(files).map(([k, v]) => `-D${k}=${v}`), '-P', script],
      { encoding: 'utf8' });
    return {
      status: run.status,
      stderr: run.stderr,
      html: existsSync(files.HTML_OUT) ? readFileSync(files.HTML_OUT) : null,
      inc: existsSync(files.INC_OUT) ? readFileSync(files.INC_OUT, 'latin1') : null,
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Reads back the C++ fragment the way the compiler would: adjacent L"..."
// literals, with \\ and \" as the only escapes the script may produce.
function literalText(inc) {
  const lines = inc.split('\n').filter((line) => line !== '' && !line.startsWith('//'));
  return lines.map((line) => {
    const m = /^L"((?:[^"\\]|\\["\\])*)"$/.exec(line);
    assert.ok(m, `not a plain wide literal line: ${line}`);
    return m[1].replace(/\\(["\\])/g, '$1');
  }).join('');
}

const PAGE = '<!doctype html>\n<p class="x">\n  <img src="data:image/png;base64,@LOGO_PNG_BASE64@">\n</p>\n';

test('joins the lines and inlines the logo as base64', async (t) => {
  const cases = [
    // [name, html, png filler bytes, expected document (with @ for the base64)]
    ['LF, png length divisible by 3', PAGE, 0, '<!doctype html><p class="x"><img src="data:image/png;base64,@"></p>'],
    ['CRLF, one byte left over', PAGE.replaceAll('\n', '\r\n'), 1, '<!doctype html><p class="x"><img src="data:image/png;base64,@"></p>'],
    ['tabs and blank lines, two bytes left over', '\t<a>\n\n\t\t<b> x y </b>  \n\n<i>@LOGO_PNG_BASE64@</i>', 2, '<a><b> x y </b><i>@</i>'],
    ['quotes and backslashes survive', '<s>"a\\b"</s>\n<i>@LOGO_PNG_BASE64@</i>', 300, '<s>"a\\b"</s><i>@</i>'],
  ];
  for (const [name, html, extra, expected] of cases) {
    await t.test(name, () => {
      const png = fakePng(168, 168, extra);
      const out = embed(html, png);
      assert.equal(out.status, 0, out.stderr);
      const doc = expected.replace('@', png.toString('base64'));
      assert.equal(out.html.toString('latin1'), doc);
      assert.equal(literalText(out.inc), doc, 'the C++ literal holds the same text');
      const long = out.inc.split('\n').filter((line) => line.length > 100);
      assert.deepEqual(long.filter((line) => !line.startsWith('//')), [], 'literal lines stay short');
    });
  }
});

test('refuses bad inputs', async (t) => {
  const cases = [
    // [name, html, png, message fragment]
    ['not a PNG', PAGE, Buffer.concat([Buffer.from('GIF89a'), Buffer.alloc(40)]), 'is not a PNG'],
    ['too short for a PNG header', PAGE, fakePng(168, 168, 0).subarray(0, 20), 'too short'],
    ['PNG without IHDR first', PAGE, (() => { const p = fakePng(168, 168, 3); p.write('tEXt', 12, 'ascii'); return p; })(), 'IHDR'],
    ['logo 167 wide', PAGE, fakePng(167, 168, 3), 'is 167x168'],
    ['logo 168x336', PAGE, fakePng(168, 336, 3), 'is 168x336'],
    ['logo 65704 (0x100a8) wide', PAGE, fakePng(0x100a8, 168, 3), 'is 65704x168'],
    ['non-ASCII text', PAGE.replace('<p', '<p title="caf\u00e9"'), fakePng(168, 168, 3), 'non-ASCII'],
    ['carriage return inside a line', PAGE.replace('<p', '<p\r title=x'), fakePng(168, 168, 3), 'line break'],
    ['tab inside a line', PAGE.replace('<p class', '<p\tclass'), fakePng(168, 168, 3), 'control character'],
    ['no placeholder', '<p>no logo</p>', fakePng(168, 168, 3), 'no @LOGO_PNG_BASE64@'],
    ['two placeholders', PAGE + '@LOGO_PNG_BASE64@', fakePng(168, 168, 3), 'more than one'],
  ];
  for (const [name, html, png, message] of cases) {
    await t.test(name, () => {
      const out = embed(html, png);
      assert.notEqual(out.status, 0, 'cmake must fail');
      // CMake wraps long messages over several lines.
      const stderr = out.stderr.replace(/\s+/g, ' ');
      assert.ok(stderr.includes(message), `stderr mentions "${message}":\n${out.stderr}`);
      assert.equal(out.html, null, 'no html written');
      assert.equal(out.inc, null, 'no fragment written');
    });
  }
});

test('scripts/make-logo.mjs reproduces browser/logo.png', () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'make-logo-'));
  try {
    const out = path.join(dir, 'logo.png');
    const run = spawnSync(process.execPath, [path.join(root, 'scripts', 'make-logo.mjs'), out], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    // Compared as pixels: a different zlib may pack the same image differently.
    const made = decodePng(readFileSync(out));
    const committed = decodePng(readFileSync(path.join(root, 'browser', 'logo.png')));
    assert.deepEqual([committed.width, committed.height], [168, 168]);
    assert.deepEqual([made.width, made.height], [168, 168]);
    assert.ok(made.rgba.equals(committed.rgba), 'same pixels');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
