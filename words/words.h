#pragma once
// Every word the customer sees or hears, in each language the checkout speaks, and how a language tag picks
// one. The words are data: one row a language, and nothing else in the program holds a customer's word.

#include <span>
#include <string>
#include <string_view>

struct Words {
    // The BCP 47 tag the words are in, as the loading page declares it: "de", "pt-BR", "zh-Hant".
    std::wstring_view language;
    // Written right to left: the footer is mirrored and the loading page says so.
    bool rightToLeft = false;
    // The footer's button, and its accessible name.
    std::wstring_view close;
    // The footer's label, with providerPlaceholder where the provider's name goes.
    std::wstring_view secureCheckout;
    // The loading page's heading and title.
    std::wstring_view loadingCheckout;
};

// Where the provider's name goes in a text; withProvider fills it.
inline constexpr std::wstring_view providerPlaceholder = L"{provider}";

// Windows' own bound on a locale name, less its terminating NUL: a longer tag names no language we could
// have.
inline constexpr std::size_t longestLanguageTag = 84;

// Every language, English first.
std::span<const Words> everyLanguage();

// The words when no language is asked for, or none of ours is found.
const Words& englishWords();

// A tag as BCP 47 writes one, as far as the lookup reads it: subtags of ASCII letters and digits joined by
// hyphens, the first 2 to 8 letters, every other 1 to 8 characters, the whole no longer than
// longestLanguageTag. Letters in either case.
bool isWellFormedLanguageTag(std::wstring_view tag);

// BCP 47 lookup (RFC 4647): the tag, case aside, then with its last subtag cut off, and so on, until one is a
// language of ours ("de-AT" finds "de", "zh-Hant-TW" "zh-Hant"); the regions that write Chinese in its
// traditional script ("zh-TW", "zh-HK", "zh-MO") find "zh-Hant", plain "zh" and the others "zh-Hans", and
// Norwegian ("no", "nn") "nb". A tag that is not well formed, or finds nothing, gives English.
const Words& wordsForLanguage(std::wstring_view tag);

// The first of the customer's languages, in their order of preference, that finds words of ours; English
// when none does.
const Words& wordsForLanguages(std::span<const std::wstring> preferred);

// The text with the provider's name in the placeholder's place.
std::wstring withProvider(std::wstring_view text, std::wstring_view providerName);
