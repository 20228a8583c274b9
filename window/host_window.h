#pragma once
// The one top-level window: a fixed-size, always-on-top frame holding the browser view above a footer bar
// with the "Secure checkout by Stripe" label and a Close button, in the customer's words
// (`checkoutState.words`). Every way of closing it ends the checkout as closed.

#include <cstdint>

#include "state/launch_options.h"
#include "window/geometry.h"

// Per-monitor DPI awareness for the process, before any window or measurement.
void declareDpiAwareness();

// The scale the window starts at: the DPI of the monitor it goes to (the one nearest the parent's centre,
// else the primary one) / 96. The parent is the window `parentWindow` names, while it names one, else the
// "--parent" rectangle.
double startScale(const LaunchOptions& options);

// Registers the class, creates, lays out and shows the window at `checkoutState.scale`, and arms the
// auto-close timer. False when the class or the window could not be made: there is nothing to show a checkout
// in.
bool createHostWindow(const LaunchOptions& options);

// The same window made and laid out where it would show, but hidden: a prepared start brings the browser up
// in it before the start address has come. Nothing shows and no time counts until showHostWindow.
bool createHiddenHostWindow(const LaunchOptions& options);

// Shows the hidden window at its own size, whatever show state the parent's start-up information asks for,
// and takes the foreground; over its parent window where that is now, if the window was placed over one and
// it has moved since; tells the browser view it is visible and where it is, puts the keyboard focus back
// where it belongs (into the view, the first time), and arms the auto-close timer from now.
void showHostWindow(const LaunchOptions& options);

// The window is on the screen (the customer can see it).
bool isHostWindowShown();

// Windows asks the browser's processes and this window in no set order: a browser exit this close to the
// session's question (before it, or after its cancel) is the session's end, not a failure.
inline constexpr unsigned sessionEndGraceMs = 1000;

// The window's handle (an HWND), for creating the browser view inside it; null before createHostWindow.
void* hostWindowHandle();

// The window knows nothing of the browser view but its rectangle and its keyboard focus: whoever shows the
// view hands over how to place it and how to give it the focus. From then on every layout passes it the
// view's rectangle in client pixels, and the focus goes into it whenever the customer's keys belong there.
using PlaceBrowserView = void (*)(const PixelRect& bounds);
// Where the view puts the focus: on the element that had it last, or on its first or last element.
enum class ViewFocus { restore, first, last };
using FocusBrowserView = void (*)(ViewFocus where);
// The window moved on the screen: the view's pop-up lists, pickers and accessibility rectangles are placed
// from where it last heard the window was.
using BrowserViewMoved = void (*)();
// The window has been shown after the view was made in it hidden.
using BrowserViewShown = void (*)();
void attachBrowserView(PlaceBrowserView place, FocusBrowserView focus, BrowserViewMoved moved,
                       BrowserViewShown shown);

// Gives the keyboard focus back where the customer left it: the Close button if that had it, else the page.
// Does nothing while the window is not active; its next activation does the same.
void restoreKeyboardFocus();

// The page let the focus go past one of its ends (Tab after its last element, Shift+Tab before its first):
// the Close button, the window's one tab stop outside the page, takes it.
void focusCloseButton();

// Places the browser view and the two footer controls for the current client size; skips what does not
// exist yet.
void layoutChildren();

// Runs until WM_QUIT reaches the thread (only another program posts one). Escape is caught before dispatch,
// and so are the keys that move between the page and the Close button.
void runMessageLoop();
