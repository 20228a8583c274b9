/*
 * Tests which navigations decideNavigation lets through, refuses or takes as the end of the
 * process, and when endExcursionIfAllowed closes an excursion. Both work on the global
 * checkoutState, and the fake platform supplies the shown page and collects the status lines. The
 * table tests go through runRows, which sets up state afresh for each row, makes one call and
 * compares the result, the lines, the flags and whether the shown page was read. The lifecycle
 * tests reset once and then chain calls, so there the flags carry over from step to step and the
 * order of the calls matters.
 */
#include <gtest/gtest.h>

#include <optional>

#include "policy/navigation.h"
#include "state/checkout_state.h"
#include "tests/unit/fake_platform.h"

namespace {

// The first two are return values of decideNavigation, true and false. The last is no return at
// all: the call throws ProcessEnded with ExitCode::completed.
enum class Outcome { allow, refuse, complete };

// On an allowed host. As the default shown page of a Row, it lets a redirect or a script
// navigation to a foreign host begin an excursion.
constexpr std::wstring_view checkoutPage = L"https://checkout.stripe.com/c/pay/cs_live_1";
// Off the allowed hosts, so it passes only under the excursion rule, and a load of it does not end
// an excursion.
constexpr std::wstring_view bankPage = L"https://acs.bank.example/challenge";

// One call with the state before it and what must follow. The defaults describe a plain click on
// the checkout page, with no excursion running, that is allowed, writes nothing and changes no
// flag. Rows name only what differs, and designated initializers must keep the order of
// declaration, so moving a field here breaks the rows that use it.
struct Row {
    const char* name;
    // State before the call.
    bool loadingPagePending = false;
    // On by default, so a row in any table that opens an ordinary store page gets a CANCELHINT
    // line, unless it turns this off or sets cancelHintSent.
    bool startIsOffStore = true;
    bool excursionActive = false;
    bool cancelHintSent = false;
    // nullopt means the page cannot be had, while an empty string is a page read with an empty
    // address. The tables have a row for each, and both lead to a refusal.
    std::optional<std::wstring> shownPage = std::wstring(checkoutPage);
    // The request. Without a reader the caller has no page shown to tell of, whatever the view would say.
    bool withReader = true;
    std::wstring address;
    bool isRedirected = false;
    bool isUserInitiated = true;
    // What must follow.
    Outcome outcome = Outcome::allow;
    // The complete list in order, not a subset. A row that leaves it out claims that nothing was
    // written.
    std::vector<std::string> lines = {};
    // The flag's value after the call, not whether it changed. A row that starts with
    // excursionActive and expects it to last must set this as well, since the default is false.
    bool excursionAfter = false;
    bool cancelHintAfter = false;
    // True if the shown page must be read at least once, false if it must not be read at all. This
    // pins down which decisions depend on the page and which are settled without it.
    bool asksShownPage = false;
};

// Runs the rows one after another in the same process. It checks the excursion and cancel hint
// flags after the call, but not loadingPagePending or startIsOffStore, so a change to those would
// go unnoticed here.
void runRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Has to come before the row's values are set. Without it the status lines and page reads
        // of the row before would count towards this one.
        fake::reset();
        // A reference to the global, not a copy: the values set here are those the call sees, and
        // its changes are read back through the same name below.
        CheckoutState& state = checkoutState;
        state.loadingPagePending = row.loadingPagePending;
        state.startIsOffStore = row.startIsOffStore;
        state.excursionActive = row.excursionActive;
        state.cancelHintSent = row.cancelHintSent;
        fake::shownPage = row.shownPage;

        // Stays empty when the call returns. It is what tells a refusal from an ended process, as
        // allowed is false in both cases.
        std::optional<ExitCode> ended;
        bool allowed = false;
        // Catching ProcessEnded here lets the checks on lines and flags below run for completed
        // rows too. Any other exception is left to GoogleTest and fails the whole test, with the
        // remaining rows not run.
        try {
            allowed = decideNavigation({row.address, row.isRedirected, row.isUserInitiated,
                                        row.withReader ? fake::readShownPage : nullptr});
        } catch (const ProcessEnded& end) {
            ended = end.code;
        }
        switch (row.outcome) {
        case Outcome::allow:
            EXPECT_FALSE(ended.has_value());
            EXPECT_TRUE(allowed);
            break;
        case Outcome::refuse:
            EXPECT_FALSE(ended.has_value());
            EXPECT_FALSE(allowed);
            break;
        case Outcome::complete:
            // An empty optional never equals a value, so a call that returned normally fails here,
            // whatever it returned.
            EXPECT_EQ(ended, ExitCode::completed);
            break;
        }
        EXPECT_EQ(fake::statusLines, row.lines);
        EXPECT_EQ(state.excursionActive, row.excursionAfter);
        EXPECT_EQ(state.cancelHintSent, row.cancelHintAfter);
        // Only read or not read is compared. A decision that reads the page twice passes as well.
        EXPECT_EQ(fake::shownPageReads > 0, row.asksShownPage);
    }
}

TEST(DecideNavigation, AddressesBeforeTheSplit) {
    // clang-format off
    runRows({
        {.name = "about:blank", .address = L"about:blank"},
        {.name = "about:blank while loading page pending", .loadingPagePending = true, .address = L"about:blank"},
        {.name = "about:blank during excursion", .excursionActive = true, .address = L"about:blank",
         .excursionAfter = true},
        {.name = "about:blank with more", .address = L"about:blankx", .outcome = Outcome::refuse,
         .lines = {"BLOCKED scheme"}},
        {.name = "about:blank in capitals", .address = L"About:Blank", .outcome = Outcome::refuse,
         .lines = {"BLOCKED scheme"}},
        {.name = "loading page while pending", .loadingPagePending = true,
         .address = L"data:text/html;charset=utf-8,%3C!doctype"},
        {.name = "loading page after it is done", .address = L"data:text/html,hi", .outcome = Outcome::refuse,
         .lines = {"BLOCKED scheme"}},
        {.name = "other data type while pending", .loadingPagePending = true, .address = L"data:image/png;base64,",
         .outcome = Outcome::refuse, .lines = {"BLOCKED scheme"}},
        {.name = "data in capitals while pending", .loadingPagePending = true, .address = L"DATA:text/html,x",
         .outcome = Outcome::refuse, .lines = {"BLOCKED scheme"}},
        {.name = "empty address", .address = L"", .outcome = Outcome::refuse, .lines = {"BLOCKED scheme"}},
        {.name = "plain http to the store", .address = L"http://quillmoor.com/thanks", .outcome = Outcome::refuse,
         .lines = {"BLOCKED scheme"}},
        {.name = "javascript", .address = L"javascript:alert(1)", .outcome = Outcome::refuse,
         .lines = {"BLOCKED scheme"}},
        {.name = "at sign in host", .address = L"https://checkout.stripe.com@evil.example/",
         .outcome = Outcome::refuse, .lines = {"BLOCKED scheme"}},
        {.name = "empty host", .address = L"https:///thanks", .outcome = Outcome::refuse,
         .lines = {"BLOCKED scheme"}},
        {.name = "unsplittable during excursion, redirected", .excursionActive = true,
         .address = L"http://acs.bank.example/", .isRedirected = true, .outcome = Outcome::refuse,
         .lines = {"BLOCKED scheme"}, .excursionAfter = true},
    });
    // clang-format on
}

// A completion path on a store host ends the process before other rules have a say. The rows run
// with startIsOffStore on and no hint sent, yet COMPLETED is the only line, so completion is
// decided ahead of the cancel hint. An excursion flag that was on stays on, as nothing clears it
// first. The host is matched without regard to case and with its port cut: QUILLMOOR.com:443
// counts as the store. The same path on the provider's host means nothing special.
TEST(DecideNavigation, CompletionEndsTheProcessWhateverTheFlags) {
    // clang-format off
    runRows({
        {.name = "thanks", .address = L"https://quillmoor.com/thanks?session=1", .outcome = Outcome::complete,
         .lines = {"COMPLETED"}},
        {.name = "during excursion, user click", .excursionActive = true,
         .address = L"https://www.quillmoor.com/welcome", .outcome = Outcome::complete, .lines = {"COMPLETED"},
         .excursionAfter = true},
        {.name = "no cancel hint before it even if never sent", .startIsOffStore = true,
         .address = L"https://QUILLMOOR.com:443/buy/success", .outcome = Outcome::complete,
         .lines = {"COMPLETED"}},
        {.name = "while loading page pending", .loadingPagePending = true,
         .address = L"https://quillmoor.com/checkout/success", .outcome = Outcome::complete,
         .lines = {"COMPLETED"}},
        {.name = "completion path on provider is just allowed", .address = L"https://checkout.stripe.com/thanks"},
    });
    // clang-format on
}

// The hint needs three things together: a start off the store, a page on a store host, and no hint
// sent yet. It is written once and then remembered in cancelHintSent. It is a report and not a
// verdict: the navigation is allowed with or without it, and a running excursion is left as it
// was.
TEST(DecideNavigation, CancelHint) {
    // clang-format off
    runRows({
        {.name = "first store page after off-store start", .startIsOffStore = true,
         .address = L"https://quillmoor.com/cart", .lines = {"CANCELHINT"}, .cancelHintAfter = true},
        {.name = "www host counts too", .startIsOffStore = true, .address = L"https://www.quillmoor.com/",
         .lines = {"CANCELHINT"}, .cancelHintAfter = true},
        {.name = "second store page writes nothing", .startIsOffStore = true, .cancelHintSent = true,
         .address = L"https://quillmoor.com/cart", .cancelHintAfter = true},
        {.name = "store start never hints", .startIsOffStore = false, .address = L"https://quillmoor.com/cart"},
        {.name = "provider page does not hint", .startIsOffStore = true, .address = L"https://stripe.com/"},
        {.name = "hint during an excursion, which goes on", .startIsOffStore = true, .excursionActive = true,
         .address = L"https://quillmoor.com/cart", .lines = {"CANCELHINT"}, .excursionAfter = true,
         .cancelHintAfter = true},
    });
    // clang-format on
}

// An allowed host passes even by a plain click and without reading the shown page, so a shown page
// that cannot be had does no harm here. Going back to the provider does not end the excursion at
// this point; that waits for endExcursionIfAllowed.
TEST(DecideNavigation, AllowedHostsPassAndLeaveTheExcursionAlone) {
    // clang-format off
    runRows({
        {.name = "checkout by click", .address = std::wstring(checkoutPage)},
        {.name = "provider subdomain", .address = L"https://js.stripe.com/v3"},
        {.name = "during excursion stays active", .excursionActive = true,
         .address = L"https://checkout.stripe.com/back", .excursionAfter = true},
        {.name = "no page shown needed", .shownPage = std::nullopt, .address = L"https://stripe.com/"},
    });
    // clang-format on
}

// Foreign https hosts. Outside an excursion, one passes only if the move is a redirect or not the
// user's, and the shown page is on an allowed host; that begins the excursion. During an
// excursion, redirects and script moves pass without a page read. A plain click then passes only
// from a shown page that splits and is itself off the allowed hosts, so a click on the bank's page
// goes through and the same click on the provider's page does not. No reader or an unreadable page
// refuses wherever the page is needed. A refusal never ends a running excursion.
TEST(DecideNavigation, ExcursionRule) {
    // clang-format off
    runRows({
        {.name = "click from checkout to bank refused", .address = std::wstring(bankPage), .isUserInitiated = true,
         .outcome = Outcome::refuse, .lines = {"BLOCKED acs.bank.example"}, .asksShownPage = true},
        {.name = "redirect from checkout starts excursion", .address = std::wstring(bankPage), .isRedirected = true,
         .excursionAfter = true, .asksShownPage = true},
        {.name = "user-started redirect starts excursion", .address = std::wstring(bankPage),
         .isRedirected = true, .isUserInitiated = true, .excursionAfter = true, .asksShownPage = true},
        {.name = "script navigation from checkout starts excursion", .address = std::wstring(bankPage),
         .isUserInitiated = false, .excursionAfter = true, .asksShownPage = true},
        {.name = "from a store page", .shownPage = L"https://www.quillmoor.com/cart", .address = std::wstring(bankPage),
         .isUserInitiated = false, .excursionAfter = true, .asksShownPage = true},
        {.name = "during excursion, redirect, page not asked", .excursionActive = true, .shownPage = std::nullopt,
         .address = L"https://other.bank.example/", .isRedirected = true, .excursionAfter = true},
        {.name = "during excursion, script, page not asked", .excursionActive = true,
         .shownPage = std::wstring(bankPage), .address = L"https://other.bank.example/", .isUserInitiated = false,
         .excursionAfter = true},
        {.name = "during excursion, click from the provider's page refused, excursion goes on",
         .excursionActive = true, .address = L"https://other.bank.example/", .outcome = Outcome::refuse,
         .lines = {"BLOCKED other.bank.example"}, .excursionAfter = true, .asksShownPage = true},
        {.name = "during excursion, click from a store page refused", .excursionActive = true,
         .shownPage = L"https://www.quillmoor.com/cart", .address = L"https://evil.example/",
         .outcome = Outcome::refuse, .lines = {"BLOCKED evil.example"}, .excursionAfter = true,
         .asksShownPage = true},
        {.name = "during excursion, click on the partner's page passes", .excursionActive = true,
         .shownPage = std::wstring(bankPage), .address = L"https://login.bank.example/start",
         .excursionAfter = true, .asksShownPage = true},
        {.name = "during excursion, form posted on the partner's page to its own host", .excursionActive = true,
         .shownPage = L"https://acs.bank.example:8443/login", .address = L"https://acs.bank.example/confirm",
         .excursionAfter = true, .asksShownPage = true},
        {.name = "during excursion, click on the partner's page, plain http", .excursionActive = true,
         .shownPage = std::wstring(bankPage), .address = L"http://acs.bank.example/confirm",
         .outcome = Outcome::refuse, .lines = {"BLOCKED scheme"}, .excursionAfter = true},
        {.name = "during excursion, click, shown page cannot be had", .excursionActive = true,
         .shownPage = std::nullopt, .address = L"https://other.bank.example/", .outcome = Outcome::refuse,
         .lines = {"BLOCKED other.bank.example"}, .excursionAfter = true, .asksShownPage = true},
        {.name = "during excursion, click, shown page does not split", .excursionActive = true,
         .shownPage = L"about:blank", .address = L"https://other.bank.example/", .outcome = Outcome::refuse,
         .lines = {"BLOCKED other.bank.example"}, .excursionAfter = true, .asksShownPage = true},
        {.name = "during excursion, click, shown page on plain http", .excursionActive = true,
         .shownPage = L"http://acs.bank.example/", .address = L"https://other.bank.example/",
         .outcome = Outcome::refuse, .lines = {"BLOCKED other.bank.example"}, .excursionAfter = true,
         .asksShownPage = true},
        {.name = "during excursion, click, no reader", .excursionActive = true, .withReader = false,
         .address = L"https://other.bank.example/", .outcome = Outcome::refuse,
         .lines = {"BLOCKED other.bank.example"}, .excursionAfter = true},
        {.name = "outside an excursion, click on a foreign page refused", .shownPage = std::wstring(bankPage),
         .address = L"https://login.bank.example/", .outcome = Outcome::refuse,
         .lines = {"BLOCKED login.bank.example"}, .asksShownPage = true},
        {.name = "shown page off the allowed hosts", .shownPage = std::wstring(bankPage),
         .address = L"https://evil.example/", .isRedirected = true, .outcome = Outcome::refuse,
         .lines = {"BLOCKED evil.example"}, .asksShownPage = true},
        {.name = "shown page does not split", .shownPage = L"about:blank", .address = L"https://evil.example/",
         .isUserInitiated = false, .outcome = Outcome::refuse, .lines = {"BLOCKED evil.example"},
         .asksShownPage = true},
        {.name = "shown page cannot be had", .shownPage = std::nullopt, .address = L"https://evil.example/",
         .isRedirected = true, .outcome = Outcome::refuse, .lines = {"BLOCKED evil.example"},
         .asksShownPage = true},
        {.name = "shown page empty", .shownPage = L"", .address = L"https://evil.example/", .isRedirected = true,
         .outcome = Outcome::refuse, .lines = {"BLOCKED evil.example"}, .asksShownPage = true},
        {.name = "no reader in the request: no page shown", .withReader = false, .address = L"https://evil.example/",
         .isRedirected = true, .outcome = Outcome::refuse, .lines = {"BLOCKED evil.example"}},
        {.name = "no reader during an excursion: none needed", .excursionActive = true, .withReader = false,
         .address = L"https://evil.example/", .isRedirected = true, .excursionAfter = true},
        {.name = "shown page with user info", .shownPage = L"https://x@checkout.stripe.com/",
         .address = L"https://evil.example/", .isUserInitiated = false, .outcome = Outcome::refuse,
         .lines = {"BLOCKED evil.example"}, .asksShownPage = true},
        {.name = "blocked host lowered and port cut", .address = L"https://Evil.EXAMPLE:8443/Path",
         .outcome = Outcome::refuse, .lines = {"BLOCKED evil.example"}, .asksShownPage = true},
        {.name = "blocked host in UTF-8", .address = L"https://b\u00FCcher.example/", .outcome = Outcome::refuse,
         .lines = {"BLOCKED b\xC3\xBC" "cher.example"}, .asksShownPage = true},
        {.name = "store subdomain is not allowed", .address = L"https://pay.quillmoor.com/thanks",
         .outcome = Outcome::refuse, .lines = {"BLOCKED pay.quillmoor.com"}, .asksShownPage = true},
    });
    // clang-format on
}

TEST(EndExcursion, OnlyALoadOnAnAllowedHostEndsIt) {
    // clang-format off
    const struct {
        const char* name;
        std::wstring source;
        bool activeAfter;
    } rows[] = {
        {"checkout page", std::wstring(checkoutPage), false},
        {"store page", L"https://www.quillmoor.com/x", false},
        {"bank page", std::wstring(bankPage), true},
        {"unsplittable", L"about:blank", true},
        {"empty", L"", true},
        {"user info", L"https://u@stripe.com/", true},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake::reset();
        // Set again for each row, because the rows on allowed hosts clear it.
        checkoutState.excursionActive = true;
        endExcursionIfAllowed(row.source);
        EXPECT_EQ(checkoutState.excursionActive, row.activeAfter);
        // Ending an excursion is silent: it must not write a status line, whether or not the flag
        // changes.
        EXPECT_TRUE(fake::statusLines.empty());
    }
}

// A whole 3-D Secure detour, in order: off to the bank by redirect, pages there, back to the provider, then
// a click to a foreign host is refused again.
TEST(DecideNavigation, ExcursionLifecycle) {
    fake::reset();
    CheckoutState& state = checkoutState;
    state.loadingPagePending = false;
    // The fake view does not follow the navigations decided below. Each test moves this by hand,
    // after the decision and before the load is reported, which is the order a real page change
    // would have.
    fake::shownPage = std::wstring(checkoutPage);

    // The fields are address, redirected, started by the user, and reader. A redirect from the
    // checkout page is what begins the excursion.
    EXPECT_TRUE(decideNavigation({bankPage, true, false, fake::readShownPage}));
    EXPECT_TRUE(state.excursionActive);
    fake::shownPage = std::wstring(bankPage);
    // The bank's page has loaded, but it is off the allowed hosts, so the excursion must outlast
    // it.
    endExcursionIfAllowed(bankPage);
    EXPECT_TRUE(state.excursionActive);
    // Another foreign host, neither redirected nor the user's. It passes because an excursion is
    // running.
    EXPECT_TRUE(decideNavigation({L"https://acs2.bank.example/step", false, false, fake::readShownPage}));
    EXPECT_TRUE(decideNavigation({checkoutPage, true, false, fake::readShownPage}));
    EXPECT_TRUE(state.excursionActive) << "starting back is not arriving back";
    fake::shownPage = std::wstring(checkoutPage);
    // Only this load, after the decision to go back, clears the flag.
    endExcursionIfAllowed(checkoutPage);
    EXPECT_FALSE(state.excursionActive);
    EXPECT_FALSE(decideNavigation({L"https://evil.example/", false, true, fake::readShownPage}));
    // Covers the whole run: the one line is from the last call, so the steps before it must have
    // written nothing.
    EXPECT_EQ(fake::statusLines, std::vector<std::string>{"BLOCKED evil.example"});
}

// A bank redirect, in order: the provider's redirect address, a hub where the customer picks a bank by a
// click, the bank's log-in posted by a click, back by redirects; then the customer's click off the provider's
// page is refused again.
TEST(DecideNavigation, BankRedirectLifecycle) {
    fake::reset();
    CheckoutState& state = checkoutState;
    state.loadingPagePending = false;
    constexpr std::wstring_view hub = L"https://hub.bank.example/pick";
    constexpr std::wstring_view login = L"https://login.bank.example/start";
    fake::shownPage = std::wstring(checkoutPage);

    // A click, yet it passes because the provider's subdomain is an allowed host. The shown page
    // stays the checkout page, since this address only redirects onwards.
    EXPECT_TRUE(decideNavigation({L"https://hooks.stripe.com/redirect/1", false, true, fake::readShownPage}));
    // Marked as the user's and redirected at once. The redirect is enough for it not to count as a
    // plain click, so the excursion begins.
    EXPECT_TRUE(decideNavigation({hub, true, true, fake::readShownPage}));
    EXPECT_TRUE(state.excursionActive);
    // Must be in place before the next click. With the checkout page still shown, that click would
    // be refused although the excursion is running.
    fake::shownPage = std::wstring(hub);
    endExcursionIfAllowed(hub);
    EXPECT_TRUE(decideNavigation({login, false, true, fake::readShownPage})) << "the customer picks a bank";
    fake::shownPage = std::wstring(login);
    endExcursionIfAllowed(login);
    // Posting the log-in form is again a click, allowed because the shown page is now the bank's
    // own.
    EXPECT_TRUE(decideNavigation({L"https://login.bank.example/confirm", false, true, fake::readShownPage}));
    // Back on an allowed host, but only as a redirect address. The excursion goes on until the
    // checkout page itself has loaded.
    EXPECT_TRUE(decideNavigation(
        {L"https://hooks.stripe.com/redirect/1/complete", true, false, fake::readShownPage}));
    fake::shownPage = std::wstring(checkoutPage);
    endExcursionIfAllowed(checkoutPage);
    EXPECT_FALSE(state.excursionActive);
    // The same address passed earlier as a redirect. Now it is a plain click from the provider's
    // page with no excursion running.
    EXPECT_FALSE(decideNavigation({hub, false, true, fake::readShownPage}));
    EXPECT_EQ(fake::statusLines, std::vector<std::string>{"BLOCKED hub.bank.example"});
}

// A pop-up asked for on the provider's page is judged as no one's move and begins an excursion; the view then
// opens it in place by its own Navigate, which WebView2 reports as the user's, from the provider's page still
// shown: refused.
TEST(DecideNavigation, ForeignPopUpFromTheProvidersPageStaysRefused) {
    fake::reset();
    CheckoutState& state = checkoutState;
    state.loadingPagePending = false;
    fake::shownPage = std::wstring(checkoutPage);
    // Not redirected and not the user's, from an allowed page: this passes and sets
    // excursionActive. The shown page is deliberately not moved afterwards, as nothing has loaded
    // yet.
    EXPECT_TRUE(decideNavigation({L"https://evil.example/", false, false, fake::readShownPage}));
    // The excursion is running, but a click during one is judged by the shown page, which is still
    // the provider's, so the flag set by the call before does not help it through.
    EXPECT_FALSE(decideNavigation({L"https://evil.example/", false, true, fake::readShownPage}));
    EXPECT_EQ(fake::statusLines, std::vector<std::string>{"BLOCKED evil.example"});
}

} // namespace
