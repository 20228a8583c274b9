#include "policy/navigation.h"

#include "policy/address.h"
#include "report/status.h"
#include "state/checkout_state.h"
#include "state/endings.h"

namespace {

constexpr std::wstring_view inlineDocumentPrefix = L"data:text/html";

enum class ShownPage { allowedHost, otherHost, unknown };

// Where the view is now. A page that cannot be had, or whose address does not split, is unknown: it vouches
// for nothing.
ShownPage classifyShownPage(ShownPageReader readShownPage) {
    std::wstring shown;
    if (readShownPage == nullptr || !readShownPage(shown))
        return ShownPage::unknown;
    AddressParts parts;
    if (!splitAddress(shown, parts))
        return ShownPage::unknown;
    return isAllowedHost(parts.host) ? ShownPage::allowedHost : ShownPage::otherHost;
}

// An excursion: a page of an allowed host (or a page already on an excursion) may send the view to another
// host by a redirect or by script, as 3-D Secure and the payment methods that leave for a bank or a wallet
// do. The customer may not click their way off the store's or the provider's pages; but once the provider has
// sent them to a partner's page (a bank's hub, its log-in, a wallet's sign-in), their clicks there are how
// they pay, and a refusal would protect nothing that the partner's own redirects and scripts could not
// already do.
bool excursionAllows(const NavigationRequest& request, CheckoutState& state) {
    bool customersOwnMove = request.isUserInitiated && !request.isRedirected;
    if (!state.excursionActive) {
        if (classifyShownPage(request.readShownPage) != ShownPage::allowedHost || customersOwnMove)
            return false;
        state.excursionActive = true;
        return true;
    }
    return !customersOwnMove || classifyShownPage(request.readShownPage) == ShownPage::otherHost;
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
        endCheckout({EndCause::paid});

    if (state.startIsOffStore && isStoreHost(parts.host) && !state.cancelHintSent) {
        state.cancelHintSent = true;
        writeStatusLine(status::cancelHint);
    }
    if (isAllowedHost(parts.host))
        return true;

    if (excursionAllows(request, state))
        return true;
    writeStatusLine(hostStatusLine(status::blockedPrefix, parts.host));
    return false;
}

void endExcursionIfAllowed(std::wstring_view source) {
    AddressParts parts;
    if (splitAddress(source, parts) && isAllowedHost(parts.host))
        checkoutState.excursionActive = false;
}
