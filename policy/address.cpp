#include "policy/address.h"

#include <cstdint>

#include "policy/host_settings.h"

namespace {

bool isPathStart(wchar_t c) { return c == L'/' || c == L'?' || c == L'#'; }

// Characters that make a browser visit a host other than the one written before them: the user-info
// separator, the backslash WHATWG parsers treat as "/", and the NUL at which Navigate stops reading.
bool redirectsHost(wchar_t c) { return c == L'@' || c == L'\\' || c == L'\0'; }

// What a browser takes for a port: nothing, or decimal digits naming at most 65535 (leading zeros allowed).
// Anything else makes the whole address one WebView2's Navigate refuses, so the checkout would wait for a
// page that never comes.
bool isPort(std::wstring_view port) {
    std::uint32_t value = 0;
    for (wchar_t c : port) {
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + static_cast<std::uint32_t>(c - L'0');
        if (value > 65535)
            return false;
    }
    return true;
}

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
    size_t colon = parts.host.find(L':');
    if (colon != std::wstring::npos && !isPort(std::wstring_view(parts.host).substr(colon + 1)))
        return false;

    for (wchar_t& c : parts.host)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    if (colon != std::wstring::npos)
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
