#pragma once
// The web view: the page shown and the navigations that lead to it. A navigation goes through its steps one
// message at a time, as the scenario's web answers, so every event reaches the program from its message loop.

#include "standin/events_win.h"
#include "standin/objects_win.h"
#include "standin/settings_win.h"
#include "webview2/webview2.h"

#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace standin {

class Controller;
struct PageAction;

// One navigation, from NavigationStarting to NavigationCompleted; a redirect keeps it and changes its
// address.
struct Navigation {
    uint64_t id;
    std::string uri;
    bool user;
    bool document;
    int redirects = 0;
    bool started = false;
    bool waiting = false; // the server never answers: only a later navigation ends it
};

class WebView final : public EventSource<WebView, ICoreWebView2> {
  public:
    WebView(HWND view, Controller* controller);
    ~WebView();

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) noexcept override {
        if (closed()) {
            traceCall("get_Settings");
            return closedViewResult;
        }
        return answerObject("get_Settings", settings, settings_);
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) noexcept override {
        if (closed()) {
            traceCall("get_Source");
            return closedViewResult;
        }
        return answerText("get_Source", uri, source_);
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) noexcept override;
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) noexcept override;
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) noexcept override {
        return subscribe("add_NavigationStarting", starting_, handler, token);
    }
    STANDIN_PLACEHOLDER(8, remove_NavigationStarting)
    STANDIN_PLACEHOLDER(9, add_ContentLoading)
    STANDIN_PLACEHOLDER(10, remove_ContentLoading)
    STANDIN_PLACEHOLDER(11, add_SourceChanged)
    STANDIN_PLACEHOLDER(12, remove_SourceChanged)
    STANDIN_PLACEHOLDER(13, add_HistoryChanged)
    STANDIN_PLACEHOLDER(14, remove_HistoryChanged)
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) noexcept override {
        return subscribe("add_NavigationCompleted", completed_, handler, token);
    }
    STANDIN_PLACEHOLDER(16, remove_NavigationCompleted)
    STANDIN_PLACEHOLDER(17, add_FrameNavigationStarting)
    STANDIN_PLACEHOLDER(18, remove_FrameNavigationStarting)
    STANDIN_PLACEHOLDER(19, add_FrameNavigationCompleted)
    STANDIN_PLACEHOLDER(20, remove_FrameNavigationCompleted)
    STANDIN_PLACEHOLDER(21, add_ScriptDialogOpening)
    STANDIN_PLACEHOLDER(22, remove_ScriptDialogOpening)
    STANDIN_PLACEHOLDER(23, add_PermissionRequested)
    STANDIN_PLACEHOLDER(24, remove_PermissionRequested)
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) noexcept override {
        return subscribe("add_ProcessFailed", processFailed_, handler, token);
    }
    STANDIN_PLACEHOLDER(26, remove_ProcessFailed)
    STANDIN_PLACEHOLDER(27, AddScriptToExecuteOnDocumentCreated)
    STANDIN_PLACEHOLDER(28, RemoveScriptToExecuteOnDocumentCreated)
    STANDIN_PLACEHOLDER(29, ExecuteScript)
    STANDIN_PLACEHOLDER(30, CapturePreview)
    STANDIN_PLACEHOLDER(31, Reload)
    STANDIN_PLACEHOLDER(32, PostWebMessageAsJson)
    STANDIN_PLACEHOLDER(33, PostWebMessageAsString)
    STANDIN_PLACEHOLDER(34, add_WebMessageReceived)
    STANDIN_PLACEHOLDER(35, remove_WebMessageReceived)
    STANDIN_PLACEHOLDER(36, CallDevToolsProtocolMethod)
    STANDIN_PLACEHOLDER(37, get_BrowserProcessId)
    STANDIN_PLACEHOLDER(38, get_CanGoBack)
    STANDIN_PLACEHOLDER(39, get_CanGoForward)
    STANDIN_PLACEHOLDER(40, GoBack)
    STANDIN_PLACEHOLDER(41, GoForward)
    STANDIN_PLACEHOLDER(42, GetDevToolsProtocolEventReceiver)
    STANDIN_PLACEHOLDER(43, Stop)
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) noexcept override {
        return subscribe("add_NewWindowRequested", newWindow_, handler, token);
    }
    STANDIN_EXTRA_SLOT(remove_NewWindowRequested)
    STANDIN_EXTRA_SLOT(add_DocumentTitleChanged)
    STANDIN_EXTRA_SLOT(remove_DocumentTitleChanged)
    STANDIN_EXTRA_SLOT(get_DocumentTitle)
    STANDIN_EXTRA_SLOT(AddHostObjectToScript)
    STANDIN_EXTRA_SLOT(RemoveHostObjectFromScript)
    STANDIN_EXTRA_SLOT(OpenDevToolsWindow)
    STANDIN_EXTRA_SLOT(add_ContainsFullScreenElementChanged)
    STANDIN_EXTRA_SLOT(remove_ContainsFullScreenElementChanged)
    STANDIN_EXTRA_SLOT(get_ContainsFullScreenElement)
    STANDIN_EXTRA_SLOT(add_WebResourceRequested)
    STANDIN_EXTRA_SLOT(remove_WebResourceRequested)
    STANDIN_EXTRA_SLOT(AddWebResourceRequestedFilter)
    STANDIN_EXTRA_SLOT(RemoveWebResourceRequestedFilter)
    STANDIN_EXTRA_SLOT(add_WindowCloseRequested)
    STANDIN_EXTRA_SLOT(remove_WindowCloseRequested)

    uint64_t serial() const { return serial_; }
    void detachController() { controller_ = nullptr; }
    // Closed by its controller's Close: handlers let go, nothing raised any more.
    void close();
    // Its browser process died: closed at once; ProcessFailed (browser process exited) is still raised
    // later, from the message loop, holding the view until then, and only then are the handlers let go.
    void browserExited();
    // A person pressed one of the page's links (or sent a field).
    void linkPressed(const std::string& target);
    // A person pressed one of the page's buttons whose script asks the server, then sets `location`.
    void buttonPressed(const std::string& target, uint32_t serverMs);
    // A process of the browser failed: ProcessFailed with the kind (or with a kind that cannot be read).
    void raiseProcessFailed(int32_t kind, bool readable);

  private:
    // Runs `step` from the message loop if this web view is still there and open then; `delayMs` later, for
    // a page that takes its time to come, when that is above 0.
    void later(void (WebView::*step)(std::shared_ptr<Navigation>), std::shared_ptr<Navigation> navigation,
               uint32_t delayMs = 0);
    void startNavigation(std::string uri, bool user, bool document);
    // A later navigation took this one's place: one never announced just vanishes, an announced one is
    // aborted.
    bool superseded(const std::shared_ptr<Navigation>& navigation) const { return current_ != navigation; }
    void beginStep(std::shared_ptr<Navigation> navigation);
    void cancelledStep(std::shared_ptr<Navigation> navigation);
    void redirectFailedStep(std::shared_ptr<Navigation> navigation);
    void failStep(std::shared_ptr<Navigation> navigation);
    void commitStep(std::shared_ptr<Navigation> navigation);
    void complete(const std::shared_ptr<Navigation>& navigation, bool success, int32_t status);
    // True when a handler cancelled the navigation.
    bool raiseStarting(const Navigation& navigation);
    void raiseNewWindow(const std::string& uri);
    void schedulePageActions(const std::string& address);
    void runPageAction(const PageAction& action);
    // The customer's click or Enter on the page shown: its transient activation starts again.
    void gesture() { gestureAtMs_ = GetTickCount64(); }
    // Whether a script navigation of the page shown carries the customer's gesture now.
    bool hasTransientActivation() const;
    // A button whose script asks the page's server and, once it has answered, sets `location`.
    void press(const std::string& target, uint32_t serverMs);
    void serverAnswered(const std::string& target);

    uint64_t serial_;
    HWND view_;
    Controller* controller_;
    Microsoft::WRL::ComPtr<Settings> settings_;
    std::string source_ = "about:blank";
    Handlers<ICoreWebView2NavigationStartingEventHandler> starting_{"NavigationStartingHandler"};
    Handlers<ICoreWebView2NavigationCompletedEventHandler> completed_{"NavigationCompletedHandler"};
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> newWindow_{"NewWindowRequestedHandler"};
    Handlers<ICoreWebView2ProcessFailedEventHandler> processFailed_{"ProcessFailedHandler"};
    std::shared_ptr<Navigation> current_;
    uint64_t lastNavigation_ = 0;
    uint64_t page_ = 0;
    // When the customer last clicked on the page shown; a new page starts without.
    std::optional<uint64_t> gestureAtMs_;
};

} // namespace standin
