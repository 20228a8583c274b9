// Types of checkout.js: starting the Quillmoor checkout window from Node.js or Electron's main process.

/// <reference types="node" />

import type { ChildProcess } from 'node:child_process';
import type { EventEmitter } from 'node:events';

/** How a checkout ended: one for each row of the parent's guide's endings table. */
export type Ending =
    | 'completed'
    | 'closed'
    | 'cancelled'
    | 'failed'
    | 'blocked-start'
    | 'no-runtime'
    | 'no-window'
    | 'bad-launch'
    | 'not-started'
    | 'unknown';

/** What the store does after an ending, once its server has said what the payment provider knows. */
export type Action =
    | 'mark-paid-once-confirmed'
    | 'keep-order-open'
    | 'as-your-cancel-decides'
    | 'offer-retry'
    | 'fix-start-address'
    | 'install-runtime-or-retry'
    | 'retry-later'
    | 'fix-parent'
    | 'check-installation';

/** Why a prepared start was started again the ordinary way. */
export type Fallback = 'refused' | 'lapsed';

export declare const endings: Readonly<{
    completed: 'completed';
    closed: 'closed';
    cancelled: 'cancelled';
    failed: 'failed';
    blockedStart: 'blocked-start';
    noRuntime: 'no-runtime';
    noWindow: 'no-window';
    badLaunch: 'bad-launch';
    notStarted: 'not-started';
    unknown: 'unknown';
}>;

export declare const actions: Readonly<{
    markPaidOnceConfirmed: 'mark-paid-once-confirmed';
    keepOrderOpen: 'keep-order-open';
    asYourCancelDecides: 'as-your-cancel-decides';
    offerRetry: 'offer-retry';
    fixStartAddress: 'fix-start-address';
    installRuntimeOrRetry: 'install-runtime-or-retry';
    retryLater: 'retry-later';
    fixParent: 'fix-parent';
    checkInstallation: 'check-installation';
}>;

export declare const fallbacks: Readonly<{
    refused: 'refused';
    lapsed: 'lapsed';
}>;

/** A rectangle in physical screen pixels, as Electron's `screen.dipToScreenRect` gives it. */
export interface ScreenRect {
    x: number;
    y: number;
    width: number;
    height: number;
}

export interface CheckoutOptions {
    /** The path of quillmoor-checkout.exe, outside any asar archive. */
    program: string;
    /** The start address, written at once; leave it out to write it later with `writeAddress()`. */
    address?: string;
    /** `--title`. */
    title?: string;
    /** `--parent`: a rectangle in physical pixels, for a parent with no window of its own. */
    parent?: ScreenRect;
    /** `--parent-window`: `win.getNativeWindowHandle()`, or the handle as a bigint or a whole number. */
    parentWindow?: Buffer | bigint | number;
    /** `--auto-close-ms`. */
    autoCloseMs?: number;
    /** `--language`: a BCP 47 tag for the window's words. */
    language?: string;
    /** The prepared start (`--prepare-ms`): the browser made before the address, written with `writeAddress()`. */
    prepareMs?: number;
    /** false: a prepared start refused (12 at once) or lapsed (12 after READY) is not started again. Default true. */
    fallback?: boolean;
    /** Aborting it cancels the checkout as `cancel()` does; a string reason is the outcome's `cancelled`. */
    signal?: AbortSignal;
    /** Options of a checkout newer than this package, passed as they are. */
    extraArgs?: ReadonlyArray<string | number>;
    /** Time limit on READY from the start; 0: none. Default 30000. */
    readyTimeoutMs?: number;
    /** Time limit on LOADED from READY and the address both being there; 0: none. Default 60000. */
    loadedTimeoutMs?: number;
    /** After a cancel, how long before a forced end. Default 5000. */
    closeGraceMs?: number;
    /** How often the close message is tried again while there is no window. Default 250. */
    closeRetryMs?: number;
    /** After the process ended, how long its last lines may take. Default 2000. */
    drainMs?: number;
    /** The environment, without its WEBVIEW2_ variables (always removed). Default `process.env`. */
    env?: NodeJS.ProcessEnv;
    /** The working folder. */
    cwd?: string;
    /** Another way to send the close message; resolves true once it reached a window. */
    closeWindow?: (child: ChildProcess) => Promise<boolean>;
    /** A command to start the program through (Wine, in the tests). */
    launcher?: ReadonlyArray<string>;
}

export interface CheckoutOutcome {
    ending: Ending;
    action: Action;
    /** The exit code; null for a forced end that left none, or no process. */
    code: number | null;
    signal: NodeJS.Signals | null;
    /** Every line of the checkout that ended (after a fallback, of the ordinary start), later versions' too. */
    lines: string[];
    /** The reason given to `cancel()` or the signal, or 'READY'/'LOADED' for a time limit; null if not cancelled. */
    cancelled: string | null;
    timedOut: 'READY' | 'LOADED' | null;
    /** Ended by force by the wrapper (`kill()`, or a cancel's grace running out). */
    forced: boolean;
    /** A prepared start started again the ordinary way, and why; null if not. */
    fallback: Fallback | null;
    /** Writing the address failed (EPIPE: the checkout had ended already). */
    inputError: NodeJS.ErrnoException | null;
    /** Why the program could not be started (`not-started`). */
    error: NodeJS.ErrnoException | null;
}

export interface Checkout extends EventEmitter {
    /** Settles once the checkout has ended and its last lines are read; never rejects. */
    readonly outcome: Promise<CheckoutOutcome>;
    readonly pid: number | undefined;
    readonly lines: string[];
    readonly cancelled: string | null;
    readonly timedOut: 'READY' | 'LOADED' | null;
    readonly forced: boolean;
    readonly fallback: Fallback | null;
    readonly inputError: NodeJS.ErrnoException | null;
    /** Writes the start address once; true once it was delivered, false if it was not (written before, never
     *  started, ended, or the pipe broke). Throws a TypeError for an address of more than one line. */
    writeAddress(address: string): Promise<boolean>;
    /** The close message, then a forced end after `closeGraceMs`; safe at any moment. The outcome. */
    cancel(reason?: string): Promise<CheckoutOutcome>;
    /** A forced end at once: the ending is 'unknown'. */
    kill(): void;

    on(event: 'line', listener: (line: string) => void): this;
    on(event: 'ready' | 'loaded' | 'cancelhint' | 'completed' | 'noruntime' | 'closed', listener: () => void): this;
    on(event: 'popup' | 'blocked' | 'failcode' | 'loadfail', listener: (rest: string) => void): this;
    on(event: 'timeout', listener: (limit: 'READY' | 'LOADED') => void): this;
    on(event: 'fallback', listener: (why: Fallback) => void): this;
    on(event: 'end', listener: (outcome: CheckoutOutcome) => void): this;
    on(event: string | symbol, listener: (...args: any[]) => void): this;
    once(event: 'line', listener: (line: string) => void): this;
    once(event: 'ready' | 'loaded' | 'cancelhint' | 'completed' | 'noruntime' | 'closed', listener: () => void): this;
    once(event: 'popup' | 'blocked' | 'failcode' | 'loadfail', listener: (rest: string) => void): this;
    once(event: 'timeout', listener: (limit: 'READY' | 'LOADED') => void): this;
    once(event: 'fallback', listener: (why: Fallback) => void): this;
    once(event: 'end', listener: (outcome: CheckoutOutcome) => void): this;
    once(event: string | symbol, listener: (...args: any[]) => void): this;
}

/** Starts a checkout. Throws only for wrong options; a program that cannot start is the ending 'not-started'. */
export declare function startCheckout(options: CheckoutOptions): Checkout;

/** What the store does after an ending; a RangeError for a name that is no ending. */
export declare function actionOf(ending: Ending): Action;

/** The ending from the exit code, the lines seen, a cancel and whether it was a prepared start. */
export declare function endingOf(run: {
    code: number | null;
    signal?: NodeJS.Signals | null;
    lines: ReadonlyArray<string>;
    cancelled?: boolean;
    started?: boolean;
    prepared?: boolean;
}): Ending;

/** The checkout's own arguments, one entry each. */
export declare function checkoutArguments(options: Partial<CheckoutOptions>): string[];

/** The environment without its WEBVIEW2_ variables, whatever their case. */
export declare function checkoutEnvironment(env: NodeJS.ProcessEnv): NodeJS.ProcessEnv;

/** `--parent` from a rectangle in physical pixels. */
export declare function parentArgument(rect: ScreenRect): string;

/** `--parent-window` from `getNativeWindowHandle()`'s Buffer, a bigint or a whole number. */
export declare function parentWindowArgument(handle: Buffer | bigint | number): string;
