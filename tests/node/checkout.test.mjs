// The Node package @quillmoor/checkout (examples/node/) against the real program under Wine, on the stand-in
// runtime: every ending of the parent's guide's table and its action, its time limits, cancelling (by a signal
// too) and a forced end, the prepared start's fallback; and the package itself: its version, its declarations.
// Node runs on Linux and starts the program through Wine, so what only Windows does (the kill-on-close job,
// taskkill) is not seen here: the close message is sent by the tests' probe instead.
//
// Environment (set by CTest): QUILLMOOR_WINE_RUN, QUILLMOOR_CHECKOUT, QUILLMOOR_STANDIN, QUILLMOOR_PROBE,
// QUILLMOOR_WORK.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { getEventListeners, once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { createRequire } from 'node:module';

import {
    actionOf, actions, checkoutArguments, checkoutEnvironment, endingOf, endings, fallbacks, parentArgument,
    parentWindowArgument, startCheckout,
} from '../../examples/node/checkout.js';

const env = process.env;
const START = 'https://checkout.stripe.com/c/pay/cs_test_node';
// The checkout's endings: what happened, the lines it writes, its exit code, and how a parent reads it.
const endingTable = JSON.parse(fs.readFileSync(new URL('../../state/endings.json', import.meta.url), 'utf8'));
const packageFolder = fileURLToPath(new URL('../../examples/node/', import.meta.url));
const require = createRequire(import.meta.url);

describe('pure parts', () => {
    test('every ending of the checkout\'s table, as its row says a parent reads it', () => {
        const fields = { class: 'dns', status: '13', host: 'evil.example' };
        for (const row of endingTable.endings) {
            const lines = row.lines.map((line) => line.replace(/\{(\w+)\}/g, (_, field) => fields[field]));
            for (const prepared of [false, true]) {
                for (const cancelled of [false, true]) {
                    const expected = cancelled ? (row.parentCancelled ?? row.parent) : row.parent;
                    assert.ok(Object.values(endings).includes(expected), `${row.name}: no ending '${expected}'`);
                    assert.equal(endingOf({ code: row.code, lines, cancelled, prepared }), expected,
                        `${row.name} (${lines.join(', ') || 'no line'}; ${row.code}), ` +
                        `${prepared ? 'prepared' : 'ordinary'} start, ${cancelled ? '' : 'not '}cancelled`);
                }
            }
        }
    });

    test('the ending from the code, the lines and a cancel', () => {
        const cases = [
            ['a refused click, then the page failed, 11',
                { code: 11, lines: ['READY', 'LOADED', 'BLOCKED evil.test', 'FAILCODE unknown',
                    'LOADFAIL web error 0', 'CLOSED'] }, endings.failed],
            ['the start address refused, with no host, 11', { code: 11, lines: ['BLOCKED '] }, endings.blockedStart],
            ['a prepared start refused after READY, 11',
                { code: 11, lines: ['READY', 'BLOCKED evil.test'], prepared: true }, endings.blockedStart],
            ['a prepared start refused before READY, 11', { code: 11, lines: ['BLOCKED evil.test'], prepared: true },
                endings.blockedStart],
            // The refused start is BLOCKED alone; any BLOCKED after more was a navigation during the checkout.
            ['a refused click after LOADED, then 11 with no FAILCODE',
                { code: 11, lines: ['READY', 'LOADED', 'BLOCKED evil.test'] }, endings.failed],
            ['a prepared start: a refused click after LOADED, then 11 with no FAILCODE',
                { code: 11, lines: ['READY', 'LOADED', 'BLOCKED evil.test'], prepared: true }, endings.failed],
            ['an ordinary start: READY then BLOCKED (refused on the loading page), 11',
                { code: 11, lines: ['READY', 'BLOCKED scheme'] }, endings.failed],
            ['a line of a later checkout before the refused start address, 11',
                { code: 11, lines: ['VERSION 2.0.0', 'BLOCKED evil.test'] }, endings.blockedStart],
            ['11 with no line', { code: 11, lines: [] }, endings.failed],
            ['a code of no row', { code: 3, lines: ['READY'] }, endings.unknown],
            ['a signal (a forced end)', { code: null, signal: 'SIGKILL', lines: ['READY'] }, endings.unknown],
            ['a forced end after our cancel', { code: null, signal: 'SIGKILL', lines: [], cancelled: true },
                endings.unknown],
            ['never started', { code: null, lines: [], started: false }, endings.notStarted],
        ];
        for (const [name, input, expected] of cases)
            assert.equal(endingOf(input), expected, name);
    });

    test('--parent in whole pixels whatever the locale, negative included', () => {
        assert.equal(parentArgument({ x: -1920, y: -8.4, width: 1280.5, height: 1000 }), '-1920,-8,1281,1000');
        assert.throws(() => parentArgument({ x: 1, y: 2, width: 3 }), TypeError);
    });

    test('--parent-window from getNativeWindowHandle()\'s buffer, a bigint or a number, all 64 bits unsigned', () => {
        const cases = [
            ['a 64-bit buffer, little-endian', Buffer.from([0x28, 0x05, 0x14, 0, 0, 0, 0, 0]), '1312040'],
            ['a 64-bit buffer with its top bit set', Buffer.from([1, 0, 0, 0, 0, 0, 0, 0x80]),
                '9223372036854775809'],
            ['a 32-bit buffer', Buffer.from([0x28, 0x05, 0x14, 0]), '1312040'],
            ['a bigint', 0xffffffffffffffffn, '18446744073709551615'],
            ['a number', 1312040, '1312040'],
        ];
        for (const [name, handle, expected] of cases)
            assert.equal(parentWindowArgument(handle), expected, name);
        for (const [name, handle] of [['a 2-byte buffer', Buffer.from([1, 2])], ['a negative number', -1],
            ['a fraction', 1.5], ['a bigint past 64 bits', 2n ** 64n], ['a string', '1312040']])
            assert.throws(() => parentWindowArgument(handle), TypeError, name);
    });

    test('arguments: one entry each, the language, the prepared start and newer options passed through', () => {
        assert.deepEqual(
            checkoutArguments({ title: 'Pay "now" C:\\x\\', parent: { x: 0, y: 0, width: 800, height: 600 },
                parentWindow: Buffer.from([0x28, 0x05, 0x14, 0, 0, 0, 0, 0]), autoCloseMs: 1000, language: 'pt-BR',
                prepareMs: 2500,
                extraArgs: ['--later', 7] }),
            ['--title', 'Pay "now" C:\\x\\', '--parent', '0,0,800,600', '--parent-window', '1312040',
                '--auto-close-ms', '1000', '--language', 'pt-BR', '--prepare-ms', '2500', '--later', '7']);
        assert.deepEqual(checkoutArguments({}), []);
    });

    test('the WEBVIEW2_ variables are left out, whatever their case', () => {
        assert.deepEqual(
            checkoutEnvironment({ PATH: 'p', WEBVIEW2_USER_DATA_FOLDER: 'u', WebView2_Release_Channel_Preference: '1',
                NOT_WEBVIEW2_X: 'k' }),
            { PATH: 'p', NOT_WEBVIEW2_X: 'k' });
    });

    test('a program that cannot be started is an ending, not an exception', async () => {
        const outcome = await startCheckout({ program: '/nonexistent/quillmoor-checkout.exe', address: START })
            .outcome;
        assert.equal(outcome.ending, endings.notStarted);
        assert.equal(outcome.error.code, 'ENOENT');
    });

    test('every ending a parent reads, cancelled or not, has the action the guide\'s table gives', () => {
        const named = new Set(endingTable.endings.flatMap((row) => [row.parent, row.parentCancelled ?? row.parent]));
        for (const ending of [...named, ...Object.values(endings)])
            assert.ok(Object.values(actions).includes(actionOf(ending)), `${ending}: no action`);
        // The store's column of the guide's table, by ending.
        const cases = [
            [endings.completed, actions.markPaidOnceConfirmed],
            [endings.closed, actions.keepOrderOpen],
            [endings.cancelled, actions.asYourCancelDecides],
            [endings.failed, actions.offerRetry],
            [endings.unknown, actions.offerRetry],
            [endings.blockedStart, actions.fixStartAddress],
            [endings.noRuntime, actions.installRuntimeOrRetry],
            [endings.noWindow, actions.retryLater],
            [endings.badLaunch, actions.fixParent],
            [endings.notStarted, actions.checkInstallation],
        ];
        for (const [ending, action] of cases)
            assert.equal(actionOf(ending), action, ending);
        assert.deepEqual(new Set(cases.map(([ending]) => ending)), new Set(Object.values(endings)),
            'an ending the guide\'s column here leaves out');
        for (const name of ['toString', 'paid', undefined])
            assert.throws(() => actionOf(name), RangeError, String(name));
    });

    test('cannot be started: cancel()\'s promise is the outcome, writeAddress() answers false', async () => {
        const checkout = startCheckout({ program: '/nonexistent/quillmoor-checkout.exe', prepareMs: 20000 });
        const written = checkout.writeAddress(START);
        const cancelled = checkout.cancel('window closed');
        const outcome = await checkout.outcome;
        assert.equal(await cancelled, outcome);
        assert.equal(await written, false);
        assert.equal(outcome.ending, endings.notStarted);
        assert.equal(outcome.action, actions.checkInstallation);
        // No fallback: nothing ran to refuse the prepared start.
        assert.equal(outcome.fallback, null);
        assert.equal(await checkout.cancel('again'), outcome, 'a cancel once it has ended');
        assert.equal(await checkout.writeAddress(START), false, 'a write once it has ended');
    });

    test('a signal aborted before the start: nothing is started, the ending is cancelled with its reason', async () => {
        // A program that does not exist: had it been started, the ending would be not-started.
        const cases = [
            ['a string reason', AbortSignal.abort('window closed'), 'window closed'],
            ['an AbortError', AbortSignal.abort(), 'cancelled'],
        ];
        for (const [name, signal, reason] of cases) {
            const checkout = startCheckout({ program: '/nonexistent/quillmoor-checkout.exe', address: START, signal });
            const outcome = await checkout.outcome;
            assert.equal(checkout.pid, undefined, name);
            assert.deepEqual({ ending: outcome.ending, action: outcome.action, cancelled: outcome.cancelled,
                code: outcome.code, lines: outcome.lines, error: outcome.error },
            { ending: endings.cancelled, action: actions.asYourCancelDecides, cancelled: reason, code: null,
                lines: [], error: null }, name);
            assert.equal(getEventListeners(signal, 'abort').length, 0, `${name}: a listener left on the signal`);
        }
        assert.throws(() => startCheckout({ program: 'x', signal: { aborted: false } }), TypeError);
    });
});

// The wrapper as a package a store installs: its version is the program's, and what it declares is what it has.
describe('the package', () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(packageFolder, 'package.json'), 'utf8'));
    const declarations = fs.readFileSync(path.join(packageFolder, 'checkout.d.ts'), 'utf8');
    const source = fs.readFileSync(path.join(packageFolder, 'checkout.js'), 'utf8');

    test('its version is the program\'s, from the top CMakeLists.txt', () => {
        const cmake = fs.readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8');
        const version = /project\(\s*QuillmoorCheckout\s+VERSION\s+(\d+\.\d+\.\d+)/.exec(cmake);
        assert.ok(version, 'no project(QuillmoorCheckout VERSION x.y.z) in CMakeLists.txt');
        assert.equal(manifest.version, version[1]);
    });

    test('no dependencies, and every file it names is there and packed', () => {
        for (const field of ['dependencies', 'peerDependencies', 'optionalDependencies', 'bundledDependencies'])
            assert.deepEqual(Object.keys(manifest[field] ?? {}), [], field);
        const named = [manifest.main, manifest.types, manifest.exports['.'].types, manifest.exports['.'].default];
        for (const file of named) {
            assert.ok(fs.existsSync(path.join(packageFolder, file)), `${file}: not there`);
            assert.ok(manifest.files.includes(path.normalize(file)), `${file}: not in files, so not packed`);
        }
    });

    test('a store that installs it gets the wrapper by its name, from require and import alike', async () => {
        const store = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmoor-store-'));
        try {
            const scope = path.join(store, 'node_modules', ...manifest.name.split('/').slice(0, -1));
            fs.mkdirSync(scope, { recursive: true });
            fs.symlinkSync(packageFolder, path.join(store, 'node_modules', manifest.name), 'dir');
            const storeRequire = createRequire(path.join(store, 'main.js'));
            const wrapper = require('../../examples/node/checkout.js');
            assert.equal(storeRequire(manifest.name).startCheckout, wrapper.startCheckout);
            assert.equal(storeRequire(`${manifest.name}/package.json`).version, manifest.version);
            const imported = await import(storeRequire.resolve(manifest.name));
            assert.equal(imported.startCheckout, wrapper.startCheckout);
        } finally {
            fs.rmSync(store, { recursive: true, force: true });
        }
    });

    test('the declarations name every export, and only those', () => {
        const declared = [...declarations.matchAll(/^export declare (?:function|const|class) (\w+)/gm)]
            .map((match) => match[1]);
        assert.deepEqual(new Set(declared), new Set(Object.keys(require('../../examples/node/checkout.js'))));
    });

    test('the declarations\' endings, actions and fallbacks are the wrapper\'s', () => {
        const cases = [['Ending', endings], ['Action', actions], ['Fallback', fallbacks]];
        for (const [type, values] of cases) {
            const union = new RegExp(`^export type ${type} =([^;]*);`, 'm').exec(declarations);
            assert.ok(union, `no type ${type}`);
            const named = [...union[1].matchAll(/'([^']*)'/g)].map((match) => match[1]);
            assert.deepEqual(new Set(named), new Set(Object.values(values)), type);
        }
    });

    test('the declarations name every option the wrapper reads and every event it emits', () => {
        const optionsBlock = /export interface CheckoutOptions \{([\s\S]*?)\n\}/.exec(declarations)[1];
        const declaredOptions = new Set([...optionsBlock.matchAll(/^ {4}(\w+)\??:/gm)].map((match) => match[1]));
        const read = new Set([...source.matchAll(/\boptions(?:\?)?\.(\w+)/g)].map((match) => match[1]));
        for (const name of read)
            assert.ok(declaredOptions.has(name), `option ${name} is read but not declared`);
        const emitted = new Set([...source.matchAll(/this\.emit\('(\w+)'/g)].map((match) => match[1]));
        const declaredEvents = new Set([...declarations.matchAll(/on\(event: ([^,]*),/g)]
            .flatMap((match) => [...match[1].matchAll(/'(\w+)'/g)].map((name) => name[1])));
        assert.ok(emitted.size >= 10, `events found in checkout.js: ${[...emitted]}`);
        for (const name of emitted)
            assert.ok(declaredEvents.has(name), `event ${name} is emitted but not declared`);
        for (const method of ['writeAddress', 'cancel', 'kill'])
            assert.match(declarations, new RegExp(`^ {4}${method}\\(`, 'm'), method);
    });
});

// A checkout whose spawn failed, in a store's process of its own (never_started.cjs), which must end by itself:
// Node reports some failures by an 'error' event and throws the others (a symbolic link loop here; on Windows
// "spawn UNKNOWN", a program an antivirus blocks). Either way the outcome is a failed start, and a cancel, as
// a store's window closing sends one, has nothing to close and leaves nothing running.
describe('a checkout that never started', () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmoor-node-'));
    after(() => fs.rmSync(folder, { recursive: true, force: true }));
    const missing = path.join(folder, 'missing', 'quillmoor-checkout.exe');
    const loop = path.join(folder, 'loop', 'quillmoor-checkout.exe');
    fs.mkdirSync(path.dirname(loop));
    fs.symlinkSync(loop, loop);
    const notExecutable = path.join(folder, 'quillmoor-checkout.exe');
    fs.writeFileSync(notExecutable, 'MZ');
    fs.chmodSync(notExecutable, 0o644);

    const child = fileURLToPath(new URL('never_started.cjs', import.meta.url));
    const rows = [
        { name: 'missing, cancelled once the outcome came (the store\'s window closed later)', program: missing,
            cancel: 'after-outcome', closeWindow: 'fails', error: 'ENOENT', cancelled: null },
        { name: 'missing, cancelled at once, before Node reported the failure', program: missing,
            cancel: 'at-once', closeWindow: 'fails', error: 'ENOENT', cancelled: 'window closed' },
        { name: 'missing, cancelled at once, with a forced end as the way to close', program: missing,
            cancel: 'at-once', closeWindow: 'none', error: 'ENOENT', cancelled: 'window closed' },
        { name: 'not executable (EACCES), cancelled once the outcome came', program: notExecutable,
            cancel: 'after-outcome', closeWindow: 'fails', error: 'EACCES', cancelled: null },
        { name: 'a symbolic link loop: spawn throws ELOOP, never cancelled', program: loop,
            cancel: 'never', closeWindow: 'fails', error: 'ELOOP', cancelled: null },
        { name: 'a symbolic link loop, cancelled once the outcome came', program: loop,
            cancel: 'after-outcome', closeWindow: 'fails', error: 'ELOOP', cancelled: null },
        { name: 'a symbolic link loop, cancelled at once, with a forced end as the way to close', program: loop,
            cancel: 'at-once', closeWindow: 'none', error: 'ELOOP', cancelled: 'window closed' },
        // Node makes the pipes before it looks for the program: any path fails so.
        { name: 'no descriptor left for the pipes (EMFILE), cancelled at once', program: missing,
            useUpDescriptors: true, cancel: 'at-once', closeWindow: 'fails', error: 'EMFILE',
            cancelled: 'window closed' },
    ];
    for (const row of rows) {
        test(row.name, async () => {
            const node = [process.execPath, child, JSON.stringify(row)];
            const [file, ...args] = row.useUpDescriptors
                ? ['/bin/sh', '-c', 'ulimit -n 64 && exec "$@"', 'sh', ...node] : node;
            // A process group of its own: a wrapper that ends "the process" of a failed spawn, whose pid is 0 to
            // libuv, sends kill(0, ...) to its whole group, which must not be this runner's.
            const store = spawn(file, args, { stdio: ['ignore', 'pipe', 'pipe'], detached: true });
            let stdout = '';
            let stderr = '';
            store.stdout.on('data', (chunk) => (stdout += chunk));
            store.stderr.on('data', (chunk) => (stderr += chunk));
            const hung = setTimeout(() => store.kill('SIGKILL'), 15000);
            const [code, signal] = await once(store, 'close');
            clearTimeout(hung);
            const seen = JSON.stringify({ code, signal, stdout, stderr });
            assert.deepEqual({ code, signal }, { code: 0, signal: null },
                `the store's process did not end by itself, with 0: ${seen}`);
            assert.deepEqual(JSON.parse(stdout), {
                ending: endings.notStarted, error: row.error, cancelled: row.cancelled, forced: false,
                attempts: 0, ends: 1,
            }, seen);
        });
    }
});

// The program as a store ships it (with the stand-in as its WebView2Loader.dll), and once without a runtime.
const work = env.QUILLMOOR_WORK;
const withRuntime = path.join(work ?? '', 'program');
const withoutRuntime = path.join(work ?? '', 'bare');
if (work) {
    fs.rmSync(work, { recursive: true, force: true });
    for (const folder of [withRuntime, withoutRuntime]) {
        fs.mkdirSync(folder, { recursive: true });
        fs.copyFileSync(env.QUILLMOOR_CHECKOUT, path.join(folder, 'quillmoor-checkout.exe'));
    }
    fs.copyFileSync(env.QUILLMOOR_STANDIN, path.join(withRuntime, 'WebView2Loader.dll'));
}

function scenario(name, text) {
    const file = path.join(work, `${name.replace(/[^a-z0-9]+/gi, '-')}.scn`);
    fs.writeFileSync(file, text);
    return file;
}

// The close message, as the probe sends it to the window of this title; false while there is none.
function closeByProbe(title) {
    return () => new Promise((resolve) => {
        execFile(env.QUILLMOOR_WINE_RUN, [env.QUILLMOOR_PROBE, 'close', title], (error) => resolve(!error));
    });
}

const NEVER_LOADS = `web ${START} pending\n`;
// A checkout from before the prepared start, in the launcher's place: 12 at once for --prepare-ms.
const OLDER_CHECKOUT = fileURLToPath(new URL('older_checkout.sh', import.meta.url));
// A start-up that takes its time, as on Windows: READY comes well after the process started.
const SLOW_START = 'delay environment 400\ndelay controller 400\n';

// Each row: what the parent does, and what it must see. `lines` is exact; `events` are the wrapper's events
// that must have fired, in that order. `write`: when the address is written: with the start (the default),
// 'later' (300 ms after the start), 'at-ready' (once READY has come), 'at-once' (right after the start, by
// writeAddress()), 'at-fallback' (once a prepared start has fallen back), 'at-exit' (once the process has ended),
// 'twice' (300 ms after the start, twice) or 'never'. `delivered`: writeAddress()'s answers, in order.
// `abort`: an AbortSignal aborted at READY with this reason; `older`: a checkout that refuses --prepare-ms.
const rows = [
    {
        name: 'completed: the thanks page is reached',
        scenario: `on ${START} after 50 script https://quillmoor.com/thanks?session_id=1\n`,
        lines: ['READY', 'LOADED', 'COMPLETED'], code: 10, ending: endings.completed,
        events: ['ready', 'loaded', 'completed'],
    },
    {
        name: 'closed: the customer presses Escape',
        scenario: `on ${START} after 50 key keydown 27\n`,
        lines: ['READY', 'LOADED', 'CLOSED'], code: 0, ending: endings.closed, events: ['ready', 'loaded', 'closed'],
    },
    {
        name: 'failed: the provider\'s host does not resolve',
        scenario: `web ${START} fail 13\n`,
        lines: ['READY', 'FAILCODE dns', 'LOADFAIL web error 13', 'CLOSED'], code: 11, ending: endings.failed,
        events: ['ready', 'failcode', 'loadfail', 'closed'],
    },
    {
        name: 'failed: the browser process ends after LOADED',
        scenario: `on ${START} after 50 process-failed browser-process-exited\n`,
        lines: ['READY', 'LOADED', 'FAILCODE unknown', 'LOADFAIL web error 0', 'CLOSED'], code: 11,
        ending: endings.failed,
    },
    {
        name: 'failed: the store\'s cancel page answers 404',
        scenario: `web https://quillmoor.com/cart http 404\non ${START} after 50 click https://quillmoor.com/cart\n`,
        lines: ['READY', 'LOADED', 'CANCELHINT', 'FAILCODE unknown', 'LOADFAIL web error 0', 'CLOSED'], code: 11,
        ending: endings.failed, events: ['ready', 'loaded', 'cancelhint'],
    },
    {
        // A refused link is no refused start: the checkout goes on, and the 11 that ends it is the page failing.
        name: 'failed: a link to a host not allowed refused after LOADED, then the renderer dies',
        scenario: `on ${START} after 50 click https://evil.example/\n` +
            `on ${START} after 600 process-failed render-process-exited\n`,
        lines: ['READY', 'LOADED', 'BLOCKED evil.example', 'FAILCODE unknown', 'LOADFAIL web error 0', 'CLOSED'],
        code: 11, ending: endings.failed, events: ['ready', 'loaded', 'blocked', 'failcode', 'loadfail', 'closed'],
    },
    {
        name: 'blocked start: an http address, with an empty host',
        address: 'http://checkout.stripe.com/c/pay/cs_test_node',
        lines: ['BLOCKED '], code: 11, ending: endings.blockedStart, events: ['blocked'],
    },
    {
        name: 'blocked start: a store subdomain (a custom domain) is not allowed',
        address: 'https://pay.quillmoor.com/c/pay/cs_test_node',
        lines: ['BLOCKED pay.quillmoor.com'], code: 11, ending: endings.blockedStart,
    },
    {
        name: 'bad launch: an option this checkout does not know',
        options: { extraArgs: ['--no-such-option', '1'] },
        lines: [], code: 12, ending: endings.badLaunch,
    },
    {
        // More than a pipe holds, so the write is still under way when the checkout ends without reading.
        name: 'bad launch: writing the address to a checkout that has ended is EPIPE, handled',
        // Under Wine the pipe breaks once the Wine server lets go of the ended process's end of it, which a busy
        // machine can put past the usual moment for the last lines: the row waits for it.
        options: { extraArgs: ['--no-such-option', '1'], drainMs: 15000 },
        address: `${START}?pad=${'x'.repeat(512 * 1024)}`,
        lines: [], code: 12, ending: endings.badLaunch, inputError: 'EPIPE',
    },
    {
        name: 'no runtime: nothing beside the program and nothing installed',
        folder: withoutRuntime,
        lines: ['NORUNTIME'], code: 14, ending: endings.noRuntime, events: ['noruntime'],
    },
    {
        name: 'cancelled: cancel() once READY has come sends the close message',
        scenario: NEVER_LOADS, onReady: (checkout) => checkout.cancel(),
        lines: ['READY', 'CLOSED'], code: 0, ending: endings.cancelled, cancelled: 'cancelled',
    },
    {
        name: 'cancelled before the window is found: the close message is tried again until it lands',
        scenario: NEVER_LOADS, notFoundTimes: 2, onReady: (checkout) => checkout.cancel('parent closing'),
        lines: ['READY', 'CLOSED'], code: 0, ending: endings.cancelled, cancelled: 'parent closing', attempts: 3,
    },
    {
        name: 'forced end: a close message that never lands, then the grace runs out',
        scenario: NEVER_LOADS, notFoundTimes: Infinity, options: { closeGraceMs: 1500 },
        onReady: (checkout) => checkout.cancel(),
        lines: ['READY'], signal: 'SIGKILL', ending: endings.unknown, cancelled: 'cancelled', forced: true,
    },
    {
        name: 'forced end: kill() is no CLOSED, and any other code',
        scenario: NEVER_LOADS, onReady: (checkout) => checkout.kill(),
        lines: ['READY'], signal: 'SIGKILL', ending: endings.unknown, forced: true,
    },
    {
        name: 'time limit on READY: the runtime never makes the view',
        scenario: 'environment pending\n', options: { readyTimeoutMs: 2000 },
        lines: ['CLOSED'], code: 0, ending: endings.cancelled, cancelled: 'READY', timedOut: 'READY',
        events: ['timeout', 'closed'],
    },
    {
        name: 'time limit on LOADED: the provider\'s page never answers',
        scenario: NEVER_LOADS, options: { loadedTimeoutMs: 2000 },
        lines: ['READY', 'CLOSED'], code: 0, ending: endings.cancelled, cancelled: 'LOADED', timedOut: 'LOADED',
        events: ['ready', 'timeout', 'closed'],
    },
    {
        name: 'the address written later, after the process has started',
        scenario: `on ${START} after 50 script https://www.quillmoor.com/checkout/success\n`, write: 'later',
        lines: ['READY', 'LOADED', 'COMPLETED'], code: 10, ending: endings.completed, delivered: true,
    },
    {
        name: 'prepared: the browser up before the address, the address written after READY, paid',
        scenario: `${SLOW_START}on ${START} after 50 script https://quillmoor.com/thanks?session_id=1\n`,
        options: { prepareMs: 20000 }, write: 'at-ready',
        lines: ['READY', 'LOADED', 'COMPLETED'], code: 10, ending: endings.completed, delivered: true,
        events: ['ready', 'loaded', 'completed'],
    },
    {
        name: 'prepared, then not needed: cancel() before the address closes it with CLOSED and 0',
        scenario: SLOW_START, options: { prepareMs: 20000 }, write: 'never',
        onReady: (checkout) => checkout.cancel('not needed'),
        lines: ['READY', 'CLOSED'], code: 0, ending: endings.cancelled, cancelled: 'not needed',
    },
    {
        name: 'prepared, the address written after READY and refused: a blocked start, not a failure',
        scenario: SLOW_START, options: { prepareMs: 20000 }, write: 'at-ready',
        address: 'https://pay.quillmoor.com/c/pay/cs_test_node',
        lines: ['READY', 'BLOCKED pay.quillmoor.com'], code: 11, ending: endings.blockedStart,
        events: ['ready', 'blocked'],
    },
    {
        // What a parent's input looks like when it ends without writing (Node closes it as the parent exits).
        // Without the fallback, as the program ends it.
        name: 'prepared, the input closed with no address: 12 and nothing more',
        scenario: SLOW_START, options: { prepareMs: 20000, fallback: false }, write: 'never',
        onReady: (checkout) => checkout._child.stdin.end(),
        lines: ['READY'], code: 12, ending: endings.badLaunch,
    },
    {
        name: 'cancelled: the signal aborted once READY has come, its reason the outcome\'s',
        scenario: NEVER_LOADS, abort: 'window closed',
        lines: ['READY', 'CLOSED'], code: 0, ending: endings.cancelled, cancelled: 'window closed',
    },
    {
        name: 'cancelled: the signal aborted with no reason of its own',
        scenario: NEVER_LOADS, abort: undefined,
        lines: ['READY', 'CLOSED'], code: 0, ending: endings.cancelled, cancelled: 'cancelled',
    },
    {
        // More than a pipe holds, so the write is still under way when the checkout ends without reading.
        name: 'writeAddress() answers false when the pipe breaks (EPIPE): a checkout that ended on its command line',
        options: { extraArgs: ['--no-such-option', '1'], drainMs: 15000 }, write: 'at-once',
        address: `${START}?pad=${'x'.repeat(512 * 1024)}`,
        lines: [], code: 12, ending: endings.badLaunch, inputError: 'EPIPE', delivered: false,
    },
    {
        name: 'writeAddress() answers false once the checkout has ended, and writes nothing',
        options: { extraArgs: ['--no-such-option', '1'] }, write: 'at-exit',
        lines: [], code: 12, ending: endings.badLaunch, delivered: false,
    },
    {
        name: 'writeAddress() answers false for an address written before, the first still delivered',
        scenario: `on ${START} after 50 script https://quillmoor.com/thanks?session_id=1\n`, write: 'twice',
        lines: ['READY', 'LOADED', 'COMPLETED'], code: 10, ending: endings.completed, delivered: [true, false],
    },
    {
        name: 'prepared, an older checkout refuses the option: started again the ordinary way when the address comes',
        scenario: `on ${START} after 50 script https://quillmoor.com/thanks?session_id=1\n`, older: true,
        options: { prepareMs: 20000 }, write: 'at-fallback',
        lines: ['READY', 'LOADED', 'COMPLETED'], code: 10, ending: endings.completed, fallback: fallbacks.refused,
        events: ['fallback', 'ready', 'loaded', 'completed'], delivered: true,
    },
    {
        name: 'prepared with the address at once, an older checkout: the address goes to the ordinary start',
        scenario: `on ${START} after 50 script https://quillmoor.com/thanks?session_id=1\n`, older: true,
        options: { prepareMs: 20000 }, write: 'at-once',
        lines: ['READY', 'LOADED', 'COMPLETED'], code: 10, ending: endings.completed, fallback: fallbacks.refused,
        events: ['fallback', 'ready', 'loaded', 'completed'], delivered: true,
    },
    {
        name: 'prepared, an older checkout and no fallback wanted: 12, a bad launch',
        // No address: the older checkout ends before it reads, so a write would race its end (EPIPE or not).
        older: true, options: { prepareMs: 20000, fallback: false }, write: 'never',
        lines: [], code: 12, ending: endings.badLaunch,
    },
    {
        name: 'prepared, its wait runs out before the address: started again the ordinary way, then paid',
        scenario: `on ${START} after 50 script https://quillmoor.com/thanks?session_id=1\n`,
        options: { prepareMs: 8000 }, write: 'at-fallback',
        lines: ['READY', 'LOADED', 'COMPLETED'], code: 10, ending: endings.completed, fallback: fallbacks.lapsed,
        events: ['ready', 'fallback', 'ready', 'loaded', 'completed'], delivered: true,
    },
    {
        name: 'prepared, its wait runs out, then not needed: the cancel ends it with nothing running',
        options: { prepareMs: 8000 }, write: 'never', onFallback: (checkout) => checkout.cancel('not needed'),
        lines: ['READY'], code: 12, ending: endings.cancelled, cancelled: 'not needed', fallback: fallbacks.lapsed,
        events: ['ready', 'fallback'],
    },
];

describe('the program under Wine, on the stand-in', { skip: !work && 'QUILLMOOR_WORK is not set' }, () => {
    for (const row of rows) {
        test(row.name, async () => {
            const title = `Node wrapper: ${row.name}`;
            let attempts = 0;
            const probe = closeByProbe(title);
            const aborter = 'abort' in row ? new AbortController() : null;
            const address = row.address ?? START;
            const checkout = startCheckout({
                launcher: row.older ? ['/bin/sh', OLDER_CHECKOUT] : [env.QUILLMOOR_WINE_RUN],
                program: path.join(row.folder ?? withRuntime, 'quillmoor-checkout.exe'),
                address: (row.write ?? 'at-start') === 'at-start' ? address : undefined,
                title,
                env: { ...env, QUILLMOOR_STANDIN_SCENARIO: scenario(row.name, row.scenario ?? '') },
                closeWindow: () => (++attempts <= (row.notFoundTimes ?? 0) ? Promise.resolve(false) : probe()),
                signal: aborter?.signal,
                ...row.options,
            });
            const events = [];
            for (const name of ['ready', 'loaded', 'completed', 'closed', 'cancelhint', 'failcode', 'loadfail',
                'blocked', 'noruntime', 'timeout', 'fallback'])
                checkout.on(name, () => events.push(name));
            // What a row's cancel returns: its promise must be the outcome.
            const returned = [];
            if (row.onReady)
                checkout.once('ready', () => returned.push(row.onReady(checkout)));
            if (row.onFallback)
                checkout.once('fallback', () => returned.push(row.onFallback(checkout)));
            if (aborter)
                checkout.once('ready', () => (row.abort === undefined ? aborter.abort() : aborter.abort(row.abort)));
            // writeAddress()'s answers, in order.
            const answers = [];
            const write = () => answers.push(checkout.writeAddress(address));
            if (row.write === 'at-once')
                write();
            if (row.write === 'later')
                setTimeout(write, 300);
            if (row.write === 'at-ready')
                checkout.once('ready', write);
            if (row.write === 'at-fallback')
                checkout.once('fallback', write);
            if (row.write === 'at-exit')
                checkout._child.once('exit', write);
            if (row.write === 'twice')
                setTimeout(() => (write(), write()), 300);
            const outcome = await checkout.outcome;

            const seen = JSON.stringify({ ...outcome, error: outcome.error?.message,
                inputError: outcome.inputError?.code });
            assert.deepEqual(outcome.lines, row.lines, seen);
            assert.equal(outcome.ending, row.ending, seen);
            if (row.signal)
                assert.equal(outcome.signal, row.signal, seen);
            else
                assert.equal(outcome.code, row.code, seen);
            assert.equal(outcome.cancelled, row.cancelled ?? null, seen);
            assert.equal(outcome.timedOut, row.timedOut ?? null, seen);
            assert.equal(outcome.forced, row.forced ?? false, seen);
            assert.equal(outcome.inputError?.code, row.inputError, seen);
            if (row.events)
                assert.deepEqual(events.filter((e) => row.events.includes(e)), row.events, seen);
            if (row.attempts)
                assert.equal(attempts, row.attempts, seen);
            assert.equal(outcome.fallback, row.fallback ?? null, seen);
            assert.equal(outcome.action, actionOf(row.ending), seen);
            for (const promise of returned.filter((value) => value instanceof Promise))
                assert.equal(await promise, outcome, `cancel()'s promise: ${seen}`);
            if (row.delivered !== undefined)
                assert.deepEqual(await Promise.all(answers), [row.delivered].flat(), seen);
            // Once it has ended: nothing to deliver to, and a cancel is the outcome itself.
            assert.equal(await checkout.writeAddress(address), false, seen);
            assert.equal(await checkout.cancel('too late'), outcome, seen);
            if (aborter)
                assert.equal(getEventListeners(aborter.signal, 'abort').length, 0, `a listener left: ${seen}`);
        });
    }
});
