// The browser view's events, turned into the checkout's behaviour: every navigation is put to the decision,
// the loading page hands over to the start address, loads and failures are reported, pop-ups stay in the
// view, Escape inside the page closes the checkout, Tab out of the page reaches the Close button, and a
// browser or page that dies ends the checkout as a failure.

#include "browser/browser_events_win.h"

#include <cstdint>
#include <string>

#include <wrl/client.h>

#include "browser/browser_view.h"
#include "browser/browser_view_win.h"
#include "policy/address.h"
#include "policy/navigation.h"
#include "report/status.h"
#include "state/checkout_state.h"
#include "state/endings.h"
#include "window/host_window.h"

namespace {

constexpr std::int32_t operationCanceled = COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
constexpr std::int32_t connectionAborted = COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;
constexpr UINT escapeKey = VK_ESCAPE;

// Takes over a text the platform allocated: copies it and frees it. A null text is the empty text.
std::wstring takePlatformText(LPWSTR text) {
    if (text == nullptr)
        return {};
    std::wstring copy(text);
    CoTaskMemFree(text);
    return copy;
}

// The browser is gone and the session's end did not come meanwhile: a failure after all.
void CALLBACK onBrowserGoneTimer(HWND, UINT, UINT_PTR, DWORD) {
    endCheckout({EndCause::failed, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN});
}

// The view refused to open an address (WebView2 answers E_INVALIDARG for one it cannot parse, and a closed
// view HRESULT_FROM_WIN32(ERROR_INVALID_STATE), and then no event ever follows): the page will never come, so
// the checkout ends as a failed load rather than wait on it.
void navigateOrEnd(const std::wstring& address) {
    if (FAILED(browserView.webView->Navigate(address.c_str())))
        endCheckout({EndCause::failed, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN});
}

// COM identity: the same object, whichever of its interfaces each pointer is.
bool sameObject(IUnknown* first, IUnknown* second) {
    if (first == nullptr || second == nullptr)
        return false;
    if (first == second)
        return true;
    Microsoft::WRL::ComPtr<IUnknown> firstIdentity, secondIdentity;
    return SUCCEEDED(first->QueryInterface(IID_PPV_ARGS(&firstIdentity))) &&
           SUCCEEDED(second->QueryInterface(IID_PPV_ARGS(&secondIdentity))) &&
           firstIdentity.Get() == secondIdentity.Get();
}

// A view dropped during the start-up (its browser died under it) can still raise what was queued for it, even
// once closed: only the checkout's current view is heard. Before any view, and between attempts, none is.
bool fromCurrentView(ICoreWebView2* sender) { return sameObject(sender, browserView.webView); }
bool fromCurrentController(ICoreWebView2Controller* sender) {
    return sameObject(sender, browserView.controller);
}

bool readShownPage(std::wstring& address) {
    if (browserView.webView == nullptr)
        return false;
    LPWSTR source = nullptr;
    if (FAILED(browserView.webView->get_Source(&source)))
        return false;
    if (source == nullptr)
        return false;
    address = takePlatformText(source);
    return true;
}

} // namespace

HRESULT onNavigationStarting(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) {
    if (!fromCurrentView(sender) || checkoutState.viewGone) {
        args->put_Cancel(TRUE);
        return S_OK;
    }
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    std::wstring address = takePlatformText(uri);

    BOOL isRedirected = FALSE;
    BOOL isUserInitiated = FALSE;
    args->get_IsRedirected(&isRedirected);
    args->get_IsUserInitiated(&isUserInitiated);

    NavigationRequest request;
    request.address = address;
    request.isRedirected = isRedirected != FALSE;
    request.isUserInitiated = isUserInitiated != FALSE;
    request.readShownPage = readShownPage;
    if (!decideNavigation(request))
        args->put_Cancel(TRUE);
    return S_OK;
}

HRESULT onNavigationCompleted(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
    if (!fromCurrentView(sender) || checkoutState.viewGone)
        return S_OK;
    CheckoutState& state = checkoutState;
    // The first completion is the loading page's, whether it loaded or not: now the checkout itself opens,
    // or, in a prepared start, as soon as its address has come.
    if (state.loadingPagePending) {
        state.loadingPagePending = false;
        if (!state.startAddress.empty())
            navigateOrEnd(state.startAddress);
        return S_OK;
    }

    BOOL isSuccess = TRUE;
    COREWEBVIEW2_WEB_ERROR_STATUS webErrorStatus = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    args->get_IsSuccess(&isSuccess);
    args->get_WebErrorStatus(&webErrorStatus);

    if (isSuccess != FALSE) {
        if (!state.loadedSent) {
            state.loadedSent = true;
            writeStatusLine(status::loaded);
        }
        std::wstring source;
        if (readShownPage(source))
            endExcursionIfAllowed(source);
        return S_OK;
    }

    auto statusNumber = static_cast<std::int32_t>(webErrorStatus);
    // A navigation the decision cancelled completes this way; the view simply stays where it was.
    if (statusNumber == operationCanceled)
        return S_OK;
    // A link that downloads a file (a receipt, the terms) completes this way too, and the page it was on
    // stays: a download cannot be told from a dropped connection, and the customer can still pay. Before the
    // first page, though, the checkout never showed.
    if (statusNumber == connectionAborted && state.loadedSent)
        return S_OK;
    endCheckout({EndCause::failed, statusNumber});
}

HRESULT onNewWindowRequested(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (!fromCurrentView(sender) || checkoutState.viewGone) {
        args->put_Handled(TRUE);
        return S_OK;
    }
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    std::wstring address = takePlatformText(uri);

    // Only the host is reported: the rest of a pop-up's address may carry the customer's data.
    AddressParts parts;
    if (splitAddress(address, parts))
        writeStatusLine(hostStatusLine(status::popupPrefix, parts.host));
    // No new window is ever handed back, so the platform opens none, whatever the decision says.
    args->put_Handled(TRUE);

    // A pop-up opened blank (window.open() with no address) is filled in by its opener's script, which has
    // no window to fill here: opening the blank page in the view would only replace the checkout with it.
    if (address == blankPage)
        return S_OK;
    NavigationRequest request;
    request.address = address;
    request.readShownPage = readShownPage;
    if (decideNavigation(request))
        navigateOrEnd(address);
    return S_OK;
}

HRESULT onAcceleratorKeyPressed(ICoreWebView2Controller* sender,
                                ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    if (!fromCurrentController(sender))
        return S_OK;
    COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
    UINT virtualKey = 0;
    args->get_KeyEventKind(&kind);
    args->get_VirtualKey(&virtualKey);
    // Key-down and system key-down (Escape with Alt held) differ only in bit 1.
    bool keyDown = (static_cast<unsigned>(kind) & ~2u) == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    if (keyDown && virtualKey == escapeKey)
        endCheckout({EndCause::closed});
    return S_OK;
}

HRESULT onMoveFocusRequested(ICoreWebView2Controller* sender,
                             ICoreWebView2MoveFocusRequestedEventArgs* args) {
    if (!fromCurrentController(sender))
        return S_OK;
    // Preset to the one reason that asks nothing of the host, so a failed read leaves the page the focus.
    COREWEBVIEW2_MOVE_FOCUS_REASON reason = COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC;
    args->get_Reason(&reason);
    if (reason == COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT || reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS) {
        focusCloseButton();
        args->put_Handled(TRUE);
    }
    return S_OK;
}

HRESULT onProcessFailed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
    if (!fromCurrentView(sender))
        return S_OK;
    // Preset to a kind that leaves the checkout alone: if the read fails, a checkout that may still be paying
    // must not be ended for a failure nobody saw. (Zero would be BROWSER_PROCESS_EXITED.)
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
    args->get_ProcessFailedKind(&kind);
    // The browser or the page's own renderer is gone: the view stays blank and can show nothing more, not
    // even a page that failed. A page that hangs may recover, and the window's Close button and close box are
    // the host's own, so the customer can still leave; a frame, a helper or the GPU going leaves the page up.
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED &&
        kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
        return S_OK;
    // WebView2's processes quit as the session ends, even when the end is then cancelled: the customer's
    // session is over, not the checkout failed (the endings' table makes it a close), and a store must not
    // offer a retry of a payment that may have gone through. Windows asks the browser's processes and this
    // window in no set order, so an exit before this window was asked waits a moment for the question before
    // it counts as a failure.
    if (sessionMayBeEnding())
        endCheckout({EndCause::failed, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN});
    if (!isHostWindowShown()) {
        restartHiddenBrowserView();
        return S_OK;
    }
    if (checkoutState.viewGone)
        return S_OK;
    checkoutState.viewGone = true;
    if (SetTimer(nullptr, 0, sessionEndGraceMs, onBrowserGoneTimer) == 0)
        endCheckout({EndCause::failed, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN});
    return S_OK;
}

void openStartAddress(std::wstring_view startAddress) {
    checkoutState.startAddress = startAddress;
    if (browserView.webView != nullptr && !checkoutState.loadingPagePending && !checkoutState.viewGone)
        navigateOrEnd(checkoutState.startAddress);
}
