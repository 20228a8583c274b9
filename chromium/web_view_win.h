/*
 * Declares a COM object with two sides. The program uses the ICoreWebView2 overrides to navigate,
 * read the address and register handlers; the raise methods and showSource are the entry points
 * for reports. The sides meet in the private fields: registration fills the handler lists that
 * raising walks, and showSource stores the text get_Source returns.
 */
#pragma once
// The web view of the one Chromium page: its navigations, pop-ups and process failures are the bridge's
// reports, raised to the program's handlers; the program's answers go back to the bridge.

#include <string>

#include <wrl/client.h>

#include "chromium/com_object_win.h"
#include "chromium/handler_list_win.h"

namespace chromium {

class WebView final : public ComObject<WebView, ICoreWebView2> {
  public:
    WebView();

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** value) noexcept override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) noexcept override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) noexcept override;
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) noexcept override;
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) noexcept override;
    // Slot numbers again, counted from get_Settings at 3: add_NavigationStarting is 7, so these
    // run from 8 to 14 and add_NavigationCompleted takes 15. A method that gets implemented
    // replaces the macro holding its number.
    CHROMIUM_NOT_DONE(8)
    CHROMIUM_NOT_DONE(9)
    CHROMIUM_NOT_DONE(10)
    CHROMIUM_NOT_DONE(11)
    CHROMIUM_NOT_DONE(12)
    CHROMIUM_NOT_DONE(13)
    CHROMIUM_NOT_DONE(14)
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) noexcept override;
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
                                                EventRegistrationToken* token) noexcept override;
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
                                                     EventRegistrationToken* token) noexcept override;

    // The id is used only in the "decide" reply; handlers see the other three values through the
    // event's args.
    void raiseStarting(const std::string& id, const std::string& uri, bool user, bool redirected);
    void raiseCompleted(bool success, int32_t status);
    void raiseNewWindow(const std::string& id, const std::string& uri);
    // The only place the reported address changes: neither Navigate nor the raise methods touch
    // it. Call this before raising an event whose handlers should read the new address.
    void showSource(const std::string& uri) { source = uri; }
    void raiseProcessFailed(int32_t kind);
    // Its controller's Close: the handlers let go, every later call failing.
    void close();

  private:
    // Tested by Navigate and NavigateToString before they look at their argument, so on a closed
    // view even a null address gives closedViewResult.
    bool closed = false;
    Microsoft::WRL::ComPtr<ICoreWebView2Settings> settings;
    // What get_Source answers until the first showSource.
    std::string source = "about:blank";
    // One list for each event, since each handler interface is a type of its own.
    HandlerList<ICoreWebView2NavigationStartingEventHandler> starting;
    HandlerList<ICoreWebView2NavigationCompletedEventHandler> completed;
    HandlerList<ICoreWebView2NewWindowRequestedEventHandler> newWindow;
    HandlerList<ICoreWebView2ProcessFailedEventHandler> processFailed;
};

} // namespace chromium
