#pragma once
// What the stand-in's Navigate takes for an address, as WebView2 does: Navigate answers E_INVALIDARG for a
// text it cannot parse as a URI, and no navigation, no event, follows.

#include <string_view>

namespace standin {

// False for a text with no scheme, and for an http or https address with no host or with a port that is not
// decimal digits up to 65535 (an empty port is none).
bool parsesAsUri(std::string_view uri);

} // namespace standin
