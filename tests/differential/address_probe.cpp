// Reads addresses, one per line as hex UTF-16 code units, and prints what the checkout makes of each:
// "<ok> <host as hex units> <allowed>". The differential test compares that with a browser's URL parser.

#include <cstdio>
#include <iostream>
#include <string>

#include "policy/address.h"

namespace {

std::wstring fromHex(const std::string& hex) {
    std::wstring text;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4)
        text.push_back(static_cast<wchar_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
    return text;
}

std::string toHex(const std::wstring& text) {
    std::string hex;
    char unit[8];
    for (wchar_t c : text) {
        std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c) & 0xFFFF);
        hex += unit;
    }
    return hex.empty() ? "-" : hex;
}

} // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        AddressParts parts;
        bool ok = splitAddress(fromHex(line), parts);
        std::cout << (ok ? 1 : 0) << ' ' << toHex(parts.host) << ' '
                  << (ok && isAllowedHost(parts.host) ? 1 : 0) << '\n';
    }
    return 0;
}
