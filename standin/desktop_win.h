#pragma once
// What the desktop tells a top-level window, sent by a scenario to the program's host window from inside its
// process, as Windows would: a new DPI, a display change, a changed work area, a resume, the session's end.
// Wine sends none of them when its X display changes.

#include <windows.h>

#include "standin/scenario.h"

namespace standin {

// Sends the change to `host` and traces what the window then is (a `window` line).
void changeDesktop(HWND host, const PageAction& change);

// The browser hears the session's end as WebView2's processes do, through a hidden top-level window of its
// own, and quits: ProcessFailed (browser process exited) reaches every view later, from the message loop, as
// the news of another process's exit would. Once per process.
void quitBrowserAtSessionEnd();

} // namespace standin
