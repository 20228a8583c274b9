#pragma once
// The browser view over the one Chromium page the bridge drives: its controller (controller_win.h), its web
// view (web_view_win.h), and the bridge's messages about it.

#include <string>
#include <vector>

#include "webview2/webview2.h"

namespace chromium {

// The controller of a new view inside `parent`, with the caller's reference; null when out of memory.
ICoreWebView2Controller* createController(HWND parent);

// A message of the bridge about the view: starting, source, completed, newwindow, key, movefocus or
// processfailed; or "closed", the link to the bridge gone.
void onViewMessage(const std::vector<std::string>& fields);

// The X window under a window's top-level window, in decimal ("0" when it has none).
std::string xWindowOf(HWND window);

} // namespace chromium
