/*
 * Turns error codes, numbers and hosts into text for status lines, and writes nothing itself.
 */
#include "report/status.h"

#include <charconv>

#include "report/text_encoding.h"

std::string_view failureClass(std::int32_t webErrorStatus) {
    if (webErrorStatus >= 1 && webErrorStatus <= 5)
        return "tls"; // the five certificate errors
    if (webErrorStatus == 7)
        return "timeout";
    if (webErrorStatus == 13)
        return "dns";
    return "unknown";
}

std::string decimalText(std::int32_t value) {
    // The longest value, -2147483648, takes 11 characters, so to_chars always has room; it adds no
    // terminator, hence the end pointer.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::string hostStatusLine(std::string_view prefix, std::wstring_view host) {
    std::string line(prefix);
    line += toUtf8(host);
    return line;
}
