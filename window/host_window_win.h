#pragma once
// What the window's own files share: its handles and the close that every gesture ends in.

#include <windows.h>

#include "window/host_window.h"

// The window's own handles, written once by createHostWindow; they end with the process. The font and the
// icons follow the window's DPI and are replaced when it changes.
struct HostWindow {
    HWND window = nullptr;
    HWND closeButton = nullptr;
    HWND footerLabel = nullptr;
    // The client area the window keeps at every scale, in logical pixels, unless a work area forces less.
    PixelSize logicalClient;
    // Between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE, and whether the window's DPI changed in between.
    bool moving = false;
    bool rescaledWhileMoving = false;
    HFONT footerFont = nullptr; // the stock GUI font at the system's DPI, else one of our own
    // What the Close button's word needs in that font, in pixels: measured again with every new font.
    std::int32_t closeWordWidth = 0;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    PlaceBrowserView placeBrowserView = nullptr;
    FocusBrowserView focusBrowserView = nullptr;
    BrowserViewMoved browserViewMoved = nullptr;
    BrowserViewShown browserViewShown = nullptr;
    // Every change of the window's show state goes through here: ShowWindow itself, unless a test records
    // the calls.
    BOOL(WINAPI* showWindow)(HWND, int) = ShowWindow;
};

extern HostWindow checkoutWindow;

// Keyboard focus between the page and the footer (keyboard_focus_win.cpp).
void onWindowActivated(bool active);
// True when the message was a key that moves the focus or presses the Close button, and has been acted on.
bool translateFocusKey(const MSG& message);

// The session's end (session_end_win.cpp): Windows asked whether it may end, or said it was cancelled.
void onSessionEndAsked();
void onSessionEndCancelled();
