// How a checkout that is not paid for ends: closed, failed, or without a runtime. Which one depends on
// whether the browser view died before the close or ever came up, and on whether Windows is ending the
// session, which takes the browser with it.

#include "window/host_window.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "report/status.h"
#include "state/checkout_state.h"
#include "window/host_window_win.h"

namespace {

// WebView2's UNKNOWN web error status: a view that died reports no error of a page.
constexpr std::int32_t viewGoneStatus = 0;

UINT_PTR cancelledEndTimer = 0;

void CALLBACK onCancelledEndOver(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    cancelledEndTimer = 0;
    checkoutState.sessionEnding = false;
}

[[noreturn]] void endUnpaid(UnpaidCause cause, std::int32_t webErrorStatus) {
    UnpaidEnding ending = unpaidEnding(checkoutState, cause, isSessionEnding());
    if (ending == UnpaidEnding::closed)
        reportAndExit(ExitCode::closed, status::closed);
    if (ending == UnpaidEnding::noRuntime)
        reportAndExit(ExitCode::noRuntime, status::noRuntime);
    std::string failCode(status::failCodePrefix);
    failCode += failureClass(webErrorStatus);
    writeStatusLine(failCode);
    std::string loadFail(status::loadFailPrefix);
    loadFail += decimalText(webErrorStatus);
    writeStatusLine(loadFail);
    reportAndExit(ExitCode::checkoutFailed, status::closed);
}

} // namespace

void closeCheckout() { endUnpaid(UnpaidCause::close, viewGoneStatus); }

void failCheckout(std::int32_t webErrorStatus) { endUnpaid(UnpaidCause::failure, webErrorStatus); }

void abandonStartUp() { endUnpaid(UnpaidCause::noView, viewGoneStatus); }

bool isSessionEnding() { return checkoutState.sessionEnding || GetSystemMetrics(SM_SHUTTINGDOWN) != 0; }

void onSessionEndAsked() {
    if (cancelledEndTimer != 0) {
        KillTimer(nullptr, cancelledEndTimer);
        cancelledEndTimer = 0;
    }
    checkoutState.sessionEnding = true;
}

// The browser's exit that the question caused may still be on its way: it counts as the session's for a
// moment more. Without a timer the question is never forgotten, which reads a later failure as a close, as
// before the cancel.
void onSessionEndCancelled() {
    if (checkoutState.sessionEnding && cancelledEndTimer == 0)
        cancelledEndTimer = SetTimer(nullptr, 0, sessionEndGraceMs, onCancelledEndOver);
}
