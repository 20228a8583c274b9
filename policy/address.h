#pragma once
// How the checkout reads an address: the one split every judgement starts from, and the host classes.
// Everything here is exact and case-sensitive on UTF-16 units; the only normalisation is lowering A-Z in a
// host and cutting its port. No percent-decoding, no IDNA: a host that needs either matches nothing.

#include <array>
#include <string>
#include <string_view>

//   https://User@Checkout.Stripe.COM:443/c/pay?x=1#top
//   \______/\__________________________/\____________/
//    scheme        host as written          path: from the first "/", "?" or "#"
//    (exact)              |                 to the end, separator included
//                         |
//        refused if it holds "@", "\" or NUL (a browser would visit another host), or if what follows
//        its first ":" is not a port (decimal digits up to 65535, or nothing);
//        otherwise A-Z lowered, cut at the first ":"  ->  host, never empty
struct AddressParts {
    std::wstring host;
    std::wstring path;
};

inline constexpr std::wstring_view httpsPrefix = L"https://";

// The completion paths, tried in this order.
inline constexpr std::array<std::wstring_view, 4> completionPaths = {L"/thanks", L"/welcome",
                                                                     L"/checkout/success", L"/buy/success"};

// Splits an https address. On refusal `parts` still says why: both empty when the scheme is wrong, the host
// text as written (case and port kept) when it holds a character that redirects a browser elsewhere or a
// port no browser accepts, an empty host when nothing stands before the path. The start check reports that
// host text as it is.
bool splitAddress(std::wstring_view address, AddressParts& parts);

// One of the store's two hosts; the store has no subdomain rule.
bool isStoreHost(std::wstring_view host);

// A host the view may show freely: the store's two hosts, the provider's checkout host and apex domain,
// and any subdomain of that apex.
bool isAllowedHost(std::wstring_view host);

// A store host whose path is one of the completion paths, alone or followed by "/", "?" or "#".
bool isCompletionAddress(std::wstring_view host, std::wstring_view path);
