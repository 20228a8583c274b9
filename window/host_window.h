#pragma once
// The one top-level window: a fixed-size, always-on-top frame holding the browser view above a footer bar
// with the "Secure checkout by Stripe" label and a Close button. Every way of closing it reports "CLOSED".

#include "launch/launch_options.h"

// Registers the class, creates, lays out and shows the window, and arms the auto-close timer.
void createHostWindow(const LaunchOptions& options);

// Places the browser view and the two footer controls for the current client size; skips what does not
// exist yet.
void layoutChildren();

// Runs until WM_QUIT reaches the thread (only another program posts one). Escape is caught before dispatch.
void runMessageLoop();
