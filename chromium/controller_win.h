#pragma once
// The view's controller. Chromium's window is no window of the program's: the controller keeps it over the
// parent's client area (bounds, scale, the parent's moves) and stands in for it in the parent's keyboard
// focus, following both through a hook on the parent's thread.

#include <string>

#include <wrl/client.h>

#include "chromium/com_object_win.h"
#include "chromium/handler_list_win.h"
#include "chromium/web_view_win.h"

namespace chromium {

class Controller final : public ComObject<Controller, ICoreWebView2Controller> {
  public:
    explicit Controller(HWND parent);
    ~Controller();

    CHROMIUM_NOT_DONE(3)
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) noexcept override;
    CHROMIUM_NOT_DONE(5)
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) noexcept override;
    CHROMIUM_NOT_DONE(7)
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) noexcept override;
    CHROMIUM_NOT_DONE(9)
    CHROMIUM_NOT_DONE(10)
    CHROMIUM_NOT_DONE(11)
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) noexcept override;
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) noexcept override;
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) noexcept override;
    CHROMIUM_NOT_DONE(15)
    CHROMIUM_NOT_DONE(16)
    CHROMIUM_NOT_DONE(17)
    CHROMIUM_NOT_DONE(18)
    HRESULT STDMETHODCALLTYPE
    add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                              EventRegistrationToken* token) noexcept override;
    CHROMIUM_NOT_DONE(20)
    CHROMIUM_NOT_DONE(21)
    CHROMIUM_NOT_DONE(22)
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() noexcept override;
    HRESULT STDMETHODCALLTYPE Close() noexcept override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) noexcept override;

    WebView* view() const { return webView.Get(); }
    void raiseKey(int32_t kind, uint32_t virtualKey);
    void raiseMoveFocusRequested(const std::string& reason);

    // From the hook and the focus window: the parent moved, showed or hid, the focus reached a window, a
    // posted check.
    void moved(HWND window);
    void dpiChanging(HWND window, UINT dpi);
    void checkMoveNotified();
    void focusReached(HWND window);
    void focusSettled();

  private:
    // After Close every method fails, as WebView2's do, and no handler is called again.
    bool closed = false;
    POINT clientOrigin() const;
    POINT screenOrigin() const;
    void sendScale();
    void sendBounds();
    void focusMoved(bool toView);

    HWND parent;
    Microsoft::WRL::ComPtr<WebView> webView;
    HandlerList<ICoreWebView2AcceleratorKeyPressedEventHandler> keys;
    HandlerList<ICoreWebView2MoveFocusRequestedEventHandler> moveFocusRequested;
    HHOOK moveHook = nullptr;
    HHOOK dpiHook = nullptr;
    HWND focusWindow = nullptr;
    bool hostShown = false; // what the bridge was last told of the parent window
    // Where the view lies.
    RECT placed{};
    bool hasBounds = false;
    UINT toldDpi = 0; // the DPI the last WM_DPICHANGED gave the parent; 0: none yet
    UINT sentDpi = 0; // the scale the bridge was last told, as a DPI
    POINT sentOrigin{};
    POINT parentOrigin{};   // the parent's client area on the screen, as last seen
    POINT notifiedOrigin{}; // the same, where the host last told the view it was
    bool moveCheckPosted = false;
    // The keyboard focus.
    COREWEBVIEW2_MOVE_FOCUS_REASON focusReason = COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC;
    // IsVisible as the host last set it: a view told it is not visible takes no focus (WebView2Feedback
    // #3541).
    bool toldVisible = true;
    bool focusInView = false; // where the focus is now
    bool viewAsked = false;   // the view took the focus since Chromium was last told
    bool keysInView = false;  // what Chromium was last told
    bool settlePosted = false;
};

// The one controller of this process, the bridge driving one Chromium page; null when there is none.
Controller* shownController();

} // namespace chromium
