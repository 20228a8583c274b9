#pragma once
// CheckoutState: everything the checkout knows, in one process-wide record.
//
// There is deliberately exactly one, a plain global touched only by the UI thread: the process shows one
// window for one checkout and then ends, every callback runs on that thread from the message loop, and a
// terminal outcome ends the process without tearing anything down. Plain functions read and write it;
// nothing here needs a lock, an owner object or a destructor.
//
// The record is portable, so the policy code and its tests build without Windows. Platform objects (the
// windows, the browser's controller and view) are not here: each stays with the platform code that owns it.

#include <cstdint>
#include <string>

#include "words/words.h"

struct CheckoutState {
    // The host window's DPI / 96: its monitor's at start-up, then whatever WM_DPICHANGED says when the window
    // moves to a monitor of another scale or the scale is changed in Settings.
    double scale = 1.0;
    // The customer's words, in the language chosen once at start-up, before the window exists.
    const Words* words = &englishWords();
    // The start address's host is not a store host. Decides whether arriving on the store is a cancel.
    bool startIsOffStore = true;
    // The loading page is up and the start address not yet opened; cleared by the first completion.
    bool loadingPagePending = true;
    // The start address as the start check accepted it; opened once the loading page has finished.
    std::wstring startAddress;
    // The view has left the allowed hosts by a redirect or script and not yet loaded a page back on them.
    bool excursionActive = false;
    bool cancelHintSent = false;
    // A prepared start may bring the view up more than once before the window shows; "READY" is said once.
    bool readySent = false;
    bool loadedSent = false;
    // The Close button had the keyboard focus when the window was last left; else the page had it. Where the
    // focus goes back when the window is activated again.
    bool closeButtonHadFocus = false;
    // Windows asked whether the session may end (a sign-out, a shutdown, or the Restart Manager closing the
    // program). A cancelled end clears it only a moment later: the browser's processes quit at the question,
    // and their exit may only be reported after the cancel.
    bool sessionEndAsked = false;
    // The browser's process or the page's renderer has gone: the view can show nothing more, and nothing it
    // says is acted on. Whatever ends the checkout from here ends it as a failed load, unless the session is
    // ending (state/endings.json).
    bool viewGone = false;
};

extern CheckoutState checkoutState;
