#include "tests/unit/fake_platform.h"

#include "state/checkout_state.h"

void fake::reset() {
    statusLines.clear();
    shownPage.reset();
    shownPageReads = 0;
    checkoutState = CheckoutState{};
}

void writeStatusLine(std::string_view text) { fake::statusLines.emplace_back(text); }

void reportAndExit(ExitCode code, std::string_view text) {
    writeStatusLine(text);
    throw ProcessEnded{code};
}

bool fake::readShownPage(std::wstring& address) {
    ++fake::shownPageReads;
    if (!fake::shownPage)
        return false;
    address = *fake::shownPage;
    return true;
}
