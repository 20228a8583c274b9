/*
 * Converts UTF-16 text to UTF-8 in two system calls, the first only measuring.
 */
#include "report/status.h"

#include "browser/webview2.h"

std::string toUtf8(std::wstring_view text) {
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    // A failed measurement gives 0 and so an empty result; U+00E9 measures two bytes.
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}
