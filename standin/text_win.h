#pragma once
// Text conversions at the COM boundary: the stand-in keeps its addresses in UTF-8 and hands out UTF-16.

#include <windows.h>

#include <string>
#include <string_view>

namespace standin {

std::string toUtf8(const wchar_t* text);
std::wstring toWide(std::string_view text);

// A text the program passed, as a trace line shows it (see traceText); "(null)" for a null pointer.
std::string traceWide(const wchar_t* text);

// A copy the caller frees with CoTaskMemFree, as WebView2's getters hand out their texts.
LPWSTR toTaskMemText(std::string_view text);

// The value of an environment variable naming a file; a Unix path (as a test under Wine passes it) is read
// through drive Z:, which Wine maps to the Unix root. Empty when unset.
std::wstring environmentPath(const wchar_t* name);

} // namespace standin
