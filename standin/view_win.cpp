#include "standin/view_win.h"

#include "browser/webview2.h"
#include "standin/queue_win.h"
#include "standin/text_win.h"

namespace standin {

namespace {

constexpr int firstLinkId = 100;
constexpr int margin = 12;
constexpr int lineHeight = 22;
constexpr int buttonHeight = 28;

struct ViewData {
    ViewListener listener;
    std::wstring address = L"about:blank";
    double zoom = 1.0;
    std::vector<ViewLink> links;
    std::vector<HWND> buttons;
};

ViewData* dataOf(HWND view) { return reinterpret_cast<ViewData*>(GetWindowLongPtrW(view, GWLP_USERDATA)); }

HFONT guiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void onPaint(HWND view) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(view, &paint);
    RECT client;
    GetClientRect(view, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (ViewData* data = dataOf(view)) {
        HGDIOBJ oldFont = SelectObject(dc, guiFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0x55, 0x55, 0x55));
        wchar_t heading[96];
        swprintf(heading, 96, L"WebView2 stand-in  (zoom %.2f)", data->zoom);
        TextOutW(dc, margin, margin, heading, static_cast<int>(wcslen(heading)));
        SetTextColor(dc, RGB(0, 0, 0));
        RECT line{margin, margin + lineHeight, client.right - margin, margin + 2 * lineHeight};
        DrawTextW(dc, data->address.c_str(), static_cast<int>(data->address.size()), &line,
                  DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, oldFont);
    }
    EndPaint(view, &paint);
}

void onCommand(HWND view, WPARAM wParam) {
    ViewData* data = dataOf(view);
    int index = static_cast<int>(LOWORD(wParam)) - firstLinkId;
    if (!data || HIWORD(wParam) != BN_CLICKED || index < 0 || index >= static_cast<int>(data->links.size()))
        return;
    std::string target = data->links[static_cast<size_t>(index)].target;
    data->listener.linkPressed(view, target);
}

void onDestroy(HWND view) {
    delete dataOf(view);
    SetWindowLongPtrW(view, GWLP_USERDATA, 0);
}

LRESULT CALLBACK viewWindowProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        onPaint(view);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_COMMAND:
        onCommand(view, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(view);
        return 0;
    case WM_DESTROY:
        onDestroy(view);
        return 0;
    }
    return DefWindowProcW(view, message, wParam, lParam);
}

HWND viewContaining(HWND window) {
    for (HWND at = window; at; at = GetParent(at)) {
        wchar_t className[32];
        if (GetClassNameW(at, className, 32) && wcscmp(className, L"QuillmoorStandinView") == 0)
            return at;
        if (!(GetWindowLongPtrW(at, GWL_STYLE) & WS_CHILD))
            break;
    }
    return nullptr;
}

// WebView2 counts a key as an accelerator when Ctrl or Alt is held or the key types no character; Escape
// always counts, the modifier keys themselves never.
bool isAccelerator(UINT virtualKey) {
    if (virtualKey == VK_ESCAPE)
        return true;
    if (virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU ||
        virtualKey == VK_LSHIFT || virtualKey == VK_RSHIFT || virtualKey == VK_LCONTROL ||
        virtualKey == VK_RCONTROL || virtualKey == VK_LMENU || virtualKey == VK_RMENU)
        return false;
    if ((GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000))
        return true;
    return MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR) == 0;
}

int32_t keyKindOf(UINT message) {
    switch (message) {
    case WM_KEYDOWN:
        return COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    case WM_KEYUP:
        return COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
    case WM_SYSKEYDOWN:
        return COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
    case WM_SYSKEYUP:
        return COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
    }
    return -1;
}

// Keys reach the view (or one of its buttons) through the program's message loop; the hook sees them there.
LRESULT CALLBACK keyHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* message = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message) {
        int32_t kind = keyKindOf(message->message);
        HWND view = kind >= 0 ? viewContaining(message->hwnd) : nullptr;
        UINT virtualKey = static_cast<UINT>(message->wParam);
        if (view && isAccelerator(virtualKey)) {
            if (ViewData* data = dataOf(view))
                data->listener.acceleratorKey(view, kind, virtualKey);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void layoutButtons(HWND view, ViewData& data) {
    for (HWND button : data.buttons)
        DestroyWindow(button);
    data.buttons.clear();
    int y = margin + 3 * lineHeight;
    for (size_t i = 0; i < data.links.size(); ++i) {
        std::wstring label = toWide(data.links[i].label);
        HWND button = CreateWindowExW(
            0, L"BUTTON", label.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, margin, y, 360,
            buttonHeight, view, reinterpret_cast<HMENU>(static_cast<INT_PTR>(firstLinkId + i)), standinModule,
            nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(guiFont()), TRUE);
        data.buttons.push_back(button);
        y += buttonHeight + 8;
    }
}

} // namespace

HWND createView(HWND parent, ViewListener listener) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = viewWindowProc;
        windowClass.hInstance = standinModule;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"QuillmoorStandinView";
        registered = RegisterClassW(&windowClass) != 0;
        SetWindowsHookExW(WH_GETMESSAGE, keyHook, nullptr, GetCurrentThreadId());
    }
    // Empty until the program sets the bounds, as with the real controller.
    HWND view = CreateWindowExW(0, L"QuillmoorStandinView", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                0, 0, 0, parent, nullptr, standinModule, nullptr);
    if (view) {
        auto* data = new ViewData;
        data->listener = listener;
        SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    }
    return view;
}

void showPage(HWND view, const std::string& address, const std::vector<ViewLink>& links) {
    ViewData* data = IsWindow(view) ? dataOf(view) : nullptr;
    if (!data)
        return;
    data->address = toWide(address);
    data->links = links;
    layoutButtons(view, *data);
    InvalidateRect(view, nullptr, TRUE);
}

void showZoom(HWND view, double zoom) {
    ViewData* data = IsWindow(view) ? dataOf(view) : nullptr;
    if (!data)
        return;
    data->zoom = zoom;
    InvalidateRect(view, nullptr, TRUE);
}

} // namespace standin
