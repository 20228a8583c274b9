#pragma once
// The one conversion between the process's UTF-16 and the UTF-8 of its pipes, done by the system.

#include <string>
#include <string_view>

// Lone surrogates become U+FFFD rather than failing.
std::string toUtf8(std::wstring_view text);

// Malformed UTF-8 becomes U+FFFD; nothing is trimmed or refused.
std::wstring fromUtf8(std::string_view bytes);
