#pragma once
// The start address arrives on standard input as one line of UTF-8. It is read a byte at a time so that
// nothing past the line is ever consumed: the parent may keep the pipe open and never write again.

#include <cstddef>
#include <string>

inline constexpr std::size_t maxStartAddressBytes = 4096;

// Collects the line's bytes from `readByte` (a callable `bool(unsigned char&)`, false at the end of the
// input or on a failed read). A line feed ends the line and is not kept; carriage returns are dropped
// wherever they stand; everything else, zero bytes included, is kept, up to `maxStartAddressBytes`.
// False when no byte was kept.
template <typename ReadByte> bool readAddressLine(ReadByte&& readByte, std::string& bytes) {
    bytes.clear();
    unsigned char byte = 0;
    while (readByte(byte)) {
        if (byte == '\n')
            break;
        if (byte == '\r')
            continue;
        bytes.push_back(static_cast<char>(byte));
        if (bytes.size() >= maxStartAddressBytes)
            break;
    }
    return !bytes.empty();
}

// Reads the line from standard input and decodes it; malformed UTF-8 becomes replacement characters and
// nothing is trimmed. False when there is no standard input or no byte before the line feed or the end.
bool readStartAddress(std::wstring& address);
