/*
 * Checks two text helpers of the status report: failureClass turns a web error status into tls (1
 * to 5), timeout (7), dns (13) or unknown, and decimalText writes a signed 32-bit number in base
 * ten.
 */
#include <gtest/gtest.h>

#include <climits>

#include "report/status.h"

namespace {

TEST(FailureClass, EveryStatusTheRuntimeDefines) {
    // clang-format off
    const struct {
        std::int32_t status;
        const char* cls;
    } cases[] = {
        {0, "unknown"}, {1, "tls"},      {2, "tls"},      {3, "tls"},      {4, "tls"},     {5, "tls"},
        {6, "unknown"}, {7, "timeout"},  {8, "unknown"},  {9, "unknown"},  {10, "unknown"}, {11, "unknown"},
        {12, "unknown"}, {13, "dns"},    {15, "unknown"}, {16, "unknown"}, {17, "unknown"}, {18, "unknown"},
        {-1, "unknown"}, {99, "unknown"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(failureClass(c.status), c.cls);
    }
}

TEST(DecimalText, SignsAndLimits) {
    EXPECT_EQ(decimalText(13), "13");
    EXPECT_EQ(decimalText(0), "0");
    EXPECT_EQ(decimalText(-7), "-7");
    EXPECT_EQ(decimalText(INT32_MAX), "2147483647");
    // Its positive counterpart does not fit 32 bits, so plainly negating it would overflow.
    EXPECT_EQ(decimalText(INT32_MIN), "-2147483648");
}

} // namespace
