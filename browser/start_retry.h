#pragma once
// When a browser view that could not be created is asked for again. Microsoft asks a host to retry a failed
// creation from a new environment: a runtime being updated underneath the program, or one that is busy,
// fails now and then and works a moment later. A checkout given up on too soon sends the customer off to
// install a runtime that is installed.

#include <cstdint>

// The step of the start-up that failed: asking for the environment, for the controller inside the window, or
// setting up the view the controller brought (its handlers and the loading page).
enum class StartHop { environment, controller, setUp };

// The pause in milliseconds before asking again, after `failedAttempts` failed attempts (1 after the first),
// the last failing at `hop` with `result`; 0 when the checkout gives up. Pauses grow, about 3 s in all.
// Never retried: an environment refused because its user data folder is in use with other options (no retry
// mends that), a controller refused with the same code (HRESULT_FROM_WIN32(ERROR_INVALID_STATE), which
// Microsoft's guide exempts from retrying), and an aborted creation. The same code from a view being set up
// means only that this view has closed (its browser died under it), and a view that failed its set-up is
// always asked for again.
std::uint32_t startRetryPauseMs(StartHop hop, std::int32_t result, int failedAttempts);
