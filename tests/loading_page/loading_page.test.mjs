// Checks the generated loading page in Chromium, the engine WebView2 is built
// on, as the program fills it in each language of the customer's words. Run by
// CTest (loading_page.chromium) as:
//
//   QUILLMOOR_LOADING_PAGE_HTML=<build>/generated/browser/loading_page.html \
//   QUILLMOOR_LOADING_PAGES=<build>/tests/loading_page/loading_page_in_every_language \
//   QUILLMOOR_TEST_ARTIFACTS=<dir for the pages and screenshots> \
//   node --test tests/loading_page/loading_page.test.mjs
//
// Needs `npm ci --prefix tests/loading_page` and Debian's chromium
// (/usr/bin/chromium, or CHROMIUM=<path>).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { decodePng, pixelAt } from './png.mjs';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (error) {
  throw new Error(`playwright-core is missing; run: npm ci --prefix tests/loading_page (${error.message})`);
}

const templatePath = process.env.QUILLMOOR_LOADING_PAGE_HTML;
if (!templatePath) throw new Error('set QUILLMOOR_LOADING_PAGE_HTML to the generated loading_page.html');
const printer = process.env.QUILLMOOR_LOADING_PAGES;
if (!printer) throw new Error('set QUILLMOOR_LOADING_PAGES to the program that fills the page in every language');
const artifactDir = process.env.QUILLMOOR_TEST_ARTIFACTS ?? process.cwd();
const here = path.dirname(fileURLToPath(import.meta.url));
const committedLogo = readFileSync(path.join(here, '..', '..', 'browser', 'logo.svg'));

// The page in every language, as the program fills the embedded template: [{ language, dir, heading, file }].
const pageFolder = path.join(artifactDir, 'pages');
mkdirSync(pageFolder, { recursive: true });
const pages = JSON.parse(execFileSync(printer, [pageFolder], { encoding: 'utf8' }));
const pageIn = (language) => pages.find((page) => page.language === language);

// The English page is the one the checks of the page's own pieces look at.
const htmlPath = pageIn('en').file;
const documentBytes = readFileSync(htmlPath);
const documentText = documentBytes.toString('latin1');
const documentUrl = pathToFileURL(htmlPath).href;
const LOGO_PREFIX = 'data:image/svg+xml;base64,';
const logoDataUrl = documentText.match(/data:image\/svg\+xml;base64,[A-Za-z0-9+/]*={0,2}/)?.[0];

// The browser area is 560x716 pixels and the view runs at a zoom factor of
// 0.7. WebView2's zoom factor is Chromium's page zoom: it scales the CSS
// pixel itself, so the page lays out in a viewport of 560/0.7 x 716/0.7 CSS px
// and window.devicePixelRatio reads 0.7. A device scale factor of 0.7 on an
// 800x1023 viewport reproduces exactly that (1023 = 716/0.7 rounded up, as
// Chromium rounds the zoomed viewport). CSS `zoom` on the root would not: it
// leaves the viewport at 560x716 CSS px and only scales the page's contents.
const ZOOM = 0.7;
const VIEWPORT = { width: Math.round(560 / ZOOM), height: Math.ceil(716 / ZOOM) };

const BACKGROUND = [0xf2, 0xf2, 0xf7];
const BLUE = [0x10, 0x2a, 0x4d];
const GOLD = [0xd1, 0x9a, 0x1e];

// A whole second, so the clock's fraction of a second is exact.
const CLOCK_BASE = Date.UTC(2030, 0, 1, 12, 0, 0);

let browser;

before(async () => {
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    chromiumSandbox: false, // adds --no-sandbox: the tests run as root
    // Playwright itself gives every launch a fresh temporary --user-data-dir.
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
});

after(async () => {
  await browser?.close();
});

async function newPage() {
  const context = await browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: ZOOM });
  return context.newPage();
}

// Fake timers, paused at `at` before the page loads: the page's interval fires
// only when the test runs the clock, and Date.now() is exactly what the clock
// says at that moment. The clock starts an hour earlier because it runs freely
// from install() to pauseAt(), and pausing may only move time forward.
async function pauseClock(page, at) {
  await page.clock.install({ time: at - 3_600_000 });
  await page.clock.pauseAt(at);
}

async function openLoaded(page) {
  await page.goto(documentUrl);
  await page.waitForFunction(() => document.body.style.opacity === '1');
}

function sameColour(actual, expected, tolerance = 2) {
  return actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance);
}

// Device-pixel box of an element from its CSS-pixel client rect.
function deviceBox(rect) {
  return {
    left: Math.ceil(rect.left * ZOOM),
    top: Math.ceil(rect.top * ZOOM),
    right: Math.floor(rect.right * ZOOM),
    bottom: Math.floor(rect.bottom * ZOOM),
  };
}

function countColour(image, box, colour, tolerance) {
  let n = 0;
  for (let y = box.top; y < box.bottom; y++) {
    for (let x = box.left; x < box.right; x++) {
      if (sameColour(pixelAt(image, x, y), colour, tolerance)) n++;
    }
  }
  return n;
}

test('the template and the page in every language are single lines of printable ASCII', async (t) => {
  for (const [name, file] of [['the template', templatePath], ...pages.map((page) => [page.language, page.file])]) {
    await t.test(name, () => {
      const bytes = readFileSync(file);
      const offenders = [...bytes.entries()].filter(([, b]) => b < 0x20 || b > 0x7e);
      assert.deepEqual(offenders.slice(0, 5), [], 'bytes outside printable ASCII as [offset, byte]');
      assert.ok(bytes.toString('latin1').startsWith('<!doctype html>'), 'starts with the doctype');
    });
  }
});

test('the top-level pieces come in order, with implied head and body', async () => {
  // Start tags of the source, skipping what is inside the style and script.
  const markup = documentText.replace(/(<style>).*?(<\/style>)|(<script>).*?(<\/script>)/g, '$1$2$3$4');
  const tags = [...markup.matchAll(/<([!a-z0-9]+)/gi)].map((m) => m[1].toLowerCase());
  assert.deepEqual(tags, ['!doctype', 'html', 'meta', 'title', 'style', 'img', 'h1', 'div', 'i', 'i', 'i', 'script']);

  const page = await newPage();
  await openLoaded(page);
  const dom = await page.evaluate(() => {
    const describe = (el) => el.tagName.toLowerCase() + (el.className ? '.' + el.className : '');
    const img = document.querySelector('img');
    const script = document.querySelector('script');
    return {
      doctype: document.doctype?.name,
      lang: document.documentElement.lang,
      dir: document.documentElement.dir,
      title: document.title,
      charset: document.characterSet,
      head: [...document.head.children].map(describe),
      body: [...document.body.children].map(describe),
      heading: document.querySelector('h1').textContent,
      dots: [...document.querySelectorAll('.d > *')].map((el) => el.tagName + ':' + el.innerHTML),
      imgAttributes: img.getAttributeNames(),
      alt: img.getAttribute('alt'),
      onload: img.getAttribute('onload'),
      scriptAttributes: script.getAttributeNames(),
      styleSheets: document.styleSheets.length,
      selectors: [...document.styleSheets[0].cssRules].map((rule) => rule.selectorText),
    };
  });
  await page.context().close();
  assert.deepEqual(dom, {
    doctype: 'html',
    lang: 'en',
    dir: 'ltr',
    title: 'Loading Checkout',
    charset: 'UTF-8',
    head: ['meta', 'title', 'style'],
    body: ['img', 'h1', 'div.d', 'script'],
    heading: 'Loading Checkout',
    dots: ['I:', 'I:', 'I:'],
    imgAttributes: ['src', 'alt', 'onload'],
    alt: '', // the logo is decorative: the heading says what the page is
    onload: 'document.body.style.opacity=1',
    scriptAttributes: [],
    styleSheets: 1,
    selectors: ['html, body', 'body', 'img', 'h1', '.d', '.d i'],
  });
});

test('the logo is the committed 168x168 vector as a data URL', async () => {
  assert.ok(logoDataUrl, 'the img src is a data:image/svg+xml;base64 URL');
  const svg = Buffer.from(logoDataUrl.slice(LOGO_PREFIX.length), 'base64');
  assert.ok(svg.equals(committedLogo), 'the embedded bytes are browser/logo.svg');

  const page = await newPage();
  await openLoaded(page);
  const natural = await page.evaluate(() => {
    const img = document.querySelector('img');
    return { src: img.src.slice(0, 26), width: img.naturalWidth, height: img.naturalHeight };
  });
  await page.context().close();
  assert.deepEqual(natural, { src: LOGO_PREFIX, width: 168, height: 168 });
});

test('nothing but the background shows until the logo has loaded, then everything at once', async () => {
  // A data URL cannot be held back, so this loads a copy of the document whose
  // only change is that the logo comes from an intercepted URL. The test
  // answers that request when it chooses, with the very same SVG bytes, and
  // the document's own onload handler does the rest.
  const logoUrl = 'http://quillmoor.test/logo.svg';
  const copy = documentText.replace(logoDataUrl, logoUrl);
  const svg = Buffer.from(logoDataUrl.slice(LOGO_PREFIX.length), 'base64');

  const page = await newPage();
  // Keeps the dots still, so the screenshot shows them where their rects say.
  await pauseClock(page, CLOCK_BASE);
  let releaseLogo;
  let logoWasRequested;
  const logoRequested = new Promise((resolve) => { logoWasRequested = resolve; });
  await page.route('http://quillmoor.test/**', (route) => {
    if (route.request().url() === logoUrl) {
      releaseLogo = () => route.fulfill({ status: 200, contentType: 'image/svg+xml', body: svg });
      logoWasRequested();
    } else {
      route.fulfill({ status: 200, contentType: 'text/html', body: copy });
    }
  });
  await page.goto('http://quillmoor.test/loading_page.html', { waitUntil: 'domcontentloaded' });
  await logoRequested;

  const state = () =>
    page.evaluate(() => ({
      logoComplete: document.querySelector('img').complete,
      inlineOpacity: document.body.style.opacity,
      opacity: getComputedStyle(document.body).opacity,
      transition: getComputedStyle(document.body).transitionDuration,
      animations: document.getAnimations().length,
    }));
  assert.deepEqual(await state(), {
    logoComplete: false,
    inlineOpacity: '',
    opacity: '0',
    transition: '0s',
    animations: 0,
  });
  const before = decodePng(await page.screenshot());
  assert.deepEqual([before.width, before.height], [560, 716], 'screenshot is the 560x716 browser area');
  const off = countColour(before, { left: 0, top: 0, right: 560, bottom: 716 }, BACKGROUND, 0);
  assert.equal(off, 560 * 716, 'every pixel is #F2F2F7 before the logo loads');

  releaseLogo();
  await page.waitForFunction(() => document.body.style.opacity === '1');
  assert.deepEqual(await state(), {
    logoComplete: true,
    inlineOpacity: '1',
    opacity: '1',
    transition: '0s',
    animations: 0,
  });
  const boxes = await page.evaluate(() =>
    ['img', 'h1', '.d i:nth-child(1)', '.d i:nth-child(2)', '.d i:nth-child(3)'].map((sel) => {
      const el = document.querySelector(sel);
      const r = el.getBoundingClientRect();
      const s = getComputedStyle(el);
      return { sel, rect: r.toJSON(), visible: s.visibility === 'visible' && s.opacity === '1' };
    }),
  );
  const after = decodePng(await page.screenshot());
  await page.context().close();

  const [logo, heading, ...dots] = boxes;
  for (const { sel, rect, visible } of boxes) {
    assert.ok(visible, `${sel} is visible`);
    assert.ok(rect.width > 0 && rect.height > 0, `${sel} has a size`);
    assert.ok(rect.left >= 0 && rect.top >= 0 && rect.right <= VIEWPORT.width && rect.bottom <= VIEWPORT.height,
      `${sel} lies inside the view`);
  }
  const logoBox = deviceBox(logo.rect);
  assert.ok(countColour(after, logoBox, BLUE, 2) > 1000, 'the logo tile shows dark blue');
  assert.ok(countColour(after, logoBox, GOLD, 2) > 300, 'the logo mark shows gold');
  // The tile's corners are rounded off, so the outermost corner pixels show
  // the page background.
  for (const [x, y] of [[logoBox.left, logoBox.top], [logoBox.right - 1, logoBox.top],
    [logoBox.left, logoBox.bottom - 1], [logoBox.right - 1, logoBox.bottom - 1]]) {
    assert.ok(sameColour(pixelAt(after, x, y), BACKGROUND), `logo corner (${x},${y}) is rounded off`);
  }
  assert.ok(countColour(after, deviceBox(heading.rect), BLUE, 24) > 100, 'the heading text is drawn in #102A4D');
  for (const [k, dot] of dots.entries()) {
    const box = deviceBox(dot.rect);
    const cx = Math.round((box.left + box.right) / 2);
    const cy = Math.round((box.top + box.bottom) / 2);
    assert.ok(sameColour(pixelAt(after, cx, cy), GOLD), `dot ${k} is gold at its centre`);
  }
});

const COMPUTED = [
  // [selector, property, expected]
  ['html', 'margin', '0px'],
  ['html', 'height', `${VIEWPORT.height}px`],
  ['html', 'background-color', 'rgb(242, 242, 247)'],
  ['html', 'font-family', '-apple-system, "Segoe UI", sans-serif'],
  ['body', 'margin', '0px'],
  ['body', 'height', `${VIEWPORT.height}px`],
  ['body', 'background-color', 'rgb(242, 242, 247)'],
  ['body', 'font-family', '-apple-system, "Segoe UI", sans-serif'],
  ['body', 'opacity', '1'],
  ['body', 'display', 'flex'],
  ['body', 'flex-direction', 'column'],
  ['body', 'align-items', 'center'],
  ['body', 'justify-content', 'center'],
  ['img', 'width', '120px'],
  ['img', 'height', '120px'],
  ['img', 'border-radius', '27px'],
  ['img', 'margin', '0px 0px 29px'],
  ['h1', 'margin', '0px 0px 14px'],
  ['h1', 'font-size', '34px'],
  ['h1', 'font-weight', '700'],
  ['h1', 'color', 'rgb(16, 42, 77)'],
  ['h1', 'text-align', 'center'],
  ['h1', 'font-family', '-apple-system, "Segoe UI", sans-serif'],
  ['.d', 'display', 'flex'],
  ['.d', 'gap', '10px'],
  ['.d i', 'width', '12px'],
  ['.d i', 'height', '12px'],
  ['.d i', 'border-radius', '50%'],
  ['.d i', 'background-color', 'rgb(209, 154, 30)'],
  ['.d i', 'display', 'block'],
];

test('computed styles', async (t) => {
  const page = await newPage();
  await openLoaded(page);
  const actual = await page.evaluate((rows) =>
    rows.map(([sel, prop]) =>
      [...document.querySelectorAll(sel)].map((el) => getComputedStyle(el).getPropertyValue(prop))),
  COMPUTED);
  await page.context().close();
  for (const [i, [sel, prop, expected]] of COMPUTED.entries()) {
    await t.test(`${sel} ${prop}`, () => {
      assert.ok(actual[i].length > 0, `${sel} matches an element`);
      for (const value of actual[i]) assert.equal(value, expected);
    });
  }
});

test('logo, heading and dots are centred as one group', async () => {
  const page = await newPage();
  await openLoaded(page);
  const r = await page.evaluate(() => {
    const box = (sel) => document.querySelector(sel).getBoundingClientRect().toJSON();
    return { img: box('img'), h1: box('h1'), d: box('.d'), w: innerWidth, h: innerHeight };
  });
  await page.context().close();
  for (const [name, box] of Object.entries({ img: r.img, h1: r.h1, d: r.d })) {
    assert.ok(Math.abs(box.left + box.width / 2 - r.w / 2) < 0.5, `${name} is centred horizontally`);
  }
  // The flex column is centred vertically; its margins count as part of it.
  const top = r.img.top;
  const bottom = r.d.bottom;
  assert.ok(Math.abs(top - (r.h - bottom)) < 1, `group spans ${top}..${bottom} in a ${r.h}px view`);
  assert.ok(Math.abs(r.h1.top - (r.img.bottom + 29)) < 0.5, 'heading sits 29px below the logo');
  assert.ok(Math.abs(r.d.top - (r.h1.bottom + 14)) < 0.5, 'dots sit 14px below the heading');
});

// Each language's page as the customer gets it: it says which language and direction it is in, its title
// and heading are the words' own (the references the program wrote read back as the characters), and the
// heading stays whole inside the view, on one line.
test('in every language the page declares its language and direction and shows its heading', async (t) => {
  const page = await newPage();
  for (const expected of pages) {
    await t.test(expected.language, async () => {
      await page.goto(pathToFileURL(expected.file).href);
      await page.waitForFunction(() => document.body.style.opacity === '1');
      const seen = await page.evaluate(() => {
        const h1 = document.querySelector('h1');
        const rect = h1.getBoundingClientRect();
        const range = document.createRange();
        range.selectNodeContents(h1);
        return {
          lang: document.documentElement.lang,
          dir: document.documentElement.dir,
          direction: getComputedStyle(document.body).direction,
          title: document.title,
          heading: h1.textContent,
          inside: rect.left >= 0 && rect.right <= innerWidth && h1.scrollWidth <= h1.clientWidth,
          lines: range.getClientRects().length,
        };
      });
      assert.deepEqual(seen, {
        lang: expected.language,
        dir: expected.dir,
        direction: expected.dir,
        title: expected.heading,
        heading: expected.heading,
        inside: true,
        lines: 1,
      });
    });
  }
  await page.context().close();
});

// A left-to-right and a right-to-left language drawn: the heading's text shows in the heading's blue, and
// the view is otherwise the same page.
test('the German and Arabic pages draw their headings', async (t) => {
  mkdirSync(artifactDir, { recursive: true });
  for (const language of ['de', 'ar']) {
    await t.test(language, async () => {
      const page = await newPage();
      await pauseClock(page, CLOCK_BASE);
      await page.goto(pathToFileURL(pageIn(language).file).href);
      await page.waitForFunction(() => document.body.style.opacity === '1');
      const heading = await page.evaluate(() => document.querySelector('h1').getBoundingClientRect().toJSON());
      const shot = await page.screenshot();
      writeFileSync(path.join(artifactDir, `loading_page-${language}.png`), shot);
      await page.context().close();
      const image = decodePng(shot);
      assert.ok(countColour(image, deviceBox(heading), BLUE, 24) > 100, 'the heading text is drawn in #102A4D');
      assert.ok(sameColour(pixelAt(image, 5, 5), BACKGROUND), 'the page background around it');
    });
  }
});

// Dot offsets (px) after a tick at the given fraction of a second. `resting`
// marks dots that are well inside the resting part of their cycle, whose
// inline style must read exactly translateY(0px).
const DOT_FRAMES = [
  { at: 0.3, offsets: [-10, -7.0711, 0], resting: [] },
  { at: 0.7, offsets: [0, -2.5882, -8.6603], resting: [0] },
  { at: 0.9, offsets: [0, 0, 0], resting: [0, 1] },
];

function dotStyles(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('.d i')].map((dot) => ({
      attribute: dot.getAttribute('style'),
      transform: dot.style.transform,
    })));
}

function translateY(style, label) {
  const m = /^transform: translateY\((-?[0-9.e+-]+)px\);$/.exec(style.attribute ?? '');
  assert.ok(m, `${label}: inline style ${JSON.stringify(style.attribute)} is a translateY`);
  return Number(m[1]);
}

test('the dots hop on a one-second cycle, ticking every 50 ms', async (t) => {
  const page = await newPage();
  await pauseClock(page, CLOCK_BASE + 250);
  await openLoaded(page);

  assert.deepEqual(await dotStyles(page), Array(3).fill({ attribute: null, transform: '' }),
    'no transform before the first tick');
  await page.clock.runFor(49);
  assert.deepEqual(await dotStyles(page), Array(3).fill({ attribute: null, transform: '' }),
    'still none 49 ms in');

  let now = 299;
  for (const frame of DOT_FRAMES) {
    await t.test(`at ${frame.at} s`, async () => {
      const target = Math.round(frame.at * 1000);
      await page.clock.runFor(target - now);
      now = target;
      const styles = await dotStyles(page);
      assert.equal(styles.length, 3);
      for (const [k, expected] of frame.offsets.entries()) {
        const actual = translateY(styles[k], `dot ${k}`);
        assert.ok(Math.abs(actual - expected) <= 0.01, `dot ${k}: ${actual}px, expected ${expected}px`);
      }
      for (const k of frame.resting) assert.equal(styles[k].transform, 'translateY(0px)', `dot ${k} at rest`);
    });
  }

  await t.test('a minute later the interval is still running', async () => {
    await page.clock.runFor(60_400); // 0.9 s + 60.4 s: 0.3 into a second again
    const styles = await dotStyles(page);
    assert.ok(Math.abs(translateY(styles[0], 'dot 0') - -10) <= 0.01);
    assert.ok(Math.abs(translateY(styles[1], 'dot 1') - -7.0711) <= 0.01);
  });

  // The artefact: the loaded page with the dots mid-hop.
  mkdirSync(artifactDir, { recursive: true });
  const shot = path.join(artifactDir, 'loading_page.png');
  writeFileSync(shot, await page.screenshot());
  t.diagnostic(`screenshot: ${shot}`);
  await page.context().close();
});
