#pragma once
// The parent's own window, named on the command line by its handle: the checkout reads where it is itself.

#include <cstdint>

#include "state/launch_options.h"

// The parent window's rectangle in physical screen pixels (the process is per-monitor aware), where it is
// now, or where it goes when restored if it is minimised. A handle of a window inside the parent's (a
// control's) stands for the top-level window that holds it. False when the handle names no window: 0, one
// that was closed, or a number that never was one.
bool readParentWindow(std::uint64_t handle, ParentRect& rect);
