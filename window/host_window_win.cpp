#include "window/host_window.h"

#include <cstdint>

#include "browser/webview2.h"
#include "launch/checkout_state.h"
#include "report/status.h"
#include "window/geometry.h"

namespace {

constexpr wchar_t hostWindowClass[] = L"QuillmoorCheckout";
constexpr int closeButtonId = 1;
constexpr UINT_PTR autoCloseTimerId = 99;
constexpr DWORD hostStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD hostExStyle = WS_EX_TOPMOST;

void closeCheckout() { reportAndExit(ExitCode::closed, status::closed); }

// Asks the system only for what the window's size and place depend on; the arithmetic is in geometry.cpp.
PixelRect placeHostWindow(const LaunchOptions& options, double scale) {
    PixelSize client = hostClientSize(options, scale);
    RECT frame{0, 0, client.width, client.height};
    AdjustWindowRectEx(&frame, hostStyle, FALSE, hostExStyle);
    PixelSize outer{frame.right - frame.left, frame.bottom - frame.top};
    PixelSize screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return placeOuterRect(options, outer, screen, {work.left, work.top, work.right, work.bottom});
}

void moveControl(HWND control, const PixelRect& place) {
    MoveWindow(control, place.x, place.y, place.width, place.height, TRUE);
}

void onCommand(WPARAM wParam) {
    if (LOWORD(wParam) == closeButtonId)
        closeCheckout();
}

// The label is the only static control: grey text on the window colour, with the system's own brush, which
// is shared and never deleted.
LRESULT onCtlColorStatic(HDC context) {
    SetBkColor(context, GetSysColor(COLOR_WINDOW));
    SetTextColor(context, GetSysColor(COLOR_GRAYTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

void onKeyDown(WPARAM key) {
    if (key == VK_ESCAPE)
        closeCheckout();
}

// Every close command arrives here (close box, system menu, Alt+F4, another program); none reaches the
// default processing, so the system never destroys the window on its own.
void onClose() { closeCheckout(); }

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        onCommand(wParam);
        break;
    case WM_CTLCOLORSTATIC:
        return onCtlColorStatic(reinterpret_cast<HDC>(wParam));
    case WM_KEYDOWN:
        onKeyDown(wParam);
        break;
    case WM_SIZE:
        layoutChildren();
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
        onClose();
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CALLBACK onAutoCloseTimer(HWND, UINT, UINT_PTR, DWORD) { closeCheckout(); }

HWND createControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id) {
    return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

} // namespace

void createHostWindow(const LaunchOptions& options) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = hostWindowClass;
    RegisterClassW(&windowClass);

    // The size is fixed here for the life of the window. Where it is taller than the screen, the system cuts
    // it to its maximum tracking size at creation, which keeps the footer within reach.
    PixelRect place = placeHostWindow(options, checkoutState.scale);
    checkoutState.hostWindow = CreateWindowExW(hostExStyle, hostWindowClass, options.title.c_str(), hostStyle,
                                               place.x, place.y, place.width, place.height, nullptr, nullptr,
                                               instance, nullptr);
    HWND window = checkoutState.hostWindow;

    auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    checkoutState.closeButton = createControl(window, L"BUTTON", L"Close", BS_DEFPUSHBUTTON, closeButtonId);
    checkoutState.footerLabel = createControl(window, L"STATIC", L"Secure checkout by Stripe", 0, 0);
    SendMessageW(checkoutState.closeButton, WM_SETFONT, font, TRUE);
    SendMessageW(checkoutState.footerLabel, WM_SETFONT, font, TRUE);
    layoutChildren();

    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    // Counted from the moment the window shows, so the browser's start-up is part of the delay.
    if (options.autoCloseMs > 0)
        SetTimer(window, autoCloseTimerId, static_cast<UINT>(options.autoCloseMs), onAutoCloseTimer);
}

void layoutChildren() {
    RECT client{};
    GetClientRect(checkoutState.hostWindow, &client);
    FooterLayout layout =
        layoutFooter({client.right, client.bottom}, checkoutState.scale, checkoutState.footerHeight);
    // WM_SIZE arrives while the window is still being created, before the controls and long before the
    // browser view; whatever does not exist yet is skipped.
    if (checkoutState.controller != nullptr) {
        const PixelRect& view = layout.browserView;
        checkoutState.controller->put_Bounds(RECT{view.x, view.y, view.x + view.width, view.y + view.height});
    }
    if (checkoutState.closeButton != nullptr)
        moveControl(checkoutState.closeButton, layout.closeButton);
    if (checkoutState.footerLabel != nullptr)
        moveControl(checkoutState.footerLabel, layout.footerLabel);
}
