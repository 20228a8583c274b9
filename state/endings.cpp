/*
 * Turns what ended the checkout into an exit code and the lines to report. decideEnding walks the
 * fixed table in order, takes the first row whose cause and three facts fit, and has filledLine
 * put the event's values into that row's lines. It changes no state and writes nothing; the caller
 * acts on the report.
 */
#include "state/endings.h"

#include "report/text_encoding.h"

namespace {

// clang-format off
constexpr EndingRow rows[] = {
#include "state/endings_rows.inc"
};
// clang-format on

bool holds(Fact fact, bool value) { return fact == Fact::any || (fact == Fact::yes) == value; }

std::string fieldText(std::string_view field, const EndEvent& event) {
    if (field == "class")
        return std::string(failureClass(event.webErrorStatus));
    if (field == "status")
        return decimalText(event.webErrorStatus);
    return toUtf8(event.host); // the build lets no other field into the table
}

// With status 9, "load {status}!" is built from "load ", "9" and "!". An opening brace without a
// closing one is copied as it stands.
std::string filledLine(std::string_view line, const EndEvent& event) {
    std::string filled;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t open = line.find('{', at);
        std::size_t close = open == std::string_view::npos ? open : line.find('}', open);
        if (close == std::string_view::npos) {
            filled += line.substr(at);
            break;
        }
        filled += line.substr(at, open - at);
        filled += fieldText(line.substr(open + 1, close - open - 1), event);
        at = close + 1;
    }
    return filled;
}

} // namespace

std::span<const EndingRow> endingTable() { return rows; }

EndReport decideEnding(const EndEvent& event, const CheckoutState& state, bool sessionEnding) {
    for (const EndingRow& row : rows) {
        // The first fit wins, so a row that asks for a fact must stand above its cause's general
        // row.
        if (row.cause != event.cause || !holds(row.sessionEnding, sessionEnding) ||
            !holds(row.readySent, state.readySent) || !holds(row.viewGone, state.viewGone))
            continue;
        EndReport report{&row, row.code, {}};
        for (std::size_t i = 0; i < row.lineCount; ++i)
            report.lines.push_back(filledLine(row.lines[i], event));
        return report;
    }
    // Never reached: the build refuses a table in which a cause's last row asks anything.
    return {nullptr, ExitCode::checkoutFailed, {}};
}
