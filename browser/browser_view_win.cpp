// Bringing the browser view up inside the host window, in three hops that each finish on the UI thread from
// the message loop: the environment, the controller, then the view's set-up, the loading page and "READY".
// A hop that fails starts again from a new environment after a pause, a few times, before the start-up is
// given up.

#include "browser/browser_view.h"

#include <string>

#include <wrl/client.h>

#include "browser/browser_events_win.h"
#include "browser/browser_view_win.h"
#include "browser/com_handler_win.h"
#include "browser/loading_page.h"
#include "browser/profile_folder.h"
#include "browser/runtime_loader_win.h"
#include "browser/start_retry.h"
#include "report/status.h"
#include "state/checkout_state.h"
#include "state/endings.h"
#include "window/host_window.h"

BrowserViewHandles browserView;

namespace {

constexpr double viewZoom = 0.7;

// What asking again needs: the profile, and how many attempts have failed.
struct StartUp {
    std::wstring profile;
    int failedAttempts = 0;
} startUp;

HRESULT onEnvironmentCreated(HRESULT errorCode, ICoreWebView2Environment* environment);
HRESULT onControllerCreated(HRESULT errorCode, ICoreWebView2Controller* controller);

using EnvironmentCreatedHandler =
    ForwardingHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                      ICoreWebView2Environment*, onEnvironmentCreated>;
using ControllerCreatedHandler = ForwardingHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                                   HRESULT, ICoreWebView2Controller*, onControllerCreated>;

using AcceleratorKeyPressedHandler =
    ForwardingHandler<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                      ICoreWebView2AcceleratorKeyPressedEventArgs*, onAcceleratorKeyPressed>;
using NavigationStartingHandler =
    ForwardingHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                      ICoreWebView2NavigationStartingEventArgs*, onNavigationStarting>;
using NewWindowRequestedHandler =
    ForwardingHandler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                      ICoreWebView2NewWindowRequestedEventArgs*, onNewWindowRequested>;
using NavigationCompletedHandler =
    ForwardingHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                      ICoreWebView2NavigationCompletedEventArgs*, onNavigationCompleted>;
using MoveFocusRequestedHandler =
    ForwardingHandler<ICoreWebView2MoveFocusRequestedEventHandler, ICoreWebView2Controller*,
                      ICoreWebView2MoveFocusRequestedEventArgs*, onMoveFocusRequested>;
using ProcessFailedHandler = ForwardingHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                                               ICoreWebView2ProcessFailedEventArgs*, onProcessFailed>;

HRESULT requestEnvironment() {
    auto* handler = new EnvironmentCreatedHandler();
    HRESULT result = createWebViewEnvironment(nullptr, startUp.profile.c_str(), nullptr, handler);
    handler->Release();
    return result;
}

// On a timer, so the window stays live meanwhile: Close, Escape and the auto-close timer still end the
// checkout. A runtime that is no longer there at all is not waited for again.
void CALLBACK onStartRetryTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (FAILED(requestEnvironment()))
        endCheckout({EndCause::startUpGivenUp});
}

// `hop` failed with `result` (S_OK when it delivered no object).
void retryStartUp(StartHop hop, HRESULT result) {
    ++startUp.failedAttempts;
    UINT pause = startRetryPauseMs(hop, result, startUp.failedAttempts);
    if (pause == 0 || SetTimer(nullptr, 0, pause, onStartRetryTimer) == 0)
        endCheckout({EndCause::startUpGivenUp});
}

HRESULT onEnvironmentCreated(HRESULT errorCode, ICoreWebView2Environment* environment) {
    if (FAILED(errorCode) || environment == nullptr) {
        retryStartUp(StartHop::environment, errorCode);
        return S_OK;
    }
    auto* handler = new ControllerCreatedHandler();
    HRESULT result =
        environment->CreateCoreWebView2Controller(static_cast<HWND>(hostWindowHandle()), handler);
    handler->Release();
    // Refused at once, its completion never comes.
    if (FAILED(result))
        retryStartUp(StartHop::controller, result);
    return S_OK;
}

// The window hands the view's rectangle over on every layout.
void placeBrowserView(const PixelRect& bounds) {
    browserView.controller->put_Bounds(
        RECT{bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height});
}

void focusBrowserView(ViewFocus where) {
    COREWEBVIEW2_MOVE_FOCUS_REASON reason = where == ViewFocus::first ? COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT
                                            : where == ViewFocus::last
                                                ? COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS
                                                : COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC;
    browserView.controller->MoveFocus(reason);
}

void notifyBrowserViewMoved() { browserView.controller->NotifyParentWindowPositionChanged(); }

void showBrowserView() { browserView.controller->put_IsVisible(TRUE); }

void turnOffPageBridges(ICoreWebView2Settings* settings) {
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsWebMessageEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
}

// Each handler object is handed over once; from then on the registration alone keeps it alive.
template <typename Handler, typename Source, typename Interface>
HRESULT registerHandler(Source* source,
                        HRESULT (STDMETHODCALLTYPE Source::*add)(Interface*, EventRegistrationToken*)) {
    auto* handler = new Handler();
    EventRegistrationToken token{};
    HRESULT result = (source->*add)(handler, &token);
    handler->Release();
    return result;
}

// The handlers, in the order they must be in place: all of them, or the view cannot be trusted to report.
HRESULT registerHandlers(ICoreWebView2Controller* controller, ICoreWebView2* webView) {
    HRESULT result = registerHandler<AcceleratorKeyPressedHandler>(
        controller, &ICoreWebView2Controller::add_AcceleratorKeyPressed);
    if (SUCCEEDED(result))
        result = registerHandler<NavigationStartingHandler>(webView, &ICoreWebView2::add_NavigationStarting);
    if (SUCCEEDED(result))
        result = registerHandler<NewWindowRequestedHandler>(webView, &ICoreWebView2::add_NewWindowRequested);
    if (SUCCEEDED(result))
        result =
            registerHandler<NavigationCompletedHandler>(webView, &ICoreWebView2::add_NavigationCompleted);
    if (SUCCEEDED(result))
        result = registerHandler<MoveFocusRequestedHandler>(controller,
                                                            &ICoreWebView2Controller::add_MoveFocusRequested);
    // Before the loading page too: its renderer can die as well as the checkout's.
    if (SUCCEEDED(result))
        result = registerHandler<ProcessFailedHandler>(webView, &ICoreWebView2::add_ProcessFailed);
    return result;
}

// A view whose set-up failed (its browser died after creating it, say, and every call now fails) is closed
// and let go whole, and the window forgets it, before the start-up is asked for again.
void dropBrowserView() {
    attachBrowserView(nullptr, nullptr, nullptr, nullptr);
    releaseBrowserView();
}

HRESULT onControllerCreated(HRESULT errorCode, ICoreWebView2Controller* controller) {
    if (FAILED(errorCode) || controller == nullptr) {
        retryStartUp(StartHop::controller, errorCode);
        return S_OK;
    }
    // Each attempt's view is dropped before the next is asked for, so none is held here yet.
    controller->AddRef();
    browserView.controller = controller;
    // A controller that hands out no view is one whose browser has gone already: asked for again, like any
    // view that fails its set-up.
    HRESULT result = browserView.controller->get_CoreWebView2(&browserView.webView);
    if (SUCCEEDED(result) && browserView.webView == nullptr)
        result = E_POINTER;
    if (FAILED(result)) {
        dropBrowserView();
        retryStartUp(StartHop::setUp, result);
        return S_OK;
    }
    ICoreWebView2* webView = browserView.webView;
    // A view in a hidden window that believes itself visible can still take input, and the runtime cannot
    // spare the CPU; told first, before anything else of it.
    if (!isHostWindowShown())
        browserView.controller->put_IsVisible(FALSE);

    browserView.controller->put_ZoomFactor(viewZoom);
    attachBrowserView(placeBrowserView, focusBrowserView, notifyBrowserViewMoved, showBrowserView);
    layoutChildren();

    // The three settings only narrow what a page can reach; without a settings object the view keeps the
    // platform's defaults and the checkout goes on.
    Microsoft::WRL::ComPtr<ICoreWebView2Settings> settings;
    webView->get_Settings(settings.GetAddressOf());
    if (settings)
        turnOffPageBridges(settings.Get());

    // The handlers must be in place before the loading page is asked for: its own navigation passes the
    // decision, and its completion opens the start address. A view that takes either only in part would
    // wait in silence (no decision, or no page), so it counts as a creation that failed.
    result = registerHandlers(browserView.controller, webView);
    if (SUCCEEDED(result)) {
        std::wstring loadingPage = loadingPageFor(*checkoutState.words);
        result = webView->NavigateToString(loadingPage.c_str());
    }
    if (FAILED(result)) {
        dropBrowserView();
        retryStartUp(StartHop::setUp, result);
        return S_OK;
    }
    if (!checkoutState.readySent) {
        checkoutState.readySent = true;
        writeStatusLine(status::ready);
    }
    // The page takes the keys from the start: a customer without a mouse must not have to click into it.
    restoreKeyboardFocus();
    return S_OK;
}

} // namespace

void restartHiddenBrowserView() {
    dropBrowserView();
    checkoutState.loadingPagePending = true;
    retryStartUp(StartHop::setUp, S_OK);
}

bool startBrowserView(std::wstring_view startAddress) {
    startUp.profile = profileFolder();
    if (startUp.profile.empty())
        return false;
    checkoutState.startAddress = startAddress;
    // No runtime found, or none that would even take the request: nothing to wait for.
    return SUCCEEDED(requestEnvironment());
}

// Closed before it is let go: a view merely released may still deliver the events the runtime had queued for
// it, and its handlers would take them for the checkout's current view. (Those that come all the same, from a
// view whose browser died, are told apart by their sender.)
void releaseBrowserView() {
    if (browserView.webView != nullptr) {
        browserView.webView->Release();
        browserView.webView = nullptr;
    }
    if (browserView.controller != nullptr) {
        browserView.controller->Close();
        browserView.controller->Release();
        browserView.controller = nullptr;
    }
}
