#pragma once
// The command line a parent application passes: name-value pairs, nothing else.

#include <cstdint>
#include <string>

// The parent's window in screen pixels, in the order "--parent" gives the numbers.
struct ParentRect {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
};

struct LaunchOptions {
    std::wstring title = L"Quillmoor";
    bool hasParentRect = false;
    ParentRect parentRect;
    std::int32_t autoCloseMs = -1; // only a value above 0 arms the timer
};

// `argv[0]` is the program and is skipped. False for a name that is not an option, or an option with no
// value after it; the caller then ends with the bad-launch code and writes nothing.
bool parseLaunchOptions(int argc, const wchar_t* const* argv, LaunchOptions& options);
