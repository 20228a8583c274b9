/*
 * Checks how the loading page is escaped and filled. htmlEscaped is tried on a table of texts,
 * then loadingPageFor is compared, for each language, with a copy of the template filled here by
 * plain search and replace. The heading in that comparison goes through htmlEscaped as well, so a
 * wrong escape shows up in the table and not in the page test.
 */
#include <gtest/gtest.h>

#include <string>

#include "browser/loading_page.h"
#include "words/words.h"

namespace {

// Lossy, and used for failure messages only: each wchar_t from 0x80 up becomes one '?', so
// L"Schließen" gives "Schlie?en".
std::string narrow(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Replaces the first match alone. If the slot is missing, the ASSERT leaves just this function;
// the caller runs on with the text unchanged.
void replaceOnce(std::wstring& text, std::wstring_view from, std::wstring_view to) {
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::wstring::npos) << narrow(from);
    text.replace(at, from.size(), to);
}

TEST(HtmlEscaped, Table) {
    // clang-format off
    const struct {
        const char* name;
        std::wstring text;
        std::wstring escaped;
    } rows[] = {
        {"plain ASCII", L"Loading Checkout", L"Loading Checkout"},
        {"markup", L"<b>&\"'</b>", L"&lt;b&gt;&amp;&quot;&#39;&lt;/b&gt;"},
        {"an entity is not taken as one", L"&amp;", L"&amp;amp;"},
        {"Latin-1", L"Schließen", L"Schlie&#xDF;en"},
        {"Arabic", L"إغلاق", L"&#x625;&#x63A;&#x644;&#x627;&#x642;"},
        {"beyond the first plane, one reference however wchar_t holds it", L"a\U0001F512b", L"a&#x1F512;b"},
        {"a lone high surrogate", std::wstring(1, static_cast<wchar_t>(0xD83D)) + L"x", L"&#xFFFD;x"},
        {"a lone low surrogate", L"x" + std::wstring(1, static_cast<wchar_t>(0xDD12)), L"x&#xFFFD;"},
        {"a control character", std::wstring(L"a\tb\0c", 5), L"a&#xFFFD;b&#xFFFD;c"},
        {"a C1 control, which HTML would read as the euro sign", std::wstring(1, wchar_t{0x80}), L"&#xFFFD;"},
        {"DEL", std::wstring(1, wchar_t{0x7F}), L"&#xFFFD;"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(htmlEscaped(row.text), row.escaped);
    }
}

// The page in each language is the template with its language, direction and heading in their places, and
// nothing else changed: still one line of printable ASCII.
TEST(LoadingPageFor, EveryLanguage) {
    const std::wstring_view page = loadingPageTemplate();
    ASSERT_NE(page.find(L"<html lang=\"{{lang}}\" dir=\"{{dir}}\">"), std::wstring_view::npos);
    for (const Words& words : everyLanguage()) {
        SCOPED_TRACE(narrow(words.language));
        std::wstring filled = loadingPageFor(words);
        std::wstring heading = htmlEscaped(words.loadingCheckout);
        std::wstring expected(page);
        replaceOnce(expected, L"lang=\"{{lang}}\" dir=\"{{dir}}\"",
                    L"lang=\"" + std::wstring(words.language) + L"\" dir=\"" +
                        (words.rightToLeft ? L"rtl" : L"ltr") + L"\"");
        // The title and h1 slots have the same name, so the search includes the tags around them
        // to tell one from the other.
        replaceOnce(expected, L"<title>{{heading}}</title>", L"<title>" + heading + L"</title>");
        replaceOnce(expected, L"<h1>{{heading}}</h1>", L"<h1>" + heading + L"</h1>");
        EXPECT_EQ(filled, expected);
        EXPECT_EQ(filled.find(L"{{"), std::wstring::npos);
        // A line break is below 0x20 and fails here too, which is how the page is held to one
        // line.
        for (wchar_t c : filled)
            ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "not printable ASCII: U+" << std::hex << unsigned(c);
    }
}

// A heading that holds a slot's name is filled once: filled text is never read for slots again.
TEST(LoadingPageFor, FilledTextIsNotFilledAgain) {
    Words words = englishWords();
    words.loadingCheckout = L"{{lang}} {{heading}}";
    std::wstring filled = loadingPageFor(words);
    EXPECT_NE(filled.find(L"<h1>{{lang}} {{heading}}</h1>"), std::wstring::npos);
    EXPECT_NE(filled.find(L"lang=\"en\""), std::wstring::npos);
}

} // namespace
