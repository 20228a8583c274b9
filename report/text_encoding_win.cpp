/*
 * Both directions call the system twice: once to measure, once to fill a string of exactly that
 * size.
 */
#include "report/text_encoding.h"

#include <windows.h>

std::string toUtf8(std::wstring_view text) {
    // The system call fails on a zero length, so empty text is answered before it.
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::wstring fromUtf8(std::string_view bytes) {
    if (bytes.empty())
        return {};
    int length = static_cast<int>(bytes.size());
    // An explicit length keeps embedded NULs and adds no terminator; the bytes C3 A9 measure as
    // one unit.
    int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    std::wstring text(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, text.data(), units);
    return text;
}
