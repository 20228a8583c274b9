// The line protocol between the Chromium runtime's DLL and its bridge: fields survive a line whatever they
// hold (a page's HTML, an address with a tab), and the bridge's own escapes read back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chromium/wire.h"

namespace {

using Fields = std::vector<std::string>;

TEST(WireLine, EachFieldWrittenAndReadBack) {
    const struct {
        const char* name;
        Fields fields;
        std::string line;
    } cases[] = {
        {"plain words", {"decide", "7", "1"}, "decide\t7\t1\n"},
        {"a tab inside a field", {"navigate", "https://a.test/x\ty"}, "navigate\thttps://a.test/x\\ty\n"},
        {"line breaks of a document", {"document", "<p>\r\n</p>\n"}, "document\t<p>\\r\\n</p>\\n\n"},
        {"a backslash before a letter", {"source", "C:\\new"}, "source\tC:\\\\new\n"},
        {"empty fields", {"environment", ""}, "environment\t\n"},
        {"UTF-8 passes untouched",
         {"source", "https://b\xc3\xa4r.test/"},
         "source\thttps://b\xc3\xa4r.test/\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chromium::encodeLine(c.fields), c.line);
        std::string line = c.line.substr(0, c.line.size() - 1);
        EXPECT_EQ(chromium::decodeLine(line), c.fields);
    }
}

// What the bridge never writes still reads as something: a lone backslash at the end stays, an unknown
// escape is the character itself.
TEST(WireLine, StrayBackslashesReadAsText) {
    EXPECT_EQ(chromium::decodeLine("a\\"), Fields{"a\\"});
    EXPECT_EQ(chromium::decodeLine("a\\q"), Fields{"aq"});
}

} // namespace
