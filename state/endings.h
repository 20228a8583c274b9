#pragma once
// The one door every ending of a checkout goes through. Whatever ends it (a payment, a close, a failure, a
// start-up given up, a bad launch) says what happened and nothing more; which lines the parent reads and
// which exit code it gets is decided here, from what happened and the checkout's state, by one table:
// endings.json beside this file, which the build turns into the rows below. The same file is what the
// parent's guide, the Node wrapper and the tests are checked against, so an ending is made in one place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/status.h"
#include "state/checkout_state.h"

// What happened. Each is the `cause` of some rows of the table.
enum class EndCause {
    paid,           // the view is about to open a completion address
    closed,         // the customer, the parent, the session or the auto-close timer closed the window
    failed,         // a page failed to load, the view refused an address, or the browser died
    startUpGivenUp, // no browser view came up after the retries, or none came back after one died while
                    // hidden
    noRuntime,      // the browser was refused at once: no runtime, or no folder for its profile
    noWindow,       // the host window could not be made
    badCommandLine, // an option the checkout does not know, or one without its value
    noStartAddress, // the input ended without an address, or a prepared start's limit passed first
    startRefused,   // the start address is no https address on an allowed host
    quit,           // a quit message ended the message loop (only another program posts one)
};

struct EndEvent {
    EndCause cause;
    std::int32_t webErrorStatus = 0; // failed: WebView2's web error status (0, UNKNOWN, for a dead view)
    std::wstring_view host = {};     // startRefused: the host as the split left it
};

// What a row asks of a fact of the checkout.
enum class Fact : unsigned char { any, yes, no };

inline constexpr std::size_t maxEndingLines = 3;

// One row of endings.json. Lines may hold {class}, {status} and {host}, filled from the event.
struct EndingRow {
    std::string_view name;
    EndCause cause;
    Fact sessionEnding;
    Fact readySent;
    Fact viewGone;
    ExitCode code;
    std::size_t lineCount;
    std::string_view lines[maxEndingLines];
};

// The table, in its order.
std::span<const EndingRow> endingTable();

struct EndReport {
    const EndingRow* row; // the row that decided
    ExitCode code;
    std::vector<std::string> lines; // in the order they are written, each without its line feed
};

// `sessionEnding`: what sessionMayBeEnding() says; the browser goes with the session.
EndReport decideEnding(const EndEvent& event, const CheckoutState& state, bool sessionEnding);

// Windows asked whether the session may end (or did a moment before an end was cancelled), or says it is
// shutting down: the browser's processes quit with it, and that is no failure of the checkout.
bool sessionMayBeEnding();

// Writes the ending's lines, each with its one synchronous write, and ends the process on the spot, as
// reportAndExit does: nothing is torn down, nothing runs after.
[[noreturn]] void endCheckout(const EndEvent& event);
