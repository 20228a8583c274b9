// Writes the loading page as the program fills it for each language of the customer's words, for the
// browser tests: <folder>/<language>.html, the document byte for byte, and on standard output a JSON list of
// what each page must show: [{"language", "dir", "heading", "file"}], in UTF-8.
//
//   loading_page_in_every_language <folder>
//
// Built natively only: wchar_t holds whole code points there.

#include <cstdio>
#include <fstream>
#include <string>

#include "browser/loading_page.h"
#include "report/text_encoding.h"
#include "words/words.h"

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string list = "[";
    for (const Words& words : everyLanguage()) {
        std::wstring page = loadingPageFor(words);
        std::string document;
        for (wchar_t c : page) {
            if (c < 0x20 || c > 0x7E) {
                std::fprintf(stderr, "the %s page holds U+%04lX\n", toUtf8(words.language).c_str(),
                             static_cast<unsigned long>(c));
                return 1;
            }
            document += static_cast<char>(c);
        }
        std::string file = std::string(argv[1]) + "/" + toUtf8(words.language) + ".html";
        std::ofstream out(file, std::ios::binary);
        out << document;
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        list += (list.size() > 1 ? "," : "") + std::string("{\"language\":") +
                quoted(toUtf8(words.language)) + ",\"dir\":" + (words.rightToLeft ? "\"rtl\"" : "\"ltr\"") +
                ",\"heading\":" + quoted(toUtf8(words.loadingCheckout)) + ",\"file\":" + quoted(file) + "}";
    }
    std::printf("%s]\n", list.c_str());
    return 0;
}
