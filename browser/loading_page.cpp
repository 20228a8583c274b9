#include "browser/loading_page.h"

#include <cstdint>
#include <iterator>

// The header's declaration gives this definition external linkage.
const wchar_t kLoadingPageTemplate[] =
#include "browser/loading_page_html.inc"
    ;

namespace {

void appendReference(std::wstring& out, std::uint32_t codePoint) {
    out += L"&#x";
    int shift = 28;
    while (shift > 0 && (codePoint >> shift) == 0)
        shift -= 4;
    for (; shift >= 0; shift -= 4)
        out += L"0123456789ABCDEF"[(codePoint >> shift) & 0xF];
    out += L';';
}

// Every slot in the page, each filled with the same text; text already filled in is never read again.
void fill(std::wstring& page, std::wstring_view slot, std::wstring_view text) {
    for (std::size_t at = page.find(slot); at != std::wstring::npos; at = page.find(slot, at + text.size()))
        page.replace(at, slot.size(), text);
}

} // namespace

std::wstring_view loadingPageTemplate() {
    return {kLoadingPageTemplate, std::size(kLoadingPageTemplate) - 1};
}

std::wstring htmlEscaped(std::wstring_view text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto unit = static_cast<std::uint32_t>(text[i]);
        switch (unit) {
        case L'&':
            out += L"&amp;";
            continue;
        case L'<':
            out += L"&lt;";
            continue;
        case L'>':
            out += L"&gt;";
            continue;
        case L'"':
            out += L"&quot;";
            continue;
        case L'\'':
            out += L"&#39;";
            continue;
        }
        if (unit >= 0x20 && unit < 0x7F) {
            out += text[i];
            continue;
        }
        // Where wchar_t is UTF-16, a character beyond its first plane comes as a surrogate pair; a surrogate
        // without its other half is no character.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            auto low = static_cast<std::uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendReference(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // HTML reads the references of some control characters as other characters (0x80 as the euro sign),
        // and none of them is a word's: they show as the replacement character.
        bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
        if (control || (unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF)
            unit = 0xFFFD;
        appendReference(out, unit);
    }
    return out;
}

std::wstring loadingPageFor(const Words& words) {
    std::wstring page(loadingPageTemplate());
    fill(page, L"{{lang}}", htmlEscaped(words.language));
    fill(page, L"{{dir}}", words.rightToLeft ? L"rtl" : L"ltr");
    fill(page, L"{{heading}}", htmlEscaped(words.loadingCheckout));
    return page;
}
