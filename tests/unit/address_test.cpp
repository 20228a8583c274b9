#include <gtest/gtest.h>

#include "policy/address.h"
#include "report/text_encoding.h"

namespace {

struct SplitCase {
    const char* name;
    std::wstring address;
    bool ok;
    std::wstring host;
    std::wstring path;
};

TEST(SplitAddress, Table) {
    // clang-format off
    const SplitCase cases[] = {
        {"plain checkout page", L"https://checkout.stripe.com/c/pay/cs_1", true, L"checkout.stripe.com", L"/c/pay/cs_1"},
        {"no path", L"https://quillmoor.com", true, L"quillmoor.com", L""},
        {"query right after host", L"https://quillmoor.com?x=1", true, L"quillmoor.com", L"?x=1"},
        {"fragment right after host", L"https://quillmoor.com#thanks", true, L"quillmoor.com", L"#thanks"},
        {"capitals and port", L"https://CHECKOUT.Stripe.COM:8443/Pay", true, L"checkout.stripe.com", L"/Pay"},
        {"path case kept", L"https://quillmoor.com/THANKS", true, L"quillmoor.com", L"/THANKS"},
        {"empty port", L"https://quillmoor.com:/x", true, L"quillmoor.com", L"/x"},
        {"at sign in path is fine", L"https://quillmoor.com/u@evil.com", true, L"quillmoor.com", L"/u@evil.com"},
        {"at sign in query is fine", L"https://quillmoor.com?u=a@b", true, L"quillmoor.com", L"?u=a@b"},
        {"non-ASCII capital kept", L"https://\u00C9x.stripe.com/", true, L"\u00C9x.stripe.com", L"/"},
        {"blank inside host kept", L"https://quill moor.com/", true, L"quill moor.com", L"/"},
        // The scheme must be exactly "https://" at position 0.
        {"capital scheme", L"HTTPS://quillmoor.com/", false, L"", L""},
        {"plain http", L"http://quillmoor.com/", false, L"", L""},
        {"leading blank", L" https://quillmoor.com/", false, L"", L""},
        {"byte-order mark in front", L"\uFEFFhttps://quillmoor.com/", false, L"", L""},
        {"empty address", L"", false, L"", L""},
        {"prefix alone", L"https://", false, L"", L""},
        {"one slash short", L"https:/quillmoor.com", false, L"", L""},
        {"data address", L"data:text/html,hi", false, L"", L""},
        // Empty hosts are refused with the path still split off.
        {"slash right after scheme", L"https:///thanks", false, L"", L"/thanks"},
        {"port only", L"https://:443/x", false, L"", L"/x"},
        // Ports: nothing or decimal digits up to 65535, as a browser reads them; anything else makes an address
        // that WebView2's Navigate refuses, so the split refuses it, the host kept as written.
        {"port on the provider host in capitals", L"https://CHECKOUT.STRIPE.COM:443/c", true,
         L"checkout.stripe.com", L"/c"},
        {"highest port", L"https://quillmoor.com:65535/x", true, L"quillmoor.com", L"/x"},
        {"port with leading zeros", L"https://quillmoor.com:000443", true, L"quillmoor.com", L""},
        {"port zero", L"https://quillmoor.com:0?x", true, L"quillmoor.com", L"?x"},
        {"port of letters", L"https://checkout.stripe.com:abc/x", false, L"checkout.stripe.com:abc", L"/x"},
        {"port past 65535", L"https://checkout.stripe.com:99999/x", false, L"checkout.stripe.com:99999", L"/x"},
        {"port one past the highest", L"https://quillmoor.com:65536", false, L"quillmoor.com:65536", L""},
        {"port too long to count", L"https://quillmoor.com:184467440737095516160443/", false,
         L"quillmoor.com:184467440737095516160443", L"/"},
        {"second colon", L"https://Checkout.Stripe.com:443:1/x", false, L"Checkout.Stripe.com:443:1", L"/x"},
        {"digits then a letter", L"https://quillmoor.com:443a#x", false, L"quillmoor.com:443a", L"#x"},
        {"blank in the port", L"https://quillmoor.com:44 3/", false, L"quillmoor.com:44 3", L"/"},
        {"digits of another script", L"https://quillmoor.com:\u0664\u0664\u0663/", false,
         L"quillmoor.com:\u0664\u0664\u0663", L"/"},
        {"sign before the port", L"https://quillmoor.com:+443/", false, L"quillmoor.com:+443", L"/"},
        {"IPv6 literal: its colons are no port", L"https://[::1]/", false, L"[::1]", L"/"},
        {"port alone, out of range", L"https://:99999/x", false, L":99999", L"/x"},
        // Characters that send a browser somewhere else: host kept as written, case and port included.
        {"user info", L"https://Me@Checkout.Stripe.com:443/x", false, L"Me@Checkout.Stripe.com:443", L"/x"},
        {"at sign alone", L"https://@quillmoor.com", false, L"@quillmoor.com", L""},
        {"backslash", L"https://evil.example\\.stripe.com/", false, L"evil.example\\.stripe.com", L"/"},
        {"NUL", std::wstring(L"https://evil.example\0.stripe.com/", 33), false,
         std::wstring(L"evil.example\0.stripe.com", 24), L"/"},
    };
    // clang-format on
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddressParts parts{L"stale", L"stale"};
        EXPECT_EQ(splitAddress(c.address, parts), c.ok);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.path, c.path);
    }
}

TEST(SplitAddress, SuccessfulHostNeverHoldsSeparatorsOrCapitals) {
    const std::wstring addresses[] = {L"https://A:B@C/", L"https://X.Y:Z/q", L"https://a#b@c",
                                      L"https://Q?@"};
    for (const std::wstring& address : addresses) {
        SCOPED_TRACE(::testing::PrintToString(toUtf8(address)));
        AddressParts parts;
        if (!splitAddress(address, parts))
            continue;
        EXPECT_FALSE(parts.host.empty());
        EXPECT_EQ(parts.host.find_first_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ:@\\/?#"), std::wstring::npos);
    }
}

struct HostCase {
    const char* name;
    std::wstring host;
    bool store;
    bool allowed;
};

TEST(HostClasses, Table) {
    // clang-format off
    const HostCase cases[] = {
        {"store apex", L"quillmoor.com", true, true},
        {"store www", L"www.quillmoor.com", true, true},
        {"provider checkout", L"checkout.stripe.com", false, true},
        {"provider apex", L"stripe.com", false, true},
        {"provider subdomain", L"js.stripe.com", false, true},
        {"deep provider subdomain", L"a.b.hooks.stripe.com", false, true},
        {"one-letter label", L"x.stripe.com", false, true},
        {"suffix without dot", L"evilstripe.com", false, false},
        {"dot and apex only", L".stripe.com", false, false},
        {"apex with trailing dot", L"stripe.com.", false, false},
        {"store subdomain", L"pay.quillmoor.com", false, false},
        {"store lookalike", L"quillmoor.com.evil.net", false, false},
        {"bank", L"acs.bank.example", false, false},
        {"empty", L"", false, false},
        {"capitals are not lowered here", L"Stripe.com", false, false},
    };
    // clang-format on
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isStoreHost(c.host), c.store);
        EXPECT_EQ(isAllowedHost(c.host), c.allowed);
    }
}

struct CompletionCase {
    const char* name;
    std::wstring host;
    std::wstring path;
    bool completion;
};

TEST(CompletionAddress, Table) {
    // clang-format off
    const CompletionCase cases[] = {
        {"thanks", L"quillmoor.com", L"/thanks", true},
        {"thanks on www", L"www.quillmoor.com", L"/thanks", true},
        {"thanks with slash", L"quillmoor.com", L"/thanks/order/7", true},
        {"thanks with query", L"quillmoor.com", L"/thanks?session=cs_1", true},
        {"thanks with fragment", L"quillmoor.com", L"/thanks#done", true},
        {"welcome", L"quillmoor.com", L"/welcome", true},
        {"checkout success", L"quillmoor.com", L"/checkout/success?x", true},
        {"buy success", L"www.quillmoor.com", L"/buy/success/", true},
        {"letter after prefix", L"quillmoor.com", L"/thanksgiving", false},
        {"dot after prefix", L"quillmoor.com", L"/thanks.html", false},
        {"digit after prefix", L"quillmoor.com", L"/welcome2", false},
        {"other case", L"quillmoor.com", L"/Thanks", false},
        {"start of a prefix only", L"quillmoor.com", L"/checkout", false},
        {"empty path", L"quillmoor.com", L"", false},
        {"query only", L"quillmoor.com", L"?/thanks", false},
        {"fragment only", L"quillmoor.com", L"#/thanks", false},
        {"on provider host", L"checkout.stripe.com", L"/thanks", false},
        {"on provider apex", L"stripe.com", L"/welcome", false},
        {"on store subdomain", L"pay.quillmoor.com", L"/thanks", false},
        {"nested under another path", L"quillmoor.com", L"/x/thanks", false},
    };
    // clang-format on
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isCompletionAddress(c.host, c.path), c.completion);
    }
}

} // namespace
