#include "standin/environment_win.h"

#include "standin/controller_win.h"
#include "standin/objects_win.h"
#include "standin/queue_win.h"
#include "standin/scenario.h"
#include "standin/scenario_win.h"
#include "standin/trace.h"

#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <string>

namespace standin {

namespace {

using Microsoft::WRL::ComPtr;

// How a start-up hop's completion is named in the trace.
struct HopNames {
    const char* event;
    const char* handler;
    const char* object;
};
constexpr HopNames environmentNames{"EnvironmentCompleted", "EnvironmentCompletedHandler", "environment"};
constexpr HopNames controllerNames{"ControllerCompleted", "ControllerCompletedHandler", "controller"};

// The hop's answer to this attempt, traced, so a test can count the attempts and see each one's answer.
// Attempts are counted per process: a program that asks again gets the next answer.
Hop answerAttempt(const char* object, const Hop& scripted, int& attempts) {
    Hop hop = scripted;
    hop.outcome = scripted.outcomeOf(++attempts);
    static constexpr const char* names[] = {"ok", "refuse", "fail", "null", "pending"}; // Outcome's order
    std::string line = std::string("attempt ") + object + " number=" + std::to_string(attempts) +
                       " outcome=" + names[static_cast<int>(hop.outcome)];
    if (hop.outcome == Hop::Outcome::refuse || hop.outcome == Hop::Outcome::fail)
        line += " result=" + traceHex(static_cast<unsigned long>(hop.result));
    traceLine(line);
    return hop;
}

int environmentAttempts = 0;
int controllerAttempts = 0;

// Completes a start-up hop later, from the message loop, as the scenario says; `make` builds the object when
// the hop succeeds and returns the result the program is given.
template <class Made, class Handler, class Make>
void completeLater(const HopNames& names, Handler* handler, Hop hop, uint32_t delayMs, Make make) {
    auto held = takeHandler(names.handler, handler);
    // A runtime that never answers keeps the handler to the end, as a real one busy starting would.
    if (hop.outcome == Hop::Outcome::pending) {
        held.Detach();
        return;
    }
    std::function<void()> complete = [names, held, hop, make]() mutable {
        ComPtr<Made> made;
        HRESULT result = hop.outcome == Hop::Outcome::fail ? hop.result : S_OK;
        if (hop.outcome == Hop::Outcome::succeed)
            result = make(made);
        traceLine(std::string("event ") + names.event +
                  " result=" + traceHex(static_cast<unsigned long>(result)) + " " + names.object + "=" +
                  traceSet(made.Get()));
        held->Invoke(result, made.Get());
        made.Reset();
        dropHandler(names.handler, held);
    };
    if (delayMs > 0)
        postAfter(delayMs, std::move(complete));
    else
        post(std::move(complete));
}

class Environment final : public Object<Environment, ICoreWebView2Environment> {
  public:
    Environment() : Object("Environment") {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) noexcept override {
        traceCall("CreateCoreWebView2Controller",
                  "hwnd=" + traceHex(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent))));
        if (!handler)
            return E_INVALIDARG;
        const Hop hop = answerAttempt("Controller", scenario().controller, controllerAttempts);
        if (hop.outcome == Hop::Outcome::refuse)
            return hop.result;
        completeLater<Controller>(controllerNames, handler, hop, scenario().controllerDelayMs,
                                  [parent](ComPtr<Controller>& controller) {
                                      if (!IsWindow(parent))
                                          return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
                                      controller = makeObject<Controller>(parent);
                                      return S_OK;
                                  });
        return S_OK;
    }
    STANDIN_PLACEHOLDER(4, CreateWebResourceResponse)
    STANDIN_PLACEHOLDER(5, get_BrowserVersionString)
    STANDIN_PLACEHOLDER(6, add_NewBrowserVersionAvailable)
    STANDIN_PLACEHOLDER(7, remove_NewBrowserVersionAvailable)
};

// WebView2 creates the user data folder, with its parents, when it is missing; the stand-in keeps nothing in
// it.
void createUserDataFolder(const wchar_t* folder) {
    if (!folder || !*folder)
        return;
    std::wstring path = folder;
    for (size_t at = path.find_first_of(L"\\/", 1); at != std::wstring::npos;
         at = path.find_first_of(L"\\/", at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

} // namespace

HRESULT createEnvironment(const wchar_t* userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (!handler)
        return E_POINTER;
    const Hop hop = answerAttempt("Environment", scenario().environment, environmentAttempts);
    if (hop.outcome == Hop::Outcome::refuse)
        return hop.result;
    if (!ensureQueue())
        return HRESULT_FROM_WIN32(GetLastError());
    if (hop.outcome == Hop::Outcome::succeed)
        createUserDataFolder(userDataFolder);
    completeLater<Environment>(environmentNames, handler, hop, scenario().environmentDelayMs,
                               [](ComPtr<Environment>& environment) {
                                   environment = makeObject<Environment>();
                                   return S_OK;
                               });
    return S_OK;
}

} // namespace standin
