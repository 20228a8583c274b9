/*
 * Runs acceptStartAddress over a table of addresses and passes the host of a refused one on to
 * endCheckout, whose BLOCKED line must name it. The end of the process surfaces here as a
 * ProcessEnded exception, and the fake platform holds the status lines that are compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/start_check.h"
#include "state/checkout_state.h"
#include "state/endings.h"
#include "tests/unit/fake_platform.h"

namespace {

TEST(AcceptStartAddress, Table) {
    // clang-format off
    const struct {
        const char* name;
        const wchar_t* address;
        bool accepted;
        // True for the payment provider's hosts and false for the store's own.
        bool offStore;                   // when accepted
        // Without an https address the host stays empty, so the line ends after "BLOCKED" and its
        // blank.
        std::vector<std::string> lines;
    } rows[] = {
        {"the provider's checkout", L"https://checkout.stripe.com/c/pay/cs_1", true, true, {}},
        {"a provider subdomain", L"https://pay.stripe.com/x", true, true, {}},
        {"the store itself", L"https://www.quillmoor.com/cart", true, false, {}},
        {"the store's apex, capitals and a port", L"https://QUILLMOOR.com:443/", true, false, {}},
        {"a foreign host: named", L"https://evil.example/pay", false, false, {"BLOCKED evil.example"}},
        {"a look-alike host", L"https://stripe.com.evil.example/", false, false, {"BLOCKED stripe.com.evil.example"}},
        {"plain http: no host named", L"http://checkout.stripe.com/", false, false, {"BLOCKED "}},
        {"no address at all", L"not an address", false, false, {"BLOCKED "}},
        {"a port no browser reads: the host as written", L"https://checkout.stripe.com:99999/", false, false,
         {"BLOCKED checkout.stripe.com:99999"}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The whole of statusLines is compared below, so lines left by an earlier row would fail
        // this one.
        fake::reset();
        std::wstring host;
        bool accepted = acceptStartAddress(row.address, host);
        EXPECT_EQ(accepted, row.accepted);
        // A refused start ends the checkout, naming the host the check gave.
        if (!accepted) {
            try {
                // Caught inside the loop, as the exception would otherwise skip the checks below
                // and the remaining rows.
                endCheckout({.cause = EndCause::startRefused, .host = host});
            } catch (const ProcessEnded& end) {
                EXPECT_EQ(end.code, ExitCode::checkoutFailed);
            }
        }
        EXPECT_EQ(fake::statusLines, row.lines);
        if (row.accepted) {
            EXPECT_EQ(checkoutState.startIsOffStore, row.offStore);
        }
    }
}

} // namespace
