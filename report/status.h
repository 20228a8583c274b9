#pragma once
// The status channel: short UTF-8 lines on standard output and the process exit code. This is the only way
// the checkout talks to the application that started it, so every line is written whole, at once, with
// nothing buffered inside the process.

#include <cstdint>
#include <string>
#include <string_view>

enum class ExitCode : int {
    closed = 0,
    completed = 10,
    checkoutFailed = 11,
    badLaunch = 12,
    // 13 is deliberately unused: parents already in the field treat it as reserved.
    noRuntime = 14,
    // The host window could not be made (its class or the window itself): no view can be shown in it.
    noWindow = 15,
};

// The status words, exactly as parent applications match them.
namespace status {
inline constexpr std::string_view ready = "READY";
inline constexpr std::string_view loaded = "LOADED";
inline constexpr std::string_view popupPrefix = "POPUP ";
inline constexpr std::string_view blockedScheme = "BLOCKED scheme";
inline constexpr std::string_view blockedPrefix = "BLOCKED ";
inline constexpr std::string_view cancelHint = "CANCELHINT";
inline constexpr std::string_view completed = "COMPLETED";
inline constexpr std::string_view failCodePrefix = "FAILCODE ";
inline constexpr std::string_view loadFailPrefix = "LOADFAIL web error ";
inline constexpr std::string_view closed = "CLOSED";
inline constexpr std::string_view noRuntime = "NORUNTIME";
} // namespace status

// Writes `text` plus a line feed with one synchronous write. A missing standard output or a failed write
// (the parent closed its end) is ignored: the checkout carries on as if the line had been read.
void writeStatusLine(std::string_view text);

// Writes the line and ends the process on the spot. Nothing is torn down first: by the time a terminal
// outcome is known, the parent must see exactly one final line and nothing after it.
[[noreturn]] void reportAndExit(ExitCode code, std::string_view text);

// Ends the process with `code` at once: every thread stops where it is and no library is told, so a runtime
// busy on a thread of its own, or one that never returns from being unloaded, cannot keep the parent waiting.
// Nothing written is lost: each line went out whole with its own write.
[[noreturn]] void endProcessNow(ExitCode code);

// A line that names a host ("BLOCKED ", "POPUP "): the prefix, then the host in UTF-8.
std::string hostStatusLine(std::string_view prefix, std::wstring_view host);

// The class word of a "FAILCODE " line for a WebView2 web error status.
std::string_view failureClass(std::int32_t webErrorStatus);

// Plain decimal text of a signed 32-bit number: "-" for negatives, no leading zeros, no grouping.
std::string decimalText(std::int32_t value);
