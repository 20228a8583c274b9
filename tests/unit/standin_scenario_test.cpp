// The stand-in's scenario format: the start-up hops that fail a number of times and then work, the web rule
// that makes a navigation a download, and the calls a scenario refuses; and what its Navigate takes for an
// address. What the runtime does with them is tests/standin's.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "standin/scenario.h"
#include "standin/uri.h"

namespace {

using standin::Hop;
using standin::parseScenario;
using standin::WebRule;
using Outcome = Hop::Outcome;

// A failure HRESULT has its top bit set, so 0x80004005 does not fit a signed 32-bit literal. The
// cast keeps the bits and gives -2147467259, the number one row below writes in decimal.
constexpr std::int32_t hresult(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

// Asks the parsed hop for its answer by attempt number. The hop is read through a const reference,
// so the answer follows from the number passed in and not from how often it was asked.
TEST(StandinScenarioHop, EachAttemptAnsweredAsWritten) {
    // clang-format off
    const struct {
        const char* text;
        // Picks the hop the statement is about. The one not picked must still succeed on attempt
        // 1, which shows that a statement changes just the hop it names.
        bool controller;
        // Stays 0 for null, pending and ok, whose statements carry no HRESULT.
        std::int32_t result;
        // The list runs past the count on purpose, to show what follows. "fail 0x800700AA 3" gives
        // three failures and then success at attempt 4, while a statement without a count is still
        // failing at attempt 6.
        std::vector<Outcome> attempts; // the answers to attempts 1, 2, ...
    } rows[] = {
        {"controller fail 0x80004005 1", true, hresult(0x80004005),
         {Outcome::fail, Outcome::succeed, Outcome::succeed}},
        {"controller fail 0x800700AA 3", true, hresult(0x800700AA),
         {Outcome::fail, Outcome::fail, Outcome::fail, Outcome::succeed}},
        {"controller fail -2147467259", true, hresult(0x80004005),
         {Outcome::fail, Outcome::fail, Outcome::fail, Outcome::fail, Outcome::fail, Outcome::fail}},
        {"controller refuse 0x80004005 2", true, hresult(0x80004005),
         {Outcome::refuse, Outcome::refuse, Outcome::succeed}},
        {"controller null 1", true, 0, {Outcome::null, Outcome::succeed}},
        {"controller null", true, 0, {Outcome::null, Outcome::null, Outcome::null}},
        {"controller pending", true, 0, {Outcome::pending, Outcome::pending}},
        {"environment fail 0x80004005 1", false, hresult(0x80004005), {Outcome::fail, Outcome::succeed}},
        {"environment refuse 0x80070002", false, hresult(0x80070002),
         {Outcome::refuse, Outcome::refuse, Outcome::refuse}},
        {"environment null\t2", false, 0, {Outcome::null, Outcome::null, Outcome::succeed}},
        {"environment ok", false, 0, {Outcome::succeed, Outcome::succeed}},
        // A later line replaces the earlier one whole, its count too.
        {"controller fail 0x80004005 1\ncontroller fail 0x80004004", true, hresult(0x80004004),
         {Outcome::fail, Outcome::fail, Outcome::fail}},
    };
    // clang-format on
    for (const auto& row : rows) {
        // The rows share one loop, so a failed check would not say which text it was about without
        // this trace.
        SCOPED_TRACE(row.text);
        auto parsed = parseScenario(row.text);
        // Lines are counted from 1, so 0 means that the whole text parsed. ASSERT leaves the test
        // function here, because the hop of a text that did not parse would say nothing useful.
        ASSERT_EQ(parsed.errorLine, 0) << parsed.error;
        // Both references point into `parsed`, which must outlive them; it lives until the end of
        // this pass of the loop.
        const Hop& hop = row.controller ? parsed.scenario.controller : parsed.scenario.environment;
        const Hop& other = row.controller ? parsed.scenario.environment : parsed.scenario.controller;
        EXPECT_EQ(hop.result, row.result);
        // The index starts at 0 and attempts at 1, hence the + 1 in the call and in the message.
        for (size_t i = 0; i < row.attempts.size(); ++i)
            EXPECT_EQ(hop.outcomeOf(static_cast<int>(i) + 1), row.attempts[i]) << "attempt " << i + 1;
        EXPECT_EQ(other.outcomeOf(1), Outcome::succeed) << "the other hop is untouched";
    }
}

// A statement is refused in one of two ways: a wrong number of words gives the usage text for that
// hop, and a word that cannot be read as its number gives a message quoting the word.
TEST(StandinScenarioHop, MalformedStatementsNameTheirLine) {
    // clang-format off
    const struct {
        const char* text;
        int line;
        // A count must be at least 1 and fit the range: 4294967295 is 2^32 - 1, which would turn
        // into -1 in a signed 32-bit integer. As pending and ok take no count, "environment
        // pending 2" gets the usage text and not a complaint about the 2.
        const char* error;
    } rows[] = {
        {"controller fail 0x80004005 0", 1, "not a count of attempts: 0"},
        {"controller fail 0x80004005 -1", 1, "not a count of attempts: -1"},
        {"# first\ncontroller null twice", 2, "not a count of attempts: twice"},
        {"environment refuse 0x80070002 4294967295", 1, "not a count of attempts: 4294967295"},
        {"controller fail 0x8000400G 1", 1, "not an HRESULT: 0x8000400G"},
        {"controller fail", 1, "expected: controller ok | pending | null [<times>] | fail <hresult> [<times>] | "
                               "refuse <hresult> [<times>]"},
        {"controller fail 0x80004005 1 2", 1, "expected: controller ok | pending | null [<times>] | "
                                              "fail <hresult> [<times>] | refuse <hresult> [<times>]"},
        {"environment pending 2", 1, "expected: environment ok | pending | null [<times>] | "
                                     "fail <hresult> [<times>] | refuse <hresult> [<times>]"},
        {"environment ok 1", 1, "expected: environment ok | pending | null [<times>] | "
                                "fail <hresult> [<times>] | refuse <hresult> [<times>]"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = parseScenario(row.text);
        EXPECT_EQ(parsed.errorLine, row.line);
        EXPECT_EQ(parsed.error, row.error);
    }
}

// Both patterns match receipt.pdf, and the download rule, which is narrower and written first,
// must be the one that answers. The address /pay matches just the second rule and loads.
TEST(StandinScenarioWeb, DownloadCompletesWithConnectionAborted) {
    auto parsed = parseScenario("web https://shop.test/receipt* download\n"
                                "web https://shop.test/* load\n");
    ASSERT_EQ(parsed.errorLine, 0) << parsed.error;
    const auto& scenario = parsed.scenario;
    WebRule rule = scenario.ruleFor("https://shop.test/receipt.pdf");
    EXPECT_EQ(rule.outcome, WebRule::Outcome::download);
    // The statement gives no status, so the parser has to fill in 9 itself, the connection-aborted
    // status of the test's name.
    EXPECT_EQ(rule.status, 9);
    EXPECT_EQ(scenario.ruleFor("https://shop.test/pay").outcome, WebRule::Outcome::load);
}

// Whether an outcome is valid depends on the statement it stands in: download parses after a web
// pattern in the test above, but is refused as a default, as is pending.
TEST(StandinScenarioWeb, DownloadTakesNoArgumentAndIsNoDefault) {
    // clang-format off
    const struct {
        const char* text;
        // The extra 9 after download makes the statement match no form in the list, so the list
        // itself is the message. The two defaults are well formed but not allowed, and get a
        // message of their own.
        const char* error;
    } rows[] = {
        {"web https://shop.test/a download 9",
         "expected: load | pending | download | http <code> | redirect <address> | fail <status>"},
        {"default download", "a default can only load or fail"},
        {"default pending", "a default can only load or fail"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = parseScenario(row.text);
        EXPECT_EQ(parsed.errorLine, 1);
        EXPECT_EQ(parsed.error, row.error);
    }
    EXPECT_EQ(parseScenario("default http 404").errorLine, 0) << "a default may still answer with a status";
}

// refusalOf answers with the HRESULT a call is refused with, or 0 when the call goes through. Like
// outcomeOf, it takes the number of the call, starting at 1.
TEST(StandinScenarioCall, EachCallAnsweredAsWritten) {
    // clang-format off
    const struct {
        const char* text;
        // The method asked about, which need not be the one in the text: the add_ProcessFailed row
        // asks about add_NavigationStarting and expects 0 twice, so a refusal does not spill over
        // to another method.
        const char* method;
        // Where a method has two lines the first one stands, unlike a hop, where the later line
        // replaces the earlier. For add_NewWindowRequested call 1 gets 0x80004005 from the first
        // line, and call 2 gets 0 because that line's count of 1 is used up; the second line's
        // 0x80004004 does not take over.
        std::vector<std::int32_t> calls; // the answers to calls 1, 2, ...
    } rows[] = {
        {"call Navigate refuse 0x80070057", "Navigate", {hresult(0x80070057), hresult(0x80070057), hresult(0x80070057)}},
        {"call NavigateToString refuse 0x8007139F 1", "NavigateToString", {hresult(0x8007139F), 0, 0}},
        {"call add_NavigationStarting refuse -2147467259 2", "add_NavigationStarting",
         {hresult(0x80004005), hresult(0x80004005), 0}},
        {"call add_ProcessFailed refuse 0x80004005 1", "add_NavigationStarting", {0, 0}},
        {"call add_NewWindowRequested refuse 0x80004005 1\ncall add_NewWindowRequested refuse 0x80004004",
         "add_NewWindowRequested", {hresult(0x80004005), 0}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = parseScenario(row.text);
        ASSERT_EQ(parsed.errorLine, 0) << parsed.error;
        // Asking past the count matters: "refuse -2147467259 2" must refuse calls 1 and 2 and let
        // call 3 through.
        for (size_t i = 0; i < row.calls.size(); ++i)
            EXPECT_EQ(parsed.scenario.refusalOf(row.method, static_cast<int>(i + 1)), row.calls[i])
                << "call " << i + 1;
    }
}

// A refusal needs an HRESULT with its top bit set. 0 and 1 are success codes, and since 0 is also
// how refusalOf says "not refused", such a refusal could not be told from a call that worked.
TEST(StandinScenarioCall, MalformedStatementsNameTheirLine) {
    // clang-format off
    const struct {
        const char* text;
        // Method names are matched with their case, so navigate is refused where Navigate parses,
        // and a real name such as get_Source is refused when it is not among the calls that can
        // fail. The message for a bad count is the one the hops use.
        const char* error;
    } rows[] = {
        {"call Navigate refuse 0x00000000", "not a failure HRESULT: 0x00000000"},
        {"call Navigate refuse 1", "not a failure HRESULT: 1"},
        {"call Navigate fail 0x80004005", "expected: call <method> refuse <hresult> [<times>]"},
        {"call Navigate refuse", "expected: call <method> refuse <hresult> [<times>]"},
        {"call navigate refuse 0x80004005", "not a call that can be refused: navigate"},
        {"call get_Source refuse 0x80004005", "not a call that can be refused: get_Source"},
        {"call Navigate refuse 0x80004005 0", "not a count of attempts: 0"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = parseScenario(row.text);
        EXPECT_EQ(parsed.errorLine, 1);
        EXPECT_EQ(parsed.error, row.error);
    }
}

// What WebView2's Navigate refuses with E_INVALIDARG: a text that is no URI, an http(s) address without a
// host or with a port no browser reads.
TEST(StandinNavigate, TakesWhatParsesAsAUri) {
    // clang-format off
    const struct {
        // The port may be left empty after its colon and goes up to 65535; 65536, letters or a
        // second colon are refused. It is looked for after any user part and after a bracketed
        // IPv6 host, whose own colons must not be taken for a port and whose bracket must be
        // closed.
        const char* uri;
        bool parses;
    } rows[] = {
        {"https://checkout.stripe.com/c/pay", true},
        {"https://checkout.stripe.com:443/c", true},
        {"https://checkout.stripe.com:/c", true},
        {"https://checkout.stripe.com:65535", true},
        {"HTTPS://user:pw@checkout.stripe.com:8443/?q#f", true},
        {"https://[::1]:443/", true},
        {"about:blank", true},
        {"data:text/html;base64,PCFkb2N0eXBlPg==", true},
        {"https://checkout.stripe.com:abc/x", false},
        {"https://checkout.stripe.com:99999/x", false},
        {"https://checkout.stripe.com:65536", false},
        {"https://checkout.stripe.com:443:1/x", false},
        {"https://user@checkout.stripe.com:x/", false},
        {"https://", false},
        {"https:///path", true}, // slashes past the scheme are skipped: the host is "path"
        {"https://:443/", false},
        {"https://[::1/", false},
        {"www.quillmoor.com", false},
        {"", false},
        {":x", false},
        {"1https://quillmoor.com/", false},
        {"ht tps://quillmoor.com/", false},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.uri);
        EXPECT_EQ(standin::parsesAsUri(row.uri), row.parses);
    }
}

} // namespace

namespace {

using standin::PageAction;
using Desktop = PageAction::Desktop;

// What the desktop sends the host window: the DPI with or without Windows' suggested rectangle, the push
// that leaves the window half off its monitor, and the session's end with its flag.
TEST(StandinScenarioDesktop, ChangesAsWritten) {
    // Five desktop actions and one setting for the whole scenario. The session-end line makes no
    // action, so the count below is 5 and not 6.
    auto parsed = parseScenario("on https://shop.test/* after 10 desktop dpi 144\n"
                                "on https://shop.test/* after 20 desktop dpi 96 -300 40 276 839\n"
                                "on https://shop.test/* after 30 desktop move -300 -0x10\n"
                                "on https://shop.test/* after 40 desktop end-session 0\n"
                                "on https://shop.test/* after 50 desktop query-end-session\n"
                                "session-end quit\n");
    ASSERT_EQ(parsed.errorLine, 0) << parsed.error;
    const auto& actions = parsed.scenario.actions;
    // The checks below index up to 4, and reading past the end of a shorter vector would be
    // undefined, so a wrong count has to stop the test here.
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(actions[0].kind, PageAction::Kind::desktop);
    EXPECT_EQ(actions[0].desktop, Desktop::dpi);
    EXPECT_EQ(actions[0].dpi, 144u);
    // A dpi statement without the four numbers is valid, and this flag is what tells it from one
    // that suggests a rectangle of zeros.
    EXPECT_FALSE(actions[0].hasRect);
    EXPECT_TRUE(actions[1].hasRect);
    // The four numbers are kept in the order written: left, top, right, bottom. Copying the array
    // into a vector compares them at once and prints all of them on a mismatch.
    EXPECT_EQ(std::vector<std::int32_t>(actions[1].rect, actions[1].rect + 4),
              (std::vector<std::int32_t>{-300, 40, 276, 839}));
    EXPECT_EQ(actions[2].desktop, Desktop::move);
    // A move has no rectangle, and its x and y travel in the first two places of the same array.
    EXPECT_EQ(actions[2].rect[0], -300);
    // A minus sign may stand before a hexadecimal number: -0x10 is -16.
    EXPECT_EQ(actions[2].rect[1], -16);
    EXPECT_EQ(actions[3].desktop, Desktop::endSession);
    // The 0 after end-session is the flag Windows sends with the message: the session is not
    // ending after all, as when a shutdown was cancelled.
    EXPECT_FALSE(actions[3].endSessionEnding);
    EXPECT_EQ(actions[4].desktop, Desktop::queryEndSession);
    EXPECT_TRUE(parsed.scenario.browserQuitsAtSessionEnd);
    EXPECT_FALSE(parseScenario("session-end stay").scenario.browserQuitsAtSessionEnd);
}

// The shape of a statement is checked apart from its values. Three numbers after the DPI are
// neither none nor four and give the usage text, while four with an x among them give "not a
// rectangle".
TEST(StandinScenarioDesktop, MalformedChangesAreRefused) {
    const char* expected = "expected: desktop dpi <dpi> [<left> <top> <right> <bottom>] | move <x> <y> | "
                           "display-change | work-area | resume | query-end-session | end-session 0|1";
    // clang-format off
    const struct {
        const char* text;
        // A DPI has a lower and an upper bound: 0 and 2000 are refused by value, where 96 and 144
        // parse in the test above. The end-session flag knows just 0 and 1, so a 2 counts as a
        // wrong form.
        std::string error;
    } rows[] = {
        {"on * after 0 desktop", expected},
        {"on * after 0 desktop dpi", expected},
        {"on * after 0 desktop dpi 0", "not a DPI: 0"},
        {"on * after 0 desktop dpi 2000", "not a DPI: 2000"},
        {"on * after 0 desktop dpi 144 0 0 10", expected},
        {"on * after 0 desktop dpi 144 0 0 10 x", "not a rectangle"},
        {"on * after 0 desktop move 10", expected},
        {"on * after 0 desktop end-session 2", expected},
        {"on * after 0 desktop resume now", expected},
        {"on * after 0 desktop unplug", expected},
        {"session-end", "expected: session-end quit | stay"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = parseScenario(row.text);
        EXPECT_EQ(parsed.errorLine, 1);
        EXPECT_EQ(parsed.error, row.error);
    }
}

// How long the runtime takes, its browser exiting under a waiting view, a library that never returns from
// being unloaded, and a report of what it holds.
TEST(StandinScenarioRuntime, TimingUnloadAndReportAsWritten) {
    // One line is a setting and the other an action, so they land in different places: the flag on
    // the scenario and a single entry in `actions`.
    auto parsed = parseScenario("unload hang\non https://shop.test/* after 5 report\n");
    ASSERT_EQ(parsed.errorLine, 0) << parsed.error;
    EXPECT_TRUE(parsed.scenario.hangsWhenUnloaded);
    ASSERT_EQ(parsed.scenario.actions.size(), 1u);
    EXPECT_EQ(parsed.scenario.actions[0].kind, PageAction::Kind::report);
    EXPECT_EQ(parsed.scenario.actions[0].delayMs, 5u);
    EXPECT_FALSE(parseScenario("unload return").scenario.hangsWhenUnloaded);
    // An empty scenario is valid and stands for the default, which is the same as writing "unload
    // return".
    EXPECT_FALSE(parseScenario("").scenario.hangsWhenUnloaded);

    // Three delays with different values, so that a number stored in the wrong field shows up.
    // Delays may be hexadecimal too: 0x10 is 16 ms.
    auto slow =
        parseScenario("delay environment 1500\ndelay controller 0x10\ndelay page 300\nbrowser exits 200 2\n");
    ASSERT_EQ(slow.errorLine, 0) << slow.error;
    EXPECT_EQ(slow.scenario.environmentDelayMs, 1500u);
    EXPECT_EQ(slow.scenario.controllerDelayMs, 16u);
    EXPECT_EQ(slow.scenario.pageDelayMs, 300u);
    EXPECT_EQ(slow.scenario.browserExitMs, 200u);
    EXPECT_EQ(slow.scenario.browserExitTimes, 2);
    // The number of times, not the delay, says whether the browser exits at all. "browser exits 0"
    // is a valid delay of 0 ms and, with no count, applies without a practical limit; without the
    // statement the count is 0.
    EXPECT_EQ(parseScenario("browser exits 0").scenario.browserExitTimes, INT32_MAX) << "every controller";
    EXPECT_EQ(parseScenario("").scenario.browserExitTimes, 0) << "none";

    // clang-format off
    const struct {
        // A delay may not be negative and is capped: 600001 ms, one more than ten minutes, is
        // refused. A count of 0 is refused here as it is for a hop.
        const char* text;
        // A word too many after report gives the usage text of the whole `on` statement, so a new
        // action added to that text changes this row and the one in the press test as well.
        std::string error;
    } rows[] = {
        {"unload", "expected: unload hang | return"},
        {"unload hang now", "expected: unload hang | return"},
        {"unload freeze", "expected: unload hang | return"},
        {"delay", "expected: delay environment|controller|page <ms>"},
        {"delay network 10", "expected: delay environment|controller|page <ms>"},
        {"delay page -1", "not a delay: -1"},
        {"delay page 600001", "not a delay: 600001"},
        {"browser exits", "expected: browser exits <ms> [<times>]"},
        {"browser crashes 10", "expected: browser exits <ms> [<times>]"},
        {"browser exits soon", "not a delay: soon"},
        {"browser exits 10 0", "not a count of attempts: 0"},
        {"on * after 0 report all", "expected: on <page> after <ms> click|script|popup <address> | "
                                    "press <address> [server <ms>] | key <kind> <vk> | process-failed <kind> | "
                                    "process-failed unreadable | desktop <change> | report"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = parseScenario(row.text);
        EXPECT_EQ(parsed.errorLine, 1);
        EXPECT_EQ(parsed.error, row.error);
    }
}

} // namespace

namespace {

using standin::PageAction;

// A button whose script asks the page's server and then sets `location`: the press after the page's delay,
// the answer after the server's.
TEST(StandinScenarioPress, PressesAsWritten) {
    // clang-format off
    const struct {
        const char* text;
        // Comes from the number after `after`, the wait before the press, and is kept apart from
        // the server's time, which starts to matter once the button is pressed.
        std::uint32_t delayMs;
        const char* target;
        // 0 when the `server` part is left out. The last row writes it as 0x157C, which is 4096 +
        // 1280 + 124 = 5500, and puts a tab before press, which separates words as a blank does.
        // At 5500 ms the click is too old by the five-second rule tested at the end of this file.
        std::uint32_t serverMs;
    } rows[] = {
        {"on https://bank.test/confirm after 0 press https://bank.test/ok", 0, "https://bank.test/ok", 0},
        {"on https://bank.test/confirm after 300 press https://bank.test/ok server 3000", 300,
         "https://bank.test/ok", 3000},
        {"on https://bank.test/* after 0\tpress https://bank.test/ok server 0x157C", 0, "https://bank.test/ok", 5500},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = parseScenario(row.text);
        ASSERT_EQ(parsed.errorLine, 0) << parsed.error;
        // Checked with ASSERT, since the next line takes a reference to the first action and there
        // must be one.
        ASSERT_EQ(parsed.scenario.actions.size(), 1u);
        const PageAction& action = parsed.scenario.actions[0];
        EXPECT_EQ(action.kind, PageAction::Kind::press);
        EXPECT_EQ(action.delayMs, row.delayMs);
        EXPECT_EQ(action.target, row.target);
        EXPECT_EQ(action.serverMs, row.serverMs);
        EXPECT_TRUE(parsed.scenario.links.empty()) << "a press is an action, not a link";
    }
}

// After the address comes either nothing or the word server with one number. Any other form gives
// the usage text, and the number is judged once the form fits, so "server soon" names the bad
// delay instead.
TEST(StandinScenarioPress, MalformedPressesAreRefused) {
    const std::string expected = "expected: on <page> after <ms> click|script|popup <address> | "
                                 "press <address> [server <ms>] | key <kind> <vk> | process-failed <kind> | "
                                 "process-failed unreadable | desktop <change> | report";
    // clang-format off
    const struct {
        const char* text;
        std::string error;
    } rows[] = {
        {"on * after 0 press", expected},
        {"on * after 0 press https://bank.test/ok server", expected},
        {"on * after 0 press https://bank.test/ok after 10", expected},
        {"on * after 0 press https://bank.test/ok server 10 more", expected},
        {"on * after 0 press https://bank.test/ok https://bank.test/other", expected},
        {"on * after 0 press https://bank.test/ok server soon", "not a delay: soon"},
        {"on * after 0 press https://bank.test/ok server -1", "not a delay: -1"},
        {"on * after 0 press https://bank.test/ok server 600001", "not a delay: 600001"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = parseScenario(row.text);
        EXPECT_EQ(parsed.errorLine, 1);
        EXPECT_EQ(parsed.error, row.error);
    }
}

// A script navigation is the customer's while under 5 s have passed since their last click on the page.
TEST(StandinScenarioPress, GestureLastsUnderFiveSeconds) {
    // clang-format off
    const struct {
        // The limit itself is outside: 4999 ms is still the customer's and 5000 ms is not. An
        // answer that takes 3000 ms, as in a press row above, stays within it.
        std::uint64_t sinceGestureMs;
        bool active;
    } rows[] = {{0, true}, {3000, true}, {4999, true}, {5000, false}, {5500, false}, {60000, false}};
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sinceGestureMs);
        EXPECT_EQ(standin::withinTransientActivation(row.sinceGestureMs), row.active);
    }
}

} // namespace
