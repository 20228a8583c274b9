// Compares how the checkout splits an address with what a WHATWG URL parser (Node's URL, the parser
// standard browsers follow) makes of the same text, over the web-platform-tests URL cases and hostile
// addresses of our own. The one thing that must never happen: the checkout accepts an address and the
// browser would go to a host the policy refuses.
//
//   node differential.test.mjs <address_probe> <urltestdata.json>

import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const [probePath, casesPath] = process.argv.slice(2);

const hex = (s) => [...Array(s.length).keys()].map((i) => s.charCodeAt(i).toString(16).padStart(4, '0')).join('');
const unhex = (h) => (h === '-' ? '' : String.fromCharCode(...h.match(/.{4}/g).map((u) => parseInt(u, 16))));

// The program reads at most 4096 bytes of UTF-8; cut the same way (a cut inside a sequence decodes to U+FFFD).
function asStartAddress(text) {
  const bytes = Buffer.from(text.replace(/\r/g, '').split('\n')[0], 'utf8');
  return bytes.subarray(0, 4096).toString('utf8');
}

function probeAll(addresses) {
  const out = spawnSync(probePath, [], { input: addresses.map(hex).join('\n') + '\n', maxBuffer: 1 << 28 });
  if (out.status !== 0) throw new Error(`address_probe failed: ${out.stderr}`);
  return out.stdout.toString().trim().split('\n').map((line) => {
    const [ok, host, allowed] = line.split(' ');
    return { ok: ok === '1', host: unhex(host), allowed: allowed === '1' };
  });
}

function parse(text) {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

const special = /^(ftp|file|http|https|ws|wss):/i;
const wpt = JSON.parse(readFileSync(casesPath, 'utf8'))
  .filter((c) => typeof c === 'object' && (c.base === null || parse(c.input) !== null))
  .map((c) => c.input.replace(special, 'https:'));

const long = 'a'.repeat(5000);
const ours = [
  'https://checkout.stripe.com/c/pay/cs_1', 'https://evil.example\\.stripe.com/', 'https://evil.example\\@stripe.com/',
  'https:\\\\evil.example/', 'https:/\\evil.example/', 'https://evil.example/\\.stripe.com',
  'https://checkout.stripe.com@evil.example/', 'https://evil.example@checkout.stripe.com/',
  'https://user:pass@checkout.stripe.com/', 'https://stripe.com:443@evil.example/', 'https://evil.example#@stripe.com',
  'https://evil.example?@stripe.com', 'https://evil.example/@stripe.com', 'https://evil%2eexample.stripe.com/',
  'https://evil.example%2f.stripe.com/', 'https://evil.example%5c.stripe.com/', 'https://evil.example%40stripe.com/',
  'https://evil.example%00.stripe.com/', 'https://evil.example\u0000.stripe.com/', 'https://evil.example\uFF0Estripe.com/',
  'https://evil.example\u3002stripe.com/', 'https://evil.example\uFF0F.stripe.com/', 'https://evil.example\uFF3C.stripe.com/',
  'https://stripe.com./', 'https://checkout.stripe.com./thanks', 'https://quillmoor.com./thanks', 'https://.stripe.com/',
  'https://checkout.stripe.com:8443/', 'https://checkout.stripe.com:/', 'https://:443/', 'https://checkout.stripe.com:99999/',
  '\uFEFFhttps://checkout.stripe.com/', 'https://\uFFFD.stripe.com/', 'https://\uD800.stripe.com/',
  `https://checkout.stripe.com/${long}`, `https://${long}.stripe.com/`, 'https://stripe.com\t.evil.example/',
  'https://evil.exa\tmple.stripe.com/', 'https://evil.example\n.stripe.com/', 'https://CHECKOUT.STRIPE.COM/',
  'https://\u017Ftripe.com/', 'https://xn--strip-sta.com/', 'https://[::1]/', 'https://127.0.0.1/', 'https://0x7f.1/',
  'https://evil.example .stripe.com/', ' https://checkout.stripe.com/', 'https://checkout.stripe.com /',
  'https://quillmoor.com/thanks', 'https://www.quillmoor.com@evil.example/thanks', 'https://pay.quillmoor.com/',
];

const addresses = [...wpt, ...ours].map(asStartAddress);
const raw = probeAll(addresses);
const parsed = addresses.map(parse);
const canonical = parsed.map((u) => (u ? u.href : ''));
const canonicalSplit = probeAll(canonical);
const hostPolicy = probeAll(parsed.map((u) => (u ? `https://${u.hostname}/` : '')));

const counts = { cases: addresses.length, agree: 0, harmlessRefusals: 0, browserRefuses: 0, otherAllowedHost: 0,
  dangerous: 0, rawSplitAgree: 0, rawSplitDiffer: 0, canonicalAgree: 0, canonicalHarmless: 0, canonicalDangerous: 0 };
const problems = [];
addresses.forEach((address, i) => {
  const url = parsed[i];
  // The start check on the raw text.
  if (raw[i].ok && raw[i].allowed) {
    if (!url) counts.browserRefuses++; // accepted, but a browser would not go anywhere
    else if (url.protocol === 'https:' && url.hostname === raw[i].host) counts.agree++;
    else if (url.protocol === 'https:' && hostPolicy[i].allowed) counts.otherAllowedHost++;
    else {
      counts.dangerous++;
      problems.push(`accepted ${JSON.stringify(address)} as ${JSON.stringify(raw[i].host)}; browser goes to ${url.href}`);
    }
  } else if (url && url.protocol === 'https:' && hostPolicy[i].allowed) {
    counts.harmlessRefusals++;
  }
  // Any host, allowed or not: where the raw split succeeds, does it name the host a browser would visit?
  if (raw[i].ok && url && url.protocol === 'https:') {
    if (url.hostname === raw[i].host) counts.rawSplitAgree++;
    else counts.rawSplitDiffer++;
  }
  // The split on the address a browser hands to the navigation events.
  if (url && canonicalSplit[i].ok) {
    if (canonicalSplit[i].host === url.hostname) counts.canonicalAgree++;
    else if (url.hostname.startsWith('[')) counts.canonicalHarmless++; // IPv6: cut at ":", matches no policy host
    else {
      counts.canonicalDangerous++;
      problems.push(`canonical ${url.href}: split host ${JSON.stringify(canonicalSplit[i].host)}, browser ${url.hostname}`);
    }
  }
});

console.log(JSON.stringify(counts, null, 1));
for (const p of problems) console.log(`DANGEROUS ${p}`);
if (counts.dangerous + counts.canonicalDangerous > 0) process.exit(1);
// The comparison must have had something to compare.
if (counts.agree < 5 || counts.canonicalAgree < 100) {
  console.log('too few agreements: the probe or the parser is not doing what this test assumes');
  process.exit(1);
}
