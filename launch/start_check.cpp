#include "launch/start_check.h"

#include "policy/address.h"
#include "report/status.h"
#include "state/checkout_state.h"

bool acceptStartAddress(const std::wstring& address) {
    AddressParts start;
    if (!splitAddress(address, start) || !isAllowedHost(start.host)) {
        writeStatusLine(hostStatusLine(status::blockedPrefix, start.host));
        return false;
    }
    checkoutState.startIsOffStore = !isStoreHost(start.host);
    return true;
}
