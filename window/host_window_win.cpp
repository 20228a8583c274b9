#include "window/host_window.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <utility>

#include "policy/host_settings.h"
#include "state/checkout_state.h"
#include "state/endings.h"
#include "window/dpi_win.h"
#include "window/host_window_win.h"
#include "window/parent_window_win.h"
#include "window/resources.h"

HostWindow checkoutWindow;

namespace {

constexpr wchar_t hostWindowClass[] = L"QuillmoorCheckout";
constexpr int closeButtonId = 1;
constexpr UINT_PTR autoCloseTimerId = 99;
constexpr DWORD hostStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD hostExStyle = WS_EX_TOPMOST;
// The footer bar's height in logical pixels.
constexpr std::int32_t footerHeight = 44;

ScreenEdges edges(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// The parent window's rectangle when the window was placed over it, if the handle named a window then.
bool overParentWindow = false;
ParentRect placedOver;

// What the window is placed by: the parent window's rectangle while the handle names a window, in place of
// any
// "--parent"; else the options as they came.
LaunchOptions placementOptions(const LaunchOptions& options, bool& overWindow) {
    LaunchOptions placed = options;
    ParentRect window;
    overWindow = readParentWindow(options.parentWindow, window);
    if (overWindow) {
        placed.hasParentRect = true;
        placed.parentRect = window;
    }
    return placed;
}

// The monitor the window goes to: the one nearest the parent's centre, so a parent on a second monitor gets
// the checkout beside it; without a parent, the primary one.
HMONITOR startMonitor(const LaunchOptions& options) {
    if (!options.hasParentRect)
        return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    PixelPoint centre = parentCentre(options.parentRect);
    return MonitorFromPoint(POINT{centre.x, centre.y}, MONITOR_DEFAULTTONEAREST);
}

// A monitor's desktop without its taskbar.
ScreenEdges workAreaOf(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info))
        return edges(info.rcWork);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return edges(work);
}

UINT dpiOfScale(double scale) { return static_cast<UINT>(scale * USER_DEFAULT_SCREEN_DPI + 0.5); }

// The outer size that keeps the window's logical client area at `dpi`, with the frame Windows computes there.
PixelSize outerSizeFor(UINT dpi) {
    return outerSizeAtDpi(checkoutWindow.logicalClient, dpi,
                          edges(frameEdgesForDpi(hostStyle, hostExStyle, dpi)));
}

// Asks the system only for what the window's size and place depend on; the arithmetic is in geometry.cpp.
StartPlacement placeHostWindow(const LaunchOptions& options, UINT dpi, HMONITOR monitor) {
    RECT frame = frameEdgesForDpi(hostStyle, hostExStyle, dpi);
    PixelSize screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return placeAtStart(options, dpi, edges(frame), screen, workAreaOf(monitor));
}

void moveWindow(const PixelRect& place) {
    SetWindowPos(checkoutWindow.window, nullptr, place.x, place.y, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The frame Windows really draws can differ from the one computed for the window's DPI (Wine keeps the
// system DPI's frame at every scale): the outer size is corrected by what the client area came out off its
// logical size, still within the work area.
void fitClientArea(const PixelRect& place, ScreenEdges workArea) {
    RECT client{};
    GetClientRect(checkoutWindow.window, &client);
    PixelSize wanted = scaledSize(checkoutWindow.logicalClient, checkoutState.scale);
    PixelRect fitted = keepInWorkArea({place.x, place.y, place.width + wanted.width - client.right,
                                       place.height + wanted.height - client.bottom},
                                      workArea);
    if (fitted != place)
        moveWindow(fitted);
}

void placeWindow(const PixelRect& proposed, ScreenEdges workArea) {
    PixelRect place = keepInWorkArea(proposed, workArea);
    moveWindow(place);
    fitClientArea(place, workArea);
}

// The stock GUI font is made for the system's DPI: the footer's is the same face and point size made for the
// window's. At the system's DPI it is the stock font itself.
HFONT footerFontForDpi(UINT dpi) {
    auto stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    UINT system = systemDpi();
    LOGFONTW face{};
    if (dpi == system || GetObjectW(stock, sizeof face, &face) == 0)
        return stock;
    face.lfHeight = MulDiv(face.lfHeight, static_cast<int>(dpi), static_cast<int>(system));
    face.lfWidth = MulDiv(face.lfWidth, static_cast<int>(dpi), static_cast<int>(system));
    HFONT font = CreateFontIndirectW(&face);
    return font != nullptr ? font : stock;
}

// What the Close button needs to show its word whole: the button's own ideal size where the common controls
// draw it (their version 6 knows its theme's margins), else the word's extent in the font with a margin on
// each side.
std::int32_t measureCloseWord(UINT dpi) {
    SIZE ideal{};
    if (SendMessageW(checkoutWindow.closeButton, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) &&
        ideal.cx > 0)
        return ideal.cx;
    std::wstring_view word = checkoutState.words->close;
    SIZE extent{};
    HDC context = GetDC(checkoutWindow.closeButton);
    HGDIOBJ before = SelectObject(context, checkoutWindow.footerFont);
    GetTextExtentPoint32W(context, word.data(), static_cast<int>(word.size()), &extent);
    SelectObject(context, before);
    ReleaseDC(checkoutWindow.closeButton, context);
    return extent.cx + 2 * MulDiv(8, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

void useFooterFont(UINT dpi) {
    HFONT previous = checkoutWindow.footerFont;
    checkoutWindow.footerFont = footerFontForDpi(dpi);
    auto font = reinterpret_cast<WPARAM>(checkoutWindow.footerFont);
    SendMessageW(checkoutWindow.closeButton, WM_SETFONT, font, TRUE);
    SendMessageW(checkoutWindow.footerLabel, WM_SETFONT, font, TRUE);
    checkoutWindow.closeWordWidth = measureCloseWord(dpi);
    // Only once no control draws with it any more; the stock font is never deleted.
    if (previous != nullptr && previous != checkoutWindow.footerFont &&
        previous != GetStockObject(DEFAULT_GUI_FONT))
        DeleteObject(previous);
}

// The program's icon as the title bar and Alt+Tab draw it at `dpi`: an image made for that size, not one
// shrunk from the big icon.
HICON programIcon(int widthMetric, int heightMetric, UINT dpi) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUILLMOOR_ICON),
                                         IMAGE_ICON, systemMetricForDpi(widthMetric, dpi),
                                         systemMetricForDpi(heightMetric, dpi), 0));
}

// The window's scale, font and icons for a new DPI; the layout follows from the caller.
void takeDpi(UINT dpi) {
    checkoutState.scale = scaleOfDpi(dpi);
    useFooterFont(dpi);
    HICON big = programIcon(SM_CXICON, SM_CYICON, dpi);
    HICON small = programIcon(SM_CXSMICON, SM_CYSMICON, dpi);
    SendMessageW(checkoutWindow.window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(checkoutWindow.window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    std::swap(checkoutWindow.bigIcon, big);
    std::swap(checkoutWindow.smallIcon, small);
    if (big != nullptr)
        DestroyIcon(big);
    if (small != nullptr)
        DestroyIcon(small);
}

// The window as it should be now on the monitor it is on: its logical client size at its scale, moved and cut
// into that monitor's work area, so the footer and its Close button stay in reach. The view is told of the
// move and placed again whether or not the window moved: after a display change or a resume it may have lost
// track of both.
void keepOnItsMonitor() {
    RECT now{};
    GetWindowRect(checkoutWindow.window, &now);
    PixelSize outer = outerSizeFor(dpiOfScale(checkoutState.scale));
    placeWindow({now.left, now.top, outer.width, outer.height},
                workAreaOf(MonitorFromWindow(checkoutWindow.window, MONITOR_DEFAULTTONEAREST)));
    layoutChildren();
    if (checkoutWindow.browserViewMoved != nullptr)
        checkoutWindow.browserViewMoved();
}

void moveControl(HWND control, const PixelRect& place) {
    MoveWindow(control, place.x, place.y, place.width, place.height, TRUE);
}

// WM_SIZE arrives while the window is still being created, before the controls and long before the browser
// view; whatever does not exist yet is skipped.
void layoutClientArea(PixelSize client) {
    FooterLayout layout = layoutFooter(client, checkoutState.scale, footerHeight,
                                       checkoutWindow.closeWordWidth, checkoutState.words->rightToLeft);
    if (checkoutWindow.placeBrowserView != nullptr)
        checkoutWindow.placeBrowserView(layout.browserView);
    if (checkoutWindow.closeButton != nullptr)
        moveControl(checkoutWindow.closeButton, layout.closeButton);
    if (checkoutWindow.footerLabel != nullptr)
        moveControl(checkoutWindow.footerLabel, layout.footerLabel);
}

LRESULT onCommand(int controlId) {
    if (controlId == closeButtonId)
        endCheckout({EndCause::closed});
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
    if (checkoutWindow.browserViewMoved != nullptr)
        checkoutWindow.browserViewMoved();
    return 0;
}

LRESULT onSize(int width, int height) {
    layoutClientArea({width, height});
    return 0;
}

// Windows is about to give the window another DPI: the size that keeps its logical client area there, so the
// rectangle it suggests next is already right and the window changes size once.
LRESULT onGetDpiScaledSize(UINT dpi, SIZE& size) {
    PixelSize outer = outerSizeFor(dpi);
    size = {outer.width, outer.height};
    return TRUE;
}

// Dragged to a monitor of another scale, or the scale changed in Settings: the rectangle Windows suggests
// (the window scaled to the new DPI). During a drag it is taken as it is: Windows' move loop keeps moving its
// own rectangle under the cursor, and a window pulled elsewhere would jump back and forth while it straddles
// two monitors; the move's end brings it within the work area. Otherwise it is kept within the work area of
// the monitor it lies on at once. The page follows by itself, as the view's rasterization scale follows the
// monitor.
LRESULT onDpiChanged(UINT dpi, const RECT& suggested) {
    takeDpi(dpi);
    PixelRect target{suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top};
    if (checkoutWindow.moving) {
        checkoutWindow.rescaledWhileMoving = true;
        moveWindow(target);
    } else {
        placeWindow(target, workAreaOf(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST)));
    }
    // Also when the size came out the same and no WM_SIZE follows: the footer's lengths changed.
    layoutChildren();
    return 0;
}

// A drag or the keyboard's Move begins.
LRESULT onEnterSizeMove() {
    checkoutWindow.moving = true;
    checkoutWindow.rescaledWhileMoving = false;
    return 0;
}

// A move that changed the window's scale ends within the work area of the monitor it was left on, at its
// logical size there. One that did not leaves the window where the customer put it, as Windows does.
LRESULT onExitSizeMove() {
    checkoutWindow.moving = false;
    if (std::exchange(checkoutWindow.rescaledWhileMoving, false))
        keepOnItsMonitor();
    return 0;
}

// A monitor unplugged, a resolution changed, the taskbar moved or resized.
LRESULT onDisplayChange() {
    keepOnItsMonitor();
    return 0;
}

// The taskbar moved, resized or set to hide. Other settings are the default processing's.
void onSettingChange(UINT action) {
    if (action == SPI_SETWORKAREA)
        keepOnItsMonitor();
}

// Back from sleep, the monitors may have come back otherwise.
void onPowerBroadcast(UINT event) {
    if (event == PBT_APMRESUMEAUTOMATIC)
        keepOnItsMonitor();
}

// The checkout never holds up the end of the session, nor the Restart Manager closing it.
LRESULT onQueryEndSession() {
    onSessionEndAsked();
    return TRUE;
}

// The session ends as if the customer had closed the window; a cancelled end leaves the checkout going.
LRESULT onEndSession(bool ending) {
    if (ending)
        endCheckout({EndCause::closed});
    onSessionEndCancelled();
    return 0;
}

// Every close command arrives here (close box, system menu, Alt+F4, another program), and so would a
// destruction; none reaches the default processing, so the system never destroys the window on its own.
[[noreturn]] LRESULT onClose() { endCheckout({EndCause::closed}); }

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // clang-format off
    switch (message) {
    case WM_ACTIVATE:         return onActivate(LOWORD(wParam));
    case WM_COMMAND:          return onCommand(LOWORD(wParam));
    case WM_CTLCOLORSTATIC:   return onCtlColorStatic(reinterpret_cast<HDC>(wParam));
    case WM_MOVE:             return onMove();
    case WM_SIZE:             return onSize(LOWORD(lParam), HIWORD(lParam));
    case WM_GETDPISCALEDSIZE: return onGetDpiScaledSize(LOWORD(wParam), *reinterpret_cast<SIZE*>(lParam));
    case WM_DPICHANGED:       return onDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
    case WM_ENTERSIZEMOVE:    return onEnterSizeMove();
    case WM_EXITSIZEMOVE:     return onExitSizeMove();
    case WM_DISPLAYCHANGE:    return onDisplayChange();
    case WM_SETTINGCHANGE:    onSettingChange(static_cast<UINT>(wParam)); break;
    case WM_POWERBROADCAST:   onPowerBroadcast(static_cast<UINT>(wParam)); break;
    case WM_QUERYENDSESSION:  return onQueryEndSession();
    case WM_ENDSESSION:       return onEndSession(wParam != FALSE);
    case WM_CLOSE:            return onClose();
    case WM_DESTROY:          return onClose();
    }
    // clang-format on
    return DefWindowProcW(window, message, wParam, lParam);
}

void CALLBACK onAutoCloseTimer(HWND, UINT, UINT_PTR, DWORD) { endCheckout({EndCause::closed}); }

// A right-to-left language mirrors each footer control itself, not the window. Mirroring the window would
// turn its client coordinates around: the view's bounds, which span the whole width, would land where they
// are, but the window WebView2 makes inside the host would inherit the mirroring, as every child does, and
// with it the provider's page, which is the provider's to lay out. So the host keeps its left-to-right
// coordinates, the layout places the controls mirrored, and in a mirrored control the label's text starts at
// its right edge and reads right to left.
HWND createControl(HWND parent, const wchar_t* windowClass, std::wstring_view text, DWORD style, int id) {
    DWORD exStyle = checkoutState.words->rightToLeft ? WS_EX_LAYOUTRTL : 0;
    return CreateWindowExW(exStyle, windowClass, std::wstring(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0,
                           0, 10, 10, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

bool makeHostWindow(const LaunchOptions& options) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    UINT dpi = dpiOfScale(checkoutState.scale);
    // Icons made for the window's DPI; they stay with the process, and the window's own replace them when
    // its DPI changes.
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = programIcon(SM_CXICON, SM_CYICON, dpi);
    windowClass.hIconSm = programIcon(SM_CXSMICON, SM_CYSMICON, dpi);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = hostWindowClass;
    if (RegisterClassExW(&windowClass) == 0)
        return false;

    // The size is fixed for the life of the window at its logical size, no taller than its monitor's work
    // area; only a move to a monitor of another scale changes its pixels.
    LaunchOptions placed = placementOptions(options, overParentWindow);
    placedOver = placed.parentRect;
    HMONITOR monitor = startMonitor(placed);
    StartPlacement start = placeHostWindow(placed, dpi, monitor);
    checkoutWindow.logicalClient = start.logicalClient;
    const PixelRect& place = start.outer;
    checkoutWindow.window =
        CreateWindowExW(hostExStyle, hostWindowClass, options.title.c_str(), hostStyle, place.x, place.y,
                        place.width, place.height, nullptr, nullptr, instance, nullptr);
    if (checkoutWindow.window == nullptr)
        return false;
    fitClientArea(place, workAreaOf(monitor));

    // A tab stop: Tab moves between the page and the Close button.
    const Words& words = *checkoutState.words;
    checkoutWindow.closeButton = createControl(checkoutWindow.window, L"BUTTON", words.close,
                                               WS_TABSTOP | BS_DEFPUSHBUTTON, closeButtonId);
    checkoutWindow.footerLabel = createControl(checkoutWindow.window, L"STATIC",
                                               withProvider(words.secureCheckout, providerName), 0, 0);
    useFooterFont(dpi);
    layoutChildren();
    return true;
}

// A prepared window waits hidden while its parent may move: it shows over the parent window where that is
// now, placed as it would have been there at the start. One that is gone by then leaves it where it was.
void followParentWindow(const LaunchOptions& options) {
    ParentRect now;
    if (!overParentWindow || !readParentWindow(options.parentWindow, now) || now == placedOver)
        return;
    placedOver = now;
    LaunchOptions placed = options;
    placed.hasParentRect = true;
    placed.parentRect = now;
    HMONITOR monitor = startMonitor(placed);
    UINT dpi = monitorDpi(monitor);
    bool rescaled = dpi != dpiOfScale(checkoutState.scale);
    if (rescaled)
        takeDpi(dpi);
    StartPlacement start = placeHostWindow(placed, dpi, monitor);
    checkoutWindow.logicalClient = start.logicalClient;
    ScreenEdges workArea = workAreaOf(monitor);
    placeWindow(start.outer, workArea);
    // On its way to a monitor of another scale Windows may rescale it itself (WM_DPICHANGED), to a rectangle
    // of its own choosing: placed once more, it is over its parent.
    if (rescaled)
        placeWindow(start.outer, workArea);
}

// A parent's start-up information can ask for a show state (STARTF_USESHOWWINDOW): hidden (Node's
// windowsHide, .NET's ProcessWindowStyle.Hidden), minimised, maximised. Windows applies it once, in place of
// a show of the process's main window: its first ShowWindow whatever that asks for, as documented; in other
// versions the first asking for SW_SHOWDEFAULT, SW_SHOWNORMAL or SW_SHOW. The first call here asks for the
// parent's state itself (SW_SHOWDEFAULT), so the ask is spent on it under either rule; the second shows the
// window, active and restored to its own size, whatever the first did. A minimised or maximised ask shows so
// for that moment only.
void showRegardlessOfStartupInfo() {
    checkoutWindow.showWindow(checkoutWindow.window, SW_SHOWDEFAULT);
    checkoutWindow.showWindow(checkoutWindow.window, SW_SHOWNORMAL);
}

// Counted from the moment the window shows, so in an ordinary start the browser's start-up is part of the
// delay.
void armAutoClose(const LaunchOptions& options) {
    if (options.autoCloseMs > 0)
        SetTimer(checkoutWindow.window, autoCloseTimerId, static_cast<UINT>(options.autoCloseMs),
                 onAutoCloseTimer);
}

} // namespace

void declareDpiAwareness() { declarePerMonitorDpiAwareness(); }

double startScale(const LaunchOptions& options) {
    bool overWindow = false;
    return scaleOfDpi(monitorDpi(startMonitor(placementOptions(options, overWindow))));
}

bool createHostWindow(const LaunchOptions& options) {
    if (!makeHostWindow(options))
        return false;
    showHostWindow(options);
    return true;
}

bool createHiddenHostWindow(const LaunchOptions& options) { return makeHostWindow(options); }

// A view made in a hidden window can stay blank and deaf to clicks once shown unless it is told, in this
// order: the window shown, the view visible, its bounds set again, its parent's place.
void showHostWindow(const LaunchOptions& options) {
    followParentWindow(options);
    showRegardlessOfStartupInfo();
    if (checkoutWindow.browserViewShown != nullptr)
        checkoutWindow.browserViewShown();
    layoutChildren();
    if (checkoutWindow.browserViewMoved != nullptr)
        checkoutWindow.browserViewMoved();
    SetForegroundWindow(checkoutWindow.window);
    // The show's activation put the focus back while the view was still told it was not visible, and such a
    // view takes no focus: now that it is visible, the keys go into the page.
    restoreKeyboardFocus();
    armAutoClose(options);
}

bool isHostWindowShown() {
    return checkoutWindow.window != nullptr && IsWindowVisible(checkoutWindow.window);
}

void* hostWindowHandle() { return checkoutWindow.window; }

void attachBrowserView(PlaceBrowserView place, FocusBrowserView focus, BrowserViewMoved moved,
                       BrowserViewShown shown) {
    checkoutWindow.placeBrowserView = place;
    checkoutWindow.focusBrowserView = focus;
    checkoutWindow.browserViewMoved = moved;
    checkoutWindow.browserViewShown = shown;
}

void layoutChildren() {
    RECT client{};
    GetClientRect(checkoutWindow.window, &client);
    layoutClientArea({client.right, client.bottom});
}
