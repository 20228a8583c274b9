/*
 * Feeds the line collector with blocking one-byte reads from standard input, then decodes the
 * whole line at once.
 */
#include "launch/start_address.h"

#include <windows.h>

#include "report/text_encoding.h"

bool readStartAddress(std::wstring& address) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes;
    auto readByte = [in](unsigned char& byte) {
        DWORD got = 0;
        // At the end of input a read may succeed with zero bytes, so the count is checked too.
        return ReadFile(in, &byte, 1, &got, nullptr) && got == 1;
    };
    if (!readAddressLine(readByte, bytes))
        return false;
    address = fromUtf8(bytes);
    return true;
}
