#include "policy/address.h"

#include "policy/host_settings.h"

namespace {

bool isPathStart(wchar_t c) { return c == L'/' || c == L'?' || c == L'#'; }

// Characters that make a browser visit a host other than the one written before them: the user-info
// separator, the backslash WHATWG parsers treat as "/", and the NUL at which Navigate stops reading.
bool redirectsHost(wchar_t c) { return c == L'@' || c == L'\\' || c == L'\0'; }

bool endsWithSubdomainOf(std::wstring_view host, std::wstring_view apex) {
    // Strictly longer than ".apex": ".stripe.com" alone names no host.
    if (host.size() <= apex.size() + 1)
        return false;
    return host.substr(host.size() - apex.size() - 1, 1) == L"." &&
           host.substr(host.size() - apex.size()) == apex;
}

} // namespace

bool splitAddress(std::wstring_view address, AddressParts& parts) {
    parts.host.clear();
    parts.path.clear();
    if (address.substr(0, httpsPrefix.size()) != httpsPrefix)
        return false;

    std::wstring_view rest = address.substr(httpsPrefix.size());
    size_t hostEnd = 0;
    while (hostEnd < rest.size() && !isPathStart(rest[hostEnd]))
        ++hostEnd;
    parts.host.assign(rest.substr(0, hostEnd));
    parts.path.assign(rest.substr(hostEnd));

    for (wchar_t c : parts.host)
        if (redirectsHost(c))
            return false;

    for (wchar_t& c : parts.host)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    if (size_t colon = parts.host.find(L':'); colon != std::wstring::npos)
        parts.host.resize(colon);
    return !parts.host.empty();
}

bool isStoreHost(std::wstring_view host) { return host == storeApexHost || host == storeWwwHost; }

bool isAllowedHost(std::wstring_view host) {
    return host == providerCheckoutHost || host == providerApexDomain || isStoreHost(host) ||
           endsWithSubdomainOf(host, providerApexDomain);
}

bool isCompletionAddress(std::wstring_view host, std::wstring_view path) {
    if (!isStoreHost(host))
        return false;
    for (std::wstring_view prefix : completionPaths) {
        if (path.substr(0, prefix.size()) != prefix)
            continue;
        if (path.size() == prefix.size() || isPathStart(path[prefix.size()]))
            return true;
    }
    return false;
}
