#include "browser/start_retry.h"

#include <iterator>

namespace {

// HRESULT_FROM_WIN32(ERROR_INVALID_STATE) and E_ABORT, spelled out: this file includes no Windows header.
// From the environment's creation the first means "user data folder in use with other options"; Microsoft
// asks a host to retry a failed controller creation unless it failed with that code; from a view being set up
// it means only that this view has closed (its browser died under it).
constexpr std::int32_t invalidState = static_cast<std::int32_t>(0x8007139F);
constexpr std::int32_t aborted = static_cast<std::int32_t>(0x80004004);

constexpr std::uint32_t pausesMs[] = {200, 400, 800, 1600};

bool neverMended(StartHop hop, std::int32_t result) {
    switch (hop) {
    case StartHop::environment:
        return result == invalidState || result == aborted;
    case StartHop::controller:
        return result == invalidState || result == aborted;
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
