#pragma once
// What the pure code reaches outside itself, replaced for tests: status lines are captured and the process
// end becomes an exception. The page the view shows is whatever the test says, read by the reader a test puts
// in its navigation requests.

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

// A ShownPageReader over `shownPage` that counts its calls.
bool readShownPage(std::wstring& address);
void reset();
} // namespace fake
