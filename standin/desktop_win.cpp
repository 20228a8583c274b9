#include "standin/desktop_win.h"

#include <string>

#include "standin/queue_win.h"
#include "standin/registry.h"
#include "standin/trace.h"
#include "standin/webview_win.h"

namespace standin {

namespace {

std::string edges(const RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) +
           "," + std::to_string(rect.bottom);
}

// A child control's place in its parent's client area.
RECT placeInParent(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The font's height in pixels as the control draws it (negative: the character height), 0 without one.
// Read here because WM_GETFONT from another process answers nothing under Wine.
LONG fontHeight(HWND control) {
    LOGFONTW face{};
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    return font != nullptr && GetObjectW(font, sizeof face, &face) != 0 ? face.lfHeight : 0;
}

// The window, its client area and the footer's two controls (the Close button is control 1, the label the
// one static control).
void traceWindow(HWND host) {
    RECT window{};
    RECT client{};
    GetWindowRect(host, &window);
    GetClientRect(host, &client);
    HWND closeButton = GetDlgItem(host, 1);
    HWND label = FindWindowExW(host, nullptr, L"STATIC", nullptr);
    traceLine("window rect=" + edges(window) + " client=" + std::to_string(client.right) + "x" +
              std::to_string(client.bottom) + " close=" + edges(placeInParent(closeButton)) +
              " label=" + edges(placeInParent(label)) + " font=" + std::to_string(fontHeight(closeButton)) +
              " labelfont=" + std::to_string(fontHeight(label)));
}

// The DPI the host window was last told, since Wine's own answer never changes.
UINT toldDpi = 0;

// What Windows suggests without a rectangle of the scenario's: the window where it is, its client area
// scaled to the new DPI inside the frame of that DPI.
RECT suggestionFor(HWND host, UINT dpi) {
    UINT from = toldDpi != 0 ? toldDpi : GetDpiForWindow(host);
    RECT window{};
    RECT client{};
    GetWindowRect(host, &window);
    GetClientRect(host, &client);
    RECT rect{0, 0, MulDiv(client.right, static_cast<int>(dpi), static_cast<int>(from)),
              MulDiv(client.bottom, static_cast<int>(dpi), static_cast<int>(from))};
    AdjustWindowRectExForDpi(&rect, static_cast<DWORD>(GetWindowLongW(host, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongW(host, GWL_EXSTYLE)), dpi);
    OffsetRect(&rect, window.left - rect.left, window.top - rect.top);
    return rect;
}

LRESULT CALLBACK browserWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_QUERYENDSESSION)
        return DefWindowProcW(window, message, wParam, lParam);
    traceLine("event BrowserQuitsForSessionEnd");
    post([] {
        for (WebView* view : Registry<WebView>::all())
            view->browserExited();
    });
    return TRUE;
}

} // namespace

void quitBrowserAtSessionEnd() {
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = browserWindowProc;
    windowClass.hInstance = standinModule;
    windowClass.lpszClassName = L"QuillmoorStandinBrowser";
    RegisterClassW(&windowClass);
    // Hidden and not topmost: Windows asks the checkout's own topmost window first.
    CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, standinModule,
                    nullptr);
}

void changeDesktop(HWND host, const PageAction& change) {
    using Desktop = PageAction::Desktop;
    switch (change.desktop) {
    case Desktop::dpi: {
        RECT suggested = change.hasRect ? RECT{change.rect[0], change.rect[1], change.rect[2], change.rect[3]}
                                        : suggestionFor(host, change.dpi);
        traceLine("event DpiChanged dpi=" + std::to_string(change.dpi) + " suggested=" + edges(suggested));
        toldDpi = change.dpi;
        SendMessageW(host, WM_DPICHANGED, MAKEWPARAM(change.dpi, change.dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        break;
    }
    case Desktop::move:
        traceLine("event WindowPushed x=" + std::to_string(change.rect[0]) +
                  " y=" + std::to_string(change.rect[1]));
        SetWindowPos(host, nullptr, change.rect[0], change.rect[1], 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    case Desktop::displayChange:
        traceLine("event DisplayChange");
        SendMessageW(host, WM_DISPLAYCHANGE, 32,
                     MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
        break;
    case Desktop::workArea:
        traceLine("event WorkAreaChanged");
        SendMessageW(host, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
        break;
    case Desktop::resume:
        traceLine("event Resume");
        SendMessageW(host, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
        break;
    case Desktop::queryEndSession: {
        traceLine("event QueryEndSession");
        LRESULT answer = SendMessageW(host, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        traceLine("event QueryEndSessionAnswered answer=" + std::to_string(answer));
        break;
    }
    case Desktop::endSession:
        traceLine("event EndSession ending=" + traceFlag(change.endSessionEnding));
        SendMessageW(host, WM_ENDSESSION, change.endSessionEnding, ENDSESSION_LOGOFF);
        break;
    }
    traceWindow(host);
}

} // namespace standin
