#pragma once
// The one top-level window: a fixed-size, always-on-top frame holding the browser view above a footer bar
// with the "Secure checkout by Stripe" label and a Close button. Every way of closing it reports "CLOSED".

#include "state/launch_options.h"
#include "window/geometry.h"

// Registers the class, creates, lays out and shows the window, and arms the auto-close timer.
void createHostWindow(const LaunchOptions& options);

// The window's handle (an HWND), for creating the browser view inside it; null before createHostWindow.
void* hostWindowHandle();

// The window knows nothing of the browser view but its rectangle: whoever shows the view hands over how to
// place it, and from then on every layout passes it the view's rectangle in client pixels.
using PlaceBrowserView = void (*)(const PixelRect& bounds);
void attachBrowserView(PlaceBrowserView place);

// Places the browser view and the two footer controls for the current client size; skips what does not
// exist yet.
void layoutChildren();

// Runs until WM_QUIT reaches the thread (only another program posts one). Escape is caught before dispatch.
void runMessageLoop();
