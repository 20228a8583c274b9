/*
 * Writes the trace and formats the values its lines carry. traceLine opens the file at its first
 * call and keeps the handle from then on; the other public functions only build strings for
 * callers to join into a line.
 */
#include "standin/trace.h"

#include "standin/text_win.h"

#include <windows.h>

namespace standin {

namespace {

HANDLE openTrace() {
    std::wstring path = environmentPath(L"QUILLMOOR_STANDIN_TRACE");
    if (path.empty())
        return INVALID_HANDLE_VALUE;
    // Appending keeps lines whole when several processes share one trace.
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

void traceLine(std::string_view line) {
    // An unset variable and a file that cannot be opened both leave INVALID_HANDLE_VALUE, which
    // turns tracing off for good, as opening is not tried again.
    static HANDLE file = openTrace();
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::string whole(line);
    // Joined to the text first, so that a single WriteFile carries the whole line.
    whole += '\n';
    DWORD written = 0;
    WriteFile(file, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
}

std::string traceText(std::string_view text) {
    constexpr size_t limit = 400;
    std::string out;
    // The limit counts input bytes: 400 spaces come out as 1600 characters.
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        // Unsigned, or the bytes of UTF-8 sequences could be negative and count as control
        // characters.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7F) {
            static constexpr char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > limit)
        out += "...";
    if (out.empty())
        out = "\"\"";
    return out;
}

std::string traceHex(unsigned long value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 15];
    return out;
}

std::string traceFlag(bool value) { return value ? "1" : "0"; }

std::string traceSet(const void* pointer) { return pointer ? "set" : "(null)"; }

} // namespace standin
