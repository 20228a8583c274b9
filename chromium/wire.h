#pragma once
// The line protocol between this runtime and its bridge: one message a line, UTF-8, fields separated by
// tabs; a backslash, tab, line feed or carriage return inside a field is written \\, \t, \n, \r.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chromium {

// One message as its line, with the line feed.
std::string encodeLine(const std::vector<std::string>& fields);

// The fields of one line given without its line feed.
std::vector<std::string> decodeLine(std::string_view line);

// A field that holds a whole number, in decimal; 0 when it holds none.
int32_t numberField(const std::string& field);

} // namespace chromium
