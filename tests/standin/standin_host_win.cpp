// A tiny program that drives the stand-in runtime the way the checkout does: it loads the DLL by path, asks
// for an environment, creates a controller on its own window, registers the five handlers, and navigates.
// Every callback is written to standard output, one line each, for tests/standin/standin_test.py to check.
//
//   standin_host <dll> [--internal] [--cancel <prefix>]... [--handle-popups] [--keep]
//                [--step navigate:<address> | string:<document>]... [--press-button] [--post-keys]
//                [--interrupt <prefix> <address>] [--profile <user data folder>]
//                [--tab-out handled | unhandled] [--host-button] [--retry <n>]
//                --until <line prefix> [--count <n>]
//
// The first step runs once the controller is set up, each further one when a navigation completes.
// --interrupt navigates to <address> from inside the NavigationStarting of the first address with <prefix>.
// --tab-out, once a page has loaded, puts the focus on the page's last element and presses Tab there: the
// page lets the focus go, and the host handles MoveFocusRequested (giving the focus to its own button) or
// leaves it to the stand-in's default; then it asks for the focus back (PROGRAMMATIC). --host-button gives
// the host window a tab-stop button of its own. --retry asks again from a new environment, up to <n> times,
// when the environment or the controller fails, as the checkout does (without its pauses).

#include <windows.h>

#include <wrl/client.h>

#include "webview2/webview2.h"

#include <cstdio>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

struct Options {
    std::wstring dll;
    std::wstring profile = L"C:\\profile";
    bool internal = false;
    bool handlePopups = false;
    bool keep = false;
    bool pressButton = false;
    bool postKeys = false;
    std::wstring tabOut;
    bool hostButton = false;
    std::vector<std::wstring> cancelPrefixes;
    std::wstring interruptPrefix, interruptAddress;
    std::vector<std::wstring> steps;
    std::string until;
    int count = 1;
    int retries = 0;
};

Options options;
int untilSeen = 0;
size_t nextStep = 0;
HWND hostWindow = nullptr;
HWND hostButton = nullptr;
bool tabbedOut = false;
constexpr UINT focusSettled = WM_APP + 1;
constexpr UINT startAgain = WM_APP + 2;
HMODULE standinDll = nullptr;
// Held on the heap and dropped only when asked, so --keep leaves them for the end-of-process report.
auto* controller = new ComPtr<ICoreWebView2Controller>;
auto* webView = new ComPtr<ICoreWebView2>;

std::string narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text)
        out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

std::string hex(HRESULT value) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

void say(const std::string& line) {
    printf("%s\n", line.c_str());
    fflush(stdout);
    if (!options.until.empty() && line.starts_with(options.until) && ++untilSeen == options.count)
        PostQuitMessage(0);
}

std::wstring windowsPath(std::wstring path) {
    if (path.starts_with(L"/")) {
        for (wchar_t& c : path) {
            if (c == L'/')
                c = L'\\';
        }
        path.insert(0, L"Z:");
    }
    return path;
}

std::string takeText(LPWSTR text) {
    std::string out = text ? narrow(text) : "(null)";
    CoTaskMemFree(text);
    return out;
}

std::string source() {
    LPWSTR text = nullptr;
    if (!*webView || FAILED((*webView)->get_Source(&text)))
        return "(failed)";
    return takeText(text);
}

// One counted handler object per callback; its end is reported, so the stand-in's releases can be checked.
#define HOST_HANDLER(Interface, A, B)                                                                        \
    class Interface##Impl final : public Interface {                                                         \
      public:                                                                                                \
        using Fn = HRESULT (*)(A, B);                                                                        \
        Interface##Impl(const char* name, Fn fn) : name_(name), fn_(fn) {}                                   \
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override {              \
            if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {                                   \
                *object = static_cast<Interface*>(this);                                                     \
                AddRef();                                                                                    \
                return S_OK;                                                                                 \
            }                                                                                                \
            *object = nullptr;                                                                               \
            return E_NOINTERFACE;                                                                            \
        }                                                                                                    \
        ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++refs_; }                               \
        ULONG STDMETHODCALLTYPE Release() noexcept override {                                                \
            ULONG refs = --refs_;                                                                            \
            if (refs == 0) {                                                                                 \
                say(std::string("handler ") + name_ + " destroyed");                                         \
                delete this;                                                                                 \
            }                                                                                                \
            return refs;                                                                                     \
        }                                                                                                    \
        HRESULT STDMETHODCALLTYPE Invoke(A a, B b) noexcept override { return fn_(a, b); }                   \
                                                                                                             \
      private:                                                                                               \
        ULONG refs_ = 1;                                                                                     \
        const char* name_;                                                                                   \
        Fn fn_;                                                                                              \
    };

HOST_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*)
HOST_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*)
HOST_HANDLER(ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
             ICoreWebView2NavigationStartingEventArgs*)
HOST_HANDLER(ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
             ICoreWebView2NavigationCompletedEventArgs*)
HOST_HANDLER(ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
             ICoreWebView2NewWindowRequestedEventArgs*)
HOST_HANDLER(ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
             ICoreWebView2AcceleratorKeyPressedEventArgs*)
HOST_HANDLER(ICoreWebView2MoveFocusRequestedEventHandler, ICoreWebView2Controller*,
             ICoreWebView2MoveFocusRequestedEventArgs*)
HOST_HANDLER(ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*)

// Registers a handler and drops the local reference, as the checkout does; the count left is the stand-in's.
template <class Impl, class Register>
void registerHandler(const char* name, typename Impl::Fn fn, Register registerCall) {
    auto* handler = new Impl(name, fn);
    EventRegistrationToken token{};
    HRESULT result = registerCall(handler, &token);
    handler->AddRef();
    ULONG refs = handler->Release() - 1;
    say(std::string("registered ") + name + " hr=" + hex(result) + " others=" + std::to_string(refs));
    handler->Release();
}

void runNextStep() {
    if (nextStep >= options.steps.size())
        return;
    std::wstring step = options.steps[nextStep++];
    if (step.starts_with(L"navigate:")) {
        HRESULT result = (*webView)->Navigate(step.substr(9).c_str());
        say("navigate returned hr=" + hex(result));
    } else if (step.starts_with(L"string:")) {
        HRESULT result = (*webView)->NavigateToString(step.substr(7).c_str());
        say("string returned hr=" + hex(result));
    }
}

HWND findView() { return FindWindowExW(hostWindow, nullptr, L"QuillmoorStandinView", nullptr); }

HRESULT onStarting(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    std::string address = takeText(uri);
    BOOL user = FALSE, redirected = FALSE;
    args->get_IsUserInitiated(&user);
    args->get_IsRedirected(&redirected);
    say("starting uri=" + address + " user=" + std::to_string(user) +
        " redirected=" + std::to_string(redirected) + " source=" + source());
    for (const std::wstring& prefix : options.cancelPrefixes) {
        if (address.starts_with(narrow(prefix.c_str())))
            args->put_Cancel(TRUE);
    }
    // A new navigation while this one is under way, without cancelling it.
    if (!options.interruptPrefix.empty() && address.starts_with(narrow(options.interruptPrefix.c_str()))) {
        options.interruptPrefix.clear();
        HRESULT result = (*webView)->Navigate(options.interruptAddress.c_str());
        say("navigate returned hr=" + hex(result));
    }
    return S_OK;
}

// The window with the focus, as "<class>:<text>".
std::string focusText() {
    HWND focus = GetFocus();
    if (!focus)
        return "(none)";
    wchar_t className[64] = {};
    wchar_t text[128] = {};
    GetClassNameW(focus, className, 64);
    GetWindowTextW(focus, text, 128);
    return narrow(className) + ":" + narrow(text);
}

HRESULT onMoveFocusRequested(ICoreWebView2Controller* sender,
                             ICoreWebView2MoveFocusRequestedEventArgs* args) {
    COREWEBVIEW2_MOVE_FOCUS_REASON reason = COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC;
    args->get_Reason(&reason);
    say("move focus requested reason=" + std::to_string(reason) + " focus=" + focusText() +
        " sender=" + (sender == controller->Get() ? "controller" : "other"));
    if (options.tabOut == L"handled") {
        SetFocus(hostButton ? hostButton : hostWindow);
        args->put_Handled(TRUE);
    }
    // Looked at once the stand-in has finished with the event, its default included.
    PostMessageW(hostWindow, focusSettled, 0, 0);
    return S_OK;
}

void tabOutOfPage() {
    (*controller)->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS);
    say("focus before Tab " + focusText());
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
}

void onFocusSettled() {
    say("focus after Tab " + focusText());
    (*controller)->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    say("focus given back " + focusText());
}

HRESULT onCompleted(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL success = TRUE;
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    args->get_IsSuccess(&success);
    args->get_WebErrorStatus(&status);
    say("completed success=" + std::to_string(success) + " status=" + std::to_string(status) +
        " source=" + source());
    if (success && options.pressButton) {
        if (HWND button = FindWindowExW(findView(), nullptr, L"BUTTON", nullptr)) {
            options.pressButton = false;
            SendMessageW(button, BM_CLICK, 0, 0);
            say("button pressed");
        }
    }
    if (success && !options.tabOut.empty() && !tabbedOut) {
        tabbedOut = true;
        tabOutOfPage();
    }
    if (success && options.postKeys) {
        // A typing key is no accelerator; Escape is. Both go through the message loop, as a person's keys do.
        options.postKeys = false;
        HWND view = findView();
        SetFocus(view);
        PostMessageW(view, WM_KEYDOWN, 'A', 1);
        PostMessageW(view, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(view, WM_KEYUP, VK_ESCAPE, 0xC0000001);
        say("keys posted");
    }
    runNextStep();
    return S_OK;
}

HRESULT onNewWindow(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    say("newwindow uri=" + takeText(uri));
    if (options.handlePopups)
        args->put_Handled(TRUE);
    return S_OK;
}

HRESULT onKey(ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    UINT key = 0;
    args->get_KeyEventKind(&kind);
    args->get_VirtualKey(&key);
    say("key kind=" + std::to_string(kind) + " vk=" + std::to_string(key) +
        " sender=" + (sender == controller->Get() ? "controller" : "other"));
    return S_OK;
}

HRESULT onProcessFailed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
    // A kind no runtime uses, so a read that fails without saying so would show.
    auto kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(-1);
    HRESULT result = args->get_ProcessFailedKind(&kind);
    say("processfailed kind=" + std::to_string(kind) + " hr=" + hex(result) +
        " sender=" + (sender == webView->Get() ? "webview" : "other"));
    return S_OK;
}

// A hop failed: ask again from a new environment, from the message loop, or stop.
void startAgainOrStop() {
    if (options.retries-- > 0) {
        say("asking again");
        PostMessageW(hostWindow, startAgain, 0, 0);
    } else {
        PostQuitMessage(0);
    }
}

HRESULT onControllerCreated(HRESULT result, ICoreWebView2Controller* created) {
    say("controller hr=" + hex(result) + " controller=" + (created ? "set" : "null"));
    if (FAILED(result) || !created) {
        startAgainOrStop();
        return S_OK;
    }
    *controller = created;
    (*controller)->get_CoreWebView2(webView->GetAddressOf());
    (*controller)->put_Bounds(RECT{0, 0, 400, 300});
    (*controller)->put_ZoomFactor(0.7);
    ComPtr<ICoreWebView2Settings> settings;
    (*webView)->get_Settings(&settings);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsWebMessageEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    registerHandler<ICoreWebView2AcceleratorKeyPressedEventHandlerImpl>(
        "AcceleratorKeyPressed", onKey,
        [](auto* h, auto* t) { return (*controller)->add_AcceleratorKeyPressed(h, t); });
    registerHandler<ICoreWebView2NavigationStartingEventHandlerImpl>(
        "NavigationStarting", onStarting,
        [](auto* h, auto* t) { return (*webView)->add_NavigationStarting(h, t); });
    registerHandler<ICoreWebView2NewWindowRequestedEventHandlerImpl>(
        "NewWindowRequested", onNewWindow,
        [](auto* h, auto* t) { return (*webView)->add_NewWindowRequested(h, t); });
    registerHandler<ICoreWebView2NavigationCompletedEventHandlerImpl>(
        "NavigationCompleted", onCompleted,
        [](auto* h, auto* t) { return (*webView)->add_NavigationCompleted(h, t); });
    if (!options.tabOut.empty())
        registerHandler<ICoreWebView2MoveFocusRequestedEventHandlerImpl>(
            "MoveFocusRequested", onMoveFocusRequested,
            [](auto* h, auto* t) { return (*controller)->add_MoveFocusRequested(h, t); });
    registerHandler<ICoreWebView2ProcessFailedEventHandlerImpl>(
        "ProcessFailed", onProcessFailed,
        [](auto* h, auto* t) { return (*webView)->add_ProcessFailed(h, t); });
    say("source=" + source());
    runNextStep();
    return S_OK;
}

HRESULT onEnvironmentCreated(HRESULT result, ICoreWebView2Environment* environment) {
    say("environment hr=" + hex(result) + " environment=" + (environment ? "set" : "null"));
    if (FAILED(result) || !environment) {
        startAgainOrStop();
        return S_OK;
    }
    auto* handler = new ICoreWebView2CreateCoreWebView2ControllerCompletedHandlerImpl("ControllerCompleted",
                                                                                      onControllerCreated);
    HRESULT created = environment->CreateCoreWebView2Controller(hostWindow, handler);
    handler->Release();
    say("create controller returned hr=" + hex(created));
    if (FAILED(created))
        startAgainOrStop();
    return S_OK;
}

HRESULT requestEnvironment() {
    auto* handler = new ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerImpl("EnvironmentCompleted",
                                                                                       onEnvironmentCreated);
    HRESULT result;
    if (options.internal) {
        auto create = reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternalFn>(reinterpret_cast<void*>(
            GetProcAddress(standinDll, "CreateWebViewEnvironmentWithOptionsInternal")));
        result = create(false, 0, options.profile.c_str(), nullptr, handler);
    } else {
        auto create = reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFn>(
            reinterpret_cast<void*>(GetProcAddress(standinDll, "CreateCoreWebView2EnvironmentWithOptions")));
        result = create(nullptr, options.profile.c_str(), nullptr, handler);
    }
    handler->Release();
    say("export returned hr=" + hex(result));
    return result;
}

bool parseArguments(int argc, wchar_t** argv) {
    if (argc < 2)
        return false;
    options.dll = windowsPath(argv[1]);
    for (int i = 2; i < argc; ++i) {
        std::wstring name = argv[i];
        bool hasValue = i + 1 < argc;
        if (name == L"--internal")
            options.internal = true;
        else if (name == L"--handle-popups")
            options.handlePopups = true;
        else if (name == L"--keep")
            options.keep = true;
        else if (name == L"--press-button")
            options.pressButton = true;
        else if (name == L"--post-keys")
            options.postKeys = true;
        else if (name == L"--tab-out" && hasValue)
            options.tabOut = argv[++i];
        else if (name == L"--host-button")
            options.hostButton = true;
        else if (name == L"--cancel" && hasValue)
            options.cancelPrefixes.push_back(argv[++i]);
        else if (name == L"--interrupt" && i + 2 < argc) {
            options.interruptPrefix = argv[++i];
            options.interruptAddress = argv[++i];
        } else if (name == L"--profile" && hasValue)
            options.profile = windowsPath(argv[++i]);
        else if (name == L"--step" && hasValue)
            options.steps.push_back(argv[++i]);
        else if (name == L"--until" && hasValue)
            options.until = narrow(argv[++i]);
        else if (name == L"--count" && hasValue)
            options.count = _wtoi(argv[++i]);
        else if (name == L"--retry" && hasValue)
            options.retries = _wtoi(argv[++i]);
        else
            return false;
    }
    return true;
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        say("host gave up waiting");
        ExitProcess(3);
    }
    if (message == focusSettled) {
        onFocusSettled();
        return 0;
    }
    if (message == startAgain) {
        if (FAILED(requestEnvironment()))
            startAgainOrStop();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (!parseArguments(argc, argv)) {
        fprintf(stderr, "usage: standin_host <dll> [options]\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"StandinTestHost";
    RegisterClassW(&windowClass);
    hostWindow =
        CreateWindowExW(0, L"StandinTestHost", L"Stand-in test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                        500, 400, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (options.hostButton)
        hostButton = CreateWindowExW(0, L"BUTTON", L"Host button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 410,
                                     10, 80, 24, hostWindow, nullptr, windowClass.hInstance, nullptr);
    // A broken stand-in must not hang the suite: the host ends itself if the awaited line never comes.
    SetTimer(hostWindow, 1, 20000, nullptr);

    standinDll = LoadLibraryW(options.dll.c_str());
    if (!standinDll) {
        say("cannot load the stand-in");
        return 4;
    }
    bool waiting = SUCCEEDED(requestEnvironment());
    if (!waiting && options.retries > 0) {
        startAgainOrStop();
        waiting = true;
    }
    if (waiting) {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (!options.keep) {
        webView->Reset();
        controller->Reset();
    }
    say("done");
    return 0;
}
