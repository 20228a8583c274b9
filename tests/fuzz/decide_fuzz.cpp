// The navigation decision on arbitrary addresses, flags, state and page shown: at most one status line per
// call, and an answer that matches the policy as stated independently here.

#include <cstdlib>
#include <optional>

#include "policy/address.h"
#include "policy/navigation.h"
#include "report/text_encoding.h"
#include "state/checkout_state.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/unit/fake_platform.h"

namespace {

// Aborts rather than asserts, so the check also holds in builds with NDEBUG, and the fuzzer keeps
// the input as a crash.
void require(bool condition) {
    if (!condition)
        std::abort();
}

// No line means the call must print nothing; excursionAfter is not compared for complete, where
// the process has ended.
struct Expected {
    enum { allow, refuse, complete } outcome;
    std::optional<std::string> line;
    bool excursionAfter;
};

// The order of the cases matters: completion is tested before the allowed hosts, because a
// completion address lies on a store host, which is itself allowed.
Expected expectedFor(const CheckoutState& before, std::wstring_view address, bool redirected, bool user) {
    if (address == L"about:blank" ||
        (before.loadingPagePending && address.substr(0, 14) == std::wstring_view(L"data:text/html")))
        return {Expected::allow, std::nullopt, before.excursionActive};
    AddressParts parts;
    if (!splitAddress(address, parts))
        return {Expected::refuse, "BLOCKED scheme", before.excursionActive};
    if (isCompletionAddress(parts.host, parts.path))
        return {Expected::complete, "COMPLETED", before.excursionActive};
    if (isAllowedHost(parts.host)) {
        // The hint is due once, and only when a checkout that started off the store reaches a
        // store host.
        bool hint = before.startIsOffStore && isStoreHost(parts.host) && !before.cancelHintSent;
        return {Expected::allow, hint ? std::optional<std::string>("CANCELHINT") : std::nullopt,
                before.excursionActive};
    }
    AddressParts shown;
    bool shownSplits = fake::shownPage && splitAddress(*fake::shownPage, shown);
    // A running excursion counts as coming from an allowed page whatever is shown, so redirects
    // and moves the customer did not make carry it on.
    bool fromAllowed = before.excursionActive || (shownSplits && isAllowedHost(shown.host));
    if (fromAllowed && (redirected || !user))
        return {Expected::allow, std::nullopt, true};
    // During an excursion the customer's own move passes from a partner's page, never from an allowed one.
    if (before.excursionActive && shownSplits && !isAllowedHost(shown.host))
        return {Expected::allow, std::nullopt, true};
    return {Expected::refuse, "BLOCKED " + toUtf8(parts.host), before.excursionActive};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    fake::reset();
    // One bit per flag: 0x25 is 1 + 4 + 32, a pending loading page, an active excursion and the
    // customer's own move.
    std::uint8_t flags = data[0];
    CheckoutState& state = checkoutState;
    state.loadingPagePending = flags & 1;
    state.startIsOffStore = flags & 2;
    state.excursionActive = flags & 4;
    state.cancelHintSent = flags & 8;
    bool redirected = flags & 16;
    bool user = flags & 32;

    // The rest: the address, then (after a 0xFE byte) the address of the page shown.
    std::size_t split = 1;
    // For the bytes flags, 'a', 0xFE, 'b', split stops at 2: the address is "a" and the page shown
    // "b". Without a 0xFE, split reaches size and no page is shown.
    while (split < size && data[split] != 0xFE)
        ++split;
    std::wstring address = addressFrom(data + 1, split - 1);
    if (split < size && (flags & 64))
        fake::shownPage = addressFrom(data + split + 1, size - split - 1);

    // A copy, since state refers to the global that decideNavigation changes.
    CheckoutState before = state;
    Expected expected = expectedFor(before, address, redirected, user);
    bool ended = false;
    bool allowed = false;
    try {
        // Here the process's end arrives as a ProcessEnded exception, so the run can go on to
        // check it.
        allowed = decideNavigation({address, redirected, user, fake::readShownPage});
    } catch (const ProcessEnded& end) {
        ended = true;
        require(end.code == ExitCode::completed);
    }
    require(fake::statusLines.size() <= 1);
    require(expected.line ? fake::statusLines == std::vector<std::string>{*expected.line}
                          : fake::statusLines.empty());
    switch (expected.outcome) {
    case Expected::allow:
        require(!ended && allowed);
        break;
    case Expected::refuse:
        require(!ended && !allowed);
        break;
    case Expected::complete:
        require(ended);
        return 0;
    }
    require(state.excursionActive == expected.excursionAfter);
    // The flag is never cleared, and turns on only in a call that printed the hint.
    require(state.cancelHintSent ==
            (before.cancelHintSent || fake::statusLines == std::vector<std::string>{"CANCELHINT"}));
    return 0;
}
