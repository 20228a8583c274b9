#pragma once
// When a browser view that could not be created is asked for again. Microsoft asks a host to retry a failed
// creation from a new environment: a runtime being updated underneath the program, or one that is busy,
// fails now and then and works a moment later. A checkout given up on too soon sends the customer off to
// install a runtime that is installed.

#include <cstdint>

// The pause in milliseconds before asking again, after `failedAttempts` failed attempts (1 after the first),
// the last with `result`; 0 when the checkout gives up. Pauses grow, about 3 s in all. Never retried: a user
// data folder already in use with other options (no retry mends that) and an aborted creation.
std::uint32_t startRetryPauseMs(std::int32_t result, int failedAttempts);
