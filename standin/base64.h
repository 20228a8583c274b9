#pragma once
// Base64 (RFC 4648, with padding), for the data: address a document loaded from a string gets.

#include <string>
#include <string_view>

namespace standin {

std::string base64(std::string_view bytes);

} // namespace standin
