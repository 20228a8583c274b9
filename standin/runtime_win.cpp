// The stand-in's WebView2 objects: environment, controller, web view, settings and the event arguments, driven
// by the scenario and delivering everything later, from the program's message loop.

#include "browser/webview2.h"
#include "standin/objects_win.h"
#include "standin/queue_win.h"
#include "standin/scenario.h"
#include "standin/text_win.h"
#include "standin/trace.h"
#include "standin/view_win.h"

#include <cstdio>
#include <memory>

using Microsoft::WRL::ComPtr;

namespace standin {

namespace {

// The counter is raised before it is compared, so 20 redirects of one navigation pass and the 21st
// fails it.
constexpr int maxRedirects = 20;

// Holds a default Scenario until loadScenario assigns the parsed one. The object is never freed,
// so it can still be read while the process shuts down.
Scenario& scenario() {
    static auto* loaded = new Scenario;
    return *loaded;
}

// A null pointer is written as a bare (null) and does not go through toUtf8 or traceText.
std::string quoted(const wchar_t* text) { return text ? traceText(toUtf8(text)) : "(null)"; }
std::string flag(bool value) { return value ? "1" : "0"; }

// Three bytes become four digits, and a short tail is filled up with '='. "Ma" is 0x4D 0x61, so
// chunk is 0x4D6100, its first three groups are 19, 22 and 4, and the result is "TWE=".
std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Going through unsigned char keeps bytes above 0x7F from being sign-extended into the
        // upper bits of the chunk.
        uint32_t chunk = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) chunk |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(chunk >> 18) & 63];
        out += digits[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[chunk & 63] : '=';
    }
    return out;
}

// ---- event arguments ----

class NavigationStartingArgs final
    : public Object<NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs> {
public:
    // The arguments are copies of the navigation's state when the event is raised. A handler that
    // keeps the object goes on reading the same address after a redirect has changed the
    // navigation's own uri.
    NavigationStartingArgs(std::string uri, bool user, bool redirected, uint64_t id)
        : Object("NavigationStartingArgs"), uri_(std::move(uri)), user_(user), redirected_(redirected), id_(id) {}

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) noexcept override {
        // Traced before the pointer is checked, so a call with a null out pointer still shows in
        // the trace.
        traceCall("get_Uri", "result=" + traceText(uri_));
        if (!uri) return E_POINTER;
        *uri = toTaskMemText(uri_);
        // toTaskMemText reports a failed allocation as null, which becomes the error here.
        return *uri ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) noexcept override {
        traceCall("get_IsUserInitiated", "result=" + flag(user_));
        if (!value) return E_POINTER;
        *value = user_ ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) noexcept override {
        traceCall("get_IsRedirected", "result=" + flag(redirected_));
        if (!value) return E_POINTER;
        *value = redirected_ ? TRUE : FALSE;
        return S_OK;
    }
    // The numbers are zero-based slots of the interface's table: IUnknown takes 0 to 2 and the
    // three getters above take 3 to 5.
    STANDIN_PLACEHOLDER(6, get_RequestHeaders)
    STANDIN_PLACEHOLDER(7, get_Cancel)
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) noexcept override {
        traceCall("put_Cancel", "value=" + std::to_string(cancel));
        // Any nonzero BOOL counts as true. The last write decides, because raiseStarting reads the
        // flag after the handlers have run, so a later FALSE takes back an earlier TRUE.
        cancel_ = cancel != FALSE;
        return S_OK;
    }
    STANDIN_EXTRA_SLOT(get_NavigationId)

    bool cancelled() const { return cancel_; }
    uint64_t id() const { return id_; }

private:
    std::string uri_;
    bool user_;
    bool redirected_;
    uint64_t id_;
    bool cancel_ = false;
};

// Carries the outcome that WebView::complete was given. Success and status are separate facts: a
// page answered with 404 has success 0 and status 0, so a handler cannot derive one from the
// other.
class NavigationCompletedArgs final
    : public Object<NavigationCompletedArgs, ICoreWebView2NavigationCompletedEventArgs> {
public:
    NavigationCompletedArgs(bool success, int32_t status)
        : Object("NavigationCompletedArgs"), success_(success), status_(status) {}

    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) noexcept override {
        traceCall("get_IsSuccess", "result=" + flag(success_));
        if (!value) return E_POINTER;
        *value = success_ ? TRUE : FALSE;
        return S_OK;
    }
    // The stored number is handed out unchanged as the enum, so a status that comes from the
    // scenario must already be in WebView2's numbering.
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) noexcept override {
        traceCall("get_WebErrorStatus", "result=" + std::to_string(status_));
        if (!value) return E_POINTER;
        *value = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status_);
        return S_OK;
    }
    STANDIN_EXTRA_SLOT(get_NavigationId)

private:
    bool success_;
    int32_t status_;
};

// Carries the popup's address to the handlers and their answer back to raiseNewWindow. handled_
// starts false, so a popup that no handler marks is traced as a window opened outside the program.
class NewWindowRequestedArgs final
    : public Object<NewWindowRequestedArgs, ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit NewWindowRequestedArgs(std::string uri) : Object("NewWindowRequestedArgs"), uri_(std::move(uri)) {}

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) noexcept override {
        traceCall("get_Uri", "result=" + traceText(uri_));
        if (!uri) return E_POINTER;
        *uri = toTaskMemText(uri_);
        return *uri ? S_OK : E_OUTOFMEMORY;
    }
    STANDIN_PLACEHOLDER(4, put_NewWindow)
    STANDIN_PLACEHOLDER(5, get_NewWindow)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) noexcept override {
        traceCall("put_Handled", "value=" + std::to_string(handled));
        handled_ = handled != FALSE;
        return S_OK;
    }
    // New virtual methods are appended to the table in the order they are declared, so the order
    // of these lines is part of the binary layout.
    STANDIN_EXTRA_SLOT(get_Handled)
    STANDIN_EXTRA_SLOT(get_IsUserInitiated)
    STANDIN_EXTRA_SLOT(GetDeferral)
    STANDIN_EXTRA_SLOT(get_WindowFeatures)

    bool handled() const { return handled_; }

private:
    std::string uri_;
    bool handled_ = false;
};

// Tells the handlers about a key but takes no answer from them: get_Handled and put_Handled are
// extra slots that return E_NOTIMPL, and raiseKey reads nothing back.
class AcceleratorKeyPressedArgs final
    : public Object<AcceleratorKeyPressedArgs, ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    AcceleratorKeyPressedArgs(int32_t kind, uint32_t virtualKey)
        : Object("AcceleratorKeyPressedArgs"), kind_(kind), virtualKey_(virtualKey) {}

    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) noexcept override {
        traceCall("get_KeyEventKind", "result=" + std::to_string(kind_));
        if (!kind) return E_POINTER;
        *kind = static_cast<COREWEBVIEW2_KEY_EVENT_KIND>(kind_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) noexcept override {
        traceCall("get_VirtualKey", "result=" + std::to_string(virtualKey_));
        if (!virtualKey) return E_POINTER;
        *virtualKey = virtualKey_;
        return S_OK;
    }
    STANDIN_EXTRA_SLOT(get_KeyEventLParam)
    STANDIN_EXTRA_SLOT(get_PhysicalKeyStatus)
    STANDIN_EXTRA_SLOT(get_Handled)
    STANDIN_EXTRA_SLOT(put_Handled)

private:
    int32_t kind_;
    uint32_t virtualKey_;
};

// ---- settings ----

class Settings final : public Object<Settings, ICoreWebView2Settings> {
public:
    // The three setters below trace their value and succeed without storing it, so a setting has
    // no influence on how the scenario plays out.
    Settings() : Object("Settings") {}

    STANDIN_PLACEHOLDER(3, get_IsScriptEnabled)
    STANDIN_PLACEHOLDER(4, put_IsScriptEnabled)
    STANDIN_PLACEHOLDER(5, get_IsWebMessageEnabled)
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) noexcept override {
        traceCall("put_IsWebMessageEnabled", "value=" + std::to_string(value));
        return S_OK;
    }
    STANDIN_PLACEHOLDER(7, get_AreDefaultScriptDialogsEnabled)
    STANDIN_PLACEHOLDER(8, put_AreDefaultScriptDialogsEnabled)
    STANDIN_PLACEHOLDER(9, get_IsStatusBarEnabled)
    STANDIN_PLACEHOLDER(10, put_IsStatusBarEnabled)
    STANDIN_PLACEHOLDER(11, get_AreDevToolsEnabled)
    STANDIN_PLACEHOLDER(12, put_AreDevToolsEnabled)
    STANDIN_PLACEHOLDER(13, get_AreDefaultContextMenusEnabled)
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) noexcept override {
        traceCall("put_AreDefaultContextMenusEnabled", "value=" + std::to_string(value));
        return S_OK;
    }
    STANDIN_PLACEHOLDER(15, get_AreHostObjectsAllowed)
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) noexcept override {
        traceCall("put_AreHostObjectsAllowed", "value=" + std::to_string(value));
        return S_OK;
    }
    STANDIN_EXTRA_SLOT(get_IsZoomControlEnabled)
    STANDIN_EXTRA_SLOT(put_IsZoomControlEnabled)
    STANDIN_EXTRA_SLOT(get_IsBuiltInErrorPageEnabled)
    STANDIN_EXTRA_SLOT(put_IsBuiltInErrorPageEnabled)
};

class Controller;
class WebView;

// Work posted for an object finds it again by its serial number, so a queued item never keeps an object alive
// (the end-of-process report shows only the program's references) and never reaches a deleted one.
std::vector<std::pair<uint64_t, WebView*>>& webViews() {
    // Never freed, so a web view destroyed late in the shutdown can still take itself off the
    // list.
    static auto* list = new std::vector<std::pair<uint64_t, WebView*>>;
    return *list;
}
// Plain pointers without references: a controller enters itself at the end of its constructor and
// leaves at the start of its destructor.
std::vector<Controller*>& controllers() {
    static auto* list = new std::vector<Controller*>;
    return *list;
}
// Shared by controllers and web views, so a number names one object across both kinds. The first
// controller takes 1, and the web view made in its constructor takes 2.
uint64_t nextSerial = 1;

// Null means the web view has been destroyed since the work was queued; the callers then drop that
// work.
WebView* findWebView(uint64_t serial) {
    for (auto& [key, view] : webViews()) {
        if (key == serial) return view;
    }
    return nullptr;
}

// ---- web view ----

struct Navigation {
    // Stays the same through redirects, so the trace lines of all hops of one navigation can be
    // matched up.
    uint64_t id;
    std::string uri;
    // What get_IsUserInitiated answers: true for clicks and pressed links, false for script
    // navigations, and set by the scenario for the program's own calls.
    bool user;
    // Set by NavigateToString. The uri is then a data: address, which the rules are matched
    // against, while get_Source answers about:blank.
    bool document;
    // Above zero, the next NavigationStarting is reported as redirected.
    int redirects = 0;
    // Set just before the first NavigationStarting is raised. It tells beginStep whether a
    // superseded navigation owes the program a NavigationCompleted.
    bool started = false;
};

// Plays navigations as chains of posted steps: startNavigation queues beginStep, which queues a
// commit, a failure, a cancellation or, after a redirect, itself again. Each step is a message of
// its own, so the program's loop runs in between. current_ names the newest navigation; beginStep,
// commitStep and failStep compare theirs with it and end an older one as cancelled.
class WebView final : public Object<WebView, ICoreWebView2> {
public:
    // The controller is kept as a plain pointer because it holds the counted reference on this web
    // view; a counted one back would keep both alive for good.
    WebView(HWND view, Controller* controller)
        : Object("WebView"), serial_(nextSerial++), view_(view), controller_(controller),
          settings_(makeObject<Settings>()) {
        webViews().emplace_back(serial_, this);
    }
    // Once off the list, steps and delayed actions still queued find nothing and are dropped. The
    // handlers go through dropHandler because the ComPtr destructors alone would release them
    // without the trace line and leave their entries in heldHandlers.
    ~WebView() {
        auto& list = webViews();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->second == this) {
                list.erase(it);
                break;
            }
        }
        for (auto& handler : starting_) dropHandler("NavigationStartingHandler", handler);
        for (auto& handler : completed_) dropHandler("NavigationCompletedHandler", handler);
        for (auto& handler : newWindow_) dropHandler("NewWindowRequestedHandler", handler);
    }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) noexcept override {
        traceCall("get_Settings");
        if (!settings) return E_POINTER;
        // The same Settings object is handed out on each call, with a reference of the caller's
        // own.
        return settings_.CopyTo(settings);
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) noexcept override {
        traceCall("get_Source", "result=" + traceText(source_));
        if (!uri) return E_POINTER;
        *uri = toTaskMemText(source_);
        return *uri ? S_OK : E_OUTOFMEMORY;
    }
    // Success only means that the navigation was queued. Its events, a failure included, come
    // later from the message loop.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) noexcept override {
        traceCall("Navigate", "uri=" + quoted(uri));
        if (!uri) return E_INVALIDARG;
        startNavigation(toUtf8(uri), scenario().apiNavigationIsUserInitiated, false);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) noexcept override {
        std::string document = toUtf8(html);
        // The length is in UTF-16 units as the program passed them, not in the UTF-8 bytes that
        // get encoded.
        traceCall("NavigateToString", "length=" + std::to_string(html ? wcslen(html) : 0));
        if (!html) return E_INVALIDARG;
        // The document travels as an address of its own, so NavigationStarting and the scenario's
        // rules see it like any other uri. For "<p>" the address ends in "PHA+". The last argument
        // marks it as a document for commitStep.
        startNavigation("data:text/html;charset=utf-8;base64," + base64(document),
                        scenario().apiNavigationIsUserInitiated, true);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) noexcept override {
        return addHandler("add_NavigationStarting", "NavigationStartingHandler", starting_, handler, token);
    }
    // Removal answers E_NOTIMPL here and for the other events, so a handler once added stays
    // registered until the web view is destroyed.
    STANDIN_PLACEHOLDER(8, remove_NavigationStarting)
    STANDIN_PLACEHOLDER(9, add_ContentLoading)
    STANDIN_PLACEHOLDER(10, remove_ContentLoading)
    STANDIN_PLACEHOLDER(11, add_SourceChanged)
    STANDIN_PLACEHOLDER(12, remove_SourceChanged)
    STANDIN_PLACEHOLDER(13, add_HistoryChanged)
    STANDIN_PLACEHOLDER(14, remove_HistoryChanged)
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) noexcept override {
        return addHandler("add_NavigationCompleted", "NavigationCompletedHandler", completed_, handler, token);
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
    STANDIN_PLACEHOLDER(25, add_ProcessFailed)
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
        return addHandler("add_NewWindowRequested", "NewWindowRequestedHandler", newWindow_, handler, token);
    }
    // These continue the table after add_NewWindowRequested. A call to one of them is traced and
    // answered with E_NOTIMPL, and would run off the end of the table if the line were missing.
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

    void detachController() { controller_ = nullptr; }
    // Reached from the view window through onLinkPressed. It counts as the user's act, like a
    // scenario click, but has its own trace line so the two can be told apart.
    void linkPressed(const std::string& target) {
        traceLine("event LinkPressed uri=" + traceText(target));
        startNavigation(target, true, false);
    }

private:
    // Common to the three add_ methods. Tokens count up from 1 across all three lists, so no two
    // registrations on one web view share a token. A call with a null handler or token takes no
    // reference and uses up no number.
    template <class Handler>
    HRESULT addHandler(const char* method, const char* name, std::vector<ComPtr<Handler>>& list, Handler* handler,
                       EventRegistrationToken* token) {
        traceCall(method, std::string("handler=") + (handler ? "set" : "(null)"));
        if (!handler || !token) return E_INVALIDARG;
        list.push_back(takeHandler(name, handler));
        token->value = static_cast<INT64>(++lastToken_);
        return S_OK;
    }

    // Runs `step` from the message loop if this web view still exists then.
    void later(void (WebView::*step)(std::shared_ptr<Navigation>), std::shared_ptr<Navigation> navigation) {
        uint64_t serial = serial_;
        // The closure shares ownership of the navigation, so its record survives between steps
        // even when current_ already points to a newer one.
        post([serial, step, navigation] {
            if (WebView* view = findWebView(serial)) (view->*step)(navigation);
        });
    }

    // Replaces current_ at once, before the first step has run. If the program calls Navigate for
    // A and then B within one message, A's beginStep already finds B in current_ and ends without
    // any event. A has used up id 1, so B is announced with id 2.
    void startNavigation(std::string uri, bool user, bool document) {
        auto navigation = std::make_shared<Navigation>(Navigation{++lastNavigation_, std::move(uri), user, document});
        current_ = navigation;
        later(&WebView::beginStep, navigation);
    }

    // A later navigation took this one's place: one never announced just vanishes, an announced one is aborted.
    bool superseded(const std::shared_ptr<Navigation>& navigation) { return current_ != navigation; }

    // Runs at the start and again after each redirect, so a hop that is still current gets its own
    // NavigationStarting and can be cancelled by itself.
    void beginStep(std::shared_ptr<Navigation> navigation) {
        if (superseded(navigation)) {
            if (navigation->started) complete(navigation, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
            return;
        }
        navigation->started = true;
        // A handler may start another navigation in here. This one is still carried to its next
        // step, and the beginStep, commitStep or failStep posted for it then finds current_
        // changed and ends it as cancelled.
        if (raiseStarting(*navigation)) {
            later(&WebView::cancelledStep, navigation);
            return;
        }
        WebRule rule = scenario().ruleFor(navigation->uri);
        switch (rule.outcome) {
        case WebRule::Outcome::load: later(&WebView::commitStep, navigation); break;
        case WebRule::Outcome::redirect:
            if (++navigation->redirects > maxRedirects) {
                later(&WebView::redirectFailedStep, navigation);
            } else {
                // The address changes in place under the same id. With A redirecting to B, the
                // program sees A with redirected=0 and then B with redirected=1.
                navigation->uri = rule.target;
                later(&WebView::beginStep, navigation);
            }
            break;
        case WebRule::Outcome::fail: later(&WebView::failStep, navigation); break;
        }
    }

    // Posted instead of called from beginStep, so that NavigationCompleted arrives in a later
    // message than the NavigationStarting in which the program cancelled.
    void cancelledStep(std::shared_ptr<Navigation> navigation) {
        complete(navigation, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    }
    // The uri was not replaced on this path, so the completed line names the last address that
    // answered with a redirect.
    void redirectFailedStep(std::shared_ptr<Navigation> navigation) {
        complete(navigation, false, COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED);
    }
    void failStep(std::shared_ptr<Navigation> navigation) {
        if (superseded(navigation)) {
            complete(navigation, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
            return;
        }
        // The uri has not changed since beginStep, so this finds the same rule that chose the
        // failure.
        complete(navigation, false, scenario().ruleFor(navigation->uri).status);
    }

    // The address, the page number and the drawn page are all in place before complete runs the
    // handlers, so a handler that calls get_Source already gets the new address.
    void commitStep(std::shared_ptr<Navigation> navigation) {
        if (superseded(navigation)) {
            complete(navigation, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
            return;
        }
        source_ = navigation->document ? "about:blank" : navigation->uri;
        // Marks the actions still waiting for the previous page as out of date. A navigation that
        // fails or is cancelled does not get here, so the page shown keeps its pending actions.
        ++page_;
        traceLine("event SourceChanged uri=" + traceText(source_));
        std::vector<ViewLink> links;
        // Matched against the address asked for, which for a document is its data: address and not
        // about:blank.
        for (const PageLink& link : scenario().links) {
            if (link.page.matches(navigation->uri)) links.push_back({link.target, link.label});
        }
        // A scripted click's target is drawn as a link too, labelled with its own address, so it
        // can also be pressed by hand. A target listed in both places is drawn twice.
        for (const PageAction& action : scenario().actions) {
            if (action.kind == PageAction::Kind::click && action.page.matches(navigation->uri))
                links.push_back({action.target, action.target});
        }
        showPage(view_, navigation->document ? "about:blank (document)" : source_, links);
        // A 4xx answer is shown like any page, yet WebView2 reports it as a failure without a network error.
        int32_t http = scenario().ruleFor(navigation->uri).httpStatus;
        // The status is 0 in either case: 404 gives success=0, while 200 or 500 gives success=1.
        complete(navigation, !(http >= 400 && http < 500), 0);
        // The delays start after the completed handlers have returned. A navigation begun by one
        // of them does not disturb these actions until it commits and raises page_.
        schedulePageActions(navigation->uri);
    }

    // The common end of every navigation that was announced. It runs the program's handlers
    // directly, since its callers are already steps of the message loop.
    void complete(const std::shared_ptr<Navigation>& navigation, bool success, int32_t status) {
        // An older navigation that ends as cancelled must not clear the newer one that took its
        // place.
        if (current_ == navigation) current_.reset();
        auto args = makeObject<NavigationCompletedArgs>(success, status);
        traceLine("event NavigationCompleted id=" + std::to_string(navigation->id) + " uri=" +
                  traceText(navigation->uri) + " success=" + flag(success) + " status=" + std::to_string(status));
        // Iterates over a copy, because a handler may add another one during Invoke and the
        // growing vector would invalidate the iterators. The newcomer hears the next event, not
        // this one.
        auto handlers = completed_;
        for (auto& handler : handlers) handler->Invoke(this, args.Get());
    }

    // True when a handler cancelled the navigation.
    bool raiseStarting(const Navigation& navigation) {
        // Zero redirects means this is the address originally asked for.
        bool redirected = navigation.redirects > 0;
        auto args = makeObject<NavigationStartingArgs>(navigation.uri, navigation.user, redirected, navigation.id);
        traceLine("event NavigationStarting id=" + std::to_string(navigation.id) + " uri=" +
                  traceText(navigation.uri) + " user=" + flag(navigation.user) + " redirected=" + flag(redirected));
        auto handlers = starting_;
        // The remaining handlers run even after one has cancelled; the answer is read when they
        // are done.
        for (auto& handler : handlers) handler->Invoke(this, args.Get());
        if (args->cancelled()) traceLine("event NavigationCanceled id=" + std::to_string(navigation.id));
        return args->cancelled();
    }

    // Raises the event and leaves the web view where it is. To show the popup in the same view, a
    // handler has to call Navigate itself.
    void raiseNewWindow(const std::string& uri) {
        auto args = makeObject<NewWindowRequestedArgs>(uri);
        traceLine("event NewWindowRequested uri=" + traceText(uri));
        auto handlers = newWindow_;
        for (auto& handler : handlers) handler->Invoke(this, args.Get());
        // Nobody took it: the real runtime would open a window of its own.
        if (!args->handled()) traceLine("event WindowOpened uri=" + traceText(uri));
    }

    void schedulePageActions(const std::string& address);
    // Defined after Controller, because the key action calls a method of that class, which is only
    // declared at this point.
    void runPageAction(const PageAction& action);

    uint64_t serial_;
    HWND view_;
    // Null once the controller is gone, which can happen first when the program still holds the
    // web view.
    Controller* controller_;
    ComPtr<Settings> settings_;
    // What get_Source answers until the first navigation commits.
    std::string source_ = "about:blank";
    std::vector<ComPtr<ICoreWebView2NavigationStartingEventHandler>> starting_;
    std::vector<ComPtr<ICoreWebView2NavigationCompletedEventHandler>> completed_;
    std::vector<ComPtr<ICoreWebView2NewWindowRequestedEventHandler>> newWindow_;
    // The newest navigation not yet completed, or null when there is none. Its identity, not its
    // id, is what the steps compare.
    std::shared_ptr<Navigation> current_;
    uint64_t lastNavigation_ = 0;
    uint64_t lastToken_ = 0;
    // Counts committed pages. A delayed action remembers the value and runs only if it is still
    // the same.
    uint64_t page_ = 0;
};

// ---- controller ----

void onLinkPressed(HWND view, const std::string& target);
// Declared ahead, like onLinkPressed, because the constructor of Controller passes both to
// createView.
void onAcceleratorKey(HWND view, int32_t kind, uint32_t virtualKey);

// Owns the view window and a reference on the web view, and hands key events to the program. Close
// is a placeholder that does nothing, so it is the release of the last reference that destroys the
// window from this side.
class Controller final : public Object<Controller, ICoreWebView2Controller> {
public:
    // The web view is made in the body because it needs the finished window handle. The controller
    // is listed last, so a link or key callback during construction would find no controller and
    // be ignored.
    explicit Controller(HWND parent)
        : Object("Controller"), serial_(nextSerial++), view_(createView(parent, {onLinkPressed, onAcceleratorKey})) {
        webView_ = makeObject<WebView>(view_, this);
        controllers().push_back(this);
    }
    // Leaves the list first, so callbacks from the window and keys still queued no longer find
    // this controller.
    ~Controller() {
        auto& list = controllers();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == this) {
                list.erase(it);
                break;
            }
        }
        // The program may hold the web view longer than the controller; without this, a later key
        // action would go through a dangling pointer.
        webView_->detachController();
        for (auto& handler : keys_) dropHandler("AcceleratorKeyPressedHandler", handler);
        // The window can be destroyed before the controller is, so its handle is checked first.
        if (IsWindow(view_)) DestroyWindow(view_);
    }

    STANDIN_PLACEHOLDER(3, get_IsVisible)
    STANDIN_PLACEHOLDER(4, put_IsVisible)
    STANDIN_PLACEHOLDER(5, get_Bounds)
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) noexcept override {
        traceCall("put_Bounds", "left=" + std::to_string(bounds.left) + " top=" + std::to_string(bounds.top) +
                                    " right=" + std::to_string(bounds.right) +
                                    " bottom=" + std::to_string(bounds.bottom));
        // A RECT holds edges while MoveWindow takes a size: left 10, top 20, right 810, bottom 620
        // becomes 800 by 600 at (10, 20).
        MoveWindow(view_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
        return S_OK;
    }
    STANDIN_PLACEHOLDER(7, get_ZoomFactor)
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) noexcept override {
        char text[32];
        // %g leaves out trailing zeros, so 1.0 is traced as "1" and 1.25 as "1.25", where
        // std::to_string would write six decimals.
        snprintf(text, sizeof text, "%g", zoom);
        traceCall("put_ZoomFactor", std::string("zoom=") + text);
        showZoom(view_, zoom);
        return S_OK;
    }
    STANDIN_PLACEHOLDER(9, add_ZoomFactorChanged)
    STANDIN_PLACEHOLDER(10, remove_ZoomFactorChanged)
    STANDIN_PLACEHOLDER(11, SetBoundsAndZoomFactor)
    STANDIN_PLACEHOLDER(12, MoveFocus)
    STANDIN_PLACEHOLDER(13, add_MoveFocusRequested)
    STANDIN_PLACEHOLDER(14, remove_MoveFocusRequested)
    STANDIN_PLACEHOLDER(15, add_GotFocus)
    STANDIN_PLACEHOLDER(16, remove_GotFocus)
    STANDIN_PLACEHOLDER(17, add_LostFocus)
    STANDIN_PLACEHOLDER(18, remove_LostFocus)
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                        EventRegistrationToken* token) noexcept override {
        traceCall("add_AcceleratorKeyPressed", std::string("handler=") + (handler ? "set" : "(null)"));
        if (!handler || !token) return E_INVALIDARG;
        keys_.push_back(takeHandler("AcceleratorKeyPressedHandler", handler));
        // The list only grows while the controller lives, so its size after the insertion serves
        // as a unique token, starting at 1.
        token->value = static_cast<INT64>(keys_.size());
        return S_OK;
    }
    STANDIN_PLACEHOLDER(20, remove_AcceleratorKeyPressed)
    STANDIN_PLACEHOLDER(21, get_ParentWindow)
    STANDIN_PLACEHOLDER(22, put_ParentWindow)
    STANDIN_PLACEHOLDER(23, NotifyParentWindowPositionChanged)
    STANDIN_PLACEHOLDER(24, Close)
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) noexcept override {
        traceCall("get_CoreWebView2");
        if (!webView) return E_POINTER;
        // The caller's own reference lets the web view outlive the controller.
        return webView_.CopyTo(webView);
    }

    HWND view() const { return view_; }
    uint64_t serial() const { return serial_; }
    WebView* webView() const { return webView_.Get(); }

    // Reached by two ways: a key pressed in the view, posted by onAcceleratorKey, and a scenario's
    // key action, called directly from its timer. Either way the handlers run from the message
    // loop.
    void raiseKey(int32_t kind, uint32_t virtualKey) {
        auto args = makeObject<AcceleratorKeyPressedArgs>(kind, virtualKey);
        traceLine("event AcceleratorKeyPressed kind=" + std::to_string(kind) + " key=" + std::to_string(virtualKey));
        auto handlers = keys_;
        for (auto& handler : handlers) handler->Invoke(this, args.Get());
    }

private:
    uint64_t serial_;
    HWND view_;
    ComPtr<WebView> webView_;
    std::vector<ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler>> keys_;
};

// For queued work, which knows a controller by its number. Null means it has been destroyed in the
// meantime.
Controller* findController(uint64_t serial) {
    for (Controller* controller : controllers()) {
        if (controller->serial() == serial) return controller;
    }
    return nullptr;
}

// For the view's callbacks, which know only their window.
Controller* controllerOfView(HWND view) {
    for (Controller* controller : controllers()) {
        if (controller->view() == view) return controller;
    }
    return nullptr;
}

// Needs no post of its own, because startNavigation only queues the first step and raises nothing
// before returning.
void onLinkPressed(HWND view, const std::string& target) {
    if (Controller* controller = controllerOfView(view)) controller->webView()->linkPressed(target);
}

// The real runtime raises the event from its own message flow, not inside the key message.
void onAcceleratorKey(HWND view, int32_t kind, uint32_t virtualKey) {
    Controller* controller = controllerOfView(view);
    if (!controller) return;
    // The number is queued and not the window handle, since Windows may give a destroyed window's
    // handle to a new one.
    uint64_t serial = controller->serial();
    post([serial, kind, virtualKey] {
        if (Controller* found = findController(serial)) found->raiseKey(kind, virtualKey);
    });
}

// Starts a timer for each matching action at once, so the delays run side by side from the same
// moment. With actions at 500 and 800 ms, the second is dropped if the first one's navigation
// commits within the 300 ms between them.
void WebView::schedulePageActions(const std::string& address) {
    for (const PageAction& action : scenario().actions) {
        if (!action.page.matches(address)) continue;
        uint64_t serial = serial_;
        uint64_t page = page_;
        // The action is copied into the closure, together with the page number it belongs to.
        postAfter(action.delayMs, [serial, page, action] {
            WebView* view = findWebView(serial);
            // An action whose web view is gone vanishes without a line, unlike one whose page was
            // left.
            if (!view) return;
            // The page has been left since: its scripts and its customer are gone with it.
            if (view->page_ != page) {
                traceLine("event ActionDropped target=" + traceText(action.target));
                return;
            }
            view->runPageAction(action);
        });
    }
}

// Click and script start the same navigation and differ in the trace line and in what
// get_IsUserInitiated will answer. A popup or key raises its event right here, as this already
// runs from a timer message.
void WebView::runPageAction(const PageAction& action) {
    switch (action.kind) {
    case PageAction::Kind::click:
        traceLine("event Click uri=" + traceText(action.target));
        startNavigation(action.target, true, false);
        break;
    case PageAction::Kind::script:
        traceLine("event ScriptNavigation uri=" + traceText(action.target));
        startNavigation(action.target, false, false);
        break;
    case PageAction::Kind::popup: raiseNewWindow(action.target); break;
    case PageAction::Kind::key:
        // Without a controller there is nobody to report the key to, and the action does nothing.
        if (controller_) controller_->raiseKey(action.keyKind, action.virtualKey);
        break;
    }
}

// ---- environment ----

class Environment final : public Object<Environment, ICoreWebView2Environment> {
public:
    // Holds no state, and the controllers it creates do not refer back to it, so the program may
    // release it while they live on.
    Environment() : Object("Environment") {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) noexcept override {
        traceCall("CreateCoreWebView2Controller", "hwnd=" + traceHex(static_cast<unsigned long>(
                                                              reinterpret_cast<uintptr_t>(parent))));
        if (!handler) return E_INVALIDARG;
        const Hop hop = scenario().controller;
        // A refusal is returned from the call itself, before the handler is taken, so the handler
        // is not invoked. A hop that fails returns S_OK here and passes its error to the handler
        // later.
        if (hop.outcome == Hop::Outcome::refuse) return hop.result;
        auto held = takeHandler("ControllerCompletedHandler", handler);
        // The closure is mutable because dropHandler detaches the reference it has captured.
        post([held, hop, parent]() mutable {
            ComPtr<Controller> controller;
            HRESULT result = hop.outcome == Hop::Outcome::fail ? hop.result : S_OK;
            if (hop.outcome == Hop::Outcome::succeed) {
                // Checked at delivery and not at the call, since the parent may have been
                // destroyed while the work was waiting. The handler then gets 0x80070578 and a
                // null controller.
                if (IsWindow(parent)) {
                    controller = makeObject<Controller>(parent);
                } else {
                    result = HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
                }
            }
            traceLine("event ControllerCompleted result=" + traceHex(static_cast<unsigned long>(result)) +
                      " controller=" + (controller ? "set" : "(null)"));
            held->Invoke(result, controller.Get());
            controller.Reset();
            dropHandler("ControllerCompletedHandler", held);
        });
        return S_OK;
    }
    STANDIN_PLACEHOLDER(4, CreateWebResourceResponse)
    STANDIN_PLACEHOLDER(5, get_BrowserVersionString)
    STANDIN_PLACEHOLDER(6, add_NewBrowserVersionAvailable)
    STANDIN_PLACEHOLDER(7, remove_NewBrowserVersionAvailable)
};

// A scenario that cannot be read is a broken test: it stops the process loudly rather than run some other web.
void loadScenario() {
    // Both exported entry points call this; the first call reads the scenario and later ones
    // return at once.
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    std::wstring path = environmentPath(L"QUILLMOOR_STANDIN_SCENARIO");
    // Without the variable the default Scenario stays in force.
    if (path.empty()) {
        traceLine("scenario (default)");
        return;
    }
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Records whether the file could be opened. The loop below leaves by break, so the value
    // survives it, and an empty file still counts as read.
    bool read = file != INVALID_HANDLE_VALUE;
    while (read) {
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        text.append(buffer, got);
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    std::string name = traceText(toUtf8(path.c_str()));
    ParsedScenario parsed = parseScenario(text);
    // An unreadable file is reported ahead of any parse error. An errorLine of 0 means the text
    // was accepted, and an empty error string lets the process go on.
    std::string error = !read             ? "scenario " + name + " cannot be read"
                        : parsed.errorLine ? "scenario " + name + " line " + std::to_string(parsed.errorLine) +
                                                 ": " + parsed.error
                                           : std::string();
    if (!error.empty()) {
        traceLine("error " + error);
        std::string message = "WebView2 stand-in: " + error + "\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()), &written,
                  nullptr);
        // Does not return, so the scenario below is assigned only when it was read and parsed.
        // DllMain still gets its detach call and writes the end report.
        ExitProcess(99);
    }
    scenario() = parsed.scenario;
    traceLine("scenario " + name);
}

// Names the COM apartment of the calling thread for the trace. The query fails when COM has not
// been initialised there, which gives "none"; the main STA is not told apart from other STAs.
const char* apartmentName() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(CoGetApartmentType(&type, &qualifier))) return "none";
    switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA: return "sta";
    case APTTYPE_MTA: return "mta";
    default: return "other";
    }
}

// WebView2 creates the user data folder, with its parents, when it is missing; the stand-in keeps nothing in it.
void createUserDataFolder(const wchar_t* folder) {
    // A null or empty folder leaves nothing to create.
    if (!folder || !*folder) return;
    std::wstring path = folder;
    // Creates each prefix that ends at a separator. For C:\a\b these are "C:" and "C:\a", and the
    // call after the loop makes the whole path. Results are ignored because folders that already
    // exist make the call fail. The search starts at index 1 to skip a leading separator.
    for (size_t at = path.find_first_of(L"\\/", 1); at != std::wstring::npos; at = path.find_first_of(L"\\/", at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

// Common to both entry points. The handler is taken only after everything that can fail
// synchronously, so an error return leaves no reference behind and no entry in heldHandlers.
HRESULT createEnvironment(const wchar_t* userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (!handler) return E_POINTER;
    const Hop hop = scenario().environment;
    if (hop.outcome == Hop::Outcome::refuse) return hop.result;
    // Creates the window on the calling thread, which therefore has to run a message loop for any
    // event to arrive. GetLastError is read before another call can overwrite it.
    if (!ensureQueue()) return HRESULT_FROM_WIN32(GetLastError());
    // Done before the call returns, and only for an environment that will be delivered; a scripted
    // failure leaves the disk untouched.
    if (hop.outcome == Hop::Outcome::succeed) createUserDataFolder(userDataFolder);
    auto held = takeHandler("EnvironmentCompletedHandler", handler);
    post([held, hop]() mutable {
        ComPtr<Environment> environment;
        if (hop.outcome == Hop::Outcome::succeed) environment = makeObject<Environment>();
        // A scripted failure reaches the handler with the scenario's code and a null environment.
        HRESULT result = hop.outcome == Hop::Outcome::fail ? hop.result : S_OK;
        traceLine("event EnvironmentCompleted result=" + traceHex(static_cast<unsigned long>(result)) +
                  " environment=" + (environment ? "set" : "(null)"));
        held->Invoke(result, environment.Get());
        // If the handler kept no reference, the environment ends here, ahead of the handler's own
        // "dropped" line.
        environment.Reset();
        dropHandler("EnvironmentCompletedHandler", held);
    });
    return S_OK;
}

} // namespace

} // namespace standin

using namespace standin;

extern "C" HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Comes before the trace of the call, so the scenario line precedes it and a bad scenario ends
    // the process before any answer is given.
    loadScenario();
    traceLine(std::string("call Loader.CreateCoreWebView2EnvironmentWithOptions browserFolder=") +
              quoted(browserExecutableFolder) + " userDataFolder=" + quoted(userDataFolder) +
              " options=" + (options ? "set" : "(null)") + " handler=" + (handler ? "set" : "(null)") +
              " apartment=" + apartmentName());
    // Only the user data folder and the handler have an effect; the browser folder and the options
    // are traced and otherwise ignored.
    HRESULT result = createEnvironment(userDataFolder, handler);
    traceLine("return Loader.CreateCoreWebView2EnvironmentWithOptions result=" +
              traceHex(static_cast<unsigned long>(result)));
    return result;
}

// The same service under the second exported name, traced as Runtime instead of Loader so the log
// shows which way the program came in. checkRunningInstance, runtimeType and options are traced
// and do not change the result.
extern "C" HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    loadScenario();
    traceLine("call Runtime.CreateWebViewEnvironmentWithOptionsInternal checkRunningInstance=" +
              flag(checkRunningInstance) + " runtimeType=" + std::to_string(runtimeType) +
              " userDataFolder=" + quoted(userDataFolder) + " options=" + (options ? "set" : "(null)") +
              " handler=" + (handler ? "set" : "(null)") + " apartment=" + apartmentName());
    HRESULT result = createEnvironment(userDataFolder, handler);
    traceLine("return Runtime.CreateWebViewEnvironmentWithOptionsInternal result=" +
              traceHex(static_cast<unsigned long>(result)));
    return result;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // ensureQueue needs this handle to register its window class and create the window.
        standinModule = module;
        // Thread attach and detach notices are not used here, so they are switched off.
        DisableThreadLibraryCalls(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        // Runs on ExitProcess as well as on unloading; TerminateProcess skips it.
        traceEndOfProcess();
    }
    return TRUE;
}
