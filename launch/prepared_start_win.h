#pragma once
// The prepared start: the browser comes up in a hidden window while the parent is still fetching the start
// address, so the customer waits only for the page.

#include "state/launch_options.h"

// Runs the whole checkout for a prepared start and ends the process; never returns. The start address is
// read on a thread of its own; the window shows once the address has passed the start check.
[[noreturn]] void runPreparedStart(const LaunchOptions& options);
