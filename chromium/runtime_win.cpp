// The runtime's entry points and its environment. The environment exists once the bridge has Chromium's
// page; a controller once the bridge has placed it. Both complete from the program's message loop.

#include <wrl/client.h>

#include "chromium/com_object_win.h"
#include "chromium/link_win.h"
#include "chromium/text_win.h"
#include "chromium/view_win.h"

using Microsoft::WRL::ComPtr;

namespace chromium {

namespace {

// Gives a WebView2 host its environment and then its controller, each through a request to the
// bridge and a later callback. The exported functions open the link, park the host's handler in
// the shared pending slots and return at once; onBridgeMessage receives the answer, and the
// matching complete function empties the slot and invokes the handler. The controller comes
// second, because it is requested on the delivered environment. Messages about neither step go on
// to the view.
struct PendingHops {
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> environment;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> controller;
    HWND parent = nullptr;
};

// Allocated on first use and never freed, so no static destructor releases the host's handlers
// while the process exits.
PendingHops& pending() {
    static auto* hops = new PendingHops;
    return *hops;
}

class Environment final : public ComObject<Environment, ICoreWebView2Environment> {
  public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) noexcept override {
        if (handler == nullptr)
            return E_INVALIDARG;
        if (!IsWindow(parent))
            return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
        // One Chromium page, one view.
        if (pending().controller || used)
            return E_FAIL;
        // Never cleared, so a later call on this environment gets E_FAIL even once the pending
        // slot is empty again.
        used = true;
        pending().controller = handler;
        pending().parent = parent;
        sendMessage({"controller", xWindowOf(parent)});
        return S_OK;
    }
    CHROMIUM_NOT_DONE(4)
    CHROMIUM_NOT_DONE(5)
    CHROMIUM_NOT_DONE(6)
    CHROMIUM_NOT_DONE(7)

  private:
    bool used = false;
};

void completeEnvironment(bool ok) {
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler;
    // Emptying the slot before Invoke means that a handler which calls back in, or a "closed" that
    // follows, cannot complete the same request twice.
    handler.Swap(pending().environment);
    if (!handler)
        return;
    ComPtr<Environment> environment;
    // Written straight into the pointer because a new object already carries one counted
    // reference; plain assignment would add a second and leak it.
    if (ok)
        *environment.GetAddressOf() = new Environment;
    handler->Invoke(ok ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), environment.Get());
}

void completeController(bool ok) {
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler;
    handler.Swap(pending().controller);
    if (!handler)
        return;
    ComPtr<ICoreWebView2Controller> controller;
    // The host may have destroyed the parent since its request; the controller then stays null and
    // the handler gets E_FAIL.
    if (ok && IsWindow(pending().parent))
        *controller.GetAddressOf() = createController(pending().parent);
    handler->Invoke(controller ? S_OK : E_FAIL, controller.Get());
}

void onBridgeMessage(const std::vector<std::string>& fields) {
    if (fields.empty())
        return;
    // A line with no second field, such as a bare "controller", counts as a failure.
    bool ok = fields.size() >= 2 && fields[1] == "ok";
    if (fields[0] == "environment")
        completeEnvironment(ok);
    else if (fields[0] == "controller")
        completeController(ok);
    else if (fields[0] == "closed") {
        // No answer can come any more, so requests still waiting fail here; an empty slot makes
        // its call do nothing.
        completeEnvironment(false);
        completeController(false);
        onViewMessage(fields);
    } else
        onViewMessage(fields);
}

HRESULT createEnvironment(PCWSTR userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (handler == nullptr)
        return E_POINTER;
    // Without a bridge there is no browser: as if no runtime were installed.
    if (!openLink(onBridgeMessage))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    pending().environment = handler;
    sendMessage({"environment", toUtf8(userDataFolder)});
    return S_OK;
}

} // namespace

} // namespace chromium

extern "C" HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return chromium::createEnvironment(userDataFolder, handler);
}

extern "C" HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int, PCWSTR userDataFolder, IUnknown*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return chromium::createEnvironment(userDataFolder, handler);
}
