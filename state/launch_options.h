#pragma once
// What a parent application asked for on the command line, as the window reads it.

#include <cstdint>
#include <string>

#include "words/words.h"

// The parent's window in screen pixels, in the order "--parent" gives the numbers.
struct ParentRect {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const ParentRect&) const = default;
};

struct LaunchOptions {
    std::wstring title = L"Quillmoor";
    bool hasParentRect = false;
    ParentRect parentRect;
    // The parent's own window ("--parent-window"), its handle as a number; 0: none. The window code reads its
    // rectangle; where the handle names a window, that rectangle stands in for "--parent".
    std::uint64_t parentWindow = 0;
    std::int32_t autoCloseMs = -1; // only a value above 0 arms the timer
    // Above 0: a prepared start. The browser starts in a hidden window before the start address is written,
    // and the checkout gives up on an address that has not come within this many milliseconds.
    std::int32_t prepareMs = 0;
    // "--language": the customer's words in the store's own language, as its tag looked them up (English for
    // a tag that is not well formed or finds none). Null without the option: Windows' display language for
    // the user decides.
    const Words* words = nullptr;
};
