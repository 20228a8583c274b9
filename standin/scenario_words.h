#pragma once
// The words of a scenario's lines: a line split at its blanks, and the numbers, results and kinds its words
// spell.

#include <cstdint>
#include <string_view>
#include <vector>

namespace standin {

std::vector<std::string_view> splitWords(std::string_view line);

// Decimal with an optional '-', or hexadecimal after "0x" (read as the 32 bits it spells, so 0x80070002
// works).
bool parseNumber(std::string_view text, int64_t& value);

// An HRESULT or another 32-bit result: 0x8007000E and -2147024882 alike.
bool parseResult(std::string_view text, int32_t& result);

// A key event's kind: keydown, keyup, syskeydown, syskeyup, or a number.
bool parseKeyKind(std::string_view text, int32_t& kind);

// A process failure's kind by WebView2's names, lower case with dashes, in the enumeration's order; or a
// number, so a kind the program has never heard of can be raised too.
bool parseFailedKind(std::string_view text, int32_t& kind);

} // namespace standin
