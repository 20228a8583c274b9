// The bridge's messages about the view, raised as its events. Every one arrives from the program's message
// loop; the program's answers (cancel, handled) go back to the bridge, which holds Chromium's request until
// then.

#include "chromium/view_win.h"

#include <wrl/client.h>

#include "chromium/controller_win.h"
#include "chromium/wire.h"

using Microsoft::WRL::ComPtr;

namespace chromium {

ICoreWebView2Controller* createController(HWND parent) { return new Controller(parent); }

void onViewMessage(const std::vector<std::string>& fields) {
    if (shownController() == nullptr)
        return;
    // Held for the whole message: a handler may release the program's last reference.
    ComPtr<Controller> controller(shownController());
    const std::string& kind = fields[0];
    if (kind == "starting" && fields.size() >= 5)
        controller->view()->raiseStarting(fields[1], fields[2], fields[3] == "1", fields[4] == "1");
    else if (kind == "source" && fields.size() >= 2)
        controller->view()->showSource(fields[1]);
    else if (kind == "completed" && fields.size() >= 4)
        controller->view()->raiseCompleted(fields[2] == "1", numberField(fields[3]));
    else if (kind == "newwindow" && fields.size() >= 3)
        controller->view()->raiseNewWindow(fields[1], fields[2]);
    else if (kind == "key" && fields.size() >= 3)
        controller->raiseKey(numberField(fields[1]), static_cast<uint32_t>(numberField(fields[2])));
    else if (kind == "movefocus" && fields.size() >= 2)
        controller->raiseMoveFocusRequested(fields[1]);
    else if (kind == "processfailed" && fields.size() >= 2)
        controller->view()->raiseProcessFailed(numberField(fields[1]));
    // The bridge ends with Chromium, and Chromium with it: either way the browser is gone.
    else if (kind == "closed")
        controller->view()->raiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
}

std::string xWindowOf(HWND window) {
    // Wine keeps the X window of each top-level window in a property of its own.
    auto xWindow =
        reinterpret_cast<uintptr_t>(GetPropW(GetAncestor(window, GA_ROOT), L"__wine_x11_whole_window"));
    return std::to_string(xWindow);
}

} // namespace chromium
