'use strict';
// Starts the Quillmoor checkout window from Node.js or Electron's main process, and tells what its ending
// means for the order. No dependencies: Node's own modules. See README.md beside it.

const { spawn, execFile } = require('node:child_process');
const { EventEmitter } = require('node:events');
const { StringDecoder } = require('node:string_decoder');

const defaults = {
    readyTimeoutMs: 30000, // READY: the browser view is up (0: no limit)
    loadedTimeoutMs: 60000, // LOADED, counted from READY and the address both being there (0: no limit)
    closeGraceMs: 5000, // after a cancel, how long the checkout may take to close before it is ended by force
    closeRetryMs: 250, // how often the close message is tried again while the window cannot be found
    drainMs: 2000, // after the process has ended, how long its last lines may take to arrive
    fallback: true, // a prepared start the checkout refuses, or whose wait ran out, is started again the ordinary way
};

// The endings, one for each row of the parent's guide's table (docs/parent-guide.md).
const endings = Object.freeze({
    completed: 'completed', // 10: ask the server; paid once the provider confirms
    closed: 'closed', // 0: the customer left; ask the server, keep the order open
    cancelled: 'cancelled', // 0 after our own cancel (or a time limit): ask the server
    failed: 'failed', // any other 11 (FAILCODE, LOADFAIL): ask the server; not paid: offer a retry
    blockedStart: 'blocked-start', // 11, BLOCKED alone (prepared: READY then BLOCKED): the start address refused
    noRuntime: 'no-runtime', // 14: ask the server; install the runtime if none, else a retry
    noWindow: 'no-window', // 15: ask the server; a retry later
    badLaunch: 'bad-launch', // 12: a bug in the parent (command line, or no address written)
    notStarted: 'not-started', // no process at all (missing, not executable, blocked): nothing can have been paid
    unknown: 'unknown', // any other code, a crash, a forced end: as 11, ask the server
});

// What the store does after an ending, once its server has said what the payment provider knows: a payment the
// provider confirms is paid, whatever the ending.
const actions = Object.freeze({
    markPaidOnceConfirmed: 'mark-paid-once-confirmed', // paid: mark the order paid once the provider confirms
    keepOrderOpen: 'keep-order-open', // not paid: the customer left; keep the order open, offer to go back
    asYourCancelDecides: 'as-your-cancel-decides', // not paid: what you cancelled for decides (a time limit: a retry)
    offerRetry: 'offer-retry', // not paid: start the checkout again with the same address
    fixStartAddress: 'fix-start-address', // the address was refused: a configuration error, not a retry
    installRuntimeOrRetry: 'install-runtime-or-retry', // install WebView2 if your check finds none, else a retry
    retryLater: 'retry-later', // once the desktop has room for a window again
    fixParent: 'fix-parent', // a bug in the parent (its command line, or no address): report it
    checkInstallation: 'check-installation', // nothing ran, nothing paid: the program is missing or blocked
});

const endingActions = Object.freeze({
    [endings.completed]: actions.markPaidOnceConfirmed,
    [endings.closed]: actions.keepOrderOpen,
    [endings.cancelled]: actions.asYourCancelDecides,
    [endings.failed]: actions.offerRetry,
    [endings.blockedStart]: actions.fixStartAddress,
    [endings.noRuntime]: actions.installRuntimeOrRetry,
    [endings.noWindow]: actions.retryLater,
    [endings.badLaunch]: actions.fixParent,
    [endings.notStarted]: actions.checkInstallation,
    [endings.unknown]: actions.offerRetry,
});

function actionOf(ending) {
    if (!Object.prototype.hasOwnProperty.call(endingActions, ending))
        throw new RangeError(`no ending '${ending}'`);
    return endingActions[ending];
}

// Why a prepared start was started again the ordinary way.
const fallbacks = Object.freeze({
    refused: 'refused', // an older checkout refused --prepare-ms: 12 at once, no READY
    lapsed: 'lapsed', // the prepared checkout's wait for the address ran out: 12 after READY
});

// `--parent` from a rectangle in physical screen pixels, {x, y, width, height} as Electron's
// screen.dipToScreenRect gives it. Numbers are written the same whatever the locale.
function parentArgument(rect) {
    const numbers = [rect.x, rect.y, rect.width, rect.height];
    if (!numbers.every(Number.isFinite))
        throw new TypeError('parent must be {x, y, width, height} in physical pixels');
    return numbers.map((n) => String(Math.round(n))).join(',');
}

// `--parent-window` from the parent's own window: Electron's win.getNativeWindowHandle() (a Buffer holding
// the window's handle: 8 bytes in a 64-bit process, 4 in a 32-bit one), or the handle as a bigint or a whole
// number. The checkout reads where the window is itself.
function parentWindowArgument(handle) {
    if (Buffer.isBuffer(handle) && (handle.length === 8 || handle.length === 4))
        return String(handle.length === 8 ? handle.readBigUInt64LE(0) : handle.readUInt32LE(0));
    if ((typeof handle === 'bigint' && handle >= 0n && handle < 2n ** 64n) ||
        (Number.isSafeInteger(handle) && handle >= 0))
        return String(handle);
    throw new TypeError('parentWindow must be getNativeWindowHandle()\'s Buffer, or the handle as a bigint or number');
}

// The checkout's own arguments, one array entry each: never a command line for a shell.
function checkoutArguments(options) {
    const args = [];
    if (options.title !== undefined)
        args.push('--title', String(options.title));
    if (options.parent !== undefined)
        args.push('--parent', parentArgument(options.parent));
    if (options.parentWindow !== undefined)
        args.push('--parent-window', parentWindowArgument(options.parentWindow));
    if (options.autoCloseMs !== undefined)
        args.push('--auto-close-ms', String(Math.trunc(options.autoCloseMs)));
    // The store's own language for the window's words, a BCP 47 tag ('de', 'pt-BR'); without it the checkout
    // speaks Windows' display language. A tag it cannot read gives English, never a failed start.
    if (options.language !== undefined)
        args.push('--language', String(options.language));
    // The prepared start: the checkout gets its browser view ready before it has the address, which the
    // parent writes later with writeAddress(). Only a checkout that knows --prepare-ms accepts it.
    if (options.prepareMs !== undefined)
        args.push('--prepare-ms', String(Math.trunc(options.prepareMs)));
    // Options of a checkout newer than this file, passed as they are.
    args.push(...(options.extraArgs ?? []).map(String));
    return args;
}

// Our environment without the WEBVIEW2_ variables, which would reach the checkout's browser and change it.
// Windows' variable names ignore case, and so does this.
function checkoutEnvironment(env) {
    const out = {};
    for (const [name, value] of Object.entries(env))
        if (!/^webview2_/i.test(name))
            out[name] = value;
    return out;
}

// The status lines a parent acts on; the ending ignores the others, as a later checkout may add lines.
const statusWords = new Set(['READY', 'LOADED', 'POPUP', 'BLOCKED', 'CANCELHINT', 'COMPLETED', 'FAILCODE',
    'LOADFAIL', 'NORUNTIME', 'CLOSED']);

// 12 with nothing but READY: what a prepared start ends with when it is refused or its wait runs out.
function onlyReady(lines) {
    return lines.every((line) => !statusWords.has(wordOf(line)) || wordOf(line) === 'READY');
}

function wordOf(line) {
    const space = line.indexOf(' ');
    return space < 0 ? line : line.slice(0, space);
}

// 11 is a refused start address only when BLOCKED came after nothing else (or, in a prepared start, after
// READY alone). A BLOCKED after LOADED was a navigation refused during the checkout, which goes on: the 11
// that ends it is a page or the browser failing.
function refusedStart(lines, prepared) {
    const seen = lines.filter((line) => statusWords.has(wordOf(line))).map(wordOf);
    if (seen.length === 1)
        return seen[0] === 'BLOCKED';
    return prepared && seen.length === 2 && seen[0] === 'READY' && seen[1] === 'BLOCKED';
}

// One ending from the exit code, the lines seen, whether we cancelled and whether it was a prepared start.
function endingOf({ code, signal, lines, cancelled, started = true, prepared = false }) {
    if (!started)
        return endings.notStarted;
    if (signal != null || code == null)
        return endings.unknown;
    switch (code) {
    case 10:
        return endings.completed;
    case 0:
        return cancelled ? endings.cancelled : endings.closed;
    case 11:
        return refusedStart(lines, prepared) ? endings.blockedStart : endings.failed;
    case 12:
        return endings.badLaunch;
    case 14:
        return endings.noRuntime;
    case 15:
        return endings.noWindow;
    default:
        return endings.unknown;
    }
}

// The close message on Windows: taskkill without /F posts WM_CLOSE to the process's top-level windows, and
// fails while it has none yet.
function closeByTaskkill(child) {
    return new Promise((resolve) => {
        execFile('taskkill', ['/PID', String(child.pid)], { windowsHide: true }, (error) => resolve(!error));
    });
}

// One started process of a checkout: a prepared start that falls back has two.
class Run {
    constructor(prepared) {
        this.prepared = prepared;
        this.child = null;
        this.lines = [];
        this.decoder = new StringDecoder('utf8'); // a character may be split between two reads
        this.pending = '';
        this.ready = false;
        this.loaded = false;
        this.written = false;
        this.inputError = null; // writing the address failed (EPIPE: the checkout had ended already)
        this.exit = null;
        this.notStarted = false; // the spawn failed: there is no process to write to, close or end
        this.settled = false;
    }
}

class Checkout extends EventEmitter {
    constructor(options) {
        super();
        if (typeof options?.program !== 'string')
            throw new TypeError('program: the path of quillmoor-checkout.exe');
        if (options.address !== undefined)
            checkAddress(options.address);
        const signal = options.signal;
        const isSignal = typeof signal?.addEventListener === 'function' && typeof signal.aborted === 'boolean';
        if (signal !== undefined && !isSignal)
            throw new TypeError('signal must be an AbortSignal');
        this.options = { ...defaults, ...options };
        this.cancelled = null; // the reason given to cancel() or the signal, or 'READY'/'LOADED' for a time limit
        this.timedOut = null;
        this.forced = false;
        this.fallback = null; // a prepared start started again the ordinary way: one of fallbacks
        this._address = options.address;
        this._run = null;
        this._waiting = false; // a prepared start fell back before its address came: nothing runs
        this._lateCancel = null; // a cancel after the process ended by itself, which matters only if it falls back
        this._deliver = null; // writeAddress()'s answer
        this._onAbort = null;
        this._timers = new Set();
        this._outcome = null;
        this.outcome = new Promise((resolve) => (this._resolve = resolve));
    }

    get pid() { return this._run?.child?.pid; }

    // The lines of the running checkout (after a fallback, of the ordinary start).
    get lines() { return this._run?.lines ?? []; }

    get inputError() { return this._run?.inputError ?? null; }

    get _child() { return this._run?.child ?? undefined; }

    _start() {
        const signal = this.options.signal;
        if (signal) {
            // Aborted already: nothing is started, and nothing can have been paid.
            if (signal.aborted) {
                this.cancelled = abortReason(signal);
                process.nextTick(() => this._finish(null, endings.cancelled));
                return this;
            }
            this._onAbort = () => this.cancel(abortReason(signal));
            signal.addEventListener('abort', this._onAbort, { once: true });
        }
        this._launch(Math.trunc(this.options.prepareMs) > 0);
        return this;
    }

    _launch(prepared) {
        const run = new Run(prepared);
        this._run = run;
        const options = prepared ? this.options : { ...this.options, prepareMs: undefined };
        const launcher = this.options.launcher ?? [];
        const args = [...launcher.slice(1), this.options.program, ...checkoutArguments(options)];
        // Not detached: on Windows Node puts the child in its own kill-on-close job, so the checkout never
        // outlives this process. Standard error is not read: NUL.
        let child;
        try {
            child = spawn(launcher[0] ?? this.options.program, launcher.length ? args : args.slice(1), {
                stdio: ['pipe', 'pipe', 'ignore'],
                env: checkoutEnvironment(this.options.env ?? process.env),
                cwd: this.options.cwd,
            });
        } catch (error) {
            // Node reports ENOENT, EACCES, EAGAIN, EMFILE and ENFILE by an 'error' event and throws every
            // other failure: on Windows "spawn UNKNOWN", a program an antivirus or application control
            // blocks. Both are the same ending, told on the next tick as Node tells its own.
            run.notStarted = true;
            process.nextTick(() => this._finish(run, endings.notStarted, error));
            return;
        }
        run.child = child;
        child.on('error', (error) => {
            if (child.pid === undefined)
                this._finish(run, endings.notStarted, error);
        });
        // No pid: the spawn failed, and the 'error' event that says why comes next. There is no process and,
        // after EMFILE or ENFILE, no pipes either; no 'exit' will ever come.
        if (child.pid === undefined) {
            run.notStarted = true;
            return;
        }
        // Writing the address fails with EPIPE when the checkout has ended first (a bad command line): an
        // error nobody handles would end this process, an Electron main process too.
        child.stdin.on('error', (error) => (run.inputError = error));
        child.stdin.on('finish', () => this._answer(true));
        child.stdin.on('close', () => this._drained(run));
        child.stdout.on('data', (chunk) => this._read(run, chunk));
        child.stdout.on('end', () => this._drained(run));
        child.on('exit', (code, signal) => this._exited(run, code, signal));
        this._limit(run, 'READY', this.options.readyTimeoutMs);
        if (this._address !== undefined)
            this._write(run);
    }

    // Writes the start address: one line of UTF-8, no byte-order mark, then the input is closed. The promise
    // says whether it was delivered: false when the address was written before, the checkout never started or
    // has ended, or the pipe broke (EPIPE). A prepared start that falls back gets it once it starts again.
    writeAddress(address) {
        checkAddress(address);
        const run = this._run;
        if (this._address !== undefined || this._outcome || run === null || run.notStarted)
            return Promise.resolve(false);
        this._address = address;
        const answer = new Promise((resolve) => (this._deliver = resolve));
        if (this._waiting) {
            this._waiting = false;
            this._launch(false);
        } else {
            this._write(run);
        }
        return answer;
    }

    _write(run) {
        if (run.written)
            return;
        run.written = true;
        // A checkout that has ended reads nothing: if it falls back, the next one gets the address.
        if (run.exit === null)
            run.child.stdin.end(Buffer.from(this._address + '\n', 'utf8'));
        this._limitLoaded(run);
    }

    _answer(delivered) {
        const deliver = this._deliver;
        this._deliver = null;
        deliver?.(delivered);
    }

    // Asks the checkout to close as the customer would (CLOSED, exit code 0); ends it by force if it has not
    // gone within closeGraceMs. Safe to call at any moment, before the window exists too. A checkout that
    // never started or has ended has nothing to close, and is left no timer. The promise is the outcome.
    cancel(reason = 'cancelled') {
        const run = this._run;
        if (this._outcome || this.cancelled !== null || this._lateCancel !== null || run === null)
            return this.outcome;
        if (this._waiting) {
            // Nothing runs and nothing was shown: the prepared checkout ended by itself before.
            this._waiting = false;
            this.cancelled = reason;
            this._finish(run, endings.cancelled);
            return this.outcome;
        }
        if (run.exit !== null) {
            this._lateCancel = reason;
            return this.outcome;
        }
        this.cancelled = reason;
        if (run.notStarted)
            return this.outcome;
        const close = this.options.closeWindow ?? (process.platform === 'win32' ? closeByTaskkill : null);
        if (close === null) {
            this.kill();
            return this.outcome;
        }
        this._after(this.options.closeGraceMs, () => this.kill());
        const attempt = async () => {
            let delivered = false;
            try {
                delivered = await close(run.child);
            } catch {
                delivered = false;
            }
            if (!delivered && run.exit === null && !this._outcome)
                this._after(this.options.closeRetryMs, attempt);
        };
        attempt();
        return this.outcome;
    }

    // A forced end: no CLOSED line; the ending is "unknown" (ask the server).
    kill() {
        const run = this._run;
        if (this._outcome || run === null || run.exit !== null || run.notStarted)
            return;
        this.forced = true;
        run.child.kill('SIGKILL');
    }

    _read(run, chunk) {
        if (run !== this._run || this._outcome)
            return;
        run.pending += run.decoder.write(chunk);
        let end;
        while ((end = run.pending.indexOf('\n')) >= 0) {
            const line = run.pending.slice(0, end);
            run.pending = run.pending.slice(end + 1);
            this._line(run, line);
        }
    }

    _line(run, line) {
        run.lines.push(line);
        this.emit('line', line);
        const space = line.indexOf(' ');
        const word = space < 0 ? line : line.slice(0, space);
        const rest = space < 0 ? '' : line.slice(space + 1);
        switch (word) {
        case 'READY':
            run.ready = true;
            this._clear('READY');
            this._limitLoaded(run);
            return this.emit('ready');
        case 'LOADED':
            run.loaded = true;
            this._clear('LOADED');
            return this.emit('loaded');
        case 'POPUP':
            return this.emit('popup', rest);
        case 'BLOCKED':
            return this.emit('blocked', rest); // "scheme", a host, or '' for a start address without one
        case 'CANCELHINT':
            return this.emit('cancelhint');
        case 'COMPLETED':
            return this.emit('completed');
        case 'FAILCODE':
            return this.emit('failcode', rest);
        case 'LOADFAIL':
            return this.emit('loadfail', rest);
        case 'NORUNTIME':
            return this.emit('noruntime');
        case 'CLOSED':
            return this.emit('closed');
        }
        // Lines a later checkout adds: 'line' has them.
    }

    // LOADED is timed from the moment both READY and the address are there (with a prepared start READY can
    // come first).
    _limitLoaded(run) {
        if (run.ready && run.written && !run.loaded)
            this._limit(run, 'LOADED', this.options.loadedTimeoutMs);
    }

    _limit(run, name, ms) {
        if (!ms || run.exit !== null || run.notStarted || this.cancelled !== null)
            return;
        const timer = this._after(ms, () => {
            if (run !== this._run || run.exit !== null)
                return;
            this.timedOut = name;
            this.emit('timeout', name);
            this.cancel(name);
        });
        timer.limit = name;
    }

    _clear(name) {
        for (const timer of this._timers)
            if (timer.limit === name) {
                clearTimeout(timer);
                this._timers.delete(timer);
            }
    }

    _clearAll() {
        for (const timer of this._timers)
            clearTimeout(timer);
        this._timers.clear();
    }

    _after(ms, action) {
        const timer = setTimeout(() => {
            this._timers.delete(timer);
            action();
        }, ms);
        this._timers.add(timer);
        return timer;
    }

    // The process has ended. Its last lines may still be in the pipe: read them until the pipe ends, but
    // never wait on that alone, as a process the checkout's browser started could hold the pipe open.
    _exited(run, code, signal) {
        run.exit = { code, signal };
        this._clearAll();
        this._after(this.options.drainMs, () => this._settle(run));
        this._drained(run);
    }

    _drained(run) {
        if (run.exit !== null && run.child.stdout.readableEnded && run.child.stdin.closed)
            this._settle(run);
    }

    // A process ended and its lines are read: the outcome, or a prepared start started again the ordinary way.
    _settle(run) {
        if (this._outcome || run !== this._run || run.settled)
            return;
        run.settled = true;
        this._clearAll();
        run.child.stdout.destroy();
        const { code } = run.exit;
        if (run.prepared && this.options.fallback !== false && this.cancelled === null && !this.forced && code === 12 &&
            onlyReady(run.lines)) {
            // Refused by an older checkout, or its wait ran out: nothing was shown. Started again once, with the
            // address if it has come, else when it does.
            this.fallback = run.ready ? fallbacks.lapsed : fallbacks.refused;
            this.emit('fallback', this.fallback);
            if (this._lateCancel !== null) {
                this.cancelled = this._lateCancel;
                return this._finish(run, endings.cancelled);
            }
            if (this._address !== undefined)
                this._launch(false);
            else
                this._waiting = true;
            return;
        }
        this._finish(run);
    }

    _finish(run, ending, error = null) {
        if (this._outcome)
            return;
        this._clearAll();
        run?.child?.stdout?.destroy();
        if (this._onAbort)
            this.options.signal.removeEventListener('abort', this._onAbort);
        const { code = null, signal = null } = run?.exit ?? {};
        const lines = run?.lines ?? [];
        ending ??= endingOf({ code, signal, lines, cancelled: this.cancelled !== null, prepared: run.prepared });
        this._outcome = {
            ending,
            action: actionOf(ending),
            code,
            signal,
            lines,
            cancelled: this.cancelled,
            timedOut: this.timedOut,
            forced: this.forced,
            fallback: this.fallback,
            inputError: run?.inputError ?? null,
            error,
        };
        this._answer(false);
        this.emit('end', this._outcome);
        this._resolve(this._outcome);
    }
}

function abortReason(signal) {
    return typeof signal.reason === 'string' ? signal.reason : 'cancelled';
}

function checkAddress(address) {
    if (typeof address !== 'string' || /[\r\n]/.test(address))
        throw new TypeError('the address is one line of text');
}

// Starts a checkout. options: program (required), address, title, parentWindow, parent, autoCloseMs, language,
// prepareMs, fallback, signal, extraArgs, readyTimeoutMs, loadedTimeoutMs, closeGraceMs, env, cwd;
// closeWindow(child) -> Promise<boolean> to send the close message another way; launcher: a command to start
// the program through (Wine, for its tests). Events are handled from the first line if attached right away.
function startCheckout(options) {
    return new Checkout(options)._start();
}

module.exports = {
    startCheckout, endings, actions, actionOf, fallbacks, endingOf, checkoutArguments, checkoutEnvironment,
    parentArgument, parentWindowArgument,
};
