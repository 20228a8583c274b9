// The prepared start. The UI thread makes the window hidden and asks for the browser at once, while a thread
// of its own waits for the start address on standard input, by the ordinary rules, and hands it over through
// a message window. Until the address has passed the start check nothing shows and nothing counts the
// auto-close time; the parent cancels with the window's close message, as at any other time.

#include "launch/prepared_start_win.h"

#include <objbase.h>
#include <windows.h>

#include <string>

#include "browser/browser_view.h"
#include "launch/start_address.h"
#include "launch/start_check.h"
#include "state/checkout_state.h"
#include "state/endings.h"
#include "window/host_window.h"

namespace {

constexpr wchar_t inboxClass[] = L"QuillmoorCheckoutInput";
constexpr UINT addressReadMessage = WM_APP + 1;
constexpr UINT_PTR limitTimerId = 1;

// What the parent asked for, kept for the moment the window shows.
LaunchOptions preparedOptions;
HWND inbox = nullptr;
// Written by the reading thread before it posts, read on the UI thread once the message has come.
std::wstring readAddress;

DWORD WINAPI readInput(void*) {
    bool read = readStartAddress(readAddress);
    PostMessageW(inbox, addressReadMessage, read ? 1 : 0, 0);
    return 0;
}

// No address: the input ended first, or the limit passed. As in an ordinary start, nothing is written.
[[noreturn]] void endWithoutAddress() { endCheckout({EndCause::noStartAddress}); }

void onAddressRead(bool read) {
    KillTimer(inbox, limitTimerId);
    if (!read)
        endWithoutAddress();
    std::wstring startHost;
    if (!acceptStartAddress(readAddress, startHost))
        endCheckout({.cause = EndCause::startRefused, .host = startHost});
    // The page is asked for first: the window's showing then overlaps its load rather than delay it.
    openStartAddress(readAddress);
    showHostWindow(preparedOptions);
}

LRESULT CALLBACK inboxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // clang-format off
    switch (message) {
    case addressReadMessage: onAddressRead(wParam != 0); return 0;
    case WM_TIMER:           if (wParam == limitTimerId) endWithoutAddress(); break;
    }
    // clang-format on
    return DefWindowProcW(window, message, wParam, lParam);
}

bool listenForAddress() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = inboxProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = inboxClass;
    if (RegisterClassW(&windowClass) == 0)
        return false;
    inbox = CreateWindowExW(0, inboxClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                            nullptr);
    if (inbox == nullptr ||
        SetTimer(inbox, limitTimerId, static_cast<UINT>(preparedOptions.prepareMs), nullptr) == 0)
        return false;
    HANDLE reader = CreateThread(nullptr, 0, readInput, nullptr, 0, nullptr);
    if (reader == nullptr)
        return false;
    CloseHandle(reader);
    return true;
}

} // namespace

void runPreparedStart(const LaunchOptions& launchOptions) {
    preparedOptions = launchOptions;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    checkoutState.scale = startScale(preparedOptions);
    if (!createHiddenHostWindow(preparedOptions))
        endCheckout({EndCause::noWindow});
    // Without a way to hear the address there is no checkout to prepare: as if the input had ended.
    if (!listenForAddress())
        endWithoutAddress();
    if (!startBrowserView(L""))
        endCheckout({EndCause::noRuntime});
    runMessageLoop();
    releaseBrowserView();
    endCheckout({EndCause::quit});
}
