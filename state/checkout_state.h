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

struct CheckoutState {
    // The host window's DPI / 96: its monitor's at start-up, then whatever WM_DPICHANGED says when the window
    // moves to a monitor of another scale or the scale is changed in Settings.
    double scale = 1.0;
    // The start address's host is not a store host. Decides whether arriving on the store is a cancel.
    bool startIsOffStore = true;
    // The loading page is up and the start address not yet opened; cleared by the first completion.
    bool loadingPagePending = true;
    // The start address as the start check accepted it; opened once the loading page has finished.
    std::wstring startAddress;
    // The view has left the allowed hosts by a redirect or script and not yet loaded a page back on them.
    bool excursionActive = false;
    bool cancelHintSent = false;
    bool loadedSent = false;
    // The Close button had the keyboard focus when the window was last left; else the page had it. Where the
    // focus goes back when the window is activated again.
    bool closeButtonHadFocus = false;
    // Windows asked whether the session may end. It stays set when the end is then cancelled: the browser's
    // processes quit at the question, and their exit may only be reported after the cancel.
    bool sessionEnding = false;
};

extern CheckoutState checkoutState;
