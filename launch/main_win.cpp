// The process entry: one invocation by the parent application becomes one checkout window.

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include "browser/browser_view.h"
#include "launch/command_line.h"
#include "launch/start_address.h"
#include "policy/address.h"
#include "report/status.h"
#include "state/checkout_state.h"
#include "window/host_window.h"

namespace {

double measureScale() {
    HDC screen = GetDC(nullptr);
    int dotsPerInch = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dotsPerInch / 96.0;
}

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
    // The window's geometry is computed in pixels from one scale factor measured here, so the process must
    // see the real DPI before anything asks for it.
    SetProcessDPIAware();
    checkoutState.scale = measureScale();

    LaunchOptions options;
    if (!readLaunchOptions(options))
        return static_cast<int>(ExitCode::badLaunch);

    std::wstring startAddress;
    if (!readStartAddress(startAddress))
        return static_cast<int>(ExitCode::badLaunch);

    AddressParts start;
    if (!splitAddress(startAddress, start) || !isAllowedHost(start.host)) {
        writeStatusLine(hostStatusLine(status::blockedPrefix, start.host));
        return static_cast<int>(ExitCode::checkoutFailed);
    }
    checkoutState.startIsOffStore = !isStoreHost(start.host);

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // The window shows before the browser is asked for: the view is created inside it, and the auto-close
    // delay counts from the moment the customer sees something.
    if (!createHostWindow(options))
        return static_cast<int>(ExitCode::noWindow);
    if (!startBrowserView(startAddress)) {
        // Not destroyed first: destroying the window would report "CLOSED" instead.
        return static_cast<int>(ExitCode::noRuntime);
    }
    runMessageLoop();
    releaseBrowserView();
    return static_cast<int>(ExitCode::closed);
}
