#pragma once

#include <string_view>

// The page the browser view shows while the checkout itself is loading: one
// self-contained line of HTML (styles, script and the logo as a data URL),
// generated at build time from browser/loading_page.html and browser/logo.svg.
// Plain ASCII, so each wchar_t holds one UTF-16 code unit of the document on
// every target.
extern const wchar_t kLoadingPageHtml[];

// The same text without the terminating NUL.
std::wstring_view loadingPageHtml();
