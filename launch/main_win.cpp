// The process entry: one invocation by the parent application becomes one checkout window.

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include "browser/browser_view.h"
#include "launch/command_line.h"
#include "launch/prepared_start_win.h"
#include "launch/start_address.h"
#include "launch/start_check.h"
#include "state/checkout_state.h"
#include "state/endings.h"
#include "window/host_window.h"
#include "words/display_language.h"

namespace {

bool readLaunchOptions(LaunchOptions& options) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr)
        return false;
    bool parsed = parseLaunchOptions(argc, argv, options);
    LocalFree(argv);
    return parsed;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Per-monitor aware before anything asks the system for a size or a position: the parent's rectangle is
    // in physical pixels, and a window on a monitor of another scale must not be stretched as a bitmap.
    declareDpiAwareness();

    LaunchOptions options;
    if (!readLaunchOptions(options))
        endCheckout({EndCause::badCommandLine});
    // The words are chosen once, before any window: the store's language when the parent names one, else the
    // first of Windows' display languages for the user that we speak.
    checkoutState.words = options.words != nullptr ? options.words : &wordsForLanguages(displayLanguages());
    if (options.prepareMs > 0)
        runPreparedStart(options);

    std::wstring startAddress;
    if (!readStartAddress(startAddress))
        endCheckout({EndCause::noStartAddress});

    std::wstring startHost;
    if (!acceptStartAddress(startAddress, startHost))
        endCheckout({.cause = EndCause::startRefused, .host = startHost});

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    checkoutState.scale = startScale(options);
    // The window shows before the browser is asked for: the view is created inside it, and the auto-close
    // delay counts from the moment the customer sees something.
    if (!createHostWindow(options))
        endCheckout({EndCause::noWindow});
    // The window is not destroyed first: destroying it would close the checkout instead.
    if (!startBrowserView(startAddress))
        endCheckout({EndCause::noRuntime});
    runMessageLoop();
    releaseBrowserView();
    endCheckout({EndCause::quit});
}
