// The session's end as the window hears it: Windows asks whether the session may end, and may then say it
// was cancelled. What it means for an ending is the endings' table's (sessionMayBeEnding).

#include <windows.h>

#include "state/checkout_state.h"
#include "window/host_window.h"
#include "window/host_window_win.h"

namespace {

UINT_PTR cancelledEndTimer = 0;

void CALLBACK onCancelledEndOver(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    cancelledEndTimer = 0;
    checkoutState.sessionEndAsked = false;
}

} // namespace

void onSessionEndAsked() {
    if (cancelledEndTimer != 0) {
        KillTimer(nullptr, cancelledEndTimer);
        cancelledEndTimer = 0;
    }
    checkoutState.sessionEndAsked = true;
}

// The browser's exit that the question caused may still be on its way: it counts as the session's for a
// moment more. Without a timer the question is never forgotten, which reads a later failure as a close, as
// before the cancel.
void onSessionEndCancelled() {
    if (checkoutState.sessionEndAsked && cancelledEndTimer == 0)
        cancelledEndTimer = SetTimer(nullptr, 0, sessionEndGraceMs, onCancelledEndOver);
}
