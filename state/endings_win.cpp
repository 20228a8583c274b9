/*
 * Carries out the ending decideEnding picks: with no lines the process ends at once, otherwise the
 * last line goes out together with the exit code.
 */
#include "state/endings.h"

#include <windows.h>

bool sessionMayBeEnding() { return checkoutState.sessionEndAsked || GetSystemMetrics(SM_SHUTTINGDOWN) != 0; }

void endCheckout(const EndEvent& event) {
    EndReport report = decideEnding(event, checkoutState, sessionMayBeEnding());
    if (report.lines.empty())
        endProcessNow(report.code);
    for (std::size_t i = 0; i + 1 < report.lines.size(); ++i)
        writeStatusLine(report.lines[i]);
    reportAndExit(report.code, report.lines.back());
}
