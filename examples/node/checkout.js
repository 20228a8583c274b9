'use strict';
// Starts the Quillmoor checkout window from Node.js or Electron's main process, and tells what its ending
// means for the order. No dependencies: Node's own child_process and events. See README.md beside it.

const { spawn, execFile } = require('node:child_process');
const { EventEmitter } = require('node:events');

const defaults = {
    readyTimeoutMs: 30000, // READY: the browser view is up (0: no limit)
    loadedTimeoutMs: 60000, // LOADED, counted from READY and the address both being there (0: no limit)
    closeGraceMs: 5000, // after a cancel, how long the checkout may take to close before it is ended by force
    closeRetryMs: 250, // how often the close message is tried again while the window cannot be found
    drainMs: 2000, // after the process has ended, how long its last lines may take to arrive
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

class Checkout extends EventEmitter {
    constructor(options) {
        super();
        if (typeof options?.program !== 'string')
            throw new TypeError('program: the path of quillmoor-checkout.exe');
        if (options.address !== undefined)
            checkAddress(options.address);
        this.options = { ...defaults, ...options };
        this.lines = [];
        this.cancelled = null; // the reason given to cancel(), or 'READY'/'LOADED' for a time limit
        this.timedOut = null;
        this.forced = false;
        this.inputError = null; // writing the address failed (EPIPE: the checkout had ended already)
        this._addressWritten = false;
        this._ready = false;
        this._exit = null;
        this._notStarted = false; // the spawn failed: there is no process to write to, close or end
        this._timers = new Set();
        this._pending = '';
        this.outcome = new Promise((resolve) => (this._resolve = resolve));
    }

    get pid() { return this._child?.pid; }

    _start() {
        const launcher = this.options.launcher ?? [];
        const args = [...launcher.slice(1), this.options.program, ...checkoutArguments(this.options)];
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
            this._notStarted = true;
            process.nextTick(() => this._finish({ started: false, error }));
            return this;
        }
        this._child = child;
        child.on('error', (error) => {
            if (child.pid === undefined)
                this._finish({ started: false, error });
        });
        // No pid: the spawn failed, and the 'error' event that says why comes next. There is no process and,
        // after EMFILE or ENFILE, no pipes either; no 'exit' will ever come.
        if (child.pid === undefined) {
            this._notStarted = true;
            return this;
        }
        // Writing the address fails with EPIPE when the checkout has ended first (a bad command line): an
        // error nobody handles would end this process, an Electron main process too.
        child.stdin.on('error', (error) => (this.inputError = error));
        child.stdin.on('close', () => this._drained());
        child.stdout.on('data', (chunk) => this._read(chunk));
        child.stdout.on('end', () => this._drained());
        child.on('exit', (code, signal) => this._exited(code, signal));
        this._limit('READY', this.options.readyTimeoutMs);
        if (this.options.address !== undefined)
            this.writeAddress(this.options.address);
        return this;
    }

    // Writes the start address: one line of UTF-8, no byte-order mark, then the input is closed.
    writeAddress(address) {
        checkAddress(address);
        if (this._addressWritten)
            throw new Error('the address is written once');
        this._addressWritten = true;
        if (this._exit === null && !this._notStarted)
            this._child.stdin.end(Buffer.from(address + '\n', 'utf8'));
        this._limitLoaded();
    }

    // Asks the checkout to close as the customer would (CLOSED, exit code 0); ends it by force if it has not
    // gone within closeGraceMs. Safe to call at any moment, before the window exists too. A checkout that
    // never started or has ended has nothing to close: it does nothing, and leaves no timer behind.
    cancel(reason = 'cancelled') {
        if (this._outcome || this._exit !== null || this.cancelled !== null)
            return;
        this.cancelled = reason;
        if (this._notStarted)
            return;
        const close = this.options.closeWindow ?? (process.platform === 'win32' ? closeByTaskkill : null);
        if (close === null)
            return this.kill();
        this._after(this.options.closeGraceMs, () => this.kill());
        const attempt = async () => {
            let delivered = false;
            try {
                delivered = await close(this._child);
            } catch {
                delivered = false;
            }
            if (!delivered && this._exit === null && !this._outcome)
                this._after(this.options.closeRetryMs, attempt);
        };
        attempt();
    }

    // A forced end: no CLOSED line; the ending is "unknown" (ask the server).
    kill() {
        if (this._outcome || this._exit !== null || this._notStarted)
            return;
        this.forced = true;
        this._child.kill('SIGKILL');
    }

    _read(chunk) {
        this._pending += chunk.toString('utf8');
        let end;
        while ((end = this._pending.indexOf('\n')) >= 0) {
            const line = this._pending.slice(0, end);
            this._pending = this._pending.slice(end + 1);
            this._line(line);
        }
    }

    _line(line) {
        this.lines.push(line);
        this.emit('line', line);
        const space = line.indexOf(' ');
        const word = space < 0 ? line : line.slice(0, space);
        const rest = space < 0 ? '' : line.slice(space + 1);
        switch (word) {
        case 'READY':
            this._ready = true;
            this._clear('READY');
            this._limitLoaded();
            return this.emit('ready');
        case 'LOADED':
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
    _limitLoaded() {
        if (this._ready && this._addressWritten && !this.lines.includes('LOADED'))
            this._limit('LOADED', this.options.loadedTimeoutMs);
    }

    _limit(name, ms) {
        if (!ms || this._exit !== null || this._notStarted)
            return;
        const timer = this._after(ms, () => {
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
    _exited(code, signal) {
        this._exit = { code, signal };
        for (const timer of this._timers)
            clearTimeout(timer);
        this._timers.clear();
        this._after(this.options.drainMs, () => this._finish());
        this._drained();
    }

    _drained() {
        if (this._exit !== null && this._child.stdout.readableEnded && this._child.stdin.closed)
            this._finish();
    }

    _finish({ started = true, error } = {}) {
        if (this._outcome)
            return;
        for (const timer of this._timers)
            clearTimeout(timer);
        this._timers.clear();
        this._child?.stdout?.destroy();
        const { code = null, signal = null } = this._exit ?? {};
        this._outcome = {
            ending: endingOf({ code, signal, lines: this.lines, cancelled: this.cancelled !== null, started,
                prepared: Math.trunc(this.options.prepareMs) > 0 }),
            code,
            signal,
            lines: this.lines,
            cancelled: this.cancelled,
            timedOut: this.timedOut,
            forced: this.forced,
            inputError: this.inputError,
            error: error ?? null,
        };
        this.emit('end', this._outcome);
        this._resolve(this._outcome);
    }
}

function checkAddress(address) {
    if (typeof address !== 'string' || /[\r\n]/.test(address))
        throw new TypeError('the address is one line of text');
}

// Starts a checkout. options: program (required), address, title, parentWindow, parent, autoCloseMs, language,
// prepareMs, extraArgs, readyTimeoutMs, loadedTimeoutMs, closeGraceMs, env, cwd; closeWindow(child) ->
// Promise<boolean> to send the close message another way; launcher: a command to start the program through
// (Wine, for its tests).
function startCheckout(options) {
    return new Checkout(options)._start();
}

module.exports = {
    startCheckout, endings, endingOf, checkoutArguments, checkoutEnvironment, parentArgument, parentWindowArgument,
};
