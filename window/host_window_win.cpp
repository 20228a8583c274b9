#include "window/host_window.h"

#include <windows.h>

#include "report/status.h"
#include "state/checkout_state.h"
#include "window/host_window_win.h"
#include "window/resources.h"

HostWindow host;

void closeCheckout() { reportAndExit(ExitCode::closed, status::closed); }

namespace {

constexpr wchar_t hostWindowClass[] = L"QuillmoorCheckout";
constexpr int closeButtonId = 1;
constexpr UINT_PTR autoCloseTimerId = 99;
constexpr DWORD hostStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD hostExStyle = WS_EX_TOPMOST;
// The footer bar's height in logical pixels.
constexpr std::int32_t footerHeight = 44;

// The work area of the monitor the window goes to: the one nearest the parent's centre, so a parent on a
// second monitor gets the checkout beside it; without a parent, the primary one's.
RECT placementWorkArea(const LaunchOptions& options) {
    if (options.hasParentRect) {
        PixelPoint centre = parentCentre(options.parentRect);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromPoint(POINT{centre.x, centre.y}, MONITOR_DEFAULTTONEAREST), &monitor))
            return monitor.rcWork;
    }
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Asks the system only for what the window's size and place depend on; the arithmetic is in geometry.cpp.
PixelRect placeHostWindow(const LaunchOptions& options, double scale) {
    PixelSize client = hostClientSize(options, scale);
    RECT frame{0, 0, client.width, client.height};
    AdjustWindowRectEx(&frame, hostStyle, FALSE, hostExStyle);
    PixelSize outer{frame.right - frame.left, frame.bottom - frame.top};
    PixelSize screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT work = placementWorkArea(options);
    return placeOuterRect(options, outer, screen, {work.left, work.top, work.right, work.bottom});
}

void moveControl(HWND control, const PixelRect& place) {
    MoveWindow(control, place.x, place.y, place.width, place.height, TRUE);
}

// WM_SIZE arrives while the window is still being created, before the controls and long before the browser
// view; whatever does not exist yet is skipped.
void layoutClientArea(PixelSize client) {
    FooterLayout layout = layoutFooter(client, checkoutState.scale, footerHeight);
    if (host.placeBrowserView != nullptr)
        host.placeBrowserView(layout.browserView);
    if (host.closeButton != nullptr)
        moveControl(host.closeButton, layout.closeButton);
    if (host.footerLabel != nullptr)
        moveControl(host.footerLabel, layout.footerLabel);
}

LRESULT onCommand(int controlId) {
    if (controlId == closeButtonId)
        closeCheckout();
    return 0;
}

// The label is the only static control: grey text on the window colour, with the system's own brush, which
// is shared and never deleted.
LRESULT onCtlColorStatic(HDC context) {
    SetBkColor(context, GetSysColor(COLOR_WINDOW));
    SetTextColor(context, GetSysColor(COLOR_GRAYTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

// The window's own default would put the focus on the frame; the focus goes back where it was instead.
LRESULT onActivate(UINT state) {
    onWindowActivated(state != WA_INACTIVE);
    return 0;
}

// A drag, the keyboard's Move, or the system placing the window: the view is told, as it cannot see its
// parent move.
LRESULT onMove() {
    if (host.browserViewMoved != nullptr)
        host.browserViewMoved();
    return 0;
}

LRESULT onSize(int width, int height) {
    layoutClientArea({width, height});
    return 0;
}

// Every close command arrives here (close box, system menu, Alt+F4, another program), and so would a
// destruction; none reaches the default processing, so the system never destroys the window on its own.
[[noreturn]] LRESULT onClose() { closeCheckout(); }

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // clang-format off
    switch (message) {
    case WM_ACTIVATE:       return onActivate(LOWORD(wParam));
    case WM_COMMAND:        return onCommand(LOWORD(wParam));
    case WM_CTLCOLORSTATIC: return onCtlColorStatic(reinterpret_cast<HDC>(wParam));
    case WM_MOVE:           return onMove();
    case WM_SIZE:           return onSize(LOWORD(lParam), HIWORD(lParam));
    case WM_CLOSE:          return onClose();
    case WM_DESTROY:        return onClose();
    default:                return DefWindowProcW(window, message, wParam, lParam);
    }
    // clang-format on
}

void CALLBACK onAutoCloseTimer(HWND, UINT, UINT_PTR, DWORD) { closeCheckout(); }

HWND createControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id) {
    return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

} // namespace

bool createHostWindow(const LaunchOptions& options) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The program's own icon at the sizes the system draws it, which system DPI awareness has already scaled:
    // the title bar and Alt+Tab get an image made for their size, not one shrunk from the big icon. Shared
    // icons stay with the process and are never destroyed.
    auto programIcon = [instance](int width, int height) {
        return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(QUILLMOOR_ICON), IMAGE_ICON,
                                             GetSystemMetrics(width), GetSystemMetrics(height), LR_SHARED));
    };
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = programIcon(SM_CXICON, SM_CYICON);
    windowClass.hIconSm = programIcon(SM_CXSMICON, SM_CYSMICON);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = hostWindowClass;
    if (RegisterClassExW(&windowClass) == 0)
        return false;

    // The size is fixed here for the life of the window, no taller than its monitor's work area.
    PixelRect place = placeHostWindow(options, checkoutState.scale);
    host.window = CreateWindowExW(hostExStyle, hostWindowClass, options.title.c_str(), hostStyle, place.x,
                                  place.y, place.width, place.height, nullptr, nullptr, instance, nullptr);
    if (host.window == nullptr)
        return false;

    auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    // A tab stop: Tab moves between the page and the Close button.
    host.closeButton =
        createControl(host.window, L"BUTTON", L"Close", WS_TABSTOP | BS_DEFPUSHBUTTON, closeButtonId);
    host.footerLabel = createControl(host.window, L"STATIC", L"Secure checkout by Stripe", 0, 0);
    SendMessageW(host.closeButton, WM_SETFONT, font, TRUE);
    SendMessageW(host.footerLabel, WM_SETFONT, font, TRUE);
    layoutChildren();

    ShowWindow(host.window, SW_SHOW);
    SetForegroundWindow(host.window);
    // Counted from the moment the window shows, so the browser's start-up is part of the delay.
    if (options.autoCloseMs > 0)
        SetTimer(host.window, autoCloseTimerId, static_cast<UINT>(options.autoCloseMs), onAutoCloseTimer);
    return true;
}

void* hostWindowHandle() { return host.window; }

void attachBrowserView(PlaceBrowserView place, FocusBrowserView focus, BrowserViewMoved moved) {
    host.placeBrowserView = place;
    host.focusBrowserView = focus;
    host.browserViewMoved = moved;
}

void layoutChildren() {
    RECT client{};
    GetClientRect(host.window, &client);
    layoutClientArea({client.right, client.bottom});
}
