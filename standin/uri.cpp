/*
 * Decides whether a text passes for a URI. parsesAsUri checks the scheme; http and https go on to
 * hasHostAndPort, which cuts out the authority and tests its host and port, while another scheme
 * passes whatever follows its colon.
 */
#include "standin/uri.h"

#include <cstdint>

namespace standin {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` must be in lower case, since only `text` is folded.
bool sameWord(std::string_view text, std::string_view word) {
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != word[i])
            return false;
    }
    return true;
}

bool isPort(std::string_view port) {
    std::uint32_t value = 0;
    for (char c : port) {
        if (!isDigit(c))
            return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Tested after each digit, so the value cannot overflow however long the port is.
        if (value > 65535)
            return false;
    }
    return true;
}

// The authority of an http(s) address: after the scheme's colon and any slashes, up to the path.
bool hasHostAndPort(std::string_view rest) {
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
    // Drops the user information, or the colon in "a:b@host:80" would be taken for the port's.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // In "[::1]:8080" the search for the port starts at the closing bracket and so skips the
    // colons of the address. A bracket that is never closed fails.
    size_t portStart = authority.starts_with('[') ? authority.find(']') : 0;
    if (portStart == std::string_view::npos)
        return false;
    size_t colon = authority.find(':', portStart);
    // Without a colon this is the whole authority; ":80" leaves an empty host and fails.
    std::string_view host = authority.substr(0, colon);
    if (host.empty())
        return false;
    return colon == std::string_view::npos || isPort(authority.substr(colon + 1));
}

} // namespace

bool parsesAsUri(std::string_view uri) {
    size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isLetter(uri[0]))
        return false;
    std::string_view scheme = uri.substr(0, colon);
    for (char c : scheme) {
        if (!isLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    if (sameWord(scheme, "http") || sameWord(scheme, "https"))
        return hasHostAndPort(uri.substr(colon + 1));
    return true;
}

} // namespace standin
