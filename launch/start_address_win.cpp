#include "launch/start_address.h"

#include "browser/webview2.h"

bool readStartAddress(std::wstring& address) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes;
    auto readByte = [in](unsigned char& byte) {
        DWORD got = 0;
        return ReadFile(in, &byte, 1, &got, nullptr) && got == 1;
    };
    if (!readAddressLine(readByte, bytes))
        return false;

    int length = static_cast<int>(bytes.size());
    int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    address.assign(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, address.data(), units);
    return true;
}
