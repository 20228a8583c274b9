#include "browser/start_retry.h"

#include <iterator>

namespace {

// HRESULT_FROM_WIN32(ERROR_INVALID_STATE) and E_ABORT, spelled out: this file includes no Windows header.
constexpr std::int32_t userDataFolderInUse = static_cast<std::int32_t>(0x8007139F);
constexpr std::int32_t aborted = static_cast<std::int32_t>(0x80004004);

constexpr std::uint32_t pausesMs[] = {200, 400, 800, 1600};

} // namespace

std::uint32_t startRetryPauseMs(std::int32_t result, int failedAttempts) {
    if (result == userDataFolderInUse || result == aborted)
        return 0;
    if (failedAttempts < 1 || failedAttempts > static_cast<int>(std::size(pausesMs)))
        return 0;
    return pausesMs[failedAttempts - 1];
}
