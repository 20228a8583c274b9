// splitAddress and the host predicates on arbitrary text: no crash, and every successful split yields a host
// a browser would read the same way.

#include <cstdlib>
#include <string_view>

#include "policy/address.h"
#include "policy/host_settings.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

bool isSubdomainOfProvider(std::wstring_view host) {
    std::wstring suffix = L".";
    suffix += providerApexDomain;
    return host.size() > suffix.size() && host.substr(host.size() - suffix.size()) == suffix;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring address = addressFrom(data, size);
    AddressParts parts;
    bool ok = splitAddress(address, parts);
    if (ok) {
        require(!parts.host.empty());
        for (wchar_t c : parts.host)
            require(!(c >= L'A' && c <= L'Z') && c != L':' && c != L'@' && c != L'\\' && c != L'\0' &&
                    c != L'/' && c != L'?' && c != L'#');
        require(parts.path.empty() || parts.path[0] == L'/' || parts.path[0] == L'?' ||
                parts.path[0] == L'#');
        require(address.substr(0, httpsPrefix.size()) == httpsPrefix);
        require(address.size() >= httpsPrefix.size() + parts.path.size() &&
                address.substr(address.size() - parts.path.size()) == parts.path);
    } else {
        require(address.substr(0, httpsPrefix.size()) == httpsPrefix ||
                (parts.host.empty() && parts.path.empty()));
    }
    // The predicates take any text: also feed them the raw host of a refused split.
    bool allowed = isAllowedHost(parts.host);
    require(allowed == (parts.host == providerCheckoutHost || parts.host == providerApexDomain ||
                        parts.host == storeApexHost || parts.host == storeWwwHost ||
                        isSubdomainOfProvider(parts.host)));
    require(!isStoreHost(parts.host) || allowed);
    require(!isCompletionAddress(parts.host, parts.path) || isStoreHost(parts.host));
    return 0;
}
