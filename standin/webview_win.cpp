/*
 * Plays WebView2 navigations from a scenario's rules instead of a network. Calls, pressed links
 * and scripted moves go through startNavigation, which puts the new navigation in current_ and
 * posts beginStep; that step raises NavigationStarting, looks up the rule for the address and
 * posts the step that commits, fails, redirects or cancels. Beginning, failing and committing
 * first compare the navigation with current_, so a replaced one ends as cancelled. A commit shows
 * the page, raises NavigationCompleted and sets timers for the page's actions, which may navigate
 * again. Delayed work finds the view by serial and checks page_ to learn whether its page is still
 * shown.
 */
#include "standin/webview_win.h"

#include "standin/base64.h"
#include "standin/controller_win.h"
#include "standin/desktop_win.h"
#include "standin/event_args_win.h"
#include "standin/queue_win.h"
#include "standin/registry.h"
#include "standin/scenario.h"
#include "standin/scenario_win.h"
#include "standin/text_win.h"
#include "standin/trace.h"
#include "standin/uri.h"
#include "standin/view_win.h"

#include <cwchar>
#include <utility>
#include <vector>

namespace standin {

namespace {

// Without a limit, a rule that redirects to its own address would post beginStep for ever.
constexpr int maxRedirects = 20;

} // namespace

WebView::WebView(HWND view, Controller* controller)
    : EventSource("WebView"), serial_(nextSerial()), view_(view), controller_(controller),
      settings_(makeObject<Settings>()) {
    // Posted steps and timers hold the serial and look the view up here when they run, so it must
    // be registered before anything is posted.
    Registry<WebView>::add(this);
}

WebView::~WebView() {
    Registry<WebView>::remove(this);
    starting_.dropAll();
    completed_.dropAll();
    newWindow_.dropAll();
    processFailed_.dropAll();
}

// Steps already posted find the view closed and return, so a navigation under way ends without a
// NavigationCompleted. After browserExited this runs on a view that is already marked closed.
void WebView::close() {
    markClosed();
    current_.reset();
    starting_.dropAll();
    completed_.dropAll();
    newWindow_.dropAll();
    processFailed_.dropAll();
}

void WebView::browserExited() {
    // A second exit, or one after close(), raises nothing.
    if (closed())
        return;
    markClosed();
    current_.reset();
    traceLine("event BrowserExited");
    if (controller_)
        controller_->browserExited();
    // The reference keeps the view alive until the message runs. later() would not do here, since
    // it skips a closed view. The event goes before close(), which drops the ProcessFailed
    // handlers.
    Microsoft::WRL::ComPtr<WebView> self(this);
    post([self] {
        self->raiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, true);
        self->close();
    });
}

HRESULT STDMETHODCALLTYPE WebView::Navigate(LPCWSTR uri) noexcept {
    traceCall("Navigate", "uri=" + traceWide(uri));
    // A failure scripted for this call wins over the closed check and the argument check below.
    if (HRESULT refused = scriptedFailure("Navigate"); FAILED(refused))
        return refused;
    if (closed())
        return closedViewResult;
    // A text that is no URI is refused at once, and nothing navigates, as WebView2 does.
    if (!uri || !parsesAsUri(toUtf8(uri)))
        return E_INVALIDARG;
    // S_OK means only that the navigation is queued: its outcome reaches the program through the
    // events.
    startNavigation(toUtf8(uri), scenario().apiNavigationIsUserInitiated, false);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE WebView::NavigateToString(LPCWSTR html) noexcept {
    std::string document = toUtf8(html);
    traceCall("NavigateToString", "length=" + std::to_string(html ? wcslen(html) : 0));
    if (HRESULT refused = scriptedFailure("NavigateToString"); FAILED(refused))
        return refused;
    if (closed())
        return closedViewResult;
    if (!html)
        return E_INVALIDARG;
    // The text becomes a data: address, so NavigationStarting has a URI to report: "abc" gives the
    // prefix followed by YWJj. The last argument marks it as a document, which commits without the
    // page delay and has about:blank as its Source.
    startNavigation("data:text/html;charset=utf-8;base64," + base64(document),
                    scenario().apiNavigationIsUserInitiated, true);
    return S_OK;
}

// The link navigates in the same call as the gesture, so it counts as the user's without a look at
// the gesture's age.
void WebView::linkPressed(const std::string& target) {
    traceLine("event LinkPressed uri=" + traceText(target));
    gesture();
    startNavigation(target, true, false);
}

void WebView::buttonPressed(const std::string& target, uint32_t serverMs) {
    traceLine("event ButtonPressed uri=" + traceText(target) + " server=" + std::to_string(serverMs));
    press(target, serverMs);
}

// False while the page shown has had no gesture. Otherwise the age decides: a gesture at tick
// 10000, asked about at tick 13000, is judged as 3000 ms old.
bool WebView::hasTransientActivation() const {
    return gestureAtMs_ && withinTransientActivation(GetTickCount64() - *gestureAtMs_);
}

// The press is the gesture; the script moves on only when the server has answered, and a slow answer finds
// the gesture lapsed, as Chromium measures it: by the clock, whatever the script did meanwhile.
void WebView::press(const std::string& target, uint32_t serverMs) {
    gesture();
    // Numbers are captured instead of `this`, because the view may be destroyed before the answer
    // comes. page_ changes only at a commit: a press on page 3 is dropped once page 4 is shown,
    // but still acts while another navigation is merely under way, and then replaces it.
    uint64_t serial = serial_;
    uint64_t page = page_;
    postAfter(serverMs, [serial, page, target] {
        WebView* view = Registry<WebView>::find(serial);
        if (!view || view->closed())
            return;
        if (view->page_ != page) {
            traceLine("event ActionDropped target=" + traceText(target));
            return;
        }
        view->serverAnswered(target);
    });
}

void WebView::serverAnswered(const std::string& target) {
    traceLine("event ServerAnswered uri=" + traceText(target) +
              " sinceGesture=" + std::to_string(GetTickCount64() - gestureAtMs_.value_or(0)));
    traceLine("event ScriptNavigation uri=" + traceText(target));
    startNavigation(target, hasTransientActivation(), false);
}

// The callback shares ownership of the navigation, so one that has lost its place in current_
// still exists when its step runs and can be completed as cancelled.
void WebView::later(void (WebView::*step)(std::shared_ptr<Navigation>),
                    std::shared_ptr<Navigation> navigation, uint32_t delayMs) {
    uint64_t serial = serial_;
    auto run = [serial, step, navigation] {
        if (WebView* view = Registry<WebView>::find(serial); view && !view->closed())
            (view->*step)(navigation);
    };
    if (delayMs > 0)
        postAfter(delayMs, std::move(run));
    else
        post(std::move(run));
}

void WebView::startNavigation(std::string uri, bool user, bool document) {
    auto navigation =
        std::make_shared<Navigation>(Navigation{++lastNavigation_, std::move(uri), user, document});
    std::shared_ptr<Navigation> previous = current_;
    // The new navigation takes over at once, before any event. If navigation 1 has its commitStep
    // posted when 2 starts, that step finds 2 in current_ and completes 1 as cancelled instead of
    // showing its page.
    current_ = navigation;
    later(&WebView::beginStep, navigation);
    // One still waiting for its server has no step of its own to notice: it is aborted once the new one has
    // started, as any navigation under way is.
    if (previous && previous->waiting)
        later(&WebView::cancelledStep, previous);
}

// Runs once for the first address and again after every redirect that is followed.
void WebView::beginStep(std::shared_ptr<Navigation> navigation) {
    if (superseded(navigation)) {
        // Only a redirected navigation can be started already: its first pass raised
        // NavigationStarting, so a NavigationCompleted must follow.
        if (navigation->started)
            complete(navigation, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
        return;
    }
    navigation->started = true;
    // Handlers run inside this call and may start another navigation. A cancelled one still gets
    // its NavigationCompleted, from a later message.
    if (raiseStarting(*navigation)) {
        later(&WebView::cancelledStep, navigation);
        return;
    }
    WebRule rule = scenario().ruleFor(navigation->uri);
    switch (rule.outcome) {
    // Searching with rfind at position 0 tests just the start of the address, so http and https
    // pages both wait pageDelayMs, while a data: address waits 0.
    case WebRule::Outcome::load:
        // Only a page from the web takes its time: the program's own documents are at hand.
        later(&WebView::commitStep, navigation,
              !navigation->document && navigation->uri.rfind("http", 0) == 0 ? scenario().pageDelayMs : 0);
        break;
    case WebRule::Outcome::redirect:
        // The count rises before the test: 20 redirects are followed and the 21st ends the
        // navigation.
        if (++navigation->redirects > maxRedirects) {
            later(&WebView::redirectFailedStep, navigation);
        } else {
            // The same object goes round again, so the id and the user flag stay, and the next
            // NavigationStarting reports the new address as redirected.
            navigation->uri = rule.target;
            later(&WebView::beginStep, navigation);
        }
        break;
    case WebRule::Outcome::fail:
    case WebRule::Outcome::download:
        later(&WebView::failStep, navigation);
        break;
    // startNavigation looks at `waiting` only at the moment of replacement. Setting the flag on a
    // navigation already replaced would leave it without a NavigationCompleted.
    case WebRule::Outcome::pending:
        // A handler may have started another navigation meanwhile; this one then ends at once.
        if (superseded(navigation))
            later(&WebView::cancelledStep, navigation);
        else
            navigation->waiting = true;
        break;
    }
}

// Needs no check of current_: complete() clears it only if it still holds this navigation.
void WebView::cancelledStep(std::shared_ptr<Navigation> navigation) {
    complete(navigation, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
}

void WebView::redirectFailedStep(std::shared_ptr<Navigation> navigation) {
    complete(navigation, false, COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED);
}

void WebView::failStep(std::shared_ptr<Navigation> navigation) {
    // Replaced between the post and this step: it reports the cancellation, not the rule's status,
    // and no download is traced.
    if (superseded(navigation)) {
        complete(navigation, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
        return;
    }
    WebRule rule = scenario().ruleFor(navigation->uri);
    // The file goes to the downloads; the page, its Source and its pending actions stay as they were.
    if (rule.outcome == WebRule::Outcome::download)
        traceLine("event Download uri=" + traceText(navigation->uri));
    complete(navigation, false, rule.status);
}

void WebView::commitStep(std::shared_ptr<Navigation> navigation) {
    if (superseded(navigation)) {
        complete(navigation, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
        return;
    }
    // For a document only the Source is about:blank; links, actions and rules below are still
    // matched against its data: address.
    source_ = navigation->document ? "about:blank" : navigation->uri;
    // Timers set by the page before now see another number and drop their actions. This has to
    // come before schedulePageActions, which captures the new number.
    ++page_;
    gestureAtMs_.reset();
    traceLine("event SourceChanged uri=" + traceText(source_));
    // Fields first, so a page's first element is its first field.
    std::vector<ViewLink> links;
    for (bool fields : {true, false}) {
        for (const PageLink& link : scenario().links) {
            if (link.field == fields && link.page.matches(navigation->uri))
                links.push_back({link.target, link.label, link.field});
        }
    }
    // Click and press actions appear as buttons too, labelled with their target, besides running
    // by themselves after their delay.
    for (const PageAction& action : scenario().actions) {
        if (action.kind == PageAction::Kind::click && action.page.matches(navigation->uri))
            links.push_back({action.target, action.target});
        if (action.kind == PageAction::Kind::press && action.page.matches(navigation->uri))
            links.push_back({action.target, action.target, false, true, action.serverMs});
    }
    showPage(view_, navigation->document ? "about:blank (document)" : source_, links);
    // A 4xx answer is shown like any page, yet WebView2 reports it as a failure without a network error.
    int32_t http = scenario().ruleFor(navigation->uri).httpStatus;
    // A 404 gives success false with status 0; a 200 gives success true with status 0.
    complete(navigation, !(http >= 400 && http < 500), 0);
    // Set up after the completion handlers have returned. If one of them navigated, page_ is still
    // this page's, so its actions run until the next page commits.
    schedulePageActions(navigation->uri);
}

void WebView::complete(const std::shared_ptr<Navigation>& navigation, bool success, int32_t status) {
    // Cleared before the event, so a navigation that a handler starts in it is not wiped
    // afterwards. If a later navigation already holds the place, it stays.
    if (current_ == navigation)
        current_.reset();
    auto args = makeObject<NavigationCompletedArgs>(success, status);
    traceLine("event NavigationCompleted id=" + std::to_string(navigation->id) +
              " uri=" + traceText(navigation->uri) + " success=" + traceFlag(success) +
              " status=" + std::to_string(status));
    completed_.raise(this, args.Get());
}

bool WebView::raiseStarting(const Navigation& navigation) {
    bool redirected = navigation.redirects > 0;
    auto args =
        makeObject<NavigationStartingArgs>(navigation.uri, navigation.user, redirected, navigation.id);
    traceLine("event NavigationStarting id=" + std::to_string(navigation.id) +
              " uri=" + traceText(navigation.uri) + " user=" + traceFlag(navigation.user) +
              " redirected=" + traceFlag(redirected));
    starting_.raise(this, args.Get());
    // Read as soon as the handlers have returned, so a handler must cancel before it returns.
    if (args->cancelled())
        traceLine("event NavigationCanceled id=" + std::to_string(navigation.id));
    return args->cancelled();
}

// The view's own page and navigation are left alone; a handler that wants the address opened has
// to act on it.
void WebView::raiseNewWindow(const std::string& uri) {
    auto args = makeObject<NewWindowRequestedArgs>(uri);
    traceLine("event NewWindowRequested uri=" + traceText(uri));
    newWindow_.raise(this, args.Get());
    // Nobody took it: the real runtime would open a window of its own.
    if (!args->handled())
        traceLine("event WindowOpened uri=" + traceText(uri));
}

// Only the event: what a dead process leaves behind is not played, so the page's later actions still run and
// a scenario shows whatever the program does next.
void WebView::raiseProcessFailed(int32_t kind, bool readable) {
    auto args = makeObject<ProcessFailedArgs>(kind, readable);
    traceLine("event ProcessFailed kind=" + (readable ? std::to_string(kind) : std::string("(unreadable)")));
    processFailed_.raise(this, args.Get());
}

// Each action has its own timer, all counted from this call and not from one another: delays of
// 500 and 2000 ms fire about 1500 ms apart. If the first leads to a new page before the second is
// due, the second is dropped.
void WebView::schedulePageActions(const std::string& address) {
    for (const PageAction& action : scenario().actions) {
        if (!action.page.matches(address))
            continue;
        uint64_t serial = serial_;
        uint64_t page = page_;
        postAfter(action.delayMs, [serial, page, action] {
            WebView* view = Registry<WebView>::find(serial);
            if (!view || view->closed())
                return;
            // The page has been left since: its scripts and its customer are gone with it.
            if (view->page_ != page) {
                traceLine("event ActionDropped target=" + traceText(action.target));
                return;
            }
            view->runPageAction(action);
        });
    }
}

void WebView::runPageAction(const PageAction& action) {
    switch (action.kind) {
    case PageAction::Kind::click:
        traceLine("event Click uri=" + traceText(action.target));
        gesture();
        startNavigation(action.target, true, false);
        break;
    // An earlier click or press may still lend its gesture: if a click's navigation failed and the
    // page stayed, a script 2000 ms later is judged by that age.
    case PageAction::Kind::script:
        traceLine("event ScriptNavigation uri=" + traceText(action.target));
        startNavigation(action.target, hasTransientActivation(), false);
        break;
    case PageAction::Kind::press:
        traceLine("event Press uri=" + traceText(action.target) +
                  " server=" + std::to_string(action.serverMs));
        press(action.target, action.serverMs);
        break;
    case PageAction::Kind::popup:
        raiseNewWindow(action.target);
        break;
    case PageAction::Kind::key:
        // Null once the controller has detached itself; the key is then skipped.
        if (controller_)
            controller_->raiseKey(action.keyKind, action.virtualKey);
        break;
    case PageAction::Kind::processFailed:
        raiseProcessFailed(action.failedKind, action.kindReadable);
        break;
    case PageAction::Kind::desktop:
        // view_ is a child window; GA_ROOT climbs its parents to the top-level window.
        changeDesktop(GetAncestor(view_, GA_ROOT), action);
        break;
    case PageAction::Kind::report:
        traceReport();
        break;
    }
}

} // namespace standin
