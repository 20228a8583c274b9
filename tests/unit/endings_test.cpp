/*
 * Checks decideEnding, which turns an event, the checkout's state and a session-ending flag into a
 * report of the table row chosen, its exit code and its status lines. The situations list serves
 * two tests: one checks that each situation gets its row, the other that each row is reached by
 * some situation. Further tests cross the causes with every combination of the three facts, pin
 * the text filled into the lines, and compare the endings that follow a dead browser.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "state/checkout_state.h"
#include "state/endings.h"

namespace {

// Which row of the table (state/endings.json) ends each situation. The lines and codes are the table's; what
// is pinned here is which ending each situation gets, the rule the table's order and facts carry.
struct Situation {
    const char* name;
    // Written by position, the first value is the cause and the second the status that a failure
    // prints, as in "LOADFAIL web error 13". Events with a host name their members instead.
    EndEvent event;
    // Separates the two start-up endings: startUpGivenUp gives "start-up given up" before READY
    // and "start-up given up after READY" once it was sent. An ending session outranks both.
    bool readySent;
    // Turns a plain close into "closed after the browser failed", unless the session is ending
    // too, which takes precedence.
    bool viewGone;
    // Passed to decideEnding on its own, not as part of CheckoutState. It changes the row for
    // closed, failed and startUpGivenUp, while paid, noRuntime and quit keep theirs.
    bool sessionEnding;
    // A name and not a position, so rows can move within the table, but renaming one there means
    // renaming it here.
    const char* row;
};

using enum EndCause;

// clang-format off
const Situation situations[] = {
    {"the customer closes a live checkout",                      {closed}, true, false, false, "closed"},
    {"a page fails to load",                                     {failed, 13}, true, false, false, "failed"},
    {"closed within the wait after the browser died",            {closed}, true, true, false, "closed after the browser failed"},
    {"the wait after the browser died runs out",                 {failed}, true, true, false, "failed"},
    {"the session ends with the view alive",                     {closed}, true, false, true, "closed as the session ends"},
    {"a page fails once the session is ending",                  {failed, 13}, true, false, true, "failed as the session ends"},
    {"the browser died with the session, then the close",        {closed}, true, true, true, "closed as the session ends"},
    {"the browser died with the session, the wait runs out",     {failed}, true, true, true, "failed as the session ends"},
    {"closed while the view is still being asked for",           {closed}, false, false, false, "closed"},
    {"no view came up after the retries",                        {startUpGivenUp}, false, false, false, "start-up given up"},
    {"no view came up, the session's end asked meanwhile",       {startUpGivenUp}, false, false, true, "start-up given up as the session ends"},
    {"a hidden browser not brought back after READY",            {startUpGivenUp}, true, false, false, "start-up given up after READY"},
    {"a hidden browser not brought back after READY, session ending", {startUpGivenUp}, true, false, true, "start-up given up as the session ends"},
    {"the completion address reached",                           {paid}, true, false, false, "paid"},
    {"the completion address reached as the session ends",       {paid}, true, false, true, "paid"},
    {"the browser refused at once",                              {noRuntime}, false, false, false, "no runtime"},
    {"the browser refused at once while Windows shuts down",     {noRuntime}, false, false, true, "no runtime"},
    {"the window could not be made",                             {noWindow}, false, false, false, "no window"},
    {"an option the checkout does not know",                     {badCommandLine}, false, false, false, "bad command line"},
    {"the input ended without an address",                       {noStartAddress}, false, false, false, "no start address"},
    {"a prepared start's address not come in time, after READY", {noStartAddress}, true, false, false, "no start address"},
    {"the start address refused",                                {.cause = startRefused, .host = L"evil.example"}, false, false, false, "start address refused"},
    {"a prepared start's address refused after READY",           {.cause = startRefused, .host = L"evil.example"}, true, false, false, "start address refused"},
    {"a quit message",                                           {quit}, true, false, false, "quit message"},
    {"a quit message while the session ends",                    {quit}, true, false, true, "quit message"},
};
// clang-format on

const EndingRow* rowNamed(std::string_view name) {
    // The address returned points at the table's own row, so endingTable() must hand out rows that
    // outlive this call.
    for (const EndingRow& row : endingTable())
        if (row.name == name)
            return &row;
    // Reached when a situation names a row the table lacks; the caller asserts on it before using
    // the pointer.
    return nullptr;
}

// Sets two facts and leaves the rest of CheckoutState at its defaults. If a decision comes to
// depend on another member, Situation needs a field for it and this function must copy it.
EndReport endingOf(const Situation& situation) {
    CheckoutState state;
    state.readySent = situation.readySent;
    state.viewGone = situation.viewGone;
    return decideEnding(situation.event, state, situation.sessionEnding);
}

// Copies just the first lineCount entries, the ones in use. Fields in braces are still unfilled in
// the result.
std::vector<std::string> linesOf(const EndingRow& row) {
    return {std::begin(row.lines), std::begin(row.lines) + row.lineCount};
}

TEST(Endings, EachSituationEndsByItsRow) {
    for (const Situation& situation : situations) {
        SCOPED_TRACE(situation.name);
        const EndingRow* expected = rowNamed(situation.row);
        ASSERT_NE(expected, nullptr) << "no row of the table is named \"" << situation.row << "\"";
        EndReport report = endingOf(situation);
        ASSERT_NE(report.row, nullptr);
        EXPECT_EQ(report.row->name, expected->name);
        EXPECT_EQ(report.code, expected->code);
        std::vector<std::string> lines = linesOf(*expected);
        bool hasFields = false;
        // A line with a field in braces cannot equal the finished text, so whole lines are
        // compared just for rows without fields. FieldsFilledFromWhatHappened pins filled ones.
        for (const std::string& line : lines)
            hasFields = hasFields || line.find('{') != std::string::npos;
        if (!hasFields) {
            EXPECT_EQ(report.lines, lines);
        }
    }
}

// A row no situation reaches is one nobody has said when it applies, or one an earlier row hides.
TEST(Endings, EveryRowIsSomeSituationsEnding) {
    // Holds views of the names, not copies, so it relies on the table's text staying in place.
    std::set<std::string_view> reached;
    for (const Situation& situation : situations) {
        EndReport report = endingOf(situation);
        if (report.row != nullptr)
            reached.insert(report.row->name);
    }
    // A row added to the table fails here until a situation that ends by it is added above.
    for (const EndingRow& row : endingTable()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(reached.contains(row.name)) << "no situation above ends by this row";
    }
}

TEST(Endings, EveryCauseEndsInEveryState) {
    // Listed by hand, so a new cause has to be added here to be covered.
    const EndCause causes[] = {paid,     closed,         failed,         startUpGivenUp, noRuntime,
                               noWindow, badCommandLine, noStartAddress, startRefused,   quit};
    for (EndCause cause : causes) {
        // Each of the three low bits is one fact, so 0 to 7 covers all combinations: 5 is binary
        // 101, meaning READY sent, view present, session ending.
        for (int facts = 0; facts < 8; ++facts) {
            CheckoutState state;
            state.readySent = facts & 1;
            state.viewGone = facts & 2;
            bool sessionEnding = facts & 4;
            SCOPED_TRACE("cause " + std::to_string(static_cast<int>(cause)) + ", READY " +
                         std::to_string(state.readySent) + ", view gone " + std::to_string(state.viewGone) +
                         ", session ending " + std::to_string(sessionEnding));
            EndReport report = decideEnding({cause}, state, sessionEnding);
            ASSERT_NE(report.row, nullptr);
            // Falling back to a row of some other cause would count as a failure.
            EXPECT_EQ(report.row->cause, cause);
            EXPECT_EQ(report.code, report.row->code);
            EXPECT_EQ(report.lines.size(), report.row->lineCount);
            // A brace left over means a field was not filled. No host is given here, so none can
            // come from the event itself.
            for (const std::string& line : report.lines)
                EXPECT_EQ(line.find_first_of("{}"), std::string::npos) << line;
        }
    }
}

TEST(Endings, FieldsFilledFromWhatHappened) {
    // clang-format off
    const struct {
        const char* name;
        EndEvent event;
        // In UTF-8. The literal with \xbc is split because a hex escape takes every hex digit that
        // follows and would swallow the c of "cher". The host "{status}" must come out unchanged,
        // so inserted text is not searched for fields again.
        std::vector<std::string> lines;
        ExitCode code;
    } rows[] = {
        {"a host that does not resolve", {failed, 13}, {"FAILCODE dns", "LOADFAIL web error 13", "CLOSED"}, ExitCode::checkoutFailed},
        {"an expired certificate", {failed, 2}, {"FAILCODE tls", "LOADFAIL web error 2", "CLOSED"}, ExitCode::checkoutFailed},
        {"a status of no class, negative", {failed, -1}, {"FAILCODE unknown", "LOADFAIL web error -1", "CLOSED"}, ExitCode::checkoutFailed},
        {"a refused start's host", {.cause = startRefused, .host = L"evil.example"}, {"BLOCKED evil.example"}, ExitCode::checkoutFailed},
        {"a refused start with no host", {.cause = startRefused, .host = L""}, {"BLOCKED "}, ExitCode::checkoutFailed},
        {"a refused start's host past ASCII", {.cause = startRefused, .host = L"b\u00fccher.example"}, {"BLOCKED b\xc3\xbc" "cher.example"}, ExitCode::checkoutFailed},
        {"a refused start's host holding braces", {.cause = startRefused, .host = L"{status}"}, {"BLOCKED {status}"}, ExitCode::checkoutFailed},
        {"a close carries no status of its own", {closed, 13}, {"CLOSED"}, ExitCode::closed},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CheckoutState state;
        // With READY sent, the view present and no session ending, the failures get the plain
        // "failed" row.
        state.readySent = true;
        EndReport report = decideEnding(row.event, state, false);
        EXPECT_EQ(report.lines, row.lines);
        EXPECT_EQ(report.code, row.code);
    }
}

// A store must read a dead browser the same whatever comes after it: a failure of its own, a close in the
// second after, or a hidden browser that cannot be brought back.
TEST(Endings, ABrowserThatFailedReadsTheSameWhateverEndsIt) {
    CheckoutState live;
    live.readySent = true;
    CheckoutState gone = live;
    gone.viewGone = true;
    // The status is part of a failure's lines, so the two endings below, which are given none,
    // must read exactly like a failure with status 0.
    EndReport failure = decideEnding({failed, 0}, gone, false);
    // clang-format off
    const struct {
        const char* name;
        // Both reports are decided while the array is built. The second starts from the live
        // state, so its match cannot come from viewGone.
        EndReport report;
    } rows[] = {
        {"closed after it", decideEnding({closed}, gone, false)},
        {"not brought back after READY", decideEnding({startUpGivenUp}, live, false)},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.report.lines, failure.lines);
        EXPECT_EQ(row.report.code, failure.code);
    }
}

} // namespace
