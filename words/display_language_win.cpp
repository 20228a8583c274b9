#include "words/display_language.h"

#include <windows.h>

namespace {

// The user's display languages as Settings orders them (the language Windows is shown in, then its
// fallbacks), each a locale name, which is a BCP 47 tag.
std::vector<std::wstring> preferredUiLanguages() {
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0)
        return {};
    std::wstring names(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size))
        return {};
    // A list of NUL-terminated names, ended by an empty one.
    std::vector<std::wstring> languages;
    for (std::size_t at = 0; at < names.size() && names[at] != L'\0';) {
        std::size_t end = names.find(L'\0', at);
        if (end == std::wstring::npos)
            end = names.size();
        languages.emplace_back(names, at, end - at);
        at = end + 1;
    }
    return languages;
}

} // namespace

std::vector<std::wstring> displayLanguages() {
    std::vector<std::wstring> languages = preferredUiLanguages();
    if (!languages.empty())
        return languages;
    // The user's one display language, as older interfaces give it.
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    LCID user = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (LCIDToLocaleName(user, name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
        languages.emplace_back(name);
    return languages;
}
