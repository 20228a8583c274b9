#pragma once
// What the stand-in runtime answers: the start-up hops, the scripted web and what happens on its pages. Read
// from the scenario file that QUILLMOOR_STANDIN_SCENARIO names; the format is in standin/README.md.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// An address, or every address that begins with `text` when the pattern was written with a trailing '*'.
struct AddressPattern {
    std::string text;
    bool prefix = false;
    bool matches(std::string_view address) const;
};

// How one start-up hop (the environment, the controller) answers. A runtime being updated or busy fails a few
// times and then works, so a refusal or failure can be limited to the first `times` attempts of the process.
struct Hop {
    enum class Outcome { succeed, refuse, fail, null, pending } outcome = Outcome::succeed;
    int32_t result = 0; // the HRESULT of refuse and fail
    int times = 0;      // refuse, fail, null: how many attempts answer so before the hop succeeds; 0: all

    // How attempt `number` (1 for the first of the process) is answered.
    Outcome outcomeOf(int number) const;
};

// What the web does with a navigation to a matching address.
struct WebRule {
    AddressPattern pattern;
    // download: the answer is a file, not a page; the page shown stays and the navigation completes
    // unsuccessfully with status 9 (CONNECTION_ABORTED), as Windows reports it.
    enum class Outcome { load, redirect, fail, pending, download } outcome = Outcome::load;
    std::string target;       // redirect
    int32_t status = 0;       // fail, download: a COREWEBVIEW2_WEB_ERROR_STATUS
    int32_t httpStatus = 200; // load: the server's answer; a 4xx page loads but counts as a failure
};

// Chromium's transient activation: a page's script navigation is the customer's (IsUserInitiated) while less
// than this has passed since their last click on that page (its input events, not a timer, decide).
constexpr uint64_t transientActivationMs = 5000;

inline bool withinTransientActivation(uint64_t sinceGestureMs) {
    return sinceGestureMs < transientActivationMs;
}

// Something that happens on a page, `delayMs` after it has loaded.
struct PageAction {
    AddressPattern page;
    uint32_t delayMs = 0;
    // press: the customer presses a button whose script asks the page's server and, once it has answered,
    // sets `location` to `target`. report: the stand-in writes what it still holds of the program's, as a
    // process's end would show it.
    enum class Kind { click, script, press, popup, key, processFailed, desktop, report } kind = Kind::click;
    std::string target;       // click, script, press, popup
    uint32_t serverMs = 0;    // press: how long the server takes to answer
    int32_t keyKind = 0;      // key: a COREWEBVIEW2_KEY_EVENT_KIND
    uint32_t virtualKey = 0;  // key
    int32_t failedKind = 0;   // processFailed: a COREWEBVIEW2_PROCESS_FAILED_KIND
    bool kindReadable = true; // processFailed: false when reading the kind fails
    // desktop: what Windows sends the host window. dpi: WM_DPICHANGED, with a suggested rectangle (`rect`,
    // left top right bottom) or, without one, the window scaled where it is; move: the window put at
    // rect[0], rect[1]; endSession: with the flag in `endSessionEnding`.
    enum class Desktop {
        dpi,
        move,
        displayChange,
        workArea,
        resume,
        queryEndSession,
        endSession
    } desktop = Desktop::dpi;
    uint32_t dpi = 96;
    bool hasRect = false;
    int32_t rect[4] = {0, 0, 0, 0};
    bool endSessionEnding = true;
};

// A link shown on a page as a button; pressing it is the customer's own navigation. A field is a text box
// instead, whose Enter sends the view to `target` followed by the typed text, percent-encoded.
struct PageLink {
    AddressPattern page;
    std::string target;
    std::string label;
    bool field = false;
};

// A call of the program's that answers with a failure and does nothing, as a view whose browser died under it
// does: the first `times` calls of that method in the process, or every one (0).
struct CallRefusal {
    std::string method; // as WebView2 names it: Navigate, NavigateToString, add_NavigationStarting, ...
    int32_t result = 0;
    int times = 0;
};

struct Scenario {
    Hop environment;
    Hop controller;
    bool apiNavigationIsUserInitiated = true;
    // The browser's processes quit when Windows asks whether the session may end, as WebView2's do.
    bool browserQuitsAtSessionEnd = false;
    // The library never returns from being unloaded (a runtime's thread it waits on, stopped by the process's
    // end while it held a lock).
    bool hangsWhenUnloaded = false;
    // How long the start-up hops and the web take, as on a real machine: an environment and a controller come
    // this long after they were asked for, a page (an http or https address) this long after its
    // NavigationStarting. 0: at once, from the message loop.
    uint32_t environmentDelayMs = 0;
    uint32_t controllerDelayMs = 0;
    uint32_t pageDelayMs = 0;
    // The browser of the first `browserExitTimes` controllers (0: none) exits this long after the controller
    // was made, as a runtime updated underneath a view that waits: the view closed, its ProcessFailed later.
    uint32_t browserExitMs = 0;
    int browserExitTimes = 0;
    std::vector<WebRule> web;
    WebRule fallback; // addresses no rule names; about:blank and data: addresses always load unless named
    std::vector<PageAction> actions;
    std::vector<PageLink> links;
    std::vector<CallRefusal> refusals;

    // The rule for a navigation to `address`: the first matching `web` line, else the built-in or default
    // rule.
    WebRule ruleFor(std::string_view address) const;
    // What call `number` (1 for the first of the process) of `method` answers: a failure HRESULT, or 0 when
    // it goes through. The first `call` line naming the method decides.
    int32_t refusalOf(std::string_view method, int number) const;
};

struct ParsedScenario {
    Scenario scenario;
    int errorLine = 0; // 0: no error
    std::string error;
};

ParsedScenario parseScenario(std::string_view text);

} // namespace standin
