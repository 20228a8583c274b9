/*
 * Turns the words of a scenario line into values. splitWords cuts the line, and parseNumber is the
 * base of the other parsers: parseResult narrows its range to 32 bits, and the two kind parsers
 * try their names first and fall back on parseResult. A parser that returns false leaves its
 * output argument untouched.
 */
#include "standin/scenario_words.h"

#include <charconv>

namespace standin {

// The words are views into `line`, so the text behind it must outlive the result.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        // Not so only after trailing blanks, where `at` has reached the end and no word is left.
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool parseNumber(std::string_view text, int64_t& value) {
    bool negative = false;
    if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The end must be reached, which refuses "12x". A second '-' fails too, as from_chars takes no
    // sign for an unsigned type.
    if (error != std::errc() || end != text.data() + text.size() || magnitude > 0xFFFFFFFFull)
        return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool parseResult(std::string_view text, int32_t& result) {
    int64_t value = 0;
    // parseNumber already caps the value at 0xFFFFFFFF, so only the lower end needs a test.
    if (!parseNumber(text, value) || value < INT32_MIN)
        return false;
    result = static_cast<int32_t>(static_cast<uint32_t>(value)); // 0x8007000E and -2147024882 alike
    return true;
}

bool parseKeyKind(std::string_view text, int32_t& kind) {
    static constexpr std::string_view names[] = {"keydown", "keyup", "syskeydown", "syskeyup"};
    for (int32_t i = 0; i < 4; ++i) {
        // The position in the table is the enumeration's value, so the order matters: "syskeydown"
        // gives 2.
        if (text == names[i]) {
            kind = i;
            return true;
        }
    }
    return parseResult(text, kind);
}

bool parseFailedKind(std::string_view text, int32_t& kind) {
    static constexpr std::string_view names[] = {
        "browser-process-exited",      "render-process-exited",       "render-process-unresponsive",
        "frame-render-process-exited", "utility-process-exited",      "sandbox-helper-process-exited",
        "gpu-process-exited",          "ppapi-plugin-process-exited", "ppapi-broker-process-exited",
        "unknown-process-exited"};
    // The bound must grow with the table; "gpu-process-exited" gives 6.
    for (int32_t i = 0; i < 10; ++i) {
        if (text == names[i]) {
            kind = i;
            return true;
        }
    }
    return parseResult(text, kind);
}

} // namespace standin
