/*
 * Feeds readAddressLine from a byte source that counts what it hands out, and checks the result,
 * the line and the count. The reader drops carriage returns, stops after a line feed, at the end
 * of input or at 4096 kept bytes, and fails when the line is empty. Blanks, a zero byte and a BOM
 * are kept.
 */
#include <gtest/gtest.h>

#include "launch/start_address.h"

namespace {

// A byte source over a string that counts how much was consumed, so the test can see nothing is read past
// the line.
struct Input {
    std::string bytes;
    // Also the read position, so the two cannot disagree.
    size_t consumed = 0;
    bool operator()(unsigned char& byte) {
        if (consumed == bytes.size())
            return false;
        byte = static_cast<unsigned char>(bytes[consumed++]);
        return true;
    }
};

TEST(ReadAddressLine, Table) {
    const std::string longLine(5000, 'a');
    const struct {
        const char* name;
        std::string input;
        bool ok;
        std::string line;
        // Dropped carriage returns count here but not towards the cap: 10 + 4096 = 4106.
        size_t consumed;
    } rows[] = {
        {"line feed ends", "https://a/\nrest", true, "https://a/", 11},
        {"CRLF", "https://a/\r\n", true, "https://a/", 12},
        {"CR inside removed", "https://a\r/b\n", true, "https://a/b", 13},
        {"no line feed", "https://a/", true, "https://a/", 10},
        {"zero byte kept", std::string("ab\0c\n", 5), true, std::string("ab\0c", 4), 5},
        {"blanks kept", "  x  \n", true, "  x  ", 6},
        {"BOM kept", "\xEF\xBB\xBFhttps://a/\n", true, "\xEF\xBB\xBFhttps://a/", 14},
        {"empty line", "\nhttps://a/\n", false, "", 1},
        {"carriage returns only", "\r\r\n", false, "", 3},
        {"empty input", "", false, "", 0},
        {"5000 bytes capped", longLine + "\n", true, std::string(4096, 'a'), 4096},
        {"CRs not counted", std::string(10, '\r') + longLine, true, std::string(4096, 'a'), 4106},
        {"exactly 4096 then LF unread", std::string(4096, 'b') + "\n", true, std::string(4096, 'b'), 4096},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Input input{row.input};
        // Old text must be gone even when the read fails.
        std::string line = "stale";
        EXPECT_EQ(readAddressLine(input, line), row.ok);
        EXPECT_EQ(line, row.line);
        EXPECT_EQ(input.consumed, row.consumed);
    }
}

} // namespace
