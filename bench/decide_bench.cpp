// The navigation decision on its own, natively: nanoseconds per decideNavigation call, split included, on a
// mix of the addresses a checkout meets. The platform seams are the unit tests' fakes (status lines are kept
// in a vector, the shown page is a fixed checkout page), so a refusal's cost includes building its line but
// not writing it to a pipe. Completion addresses are left out: the fake ends the "process" with an exception.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "policy/navigation.h"
#include "state/checkout_state.h"
#include "tests/unit/fake_platform.h"

namespace {

struct Kind {
    const char* name;
    std::vector<NavigationRequest> requests;
};

// The view's side of every request: the fixed page shown.
std::vector<Kind> withShownPageReader(std::vector<Kind> kinds) {
    for (Kind& kind : kinds)
        for (NavigationRequest& request : kind.requests)
            request.readShownPage = fake::readShownPage;
    return kinds;
}

// Each kind as a checkout meets it; the mix takes them in turn, so every kind weighs the same.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = withShownPageReader({
        {"checkout",
         {{L"https://checkout.stripe.com/c/pay/cs_live_a1B2c3D4e5F6g7H8i9J0#fidkdWxOYHwnPyd1blpxYHZxWjA0TDxV",
           false, true},
          {L"https://checkout.stripe.com/c/pay/cs_live_b7Y6x5W4v3U2t1S0", true, false},
          {L"https://js.stripe.com/v3/"
           L"m-outer-93afeeb17bc37e711759584dbfc50d47.html#url=https%3A%2F%2Fcheckout",
           false, false},
          {L"https://m.stripe.network/inner.html#url=https%3A%2F%2Fcheckout.stripe.com", false, false},
          {L"https://hooks.stripe.com/3d_secure_2/hosted?merchant=acct_1&publishable_key=pk_live_x", true,
           false}}},
        {"bank",
         {{L"https://acs.bank.example/challenge?txid=00ab12cd34ef56&lang=en", true, false},
          {L"https://secure5.arcot.com/acspage/cap?RID=35&VAA=B", false, false},
          {L"https://3ds.natwest.com:8443/acs/v2/challenge", true, true},
          {L"https://idcheck.acs.touchtechpayments.com/v1/payerAuthentication?paymentRequestId=1", false,
           false}}},
        {"store",
         {{L"https://quillmoor.com/cart", false, true},
          {L"https://www.quillmoor.com/shop/fountain-pens?colour=teal&sort=price", false, true},
          {L"https://WWW.Quillmoor.COM:443/account/orders", true, false}}},
        {"junk",
         {{L"http://quillmoor.com/cart", false, true},
          {L"javascript:alert(document.cookie)", false, true},
          {L"data:text/plain;base64,SGVsbG8=", false, false},
          {L"https://checkout.stripe.com@evil.example/c/pay", false, true},
          {L"https://evil.example/phish?next=https://checkout.stripe.com/", false, true},
          {L"", false, false},
          {L"file:///C:/Windows/win.ini", false, true}}},
    });
    return all;
}

void startState() {
    fake::reset();
    // Mid-checkout: the loading page is gone, the start was the provider's page, the hint already written.
    checkoutState.loadingPagePending = false;
    checkoutState.startIsOffStore = true;
    checkoutState.cancelHintSent = true;
    fake::shownPage = L"https://checkout.stripe.com/c/pay/cs_live_a1B2c3D4e5F6g7H8i9J0";
}

void decideAll(benchmark::State& state, const std::vector<const NavigationRequest*>& requests) {
    startState();
    size_t next = 0;
    size_t allowed = 0;
    for (auto _ : state) {
        // Every call starts outside an excursion, so a foreign host always asks for the page shown: the
        // dearer road, taken at least once per excursion in a real checkout.
        checkoutState.excursionActive = false;
        bool allow = decideNavigation(*requests[next]);
        benchmark::DoNotOptimize(allow);
        allowed += allow;
        if (++next == requests.size()) {
            next = 0;
            fake::statusLines.clear(); // kept bounded; a few clears per thousand calls
        }
    }
    state.counters["allowed"] = benchmark::Counter(double(allowed) / double(state.iterations()));
}

void decideKind(benchmark::State& state, const Kind* kind) {
    std::vector<const NavigationRequest*> requests;
    for (const NavigationRequest& request : kind->requests)
        requests.push_back(&request);
    decideAll(state, requests);
}

void decideMix(benchmark::State& state) {
    std::vector<const NavigationRequest*> requests;
    size_t longest = 0;
    for (const Kind& kind : kinds())
        longest = std::max(longest, kind.requests.size());
    for (size_t i = 0; i < longest; ++i) {
        for (const Kind& kind : kinds())
            requests.push_back(&kind.requests[i % kind.requests.size()]);
    }
    decideAll(state, requests);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("decide/mix", decideMix);
    for (const Kind& kind : kinds())
        benchmark::RegisterBenchmark((std::string("decide/") + kind.name).c_str(), decideKind, &kind);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
