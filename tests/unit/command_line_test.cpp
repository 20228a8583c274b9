/*
 * Runs parseLaunchOptions over a table of argument lists and compares its return value and the
 * parsed options with what each row expects. A row names just what differs from the defaults in
 * Row, which describe the outcome of an empty command line. For each row the test puts a program
 * name in front of the arguments, parses into a fresh LaunchOptions, and compares the fields
 * unless the row expects a failure. Rows share no state, so they can stand in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "launch/command_line.h"

namespace {

// Rows are written with designated initialisers, which C++ accepts in declaration order alone.
// Moving a field breaks rows that name it together with its neighbours. Changing a default changes
// what every row that leaves the field out expects.
struct Row {
    const char* name;
    // An option and its value are two entries. The pointers are to string literals, which live for
    // the whole run, so argv can share them.
    std::vector<const wchar_t*> args = {}; // without the program itself
    // When false, no other field of the row is compared, so a failing row pins nothing about what
    // the parser leaves in the options.
    bool ok = true;
    std::wstring title = L"Quillmoor";
    // Expected once four numbers have been read, and kept if a later --parent is incomplete:
    // "1,2,3,4" and then "9,8" still expects true, with the rectangle {9, 8, 3, 4}.
    bool hasParentRect = false;
    // Compared even when hasParentRect is false, because the numbers read before the scan stops
    // are kept: "1,2,3" expects {1, 2, 3, 0}, and "1 ,2,3,4" stops at the blank and expects {1, 0,
    // 0, 0}.
    ParentRect rect = {};
    // -1 is the value without the option. Text with no leading number gives 0 instead, so "soon"
    // differs from an absent option. Numbers outside 32 bits are clamped: 99999999999 expects
    // INT32_MAX.
    std::int32_t autoCloseMs = -1;
    // Here an absent option, "0" and "later" all expect 0, and -1 is kept as it is. "1e12" expects
    // 1, because the integer scan stops at the e.
    std::int32_t prepareMs = 0;
    // Once the option is given, some words are always expected: "xx", "de_DE" and an empty value
    // all give "en", and "zh-Hant-TW" is shortened to "zh-Hant".
    const wchar_t* language =
        nullptr; // the words the option looked up; null: no option, the display language
    // 0 stands both for an absent option and for text that is no handle, and parsing still
    // succeeds. The whole text must be a number, unlike the millisecond options: "1312040px"
    // expects 0 where "1500ms" expects 1500. The last value wins even if it is no handle, so "7"
    // and then "x" expects 0.
    std::uint64_t parentWindow = 0;
};

// The Windows C runtime does the scanning in the product, so this table runs natively and under Wine.
TEST(ParseLaunchOptions, Table) {
    // clang-format off
    const Row rows[] = {
        {.name = "no arguments"},
        {.name = "title", .args = {L"--title", L"Pay Quillmoor"}, .title = L"Pay Quillmoor"},
        {.name = "empty title", .args = {L"--title", L""}, .title = L""},
        {.name = "value taken as is", .args = {L"--title", L"--parent"}, .title = L"--parent"},
        {.name = "title overridden", .args = {L"--title", L"a", L"--title", L"b"}, .title = L"b"},
        {.name = "parent", .args = {L"--parent", L"100,50,800,700"}, .hasParentRect = true,
         .rect = {100, 50, 800, 700}},
        {.name = "parent fractions and signs", .args = {L"--parent", L"-1920.5,+10,1e3,700.9"},
         .hasParentRect = true, .rect = {-1920.5, 10, 1000, 700.9}},
        {.name = "blanks after commas", .args = {L"--parent", L" 1, 2, 3, 4"}, .hasParentRect = true,
         .rect = {1, 2, 3, 4}},
        {.name = "trailing text ignored", .args = {L"--parent", L"1,2,3,4,5px"}, .hasParentRect = true,
         .rect = {1, 2, 3, 4}},
        {.name = "three numbers", .args = {L"--parent", L"1,2,3"}, .rect = {1, 2, 3, 0}},
        {.name = "blank before comma stops", .args = {L"--parent", L"1 ,2,3,4"}, .rect = {1, 0, 0, 0}},
        {.name = "letters", .args = {L"--parent", L"left"}},
        {.name = "empty parent", .args = {L"--parent", L""}},
        {.name = "complete then partial keeps the flag", .args = {L"--parent", L"1,2,3,4", L"--parent", L"9,8"},
         .hasParentRect = true, .rect = {9, 8, 3, 4}},
        {.name = "partial then complete", .args = {L"--parent", L"9", L"--parent", L"1,2,3,4"},
         .hasParentRect = true, .rect = {1, 2, 3, 4}},
        {.name = "auto close", .args = {L"--auto-close-ms", L"1500"}, .autoCloseMs = 1500},
        {.name = "auto close digits then letters", .args = {L"--auto-close-ms", L"1500ms"}, .autoCloseMs = 1500},
        {.name = "auto close blanks and sign", .args = {L"--auto-close-ms", L"  +25"}, .autoCloseMs = 25},
        {.name = "auto close zero", .args = {L"--auto-close-ms", L"0"}, .autoCloseMs = 0},
        {.name = "auto close negative", .args = {L"--auto-close-ms", L"-5"}, .autoCloseMs = -5},
        {.name = "auto close letters", .args = {L"--auto-close-ms", L"soon"}, .autoCloseMs = 0},
        {.name = "auto close too big", .args = {L"--auto-close-ms", L"99999999999"}, .autoCloseMs = INT32_MAX},
        {.name = "auto close too small", .args = {L"--auto-close-ms", L"-99999999999"}, .autoCloseMs = INT32_MIN},
        {.name = "prepared", .args = {L"--prepare-ms", L"60000"}, .prepareMs = 60000},
        {.name = "prepared digits then letters", .args = {L"--prepare-ms", L" 90s"}, .prepareMs = 90},
        {.name = "prepared zero: the ordinary start", .args = {L"--prepare-ms", L"0"}, .prepareMs = 0},
        {.name = "prepared negative: the ordinary start", .args = {L"--prepare-ms", L"-1"}, .prepareMs = -1},
        {.name = "prepared letters: the ordinary start", .args = {L"--prepare-ms", L"later"}, .prepareMs = 0},
        {.name = "prepared too big", .args = {L"--prepare-ms", L"1e12"}, .prepareMs = 1},
        {.name = "prepared beside the others", .args = {L"--prepare-ms", L"5000", L"--auto-close-ms", L"7"},
         .autoCloseMs = 7, .prepareMs = 5000},
        // Handles as WPF and WinForms print them (decimal), as hexadecimal, and as Electron's 64-bit buffer reads.
        {.name = "parent window decimal", .args = {L"--parent-window", L"1312040"}, .parentWindow = 1312040},
        {.name = "parent window hexadecimal", .args = {L"--parent-window", L"0x1405e8"}, .parentWindow = 0x1405e8},
        {.name = "parent window hexadecimal in capitals", .args = {L"--parent-window", L"0X1405E8"},
         .parentWindow = 0x1405e8},
        {.name = "parent window all 64 bits", .args = {L"--parent-window", L"18446744073709551615"},
         .parentWindow = UINT64_MAX},
        {.name = "parent window all 64 bits in hexadecimal", .args = {L"--parent-window", L"0xFFFFFFFFFFFFFFFF"},
         .parentWindow = UINT64_MAX},
        {.name = "parent window leading zeros stay decimal", .args = {L"--parent-window", L"0010"}, .parentWindow = 10},
        // What names no window is as if the option were absent.
        {.name = "parent window zero", .args = {L"--parent-window", L"0"}},
        {.name = "parent window one past 64 bits", .args = {L"--parent-window", L"18446744073709551616"}},
        {.name = "parent window hexadecimal past 64 bits", .args = {L"--parent-window", L"0x10000000000000000"}},
        {.name = "parent window negative", .args = {L"--parent-window", L"-1312040"}},
        {.name = "parent window with a plus sign", .args = {L"--parent-window", L"+1312040"}},
        {.name = "parent window letters", .args = {L"--parent-window", L"main"}},
        {.name = "parent window digits then letters", .args = {L"--parent-window", L"1312040px"}},
        {.name = "parent window leading blank", .args = {L"--parent-window", L" 1312040"}},
        {.name = "parent window hexadecimal digits without 0x", .args = {L"--parent-window", L"1405e8"}},
        {.name = "parent window 0x alone", .args = {L"--parent-window", L"0x"}},
        {.name = "parent window hexadecimal past f", .args = {L"--parent-window", L"0x14g"}},
        {.name = "parent window empty", .args = {L"--parent-window", L""}},
        {.name = "parent window overridden by one that names none",
         .args = {L"--parent-window", L"7", L"--parent-window", L"x"}},
        {.name = "parent window overriding one that names none",
         .args = {L"--parent-window", L"x", L"--parent-window", L"7"}, .parentWindow = 7},
        {.name = "parent window beside a parent rectangle: both kept for the window to choose",
         .args = {L"--parent", L"1,2,3,4", L"--parent-window", L"0x10"}, .hasParentRect = true,
         .rect = {1, 2, 3, 4}, .parentWindow = 16},
        {.name = "all three", .args = {L"--auto-close-ms", L"1", L"--title", L"T", L"--parent", L"0,0,10,600"},
         .title = L"T", .hasParentRect = true, .rect = {0, 0, 10, 600}, .autoCloseMs = 1},
        {.name = "language", .args = {L"--language", L"de"}, .language = L"de"},
        {.name = "language with a region", .args = {L"--language", L"pt-BR"}, .language = L"pt-BR"},
        {.name = "language cut to ours", .args = {L"--language", L"zh-Hant-TW"}, .language = L"zh-Hant"},
        {.name = "language unknown: English, not a failure", .args = {L"--language", L"xx"}, .language = L"en"},
        {.name = "language malformed: English, not a failure", .args = {L"--language", L"de_DE"},
         .language = L"en"},
        {.name = "language empty: English", .args = {L"--language", L""}, .language = L"en"},
        {.name = "language that looks like an option", .args = {L"--language", L"--title"}, .language = L"en"},
        {.name = "language overridden", .args = {L"--language", L"de", L"--language", L"fr"}, .language = L"fr"},
        {.name = "language beside the others", .args = {L"--title", L"T", L"--language", L"he", L"--auto-close-ms", L"9"},
         .title = L"T", .autoCloseMs = 9, .language = L"he"},
        // Failures.
        {.name = "title last", .args = {L"--title"}, .ok = false},
        {.name = "valid then name last", .args = {L"--title", L"x", L"--parent"}, .ok = false},
        {.name = "other capitals", .args = {L"--Title", L"x"}, .ok = false},
        {.name = "joined with equals", .args = {L"--title=x"}, .ok = false},
        {.name = "short option", .args = {L"-t", L"x"}, .ok = false},
        {.name = "stray positional", .args = {L"https://checkout.stripe.com/"}, .ok = false},
        {.name = "stray after a pair", .args = {L"--title", L"x", L"extra"}, .ok = false},
        {.name = "empty name", .args = {L"", L"x"}, .ok = false},
        {.name = "prepared with no value", .args = {L"--prepare-ms"}, .ok = false},
        {.name = "prepared misspelt", .args = {L"--prepared-ms", L"5000"}, .ok = false},
        {.name = "language with no value", .args = {L"--language"}, .ok = false},
        {.name = "language valid, then a name with no value", .args = {L"--language", L"de", L"--title"}, .ok = false},
        {.name = "language joined with equals", .args = {L"--language=de"}, .ok = false},
        {.name = "language in other capitals", .args = {L"--Language", L"de"}, .ok = false},
        {.name = "parent window with no value", .args = {L"--title", L"x", L"--parent-window"}, .ok = false},
        {.name = "parent window joined with equals", .args = {L"--parent-window=1312040"}, .ok = false},
        {.name = "parent window misspelt", .args = {L"--parent-windows", L"1312040"}, .ok = false},
    };
    // clang-format on
    for (const Row& row : rows) {
        // All rows run through the same assertions, so the row's name is what tells a reader which
        // one failed.
        SCOPED_TRACE(row.name);
        // The first entry is the program's own name, which the parser has to skip; without it the
        // first option of each row would be lost.
        std::vector<const wchar_t*> argv{L"quillmoor-checkout.exe"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        // Declared inside the loop because a parse can leave earlier values standing, as the
        // partial --parent rows show. A shared object would carry numbers from one row into the
        // next.
        LaunchOptions options;
        // The count comes from the vector, and no null pointer follows the last entry. For
        // "--title" alone it is 2, so the parser must find the missing value by the count. A
        // mismatch ends the whole test, since the fields would mean nothing.
        ASSERT_EQ(parseLaunchOptions(static_cast<int>(argv.size()), argv.data(), options), row.ok);
        if (!row.ok)
            continue;
        EXPECT_EQ(options.title, row.title);
        EXPECT_EQ(options.hasParentRect, row.hasParentRect);
        // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so a parsed 700.9
        // need not match the compiler's literal bit for bit.
        EXPECT_DOUBLE_EQ(options.parentRect.left, row.rect.left);
        EXPECT_DOUBLE_EQ(options.parentRect.top, row.rect.top);
        EXPECT_DOUBLE_EQ(options.parentRect.width, row.rect.width);
        EXPECT_DOUBLE_EQ(options.parentRect.height, row.rect.height);
        EXPECT_EQ(options.autoCloseMs, row.autoCloseMs);
        EXPECT_EQ(options.prepareMs, row.prepareMs);
        if (row.language == nullptr) {
            // A null pointer, and not the English words, is what tells an absent option from one
            // that names an unknown language.
            EXPECT_EQ(options.words, nullptr);
        } else {
            // An assertion and not an expectation, because the next line dereferences the pointer.
            ASSERT_NE(options.words, nullptr);
            EXPECT_EQ(options.words->language, row.language);
        }
        EXPECT_EQ(options.parentWindow, row.parentWindow);
    }
}

} // namespace
