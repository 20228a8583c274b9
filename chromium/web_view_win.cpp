/*
 * Turns WebView2 calls from the program into bridge messages, and the bridge's reports into
 * WebView2 events. Calls on the COM side either send a message, as NavigateToString does, or wait
 * for a reply, as Navigate does. In the other direction a raise method builds an args object, runs
 * the handlers stored by the matching add method, and for a navigation start or a new window sends
 * back what they decided. close() sets the flag both navigate methods test first and empties the
 * four handler lists.
 */
#include "chromium/web_view_win.h"

#include "chromium/event_args_win.h"
#include "chromium/link_win.h"
#include "chromium/text_win.h"

namespace chromium {

namespace {

constexpr unsigned long navigateVerdictMs = 3000;

// Host objects and web messages are off in Chromium anyway: there is no such bridge to the page. Chromium's
// own context menu is the bridge's to keep away (menus.py).
class Settings final : public ComObject<Settings, ICoreWebView2Settings> {
  public:
    // The numbers are vtable slots: IUnknown takes 0 to 2, so the interface starts at 3. The slots
    // skipped here, 6, 14 and 16, are the three setters written out.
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
        // BOOL is an int, so a nonzero value other than TRUE is sent as "1" too.
        sendMessage({"contextmenus", enabled ? "1" : "0"});
        return S_OK;
    }
    CHROMIUM_NOT_DONE(15)
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) noexcept override { return S_OK; }
};

} // namespace

// The one Settings object is made here and kept, so repeated get_Settings calls hand out the same
// object.
WebView::WebView() : settings(adopt(static_cast<ICoreWebView2Settings*>(new Settings))) {}

HRESULT STDMETHODCALLTYPE WebView::get_Settings(ICoreWebView2Settings** value) noexcept {
    if (value == nullptr)
        return E_POINTER;
    return settings.CopyTo(value);
}

HRESULT STDMETHODCALLTYPE WebView::get_Source(LPWSTR* value) noexcept {
    if (value == nullptr)
        return E_POINTER;
    *value = toTaskMemText(source);
    // A null copy is reported as out of memory; by WebView2's convention the caller frees the text
    // with CoTaskMemFree.
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

// WebView2 refuses at once, with E_INVALIDARG, an address it cannot parse, and nothing follows; Chromium's
// own parser gives the verdict. A bridge that does not answer in time leaves the navigation to go on.
void WebView::close() {
    // Nothing sets this back, so a closed view stays closed.
    closed = true;
    starting.clear();
    completed.clear();
    newWindow.clear();
    processFailed.clear();
}

HRESULT STDMETHODCALLTYPE WebView::Navigate(LPCWSTR uri) noexcept {
    if (closed)
        return closedViewResult;
    if (uri == nullptr)
        return E_INVALIDARG;
    std::vector<std::string> verdict = askBridge({"navigate", toUtf8(uri)}, "navigate", navigateVerdictMs);
    // Only an explicit "invalid" in the second field refuses the address. The size test comes
    // first because a reply may be too short to have that field, and such a reply counts as
    // acceptance.
    return verdict.size() >= 2 && verdict[1] == "invalid" ? E_INVALIDARG : S_OK;
}

HRESULT STDMETHODCALLTYPE WebView::NavigateToString(LPCWSTR html) noexcept {
    if (closed)
        return closedViewResult;
    if (html == nullptr)
        return E_INVALIDARG;
    sendMessage({"document", toUtf8(html)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView::add_NavigationStarting(
    ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) noexcept {
    return addHandler(starting, handler, token);
}

HRESULT STDMETHODCALLTYPE WebView::add_NavigationCompleted(
    ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) noexcept {
    return addHandler(completed, handler, token);
}

HRESULT STDMETHODCALLTYPE WebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                     EventRegistrationToken* token) noexcept {
    return addHandler(processFailed, handler, token);
}

HRESULT STDMETHODCALLTYPE WebView::add_NewWindowRequested(
    ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) noexcept {
    return addHandler(newWindow, handler, token);
}

void WebView::raiseStarting(const std::string& id, const std::string& uri, bool user, bool redirected) {
    auto args = adopt(new NavigationStartingArgs(uri, user, redirected));
    invokeHandlers(starting, this, args.Get());
    // The decision is read after invokeHandlers returns, so a cancel set later misses this reply.
    // The id goes back unchanged to name the navigation it answers.
    sendMessage({"decide", id, args->cancelled() ? "1" : "0"});
}

void WebView::raiseCompleted(bool success, int32_t status) {
    auto args = adopt(new NavigationCompletedArgs(success, status));
    invokeHandlers(completed, this, args.Get());
}

void WebView::raiseNewWindow(const std::string& id, const std::string& uri) {
    auto args = adopt(new NewWindowRequestedArgs(uri));
    invokeHandlers(newWindow, this, args.Get());
    // Sent with "0" as well as "1", so the bridge gets an answer for each id it raised.
    sendMessage({"popup", id, args->handled() ? "1" : "0"});
}

void WebView::raiseProcessFailed(int32_t kind) {
    auto args = adopt(new ProcessFailedArgs(kind));
    invokeHandlers(processFailed, this, args.Get());
}

} // namespace chromium
