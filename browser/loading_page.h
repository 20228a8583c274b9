#pragma once

#include <string>
#include <string_view>

#include "words/words.h"

// The page the browser view shows while the checkout itself is loading: one
// self-contained line of HTML (styles, script and the logo as a data URL),
// generated at build time from browser/loading_page.html and browser/logo.svg.
// It is a template: its language, direction and heading are slots filled at
// run time from the customer's words. Plain ASCII, so each wchar_t holds one
// UTF-16 code unit of the document on every target.
extern const wchar_t kLoadingPageTemplate[];

// The same text without the terminating NUL.
std::wstring_view loadingPageTemplate();

// The page in the customer's words: it declares their language and direction
// and says its heading in it. Still plain ASCII: every character outside it is
// written as a character reference.
std::wstring loadingPageFor(const Words& words);

// Text as HTML content or a quoted attribute value: markup characters as
// entities, and every character outside printable ASCII as a numeric
// reference to its code point.
std::wstring htmlEscaped(std::wstring_view text);
