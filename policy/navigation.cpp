#include "policy/navigation.h"

#include "policy/address.h"
#include "report/status.h"
#include "state/checkout_state.h"

namespace {

constexpr std::wstring_view inlineDocumentPrefix = L"data:text/html";

bool shownPageIsOnAllowedHost(ShownPageReader readShownPage) {
    std::wstring shown;
    if (readShownPage == nullptr || !readShownPage(shown))
        return false;
    AddressParts parts;
    return splitAddress(shown, parts) && isAllowedHost(parts.host);
}

} // namespace

bool decideNavigation(const NavigationRequest& request) {
    CheckoutState& state = checkoutState;
    if (request.address == blankPage)
        return true;
    if (state.loadingPagePending &&
        request.address.substr(0, inlineDocumentPrefix.size()) == inlineDocumentPrefix)
        return true;

    AddressParts parts;
    if (!splitAddress(request.address, parts)) {
        writeStatusLine(status::blockedScheme);
        return false;
    }
    if (isCompletionAddress(parts.host, parts.path))
        reportAndExit(ExitCode::completed, status::completed);

    if (state.startIsOffStore && isStoreHost(parts.host) && !state.cancelHintSent) {
        state.cancelHintSent = true;
        writeStatusLine(status::cancelHint);
    }
    if (isAllowedHost(parts.host))
        return true;

    // An excursion: a page of an allowed host (or a page already on an excursion) may send the view to
    // another host by a redirect or by script, as 3-D Secure does, but the customer may not click their way
    // off the checkout.
    bool fromAllowedGround = state.excursionActive || shownPageIsOnAllowedHost(request.readShownPage);
    if (fromAllowedGround && (request.isRedirected || !request.isUserInitiated)) {
        state.excursionActive = true;
        return true;
    }
    writeStatusLine(hostStatusLine(status::blockedPrefix, parts.host));
    return false;
}

void endExcursionIfAllowed(std::wstring_view source) {
    AddressParts parts;
    if (splitAddress(source, parts) && isAllowedHost(parts.host))
        checkoutState.excursionActive = false;
}
