#pragma once
// The controller: the program's handle on the browser area, its place and zoom within the program's window,
// and the keys pressed in it. It owns the view window and the web view shown in it.

#include "standin/events_win.h"
#include "standin/objects_win.h"
#include "standin/webview_win.h"
#include "webview2/webview2.h"

#include <wrl/client.h>

#include <cstdint>

namespace standin {

class Controller final : public EventSource<Controller, ICoreWebView2Controller> {
  public:
    explicit Controller(HWND parent);
    ~Controller();

    STANDIN_PLACEHOLDER(3, get_IsVisible)
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) noexcept override;
    STANDIN_PLACEHOLDER(5, get_Bounds)
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) noexcept override;
    STANDIN_PLACEHOLDER(7, get_ZoomFactor)
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) noexcept override;
    STANDIN_PLACEHOLDER(9, add_ZoomFactorChanged)
    STANDIN_PLACEHOLDER(10, remove_ZoomFactorChanged)
    STANDIN_PLACEHOLDER(11, SetBoundsAndZoomFactor)
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) noexcept override;
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) noexcept override {
        return subscribe("add_MoveFocusRequested", moveFocus_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) noexcept override {
        return notImplemented("remove_MoveFocusRequested");
    }
    STANDIN_PLACEHOLDER(15, add_GotFocus)
    STANDIN_PLACEHOLDER(16, remove_GotFocus)
    STANDIN_PLACEHOLDER(17, add_LostFocus)
    STANDIN_PLACEHOLDER(18, remove_LostFocus)
    HRESULT STDMETHODCALLTYPE
    add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                              EventRegistrationToken* token) noexcept override {
        return subscribe("add_AcceleratorKeyPressed", keys_, handler, token);
    }
    STANDIN_PLACEHOLDER(20, remove_AcceleratorKeyPressed)
    STANDIN_PLACEHOLDER(21, get_ParentWindow)
    STANDIN_PLACEHOLDER(22, put_ParentWindow)
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() noexcept override {
        traceCall("NotifyParentWindowPositionChanged");
        return whenClosed();
    }
    HRESULT STDMETHODCALLTYPE Close() noexcept override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) noexcept override {
        if (closed()) {
            traceCall("get_CoreWebView2");
            return closedViewResult;
        }
        return answerObject("get_CoreWebView2", webView, webView_);
    }

    HWND view() const { return view_; }
    uint64_t serial() const { return serial_; }
    WebView* webView() const { return webView_.Get(); }

    void raiseKey(int32_t kind, uint32_t virtualKey);
    // The browser process died under this view: closed from now on, ProcessFailed on its web view later.
    void browserExited();
    // Tab left the page at one of its ends; unhandled, the focus moves as WebView2's default does.
    void raiseMoveFocus(int32_t reason);

  private:
    uint64_t serial_;
    HWND view_;
    bool visible_ = true; // as the program last set IsVisible
    Microsoft::WRL::ComPtr<WebView> webView_;
    Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> keys_{"AcceleratorKeyPressedHandler"};
    Handlers<ICoreWebView2MoveFocusRequestedEventHandler> moveFocus_{"MoveFocusRequestedHandler"};
};

} // namespace standin
