/*
 * Converts between a list of fields and one escaped line of text. Escaping keeps raw tabs and line
 * feeds out of the fields, so decodeLine can split on tabs alone and undo the escapes in a single
 * pass.
 */
#include "chromium/wire.h"

#include <cstdlib>

namespace chromium {

std::string encodeLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t index = 0; index < fields.size(); ++index) {
        if (index > 0)
            line += '\t';
        // Going byte by byte is sound for UTF-8, whose multi-byte characters contain no ASCII
        // bytes.
        for (char c : fields[index]) {
            switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c;
            }
        }
    }
    line += '\n';
    return line;
}

std::vector<std::string> decodeLine(std::string_view line) {
    // Starts with one field, so an empty line gives one empty field, not none.
    std::vector<std::string> fields(1);
    for (size_t at = 0; at < line.size(); ++at) {
        char c = line[at];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && at + 1 < line.size()) {
            char next = line[++at];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

int32_t numberField(const std::string& field) {
    return static_cast<int32_t>(strtol(field.c_str(), nullptr, 10));
}

} // namespace chromium
