#include <gtest/gtest.h>

#include <cstdint>

#include "browser/start_retry.h"

namespace {

constexpr std::int32_t hresult(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

TEST(StartRetryPause, Table) {
    // clang-format off
    const struct {
        const char* name;
        std::int32_t result;
        int failedAttempts;
        std::uint32_t pauseMs;
    } rows[] = {
        {"E_FAIL, first failure", hresult(0x80004005), 1, 200},
        {"E_FAIL, second", hresult(0x80004005), 2, 400},
        {"E_FAIL, third", hresult(0x80004005), 3, 800},
        {"E_FAIL, fourth", hresult(0x80004005), 4, 1600},
        {"E_FAIL, fifth: given up", hresult(0x80004005), 5, 0},
        {"busy (ERROR_BUSY)", hresult(0x800700AA), 1, 200},
        {"server failed to start (CO_E_SERVER_EXEC_FAILURE)", hresult(0x80080005), 2, 400},
        {"a null object with S_OK", 0, 1, 200},
        {"user data folder in use with other options", hresult(0x8007139F), 1, 0},
        {"aborted", hresult(0x80004004), 1, 0},
        {"no failure counted yet", hresult(0x80004005), 0, 0},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(startRetryPauseMs(row.result, row.failedAttempts), row.pauseMs);
    }
}

TEST(StartRetryPause, AboutThreeSecondsInAll) {
    std::uint32_t total = 0;
    int failures = 1;
    for (std::uint32_t pause; (pause = startRetryPauseMs(hresult(0x80004005), failures)) != 0; ++failures)
        total += pause;
    EXPECT_EQ(failures, 5) << "four retries after the first failure";
    EXPECT_EQ(total, 3000u);
}

} // namespace
