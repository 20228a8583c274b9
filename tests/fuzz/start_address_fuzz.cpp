// The start-address reader over arbitrary input bytes: the line it keeps is exactly the input up to the
// first line feed, without carriage returns, cut at 4096 bytes, and nothing beyond what that needs is read.

#include <cstdlib>

#include "launch/start_address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t consumed = 0;
    auto readByte = [&](unsigned char& byte) {
        if (consumed == size)
            return false;
        byte = data[consumed++];
        return true;
    };
    std::string line;
    bool ok = readAddressLine(readByte, line);

    std::string expected;
    std::size_t needed = 0;
    for (; needed < size; ++needed) {
        if (data[needed] == '\n') {
            ++needed;
            break;
        }
        if (data[needed] == '\r')
            continue;
        expected.push_back(static_cast<char>(data[needed]));
        if (expected.size() == maxStartAddressBytes) {
            ++needed;
            break;
        }
    }
    if (ok != !expected.empty() || line != expected || consumed != needed)
        std::abort();
    return 0;
}
