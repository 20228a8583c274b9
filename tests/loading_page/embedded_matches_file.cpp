// The program embeds the loading page as a wide string literal; the browser
// tests load the generated .html file. This checks that the two hold the very
// same text, i.e. that escaping and splitting the literal lost nothing.
//
//   loading_page_embedded_test <generated loading_page.html>

#include "browser/loading_page.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <loading_page.html>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::wstring_view embedded = loadingPageTemplate();

    if (file.empty()) {
        std::fprintf(stderr, "%s is empty\n", argv[1]);
        return 1;
    }
    if (embedded.data() != kLoadingPageTemplate) {
        std::fprintf(stderr, "loadingPageTemplate() does not view kLoadingPageTemplate\n");
        return 1;
    }
    const std::size_t common = std::min(file.size(), embedded.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto expected = static_cast<unsigned char>(file[i]);
        if (static_cast<unsigned long>(embedded[i]) != expected) {
            std::fprintf(stderr, "first difference at offset %zu: embedded U+%04lX, file 0x%02X\n", i,
                         static_cast<unsigned long>(embedded[i]), expected);
            return 1;
        }
    }
    if (file.size() != embedded.size()) {
        std::fprintf(stderr, "lengths differ: embedded %zu, file %zu\n", embedded.size(), file.size());
        return 1;
    }
    std::printf("embedded loading page matches %s (%zu characters)\n", argv[1], file.size());
    return 0;
}
