#pragma once
// What the pure code reaches outside itself, replaced for tests: status lines are captured and an ending,
// decided by the real table, becomes an exception after its lines. The page the view shows is whatever the
// test says, read by the reader a test puts in its navigation requests.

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
// What sessionMayBeEnding would say.
inline bool sessionEnding = false;

// A ShownPageReader over `shownPage` that counts its calls.
bool readShownPage(std::wstring& address);
void reset();
} // namespace fake
