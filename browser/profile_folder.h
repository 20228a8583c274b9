#pragma once
// Where the browser profile lives, with the provider's cookies: under the user's own local application data,
// the same folder on every run. Never a folder other users share: without one of the user's own there is no
// profile, and no browser.

#include <string>
#include <string_view>

inline constexpr std::wstring_view profileFolderTail = L"\\Quillmoor\\checkout-profile";

// The profile folder below the first of the two that names a folder: LOCALAPPDATA's value, else the shell's
// known folder for local application data. Empty when neither does.
std::wstring profileFolderFrom(std::wstring_view localAppData, std::wstring_view knownFolder);

// Reads both from the system, the known folder only when LOCALAPPDATA gives nothing.
std::wstring profileFolder();
