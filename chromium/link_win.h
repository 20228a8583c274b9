#pragma once
// The connection to the bridge: a loopback TCP socket whose events arrive as messages of a hidden window on
// the thread that opened it, so every message from the bridge is handled from the program's own message
// loop, never inside a call of the program's.

#include <functional>
#include <string>
#include <vector>

namespace chromium {

using MessageReceiver = std::function<void(const std::vector<std::string>& fields)>;

// Connects to the bridge named by QUILLMOOR_CHROMIUM_BRIDGE (its port on 127.0.0.1), once per process.
// False when it is not named or does not answer.
bool openLink(MessageReceiver receiver);

void sendMessage(const std::vector<std::string>& fields);

// Sends `fields` and waits up to `limitMs` for the bridge's line whose first field is `reply`, for a call
// that must answer at once. Lines that come meanwhile are handled afterwards, from the message loop, in their
// order. Empty when no answer came in time.
std::vector<std::string> askBridge(const std::vector<std::string>& fields, const std::string& reply,
                                   unsigned long limitMs);

} // namespace chromium
