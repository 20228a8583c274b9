/*
 * Converts text between the program's UTF-16 and the bridge's UTF-8, measuring first and
 * converting into a buffer of that size.
 */
#include "chromium/text_win.h"

namespace chromium {

std::string toUtf8(const wchar_t* text) {
    if (text == nullptr || *text == L'\0')
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    // The measured size counts the terminator: "é" gives 3, so the string holds 2 bytes.
    std::string out(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

LPWSTR toTaskMemText(std::string_view text) {
    int size = text.empty()
                   ? 0
                   : MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((static_cast<size_t>(size) + 1) * sizeof(wchar_t)));
    if (copy == nullptr)
        return nullptr;
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), copy, size);
    // Given an explicit length, the conversion writes no terminator. Empty text still yields an
    // allocated empty string, so null means only that memory ran out.
    copy[size] = L'\0';
    return copy;
}

} // namespace chromium
