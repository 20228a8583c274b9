#pragma once
// Text at the COM boundary: the bridge speaks UTF-8, WebView2 hands out UTF-16 its caller frees.

#include "webview2/webview2.h"

#include <string>
#include <string_view>

namespace chromium {

std::string toUtf8(const wchar_t* text);

// A copy the caller frees with CoTaskMemFree; null when out of memory.
LPWSTR toTaskMemText(std::string_view text);

} // namespace chromium
