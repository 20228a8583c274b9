/*
 * Checks how long to wait after a failed start before trying again. The pause starts at 200 ms and
 * doubles with each failure, and 0 means give up, which comes at the fifth failure or at once for
 * some results. The second test walks through the pauses and adds them up.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "browser/start_retry.h"

namespace {

constexpr std::int32_t hresult(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

TEST(StartRetryPause, Table) {
    using enum StartHop;
    // clang-format off
    const struct {
        const char* name;
        // The same result can be final for one hop and not for another: 0x8007139F and 0x80004004
        // end the environment and controller hops at the first failure, but are retried in setUp.
        StartHop hop;
        std::int32_t result;
        // Counts the failure just seen, so it starts at 1; a 0 gives no pause.
        int failedAttempts;
        std::uint32_t pauseMs;
    } rows[] = {
        {"E_FAIL, first failure", environment, hresult(0x80004005), 1, 200},
        {"E_FAIL, second", controller, hresult(0x80004005), 2, 400},
        {"E_FAIL, third", setUp, hresult(0x80004005), 3, 800},
        {"E_FAIL, fourth", environment, hresult(0x80004005), 4, 1600},
        {"E_FAIL, fifth: given up", controller, hresult(0x80004005), 5, 0},
        {"busy (ERROR_BUSY)", controller, hresult(0x800700AA), 1, 200},
        {"server failed to start (CO_E_SERVER_EXEC_FAILURE)", environment, hresult(0x80080005), 2, 400},
        {"a null object with S_OK", environment, 0, 1, 200},
        {"environment: user data folder in use with other options", environment, hresult(0x8007139F), 1, 0},
        {"controller: ERROR_INVALID_STATE, never asked again", controller, hresult(0x8007139F), 1, 0},
        {"controller: ERROR_INVALID_STATE on a later attempt", controller, hresult(0x8007139F), 3, 0},
        {"set-up: a closed view (ERROR_INVALID_STATE)", setUp, hresult(0x8007139F), 1, 200},
        {"set-up: a closed view, fourth", setUp, hresult(0x8007139F), 4, 1600},
        {"set-up: a closed view, fifth: given up", setUp, hresult(0x8007139F), 5, 0},
        {"environment aborted", environment, hresult(0x80004004), 1, 0},
        {"controller aborted (its window went)", controller, hresult(0x80004004), 1, 0},
        {"set-up aborted", setUp, hresult(0x80004004), 1, 200},
        {"no failure counted yet", setUp, hresult(0x80004005), 0, 0},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(startRetryPauseMs(row.hop, row.result, row.failedAttempts), row.pauseMs);
    }
}

TEST(StartRetryPause, AboutThreeSecondsInAll) {
    std::uint32_t total = 0;
    int failures = 1;
    // The call that returns 0 ends the loop before `failures` goes up, so it stops at 5, with 200
    // + 400 + 800 + 1600 = 3000 added.
    for (std::uint32_t pause;
         (pause = startRetryPauseMs(StartHop::environment, hresult(0x80004005), failures)) != 0; ++failures)
        total += pause;
    EXPECT_EQ(failures, 5) << "four retries after the first failure";
    EXPECT_EQ(total, 3000u);
}

} // namespace
