/*
 * Drives unpaidEnding through a table: each row fills a fresh CheckoutState, adds a cause and the
 * session flag, and names the ending expected back. One rule outranks the others in these rows:
 * once the session is ending, the result is closed whatever the cause.
 */
#include <gtest/gtest.h>

#include "state/checkout_state.h"

namespace {

TEST(UnpaidEnding, Table) {
    using enum UnpaidEnding;
    using enum UnpaidCause;
    // clang-format off
    const struct {
        const char* name;
        // Splits noView while the session goes on: before READY it gives noRuntime, after READY
        // failedLoad.
        bool readySent;
        // Turns a customer's close into failedLoad while the session goes on; a failure gives
        // failedLoad with or without it.
        bool viewGone;
        UnpaidCause cause;
        bool sessionEnding;
        UnpaidEnding ending;
    } rows[] = {
        {"the customer closes a live checkout", true, false, close, false, closed},
        {"a page fails to load", true, false, failure, false, failedLoad},
        {"closed within the wait after the browser died", true, true, close, false, failedLoad},
        {"the wait after the browser died runs out", true, true, failure, false, failedLoad},
        {"the session ends with the view alive", true, false, close, true, closed},
        {"a page fails once the session is ending", true, false, failure, true, closed},
        {"the browser died with the session, then the close", true, true, close, true, closed},
        {"the browser died with the session, the wait runs out", true, true, failure, true, closed},
        {"closed while the view is still being asked for", false, false, close, false, closed},
        {"no view came up after the retries", false, false, noView, false, noRuntime},
        {"no view came up, the session's end asked meanwhile", false, false, noView, true, closed},
        {"a hidden browser not brought back after READY", true, false, noView, false, failedLoad},
        {"a hidden browser not brought back after READY, session ending", true, false, noView, true, closed},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new state per row keeps one row's flags out of the next.
        CheckoutState state;
        state.readySent = row.readySent;
        state.viewGone = row.viewGone;
        EXPECT_EQ(unpaidEnding(state, row.cause, row.sessionEnding), row.ending);
    }
}

} // namespace
