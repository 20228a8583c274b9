// Keyboard focus: Chromium's window is no window of the program's, so a child window of the parent's own,
// never shown, stands for the view. It holds the focus whenever the view has it, as WebView2's own child
// window does: the program's GetFocus, its dialog rules and the system's activation see the view there. The
// focus reaching it gives Chromium's window the X input focus; the focus reaching any other window of the
// parent's gives it back to the parent's X window.

#include "chromium/controller_win.h"

#include <cstdio>

#include "chromium/event_args_win.h"
#include "chromium/link_win.h"
#include "chromium/wire.h"

namespace chromium {

namespace {

Controller* theController = nullptr;

LRESULT CALLBACK afterWindowMessage(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK beforeWindowMessage(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK focusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr wchar_t focusWindowClass[] = L"QuillmoorChromiumFocus";
constexpr UINT focusSettledMessage = WM_APP + 8;
constexpr UINT moveCheckMessage = WM_APP + 9;

bool samePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

HWND createFocusWindow(HWND parent) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = focusWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = focusWindowClass;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, focusWindowClass, L"", WS_CHILD, 0, 0, 0, 0, parent, nullptr,
                           windowClass.hInstance, nullptr);
}

} // namespace

Controller* shownController() { return theController; }

Controller::Controller(HWND parent) : parent(parent), webView(adopt(new WebView)) {
    theController = this;
    // Chromium's window is no child of the parent, so nothing moves it along when the parent moves (a
    // person dragging the window): the parent's WM_WINDOWPOSCHANGED is watched on its own thread. (Wine
    // 8 delivers no EVENT_OBJECT_LOCATIONCHANGE when X moves the window.)
    // The same hook sees the focus reach the parent's other windows.
    moveHook = SetWindowsHookExW(WH_CALLWNDPROCRET, afterWindowMessage, nullptr,
                                 GetWindowThreadProcessId(parent, nullptr));
    // A new DPI is heard before the host handles it, as the bounds it sets there are at the new scale.
    dpiHook = SetWindowsHookExW(WH_CALLWNDPROC, beforeWindowMessage, nullptr,
                                GetWindowThreadProcessId(parent, nullptr));
    focusWindow = createFocusWindow(parent);
    // A view made in a hidden window must not show over it; the bridge hears before anything else whether
    // the window shows.
    hostShown = IsWindowVisible(parent) != FALSE;
    sendMessage({"host", hostShown ? "1" : "0"});
    // The host placed the view where the window is now.
    parentOrigin = notifiedOrigin = clientOrigin();
    sendScale();
}

Controller::~Controller() {
    checkMoveNotified();
    if (moveHook != nullptr)
        UnhookWindowsHookEx(moveHook);
    if (dpiHook != nullptr)
        UnhookWindowsHookEx(dpiHook);
    if (focusWindow != nullptr)
        DestroyWindow(focusWindow);
    if (theController == this)
        theController = nullptr;
}

HRESULT STDMETHODCALLTYPE Controller::Close() noexcept {
    if (closed)
        return closedViewResult;
    closed = true;
    keys.clear();
    moveFocusRequested.clear();
    webView->close();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::get_CoreWebView2(ICoreWebView2** value) noexcept {
    if (closed)
        return closedViewResult;
    if (value == nullptr)
        return E_POINTER;
    return webView.CopyTo(value);
}

// The bridge shows or hides Chromium's window with it, and with the host window's own state.
HRESULT STDMETHODCALLTYPE Controller::put_IsVisible(BOOL visible) noexcept {
    if (closed)
        return closedViewResult;
    toldVisible = visible != FALSE;
    sendMessage({"visible", visible ? "1" : "0"});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::put_ZoomFactor(double zoom) noexcept {
    if (closed)
        return closedViewResult;
    if (!(zoom > 0.0))
        return E_INVALIDARG;
    char text[32];
    snprintf(text, sizeof text, "%.15g", zoom);
    sendMessage({"zoom", text});
    return S_OK;
}

// Where the view lies: bounds, scale and the parent's moves.

// Chromium's window sits over the parent's client rectangle: the bounds go over in screen pixels.
HRESULT STDMETHODCALLTYPE Controller::put_Bounds(RECT bounds) noexcept {
    if (closed)
        return closedViewResult;
    placed = bounds;
    hasBounds = true;
    sendScale();
    sendBounds();
    return S_OK;
}

// Chromium's window follows the host's moves by itself (the move hook), but WebView2 places its pop-up
// lists and accessibility rectangles from what the host tells it: the bridge hears where it was told.
HRESULT STDMETHODCALLTYPE Controller::NotifyParentWindowPositionChanged() noexcept {
    if (closed)
        return closedViewResult;
    notifiedOrigin = clientOrigin();
    sendMessage({"notified", std::to_string(notifiedOrigin.x), std::to_string(notifiedOrigin.y)});
    return S_OK;
}

void Controller::moved(HWND window) {
    if (window != parent)
        return;
    // Shown or hidden, the window is sent WM_WINDOWPOSCHANGED before ShowWindow returns: the bridge hears
    // of it before anything the host tells the view next.
    bool shown = IsWindowVisible(parent) != FALSE;
    if (shown != hostShown) {
        hostShown = shown;
        sendMessage({"host", shown ? "1" : "0"});
    }
    // A host calls NotifyParentWindowPositionChanged from its WM_MOVE, which has run by now; one that
    // answers later has until the end of this turn of its message loop (the check is posted behind what
    // it posted itself).
    POINT origin = clientOrigin();
    if (!samePoint(origin, parentOrigin)) {
        parentOrigin = origin;
        if (!samePoint(origin, notifiedOrigin) && !moveCheckPosted) {
            moveCheckPosted =
                focusWindow != nullptr && PostMessageW(focusWindow, moveCheckMessage, 0, 0) != FALSE;
            if (!moveCheckPosted)
                checkMoveNotified();
        }
    }
    if (!hasBounds)
        return;
    POINT viewOrigin = screenOrigin();
    if (!samePoint(viewOrigin, sentOrigin))
        sendBounds();
}

// The window moved and the host did not tell the view where it is now: the bridge says so.
void Controller::checkMoveNotified() {
    moveCheckPosted = false;
    if (!samePoint(parentOrigin, notifiedOrigin)) {
        sendMessage({"unnotified", std::to_string(parentOrigin.x), std::to_string(parentOrigin.y)});
        notifiedOrigin = parentOrigin; // told once
    }
}

POINT Controller::clientOrigin() const {
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    return origin;
}

POINT Controller::screenOrigin() const {
    POINT origin{placed.left, placed.top};
    ClientToScreen(parent, &origin);
    return origin;
}

// WebView2 draws at its RasterizationScale times the zoom; by default the scale is the DPI scale of the
// host's window, which follows the monitor it is on (ShouldDetectMonitorScaleChanges): read again whenever
// the bounds change or the window is told of a new DPI, and told before any bounds, so that no page is laid
// out at another scale first.
void Controller::sendScale() {
    UINT dpi = toldDpi != 0 ? toldDpi : GetDpiForWindow(parent);
    if (dpi == 0)
        dpi = USER_DEFAULT_SCREEN_DPI;
    if (dpi == sentDpi)
        return;
    sentDpi = dpi;
    char text[32];
    snprintf(text, sizeof text, "%.15g", dpi / 96.0);
    sendMessage({"scale", text});
}

// Windows gives the window its new DPI before it sends the message, so GetDpiForWindow answers it from then
// on; Wine's answer never changes, so the message's own DPI is kept.
void Controller::dpiChanging(HWND window, UINT dpi) {
    if (window != parent || dpi == 0)
        return;
    toldDpi = dpi;
    sendScale();
}

void Controller::sendBounds() {
    sentOrigin = screenOrigin();
    sendMessage({"bounds", std::to_string(sentOrigin.x), std::to_string(sentOrigin.y),
                 std::to_string(placed.right - placed.left), std::to_string(placed.bottom - placed.top)});
}

// Keys and the keyboard focus.

HRESULT STDMETHODCALLTYPE Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) noexcept {
    if (closed)
        return closedViewResult;
    if (reason < COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC ||
        reason > COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS)
        return E_INVALIDARG;
    if (focusWindow == nullptr)
        return E_FAIL;
    // As WebView2 is reported to do: the call succeeds and moves nothing.
    if (!toldVisible)
        return S_OK;
    focusReason = reason;
    if (GetFocus() != focusWindow)
        SetFocus(focusWindow);
    focusMoved(true);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Controller::add_MoveFocusRequested(
    ICoreWebView2MoveFocusRequestedEventHandler* handler, EventRegistrationToken* token) noexcept {
    return addHandler(moveFocusRequested, handler, token);
}

HRESULT STDMETHODCALLTYPE Controller::remove_MoveFocusRequested(EventRegistrationToken token) noexcept {
    return removeHandler(moveFocusRequested, token);
}

HRESULT STDMETHODCALLTYPE Controller::add_AcceleratorKeyPressed(
    ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken* token) noexcept {
    return addHandler(keys, handler, token);
}

void Controller::raiseKey(int32_t kind, uint32_t virtualKey) {
    auto args = adopt(new AcceleratorKeyPressedArgs(kind, virtualKey));
    invokeHandlers(keys, this, args.Get());
}

// Tab or Shift+Tab at one of the page's ends; the bridge cycles within the page unless the host took it.
void Controller::raiseMoveFocusRequested(const std::string& reason) {
    auto args = adopt(new MoveFocusRequestedArgs(numberField(reason)));
    invokeHandlers(moveFocusRequested, this, args.Get());
    sendMessage({"focusmoved", reason, args->handled() ? "1" : "0"});
}

// Some window of the parent's thread took the focus.
void Controller::focusReached(HWND window) {
    if (window == focusWindow)
        focusMoved(true);
    else if (GetAncestor(window, GA_ROOT) == GetAncestor(parent, GA_ROOT))
        focusMoved(false);
}

void Controller::focusMoved(bool toView) {
    focusInView = toView;
    viewAsked = viewAsked || toView;
    if (!settlePosted)
        settlePosted = PostMessageW(focusWindow, focusSettledMessage, 0, 0) != FALSE;
}

// The focus can pass through several windows in one call (an activation that puts it back, then the
// host's own SetFocus): Chromium is told where it settled, once the program's call has returned.
void Controller::focusSettled() {
    settlePosted = false;
    if (focusInView && viewAsked) {
        sendMessage({"focus", std::to_string(focusReason)});
        keysInView = true;
    } else if (!focusInView && keysInView) {
        sendMessage({"unfocus"});
        keysInView = false;
    }
    viewAsked = false;
    focusReason = COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC;
}

namespace {

LRESULT CALLBACK beforeWindowMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_DPICHANGED && theController != nullptr)
        theController->dpiChanging(message->hwnd, LOWORD(message->wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK afterWindowMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_WINDOWPOSCHANGED && theController != nullptr)
        theController->moved(message->hwnd);
    if (code == HC_ACTION && message->message == WM_SETFOCUS && theController != nullptr)
        theController->focusReached(message->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK focusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == focusSettledMessage) {
        if (theController != nullptr)
            theController->focusSettled();
        return 0;
    }
    if (message == moveCheckMessage) {
        if (theController != nullptr)
            theController->checkMoveNotified();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

} // namespace chromium
