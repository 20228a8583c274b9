#pragma once
// Turns fuzzer bytes into the UTF-16 texts the checkout handles: each pair of bytes is one code unit, so
// surrogates, NUL and every separator are reachable.

#include <cstddef>
#include <cstdint>
#include <string>

inline std::wstring unitsFrom(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    return text;
}

// Addresses are mostly ASCII in practice; reading one byte per unit below 0x80 lets the fuzzer reach
// interesting ASCII addresses quickly, with 0xFF as an escape to a full 16-bit unit.
inline std::wstring addressFrom(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            text.push_back(static_cast<wchar_t>(data[i + 1] | (data[i + 2] << 8)));
            i += 2;
        } else {
            text.push_back(static_cast<wchar_t>(data[i]));
        }
    }
    return text;
}
