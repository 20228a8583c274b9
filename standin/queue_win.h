#pragma once
// Delivery the way WebView2 does it: later, on the UI thread, from the program's own message loop. Work goes
// to a hidden message-only window created on the thread that first asked for an environment.

#include <windows.h>

#include <cstdint>
#include <functional>

namespace standin {

extern HINSTANCE standinModule;

// Creates the hidden window on the calling thread (once). False when it cannot be created.
bool ensureQueue();

// Runs `work` from the message loop, after everything posted before it.
void post(std::function<void()> work);

// Runs `work` from the message loop once `delayMs` have passed.
void postAfter(uint32_t delayMs, std::function<void()> work);

} // namespace standin
