/*
 * Joins the address split and the host policy into one verdict.
 */
#include "launch/start_check.h"

#include "policy/address.h"
#include "state/checkout_state.h"

bool acceptStartAddress(const std::wstring& address, std::wstring& host) {
    AddressParts start;
    bool accepted = splitAddress(address, start) && isAllowedHost(start.host);
    host = start.host;
    // A refused address leaves the flag that decideNavigation consults as it was.
    if (accepted)
        checkoutState.startIsOffStore = !isStoreHost(start.host);
    return accepted;
}
