#include <gtest/gtest.h>

#include "state/checkout_state.h"

namespace {

TEST(UnpaidEnding, Table) {
    using enum UnpaidEnding;
    // clang-format off
    const struct {
        const char* name;
        bool viewGone;
        bool failure;
        bool sessionEnding;
        UnpaidEnding ending;
    } rows[] = {
        {"the customer closes a live checkout", false, false, false, closed},
        {"a page fails to load", false, true, false, failedLoad},
        {"closed within the wait after the browser died", true, false, false, failedLoad},
        {"the wait after the browser died runs out", true, true, false, failedLoad},
        {"the session ends with the view alive", false, false, true, closed},
        {"a page fails once the session is ending", false, true, true, closed},
        {"the browser died with the session, then the close", true, false, true, closed},
        {"the browser died with the session, the wait runs out", true, true, true, closed},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CheckoutState state;
        state.viewGone = row.viewGone;
        EXPECT_EQ(unpaidEnding(state, row.failure, row.sessionEnding), row.ending);
    }
}

} // namespace
