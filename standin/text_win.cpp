/*
 * Converts text between UTF-8 and UTF-16 and reads file paths from the environment. Both
 * conversions ask Windows for the length first, then fill a string of that size.
 */
#include "standin/text_win.h"

#include "standin/trace.h"

#include <objbase.h>

namespace standin {

std::string toUtf8(const wchar_t* text) {
    if (!text || !*text)
        return {};
    // With -1 the size includes the terminating zero, hence size - 1 below; the second call writes
    // that zero over the string's own terminator.
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring toWide(std::string_view text) {
    if (text.empty())
        return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string traceWide(const wchar_t* text) { return text ? traceText(toUtf8(text)) : "(null)"; }

// An empty text still gives an allocated string; null means that the allocation failed.
LPWSTR toTaskMemText(std::string_view text) {
    std::wstring wide = toWide(text);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
    if (!copy)
        return nullptr;
    wide.copy(copy, wide.size());
    copy[wide.size()] = L'\0';
    return copy;
}

std::wstring environmentPath(const wchar_t* name) {
    wchar_t buffer[1024];
    DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    // From 1024 up the result is the buffer size needed, and nothing usable was copied.
    if (length == 0 || length >= 1024)
        return {};
    std::wstring path(buffer, length);
    // "/tmp/a" becomes "Z:\tmp\a"; a path that starts with two slashes stays as it is.
    if (path.size() > 1 && path[0] == L'/' && path[1] != L'/') {
        for (wchar_t& c : path) {
            if (c == L'/')
                c = L'\\';
        }
        path.insert(0, L"Z:");
    }
    return path;
}

} // namespace standin
