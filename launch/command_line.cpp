#include "launch/command_line.h"

#include <climits>
#include <cstdint>
#include <cwchar>
#include <string_view>

#include "words/words.h"

namespace {

// Values are read with the C runtime's own wide conversions, so a parent sees the same leniency it
// would see in any other Windows program: leading blanks skipped, trailing text ignored.
void scanParentRect(const wchar_t* value, LaunchOptions& options) {
    ParentRect& rect = options.parentRect;
    if (std::swscanf(value, L"%lf,%lf,%lf,%lf", &rect.left, &rect.top, &rect.width, &rect.height) == 4)
        options.hasParentRect = true;
}

std::int32_t readMilliseconds(const wchar_t* value) {
    // long is 32 bits on Windows and 64 on Linux; clamp so both read out-of-range values as the limit.
    long number = std::wcstol(value, nullptr, 10);
    if (number > INT32_MAX)
        return INT32_MAX;
    if (number < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(number);
}

// A window handle as the toolkits print it: decimal, or hexadecimal after "0x", wholly and within 64 bits.
// Anything else names no window (0), as a "--parent" that does not convert is no rectangle.
std::uint64_t readWindowHandle(std::wstring_view value) {
    unsigned base = 10;
    if (value.size() > 2 && value[0] == L'0' && (value[1] == L'x' || value[1] == L'X')) {
        base = 16;
        value.remove_prefix(2);
    }
    if (value.empty())
        return 0;
    std::uint64_t handle = 0;
    for (wchar_t c : value) {
        unsigned digit = c >= L'0' && c <= L'9'   ? c - L'0'
                         : c >= L'a' && c <= L'f' ? c - L'a' + 10
                         : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                  : base;
        if (digit >= base || handle > (UINT64_MAX - digit) / base)
            return 0;
        handle = handle * base + digit;
    }
    return handle;
}

} // namespace

bool parseLaunchOptions(int argc, const wchar_t* const* argv, LaunchOptions& options) {
    for (int i = 1; i < argc; i += 2) {
        std::wstring_view name = argv[i];
        if (name != L"--title" && name != L"--parent" && name != L"--auto-close-ms" &&
            name != L"--prepare-ms" && name != L"--language" && name != L"--parent-window")
            return false;
        if (i + 1 >= argc)
            return false;
        const wchar_t* value = argv[i + 1];
        if (name == L"--title")
            options.title = value;
        else if (name == L"--parent")
            scanParentRect(value, options);
        else if (name == L"--auto-close-ms")
            options.autoCloseMs = readMilliseconds(value);
        else if (name == L"--language")
            options.words =
                &wordsForLanguage(value); // a tag it cannot read gives English, not a failed start
        else if (name == L"--parent-window")
            options.parentWindow = readWindowHandle(value);
        else
            options.prepareMs = readMilliseconds(value);
    }
    return true;
}
