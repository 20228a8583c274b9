#pragma once
// The command line a parent application passes: name-value pairs, nothing else.

#include "state/launch_options.h"

// `argv[0]` is the program and is skipped. False for a name that is not an option, or an option with no
// value after it; the caller then ends with the bad-launch code and writes nothing.
bool parseLaunchOptions(int argc, const wchar_t* const* argv, LaunchOptions& options);
