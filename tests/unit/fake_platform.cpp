/*
 * Keeps its state in globals shared by all tests in the program, so a test needs reset() to start
 * clean, including the checkoutState that endCheckout decides by.
 */
#include "tests/unit/fake_platform.h"

#include "state/checkout_state.h"
#include "state/endings.h"

void fake::reset() {
    statusLines.clear();
    shownPage.reset();
    shownPageReads = 0;
    sessionEnding = false;
    checkoutState = CheckoutState{};
}

void writeStatusLine(std::string_view text) { fake::statusLines.emplace_back(text); }

void endCheckout(const EndEvent& event) {
    EndReport report = decideEnding(event, checkoutState, fake::sessionEnding);
    for (const std::string& line : report.lines)
        writeStatusLine(line);
    // Thrown last, so the lines are already captured when a test catches it.
    throw ProcessEnded{report.code};
}

bool fake::readShownPage(std::wstring& address) {
    ++fake::shownPageReads;
    if (!fake::shownPage)
        return false;
    address = *fake::shownPage;
    return true;
}
