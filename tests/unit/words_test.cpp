/*
 * Checks the table of translated texts from two sides: how a language tag picks a row, and whether
 * the rows themselves are usable. Single tags go through wordsForLanguage, which gives English for
 * a tag that is malformed or not covered; a preference list goes through wordsForLanguages, where
 * such a tag is passed over instead. wordsForLanguage and englishWords refer to rows of the table
 * behind everyLanguage, so rows can be compared by address. withProvider is tested apart, as the
 * step that fills a provider's name into a text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "words/words.h"

namespace {

std::string narrow(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Folds A to Z alone, independent of the locale, which is enough for tags: pt-BR becomes pt-br.
// EveryRowIsWhole uses it to find two rows whose tags differ only in capitals.
std::wstring lowered(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        c = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    return out;
}

// The search resumes one character after the start of each match, not after its end, so
// overlapping matches count: aa is found twice in aaa.
std::size_t occurrences(std::wstring_view text, std::wstring_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::wstring_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Hebrew and Arabic letters, the scripts of the right-to-left languages.
bool hasRightToLeftLetter(std::wstring_view text) {
    for (wchar_t c : text) {
        // The two ranges adjoin, so together they cover 0x0590 to 0x06FF. One such letter is
        // enough, which lets a right-to-left text also hold Latin letters or digits.
        if ((c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF))
            return true;
    }
    return false;
}

// A parent passes the tag a language is known by; every language of the table is found by it, in any case.
TEST(WordsForLanguage, EveryLanguage) {
    // clang-format off
    const struct {
        const wchar_t* tag;
        // The tag as the table spells it, whatever capitals were asked with: PT-br must come back
        // as pt-BR.
        const wchar_t* language;
        bool rightToLeft;
        // The text shows that the row found is the right one, but not alone: pt and pt-BR both say
        // Fechar, and only language tells them apart.
        const wchar_t* close;
    } rows[] = {
        {L"bg", L"bg", false, L"Затвори"},
        {L"cs", L"cs", false, L"Zavřít"},
        {L"da", L"da", false, L"Luk"},
        {L"de", L"de", false, L"Schließen"},
        {L"el", L"el", false, L"Κλείσιμο"},
        {L"en", L"en", false, L"Close"},
        {L"es", L"es", false, L"Cerrar"},
        {L"et", L"et", false, L"Sulge"},
        {L"fi", L"fi", false, L"Sulje"},
        {L"fr", L"fr", false, L"Fermer"},
        {L"hr", L"hr", false, L"Zatvori"},
        {L"hu", L"hu", false, L"Bezárás"},
        {L"it", L"it", false, L"Chiudi"},
        {L"lt", L"lt", false, L"Uždaryti"},
        {L"lv", L"lv", false, L"Aizvērt"},
        {L"mt", L"mt", false, L"Agħlaq"},
        {L"nb", L"nb", false, L"Lukk"},
        {L"nl", L"nl", false, L"Sluiten"},
        {L"pl", L"pl", false, L"Zamknij"},
        {L"pt", L"pt", false, L"Fechar"},
        {L"pt-BR", L"pt-BR", false, L"Fechar"},
        {L"ro", L"ro", false, L"Închide"},
        {L"ru", L"ru", false, L"Закрыть"},
        {L"sk", L"sk", false, L"Zavrieť"},
        {L"sl", L"sl", false, L"Zapri"},
        {L"sv", L"sv", false, L"Stäng"},
        {L"tr", L"tr", false, L"Kapat"},
        {L"ja", L"ja", false, L"閉じる"},
        {L"ko", L"ko", false, L"닫기"},
        {L"zh-Hans", L"zh-Hans", false, L"关闭"},
        {L"zh-Hant", L"zh-Hant", false, L"關閉"},
        {L"ar", L"ar", true, L"إغلاق"},
        {L"he", L"he", true, L"סגור"},
        {L"DE", L"de", false, L"Schließen"},
        {L"PT-br", L"pt-BR", false, L"Fechar"},
        {L"zh-hant", L"zh-Hant", false, L"關閉"},
        {L"AR", L"ar", true, L"إغلاق"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(narrow(row.tag));
        const Words& words = wordsForLanguage(row.tag);
        EXPECT_EQ(words.language, row.language);
        EXPECT_EQ(words.rightToLeft, row.rightToLeft);
        EXPECT_EQ(words.close, row.close);
    }
}

// What a tag that is no language of ours gives, and what the lookup makes of regions, scripts, variants and
// extensions.
TEST(WordsForLanguage, FallbacksAndCuts) {
    // Eight subtags of a hyphen and eight letters make 72 characters. With de that is 74; -1234567
    // and -a bring longest to 84, and one more digit brings tooLong to 85. No subtag exceeds eight
    // characters in either, so the second tag is turned down for its length and not for a subtag.
    std::wstring eightSubtags;
    for (int i = 0; i < 8; ++i)
        eightSubtags += L"-abcdefgh";
    const std::wstring longest = L"de" + eightSubtags + L"-1234567-a";
    const std::wstring tooLong = L"de" + eightSubtags + L"-12345678-a";
    ASSERT_EQ(longest.size(), longestLanguageTag);
    ASSERT_EQ(tooLong.size(), longestLanguageTag + 1);
    // clang-format off
    const struct {
        const char* name;
        // A std::wstring rather than a pointer, for the row with the NUL: built with length 5 it
        // keeps all of de, NUL, AT, where a pointer would end at the NUL and read as plain de.
        std::wstring tag;
        // Two expectations to keep in mind when the lookup changes: pt-BR-x-store stops at pt-BR
        // and does not go on to pt, and zh-Hans-HK stays Simplified though zh-HK is Traditional,
        // so the script outranks the region.
        const wchar_t* language;
    } rows[] = {
        // Not well formed: English, whatever language is in it.
        {"empty", L"", L"en"},
        {"a hyphen alone", L"-", L"en"},
        {"a trailing hyphen", L"de-", L"en"},
        {"a leading hyphen", L"-de", L"en"},
        {"two hyphens", L"de--AT", L"en"},
        {"an underscore, as POSIX locales write it", L"de_DE", L"en"},
        {"a blank", L"de AT", L"en"},
        {"a blank before", L" de", L"en"},
        {"a letter outside ASCII", L"dé", L"en"},
        {"a full-width letter", L"ｄｅ", L"en"},
        {"a NUL inside", std::wstring(L"de\0AT", 5), L"en"},
        {"one letter", L"d", L"en"},
        {"digits first", L"12-de", L"en"},
        {"a digit in the language", L"d1", L"en"},
        {"a language of nine letters", L"deutschxx", L"en"},
        {"a subtag of nine characters", L"de-123456789", L"en"},
        {"private use alone", L"x-de", L"en"},
        {"a wildcard", L"*", L"en"},
        {"84 characters: still read", longest, L"de"},
        {"85 characters: too long", tooLong, L"en"},
        // Well formed, but no language of ours.
        {"an unknown language", L"xx", L"en"},
        {"Persian", L"fa-IR", L"en"},
        {"Serbian in Latin script", L"sr-Latn-RS", L"en"},
        {"Swiss German is not German by lookup", L"gsw-CH", L"en"},
        // Cut to a language of ours.
        {"a region", L"de-AT", L"de"},
        {"a region in other capitals", L"DE-at", L"de"},
        {"a region and a variant", L"de-CH-1996", L"de"},
        {"an extension", L"de-DE-u-co-phonebk", L"de"},
        {"private use after the region", L"de-DE-x-shop", L"de"},
        {"English of a region", L"en-GB", L"en"},
        {"Latin American Spanish", L"es-419", L"es"},
        {"Canadian French", L"fr-CA", L"fr"},
        {"Brazilian Portuguese", L"pt-BR", L"pt-BR"},
        {"Brazilian Portuguese in lower case", L"pt-br", L"pt-BR"},
        {"European Portuguese", L"pt-PT", L"pt"},
        {"Brazilian Portuguese with private use", L"pt-BR-x-store", L"pt-BR"},
        {"Arabic of Egypt", L"ar-EG", L"ar"},
        {"Hebrew of Israel", L"he-IL", L"he"},
        {"Hebrew by its old code", L"iw-IL", L"he"},
        {"Japanese", L"ja-JP", L"ja"},
        {"Korean", L"ko-KR", L"ko"},
        // Chinese by script, then by region.
        {"Chinese alone: Simplified", L"zh", L"zh-Hans"},
        {"Chinese of China", L"zh-CN", L"zh-Hans"},
        {"Chinese of Singapore", L"zh-SG", L"zh-Hans"},
        {"Simplified script", L"zh-Hans", L"zh-Hans"},
        {"Simplified script of Hong Kong", L"zh-Hans-HK", L"zh-Hans"},
        {"Chinese of Taiwan", L"zh-TW", L"zh-Hant"},
        {"Chinese of Hong Kong", L"zh-HK", L"zh-Hant"},
        {"Chinese of Macao", L"zh-MO", L"zh-Hant"},
        {"Traditional script of Taiwan", L"zh-Hant-TW", L"zh-Hant"},
        {"Traditional script in capitals", L"ZH-HANT-TW", L"zh-Hant"},
        // Norwegian.
        {"Bokmål of Norway", L"nb-NO", L"nb"},
        {"Norwegian", L"no", L"nb"},
        {"Norwegian of Norway", L"no-NO", L"nb"},
        {"Nynorsk", L"nn-NO", L"nb"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wordsForLanguage(row.tag).language, row.language);
    }
}

// Windows' display languages in the user's order: the first we speak wins.
TEST(WordsForLanguages, FirstThatIsOurs) {
    // clang-format off
    const struct {
        const char* name;
        // Most wanted first. An uncovered tag must not end the search with the English fallback:
        // gsw-CH alone gives en, yet gsw-CH followed by de-DE gives de.
        std::vector<std::wstring> preferred;
        const wchar_t* language;
    } rows[] = {
        {"none", {}, L"en"},
        {"one of ours", {L"de-DE"}, L"de"},
        {"Swiss German, then German", {L"gsw-CH", L"de-DE"}, L"de"},
        {"the first found wins over a later one", {L"fa-IR", L"fr-FR", L"de-DE"}, L"fr"},
        {"none of ours", {L"fa-IR", L"sw-KE"}, L"en"},
        {"a malformed one passed over", {L"de_DE", L"ja-JP"}, L"ja"},
        {"Hebrew before English", {L"he-IL", L"en-US"}, L"he"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wordsForLanguages(row.preferred).language, row.language);
    }
}

// The English words are the system's own texts, exactly.
TEST(Words, EnglishAsTheSystemSaysIt) {
    const Words& english = englishWords();
    EXPECT_EQ(english.language, L"en");
    EXPECT_EQ(english.close, L"Close");
    EXPECT_EQ(withProvider(english.secureCheckout, L"Stripe"), L"Secure checkout by Stripe");
    EXPECT_EQ(english.loadingCheckout, L"Loading Checkout");
    // By address: English must be the table's first row itself, not an equal copy kept elsewhere.
    EXPECT_EQ(&everyLanguage().front(), &english);
}

// What every row must hold for the window and the page to use it.
TEST(Words, EveryRowIsWhole) {
    std::set<std::wstring> languages;
    // By reference, as the address comparisons below would fail on a copy.
    for (const Words& words : everyLanguage()) {
        SCOPED_TRACE(narrow(words.language));
        EXPECT_TRUE(isWellFormedLanguageTag(words.language));
        // insert reports false for a tag already there. Tags are lowered first because the lookup
        // ignores capitals, so de and DE would be one language.
        EXPECT_TRUE(languages.insert(lowered(words.language)).second) << "the language twice";
        EXPECT_EQ(&wordsForLanguage(words.language), &words) << "its own tag finds another row";
        for (std::wstring_view text : {words.close, words.secureCheckout, words.loadingCheckout}) {
            SCOPED_TRACE(narrow(text));
            EXPECT_FALSE(text.empty());
            EXPECT_NE(text.front(), L' ');
            EXPECT_NE(text.back(), L' ');
            for (wchar_t c : text)
                EXPECT_TRUE(c >= 0x20 && !(c >= 0x7F && c <= 0x9F)) << "a control character";
            // Only secureCheckout carries a placeholder, so it has exactly one brace of each kind
            // and the other two texts have none.
            EXPECT_EQ(occurrences(text, L"{"), text == words.secureCheckout ? 1u : 0u);
            EXPECT_EQ(occurrences(text, L"}"), text == words.secureCheckout ? 1u : 0u);
        }
        // The brace counts alone would accept {name}; this asks for the exact placeholder.
        EXPECT_EQ(occurrences(words.secureCheckout, providerPlaceholder), 1u);
        // A right-to-left row is written in a right-to-left script, and only such a row.
        EXPECT_EQ(words.rightToLeft, hasRightToLeftLetter(words.close));
        EXPECT_EQ(words.rightToLeft, hasRightToLeftLetter(words.loadingCheckout));
        // An English word left in a translated row.
        if (&words != &englishWords()) {
            // A translation that happens to equal the English text fails here too, so these checks
            // would have to change for such a language.
            EXPECT_NE(words.close, englishWords().close);
            EXPECT_NE(words.secureCheckout, englishWords().secureCheckout);
            EXPECT_NE(words.loadingCheckout, englishWords().loadingCheckout);
        }
    }
}

TEST(WithProvider, Table) {
    // clang-format off
    const struct {
        const char* name;
        std::wstring_view text;
        std::wstring_view provider;
        // The brace row shows that an inserted name is not read as a placeholder again, and the
        // last row that a text without one comes back unchanged.
        std::wstring_view filled;
    } rows[] = {
        {"at the end", L"Secure checkout by {provider}", L"Stripe", L"Secure checkout by Stripe"},
        {"at the start", L"{provider} ile güvenli ödeme", L"Stripe", L"Stripe ile güvenli ödeme"},
        {"in the middle", L"由 {provider} 提供安全支付", L"Adyen", L"由 Adyen 提供安全支付"},
        {"a name with a brace", L"by {provider}", L"{x}", L"by {x}"},
        {"no placeholder", L"Close", L"Stripe", L"Close"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(withProvider(row.text, row.provider), row.filled);
    }
}

} // namespace
