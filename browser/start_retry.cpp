#include "browser/start_retry.h"

#include <iterator>

namespace {

// HRESULT_FROM_WIN32(ERROR_INVALID_STATE) and E_ABORT, spelled out: this file includes no Windows header.
// The first means "user data folder in use" only from the environment's creation; from a view or a
// controller it means the view is closed.
constexpr std::int32_t invalidState = static_cast<std::int32_t>(0x8007139F);
constexpr std::int32_t aborted = static_cast<std::int32_t>(0x80004004);

constexpr std::uint32_t pausesMs[] = {200, 400, 800, 1600};

bool neverMended(StartHop hop, std::int32_t result) {
    switch (hop) {
    case StartHop::environment:
        return result == invalidState || result == aborted;
    case StartHop::controller:
        return result == aborted;
    case StartHop::setUp:
        return false;
    }
    return false;
}

} // namespace

std::uint32_t startRetryPauseMs(StartHop hop, std::int32_t result, int failedAttempts) {
    if (neverMended(hop, result))
        return 0;
    if (failedAttempts < 1 || failedAttempts > static_cast<int>(std::size(pausesMs)))
        return 0;
    return pausesMs[failedAttempts - 1];
}
