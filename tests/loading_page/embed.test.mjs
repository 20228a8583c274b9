// cmake/EmbedLoadingPage.cmake on small made-up inputs. Run by CTest (loading_page.embed):
//
//   CMAKE_COMMAND=<cmake> node --test tests/loading_page/embed.test.mjs

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const script = path.join(root, 'cmake', 'EmbedLoadingPage.cmake');
const cmake = process.env.CMAKE_COMMAND ?? 'cmake';

// An SVG root of the given size, then `extra` filler characters; `extra % 3`
// (with the root's own length) picks the base64 padding case.
function fakeSvg(width, height, extra, root = `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">`) {
  let filler = '';
  for (let i = 0; i < extra; i++) filler += String.fromCharCode(0x21 + ((i * 151 + 7) % 94)); // every printable
  return Buffer.from(`${root}${filler}</svg>\n`);
}

function embed(html, logo) {
  const dir = mkdtempSync(path.join(tmpdir(), 'embed-loading-page-'));
  try {
    const files = {
      HTML_IN: path.join(dir, 'in.html'),
      LOGO_IN: path.join(dir, 'in.svg'),
      HTML_OUT: path.join(dir, 'out.html'),
      INC_OUT: path.join(dir, 'out.inc'),
    };
    writeFileSync(files.HTML_IN, html);
    writeFileSync(files.LOGO_IN, logo);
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

const PAGE = '<!doctype html>\n<p class="x">\n  <img src="data:image/svg+xml;base64,@LOGO_SVG_BASE64@">\n</p>\n';

test('joins the lines and inlines the logo as base64', async (t) => {
  const cases = [
    // [name, html, logo filler characters, expected document (with @ for the base64)]
    ['LF, no filler', PAGE, 0, '<!doctype html><p class="x"><img src="data:image/svg+xml;base64,@"></p>'],
    ['CRLF, one filler character', PAGE.replaceAll('\n', '\r\n'), 1, '<!doctype html><p class="x"><img src="data:image/svg+xml;base64,@"></p>'],
    ['tabs and blank lines, two filler characters', '\t<a>\n\n\t\t<b> x y </b>  \n\n<i>@LOGO_SVG_BASE64@</i>', 2, '<a><b> x y </b><i>@</i>'],
    ['quotes and backslashes survive', '<s>"a\\b"</s>\n<i>@LOGO_SVG_BASE64@</i>', 300, '<s>"a\\b"</s><i>@</i>'],
  ];
  for (const [name, html, extra, expected] of cases) {
    await t.test(name, () => {
      const logo = fakeSvg(168, 168, extra);
      const out = embed(html, logo);
      assert.equal(out.status, 0, out.stderr);
      const doc = expected.replace('@', logo.toString('base64'));
      assert.equal(out.html.toString('latin1'), doc);
      assert.equal(literalText(out.inc), doc, 'the C++ literal holds the same text');
      const long = out.inc.split('\n').filter((line) => line.length > 100);
      assert.deepEqual(long.filter((line) => !line.startsWith('//')), [], 'literal lines stay short');
    });
  }
});

test('refuses bad inputs', async (t) => {
  const cases = [
    // [name, html, logo, message fragment]
    ['not an SVG', PAGE, Buffer.concat([Buffer.from('GIF89a'), Buffer.alloc(40)]), 'is not an SVG'],
    ['an XML declaration before the root', PAGE, Buffer.concat([Buffer.from('<?xml version="1.0"?>\n'), fakeSvg(168, 168, 3)]), 'is not an SVG'],
    ['logo 167 wide', PAGE, fakeSvg(167, 168, 3), 'is 167x168'],
    ['logo 168x336', PAGE, fakeSvg(168, 336, 3), 'is 168x336'],
    ['logo in another unit', PAGE, fakeSvg('168px', 168, 3), 'is 168pxx168'],
    ['logo without a size', PAGE, fakeSvg(0, 0, 3, '<svg viewBox="0 0 168 168">'), 'is x'],
    ['a size on an inner element only', PAGE, fakeSvg(0, 0, 3, '<svg><rect width="168" height="168"/>'), 'is x'],
    ['non-ASCII text', PAGE.replace('<p', '<p title="caf\u00e9"'), fakeSvg(168, 168, 3), 'non-ASCII'],
    ['carriage return inside a line', PAGE.replace('<p', '<p\r title=x'), fakeSvg(168, 168, 3), 'line break'],
    ['tab inside a line', PAGE.replace('<p class', '<p\tclass'), fakeSvg(168, 168, 3), 'control character'],
    ['no placeholder', '<p>no logo</p>', fakeSvg(168, 168, 3), 'no @LOGO_SVG_BASE64@'],
    ['two placeholders', PAGE + '@LOGO_SVG_BASE64@', fakeSvg(168, 168, 3), 'more than one'],
  ];
  for (const [name, html, logo, message] of cases) {
    await t.test(name, () => {
      const out = embed(html, logo);
      assert.notEqual(out.status, 0, 'cmake must fail');
      // CMake wraps long messages over several lines.
      const stderr = out.stderr.replace(/\s+/g, ' ');
      assert.ok(stderr.includes(message), `stderr mentions "${message}":\n${out.stderr}`);
      assert.equal(out.html, null, 'no html written');
      assert.equal(out.inc, null, 'no fragment written');
    });
  }
});
