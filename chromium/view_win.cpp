// The view's three objects. Every event is raised from a bridge message, so from the program's message loop;
// the program's answers (cancel, handled) go back to the bridge, which holds Chromium's request until then.
//
// Keyboard focus: Chromium's window is no window of the program's, so a child window of the parent's own,
// never shown, stands for the view. It holds the focus whenever the view has it, as WebView2's own child
// window does: the program's GetFocus, its dialog rules and the system's activation see the view there. The
// focus reaching it gives Chromium's window the X input focus; the focus reaching any other window of the
// parent's gives it back to the parent's X window.

#include "chromium/view_win.h"

#include <cstdio>
#include <cstdlib>

#include <wrl/client.h>

#include "chromium/com_object_win.h"
#include "chromium/event_args_win.h"
#include "chromium/link_win.h"
#include "chromium/text_win.h"

using Microsoft::WRL::ComPtr;

namespace chromium {

namespace {

constexpr unsigned long navigateVerdictMs = 3000;

int32_t number(const std::string& text) { return static_cast<int32_t>(strtol(text.c_str(), nullptr, 10)); }

// A counted pointer that takes over a reference already counted (mingw-w64's ComPtr::Attach adds one).
template <class T> ComPtr<T> adopt(T* counted) {
    ComPtr<T> pointer;
    *pointer.GetAddressOf() = counted;
    return pointer;
}

template <class Handler>
HRESULT removeHandler(std::vector<ComPtr<Handler>>& list, EventRegistrationToken token) {
    if (token.value < 1 || token.value > static_cast<INT64>(list.size()))
        return E_INVALIDARG;
    list[static_cast<size_t>(token.value - 1)].Reset();
    return S_OK;
}

template <class Handler>
HRESULT addHandler(std::vector<ComPtr<Handler>>& list, Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr)
        return E_INVALIDARG;
    list.emplace_back(handler);
    token->value = static_cast<INT64>(list.size());
    return S_OK;
}

// Host objects and web messages are off in Chromium anyway: there is no such bridge to the page. Chromium's
// own context menu is the bridge's to keep away (menus.py).
class Settings final : public ComObject<Settings, ICoreWebView2Settings> {
  public:
    CHROMIUM_NOT_DONE(3)
    CHROMIUM_NOT_DONE(4)
    CHROMIUM_NOT_DONE(5)
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) noexcept override { return S_OK; }
    CHROMIUM_NOT_DONE(7)
    CHROMIUM_NOT_DONE(8)
    CHROMIUM_NOT_DONE(9)
    CHROMIUM_NOT_DONE(10)
    CHROMIUM_NOT_DONE(11)
    CHROMIUM_NOT_DONE(12)
    CHROMIUM_NOT_DONE(13)
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) noexcept override {
        sendMessage({"contextmenus", enabled ? "1" : "0"});
        return S_OK;
    }
    CHROMIUM_NOT_DONE(15)
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) noexcept override { return S_OK; }
};

class WebView final : public ComObject<WebView, ICoreWebView2> {
  public:
    WebView() : settings(adopt(static_cast<ICoreWebView2Settings*>(new Settings))) {}

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** value) noexcept override {
        if (value == nullptr)
            return E_POINTER;
        return settings.CopyTo(value);
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) noexcept override {
        if (value == nullptr)
            return E_POINTER;
        *value = toTaskMemText(source);
        return *value != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    // WebView2 refuses at once, with E_INVALIDARG, an address it cannot parse, and nothing follows;
    // Chromium's own parser gives the verdict. A bridge that does not answer in time leaves the navigation to
    // go on.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) noexcept override {
        if (uri == nullptr)
            return E_INVALIDARG;
        std::vector<std::string> verdict =
            askBridge({"navigate", toUtf8(uri)}, "navigate", navigateVerdictMs);
        return verdict.size() >= 2 && verdict[1] == "invalid" ? E_INVALIDARG : S_OK;
    }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) noexcept override {
        if (html == nullptr)
            return E_INVALIDARG;
        sendMessage({"document", toUtf8(html)});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) noexcept override {
        return addHandler(starting, handler, token);
    }
    CHROMIUM_NOT_DONE(8)
    CHROMIUM_NOT_DONE(9)
    CHROMIUM_NOT_DONE(10)
    CHROMIUM_NOT_DONE(11)
    CHROMIUM_NOT_DONE(12)
    CHROMIUM_NOT_DONE(13)
    CHROMIUM_NOT_DONE(14)
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) noexcept override {
        return addHandler(completed, handler, token);
    }
    CHROMIUM_NOT_DONE(16)
    CHROMIUM_NOT_DONE(17)
    CHROMIUM_NOT_DONE(18)
    CHROMIUM_NOT_DONE(19)
    CHROMIUM_NOT_DONE(20)
    CHROMIUM_NOT_DONE(21)
    CHROMIUM_NOT_DONE(22)
    CHROMIUM_NOT_DONE(23)
    CHROMIUM_NOT_DONE(24)
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) noexcept override {
        return addHandler(processFailed, handler, token);
    }
    CHROMIUM_NOT_DONE(26)
    CHROMIUM_NOT_DONE(27)
    CHROMIUM_NOT_DONE(28)
    CHROMIUM_NOT_DONE(29)
    CHROMIUM_NOT_DONE(30)
    CHROMIUM_NOT_DONE(31)
    CHROMIUM_NOT_DONE(32)
    CHROMIUM_NOT_DONE(33)
    CHROMIUM_NOT_DONE(34)
    CHROMIUM_NOT_DONE(35)
    CHROMIUM_NOT_DONE(36)
    CHROMIUM_NOT_DONE(37)
    CHROMIUM_NOT_DONE(38)
    CHROMIUM_NOT_DONE(39)
    CHROMIUM_NOT_DONE(40)
    CHROMIUM_NOT_DONE(41)
    CHROMIUM_NOT_DONE(42)
    CHROMIUM_NOT_DONE(43)
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) noexcept override {
        return addHandler(newWindow, handler, token);
    }

    void raiseStarting(const std::string& id, const std::string& uri, bool user, bool redirected) {
        auto args = adopt(new NavigationStartingArgs(uri, user, redirected));
        for (auto handlers = starting; auto& handler : handlers)
            handler->Invoke(this, args.Get());
        sendMessage({"decide", id, args->cancelled() ? "1" : "0"});
    }
    void raiseCompleted(bool success, int32_t status) {
        auto args = adopt(new NavigationCompletedArgs(success, status));
        for (auto handlers = completed; auto& handler : handlers)
            handler->Invoke(this, args.Get());
    }
    void raiseNewWindow(const std::string& id, const std::string& uri) {
        auto args = adopt(new NewWindowRequestedArgs(uri));
        for (auto handlers = newWindow; auto& handler : handlers)
            handler->Invoke(this, args.Get());
        sendMessage({"popup", id, args->handled() ? "1" : "0"});
    }
    void showSource(const std::string& uri) { source = uri; }
    void raiseProcessFailed(int32_t kind) {
        auto args = adopt(new ProcessFailedArgs(kind));
        for (auto handlers = processFailed; auto& handler : handlers)
            handler->Invoke(this, args.Get());
    }

  private:
    ComPtr<ICoreWebView2Settings> settings;
    std::string source = "about:blank";
    std::vector<ComPtr<ICoreWebView2NavigationStartingEventHandler>> starting;
    std::vector<ComPtr<ICoreWebView2NavigationCompletedEventHandler>> completed;
    std::vector<ComPtr<ICoreWebView2NewWindowRequestedEventHandler>> newWindow;
    std::vector<ComPtr<ICoreWebView2ProcessFailedEventHandler>> processFailed;
};

class Controller;
// The one view of this process; the bridge drives one Chromium page.
Controller* shownController = nullptr;

LRESULT CALLBACK afterWindowMessage(int code, WPARAM wParam, LPARAM lParam);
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

class Controller final : public ComObject<Controller, ICoreWebView2Controller> {
  public:
    explicit Controller(HWND parent) : parent(parent), webView(adopt(new WebView)) {
        shownController = this;
        // Chromium's window is no child of the parent, so nothing moves it along when the parent moves (a
        // person dragging the window): the parent's WM_WINDOWPOSCHANGED is watched on its own thread. (Wine
        // 8 delivers no EVENT_OBJECT_LOCATIONCHANGE when X moves the window.)
        // The same hook sees the focus reach the parent's other windows.
        moveHook = SetWindowsHookExW(WH_CALLWNDPROCRET, afterWindowMessage, nullptr,
                                     GetWindowThreadProcessId(parent, nullptr));
        focusWindow = createFocusWindow(parent);
        // The host placed the view where the window is now.
        parentOrigin = notifiedOrigin = clientOrigin();
        sendScale();
    }
    ~Controller() {
        checkMoveNotified();
        if (moveHook != nullptr)
            UnhookWindowsHookEx(moveHook);
        if (focusWindow != nullptr)
            DestroyWindow(focusWindow);
        if (shownController == this)
            shownController = nullptr;
    }

    CHROMIUM_NOT_DONE(3)
    CHROMIUM_NOT_DONE(4)
    CHROMIUM_NOT_DONE(5)
    // Chromium's window sits over the parent's client rectangle: the bounds go over in screen pixels.
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) noexcept override {
        placed = bounds;
        hasBounds = true;
        sendBounds();
        return S_OK;
    }
    CHROMIUM_NOT_DONE(7)
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) noexcept override {
        if (!(zoom > 0.0))
            return E_INVALIDARG;
        char text[32];
        snprintf(text, sizeof text, "%.15g", zoom);
        sendMessage({"zoom", text});
        return S_OK;
    }
    CHROMIUM_NOT_DONE(9)
    CHROMIUM_NOT_DONE(10)
    CHROMIUM_NOT_DONE(11)
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) noexcept override {
        if (reason < COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC ||
            reason > COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS)
            return E_INVALIDARG;
        if (focusWindow == nullptr)
            return E_FAIL;
        focusReason = reason;
        if (GetFocus() != focusWindow)
            SetFocus(focusWindow);
        focusMoved(true);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) noexcept override {
        return addHandler(moveFocusRequested, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) noexcept override {
        return removeHandler(moveFocusRequested, token);
    }
    CHROMIUM_NOT_DONE(15)
    CHROMIUM_NOT_DONE(16)
    CHROMIUM_NOT_DONE(17)
    CHROMIUM_NOT_DONE(18)
    HRESULT STDMETHODCALLTYPE
    add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                              EventRegistrationToken* token) noexcept override {
        return addHandler(keys, handler, token);
    }
    CHROMIUM_NOT_DONE(20)
    CHROMIUM_NOT_DONE(21)
    CHROMIUM_NOT_DONE(22)
    // Chromium's window follows the host's moves by itself (the move hook), but WebView2 places its pop-up
    // lists and accessibility rectangles from what the host tells it: the bridge hears where it was told.
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() noexcept override {
        notifiedOrigin = clientOrigin();
        sendMessage({"notified", std::to_string(notifiedOrigin.x), std::to_string(notifiedOrigin.y)});
        return S_OK;
    }
    CHROMIUM_NOT_DONE(24)
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) noexcept override {
        if (value == nullptr)
            return E_POINTER;
        return webView.CopyTo(value);
    }

    WebView* view() const { return webView.Get(); }
    void moved(HWND window) {
        if (window != parent)
            return;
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
    void checkMoveNotified() {
        moveCheckPosted = false;
        if (!samePoint(parentOrigin, notifiedOrigin)) {
            sendMessage({"unnotified", std::to_string(parentOrigin.x), std::to_string(parentOrigin.y)});
            notifiedOrigin = parentOrigin; // told once
        }
    }
    void raiseKey(int32_t kind, uint32_t virtualKey) {
        auto args = adopt(new AcceleratorKeyPressedArgs(kind, virtualKey));
        for (auto handlers = keys; auto& handler : handlers)
            handler->Invoke(this, args.Get());
    }
    // Tab or Shift+Tab at one of the page's ends; the bridge cycles within the page unless the host took it.
    void raiseMoveFocusRequested(const std::string& reason) {
        auto args = adopt(new MoveFocusRequestedArgs(number(reason)));
        for (auto handlers = moveFocusRequested; auto& handler : handlers)
            if (handler)
                handler->Invoke(this, args.Get());
        sendMessage({"focusmoved", reason, args->handled() ? "1" : "0"});
    }
    // Some window of the parent's thread took the focus.
    void focusReached(HWND window) {
        if (window == focusWindow)
            focusMoved(true);
        else if (GetAncestor(window, GA_ROOT) == GetAncestor(parent, GA_ROOT))
            focusMoved(false);
    }
    // The focus can pass through several windows in one call (an activation that puts it back, then the
    // host's own SetFocus): Chromium is told where it settled, once the program's call has returned.
    void focusSettled() {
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

  private:
    POINT clientOrigin() const {
        POINT origin{0, 0};
        ClientToScreen(parent, &origin);
        return origin;
    }
    void focusMoved(bool toView) {
        focusInView = toView;
        viewAsked = viewAsked || toView;
        if (!settlePosted)
            settlePosted = PostMessageW(focusWindow, focusSettledMessage, 0, 0) != FALSE;
    }
    POINT screenOrigin() const {
        POINT origin{placed.left, placed.top};
        ClientToScreen(parent, &origin);
        return origin;
    }
    // WebView2 draws at its RasterizationScale times the zoom; by default the scale is the DPI scale of the
    // host's window, its monitor's as the host's DPI awareness sees it (for the checkout, system aware, the
    // system's). Told before any bounds, so that no page is laid out at another scale first.
    void sendScale() {
        UINT dpi = GetDpiForWindow(parent);
        char text[32];
        snprintf(text, sizeof text, "%.15g", (dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI) / 96.0);
        sendMessage({"scale", text});
    }
    void sendBounds() {
        sentOrigin = screenOrigin();
        sendMessage({"bounds", std::to_string(sentOrigin.x), std::to_string(sentOrigin.y),
                     std::to_string(placed.right - placed.left), std::to_string(placed.bottom - placed.top)});
    }

    HWND parent;
    ComPtr<WebView> webView;
    std::vector<ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler>> keys;
    std::vector<ComPtr<ICoreWebView2MoveFocusRequestedEventHandler>> moveFocusRequested;
    HHOOK moveHook = nullptr;
    HWND focusWindow = nullptr;
    COREWEBVIEW2_MOVE_FOCUS_REASON focusReason = COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC;
    bool focusInView = false; // where the focus is now
    bool viewAsked = false;   // the view took the focus since Chromium was last told
    bool keysInView = false;  // what Chromium was last told
    bool settlePosted = false;
    RECT placed{};
    bool hasBounds = false;
    POINT sentOrigin{};
    POINT parentOrigin{};   // the parent's client area on the screen, as last seen
    POINT notifiedOrigin{}; // the same, where the host last told the view it was
    bool moveCheckPosted = false;
};

LRESULT CALLBACK afterWindowMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_WINDOWPOSCHANGED && shownController != nullptr)
        shownController->moved(message->hwnd);
    if (code == HC_ACTION && message->message == WM_SETFOCUS && shownController != nullptr)
        shownController->focusReached(message->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK focusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == focusSettledMessage) {
        if (shownController != nullptr)
            shownController->focusSettled();
        return 0;
    }
    if (message == moveCheckMessage) {
        if (shownController != nullptr)
            shownController->checkMoveNotified();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

ICoreWebView2Controller* createController(HWND parent) { return new Controller(parent); }

void onViewMessage(const std::vector<std::string>& fields) {
    if (shownController == nullptr)
        return;
    // Held for the whole message: a handler may release the program's last reference.
    ComPtr<Controller> controller(shownController);
    const std::string& kind = fields[0];
    if (kind == "starting" && fields.size() >= 5)
        controller->view()->raiseStarting(fields[1], fields[2], fields[3] == "1", fields[4] == "1");
    else if (kind == "source" && fields.size() >= 2)
        controller->view()->showSource(fields[1]);
    else if (kind == "completed" && fields.size() >= 4)
        controller->view()->raiseCompleted(fields[2] == "1", number(fields[3]));
    else if (kind == "newwindow" && fields.size() >= 3)
        controller->view()->raiseNewWindow(fields[1], fields[2]);
    else if (kind == "key" && fields.size() >= 3)
        controller->raiseKey(number(fields[1]), static_cast<uint32_t>(number(fields[2])));
    else if (kind == "movefocus" && fields.size() >= 2)
        controller->raiseMoveFocusRequested(fields[1]);
    else if (kind == "processfailed" && fields.size() >= 2)
        controller->view()->raiseProcessFailed(number(fields[1]));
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
