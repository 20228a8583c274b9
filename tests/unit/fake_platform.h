#pragma once
// What the pure code reaches outside itself, replaced for tests: status lines are captured, the process end
// becomes an exception, and the page the view shows is whatever the test says.

#include <optional>
#include <string>
#include <vector>

#include "report/status.h"

struct ProcessEnded {
    ExitCode code;
};

namespace fake {
inline std::vector<std::string> statusLines;
// nullopt: no view, or the platform call failed.
inline std::optional<std::wstring> shownPage;
inline int shownPageReads = 0;

void reset();
} // namespace fake
