#include "standin/controller_win.h"

#include "standin/desktop_win.h"
#include "standin/scenario_win.h"

#include "standin/event_args_win.h"
#include "standin/queue_win.h"
#include "standin/registry.h"
#include "standin/trace.h"
#include "standin/view_win.h"

#include <cstdio>
#include <string>

namespace standin {

namespace {

Controller* controllerOfView(HWND view) {
    for (Controller* controller : Registry<Controller>::all()) {
        if (controller->view() == view)
            return controller;
    }
    return nullptr;
}

void onLinkPressed(HWND view, const std::string& target) {
    if (Controller* controller = controllerOfView(view))
        controller->webView()->linkPressed(target);
}

void onButtonPressed(HWND view, const std::string& target, uint32_t serverMs) {
    if (Controller* controller = controllerOfView(view))
        controller->webView()->buttonPressed(target, serverMs);
}

// The real runtime raises the event from its own message flow, not inside the key message.
void onAcceleratorKey(HWND view, int32_t kind, uint32_t virtualKey) {
    Controller* controller = controllerOfView(view);
    if (!controller)
        return;
    uint64_t serial = controller->serial();
    post([serial, kind, virtualKey] {
        if (Controller* found = Registry<Controller>::find(serial); found && !found->closed())
            found->raiseKey(kind, virtualKey);
    });
}

// Like every event, raised later from the message loop rather than inside the Tab key's message.
void onFocusLeaving(HWND view, int32_t reason) {
    Controller* controller = controllerOfView(view);
    if (!controller)
        return;
    uint64_t serial = controller->serial();
    post([serial, reason] {
        if (Controller* found = Registry<Controller>::find(serial); found && !found->closed())
            found->raiseMoveFocus(reason);
    });
}

} // namespace

Controller::Controller(HWND parent)
    : EventSource("Controller"), serial_(nextSerial()),
      view_(createView(parent, {onLinkPressed, onAcceleratorKey, onFocusLeaving, onButtonPressed})) {
    webView_ = makeObject<WebView>(view_, this);
    Registry<Controller>::add(this);
    if (scenario().browserQuitsAtSessionEnd)
        quitBrowserAtSessionEnd();
    static int made = 0;
    if (++made <= scenario().browserExitTimes) {
        uint64_t serial = serial_;
        postAfter(scenario().browserExitMs, [serial] {
            if (Controller* found = Registry<Controller>::find(serial))
                found->browserExited();
        });
    }
}

Controller::~Controller() {
    Registry<Controller>::remove(this);
    webView_->detachController();
    keys_.dropAll();
    moveFocus_.dropAll();
    if (IsWindow(view_))
        DestroyWindow(view_);
}

// The view goes from the window, its handlers are let go and nothing is raised any more; every later call
// fails. A view already closed (its browser gone) answers as any closed view does.
HRESULT STDMETHODCALLTYPE Controller::Close() noexcept {
    traceCall("Close");
    if (closed())
        return closedViewResult;
    markClosed();
    keys_.dropAll();
    moveFocus_.dropAll();
    webView_->close();
    if (IsWindow(view_))
        DestroyWindow(view_);
    return S_OK;
}

void Controller::browserExited() {
    if (closed())
        return;
    markClosed();
    webView_->browserExited();
}

HRESULT STDMETHODCALLTYPE Controller::put_Bounds(RECT bounds) noexcept {
    traceCall("put_Bounds", "left=" + std::to_string(bounds.left) + " top=" + std::to_string(bounds.top) +
                                " right=" + std::to_string(bounds.right) +
                                " bottom=" + std::to_string(bounds.bottom));
    if (closed())
        return closedViewResult;
    MoveWindow(view_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
    return S_OK;
}

// Traced with whether the program's window was on the screen then: a view made hidden must be told it is
// visible only after its window shows. A view told it is not visible shows nothing.
HRESULT STDMETHODCALLTYPE Controller::put_IsVisible(BOOL visible) noexcept {
    HWND host = GetAncestor(view_, GA_ROOT);
    traceCall("put_IsVisible", "value=" + std::to_string(visible) +
                                   " windowShown=" + std::to_string(IsWindowVisible(host) ? 1 : 0));
    if (closed())
        return closedViewResult;
    visible_ = visible != FALSE;
    ShowWindow(view_, visible ? SW_SHOWNA : SW_HIDE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::put_ZoomFactor(double zoom) noexcept {
    char text[32];
    snprintf(text, sizeof text, "%g", zoom);
    traceCall("put_ZoomFactor", std::string("zoom=") + text);
    if (closed())
        return closedViewResult;
    showZoom(view_, zoom);
    return S_OK;
}

void Controller::raiseKey(int32_t kind, uint32_t virtualKey) {
    auto args = makeObject<AcceleratorKeyPressedArgs>(kind, virtualKey);
    traceLine("event AcceleratorKeyPressed kind=" + std::to_string(kind) +
              " key=" + std::to_string(virtualKey));
    keys_.raise(this, args.Get());
}

HRESULT STDMETHODCALLTYPE Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) noexcept {
    traceCall("MoveFocus", "reason=" + std::to_string(static_cast<int>(reason)));
    if (closed())
        return closedViewResult;
    if (reason < COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC ||
        reason > COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS)
        return E_INVALIDARG;
    // As reported of WebView2 (a view in a hidden window takes no programmatic focus): the call succeeds and
    // the focus stays where it was.
    if (!visible_) {
        traceLine("ignored Controller.MoveFocus visible=0");
        return S_OK;
    }
    focusView(view_, reason);
    return S_OK;
}

void Controller::raiseMoveFocus(int32_t reason) {
    auto args = makeObject<MoveFocusRequestedArgs>(reason);
    traceLine("event MoveFocusRequested reason=" + std::to_string(reason));
    moveFocus_.raise(this, args.Get());
    if (!args->handled())
        traceLine("event MoveFocusDefault to=" + takeDefaultFocusMove(view_, reason));
}

} // namespace standin
