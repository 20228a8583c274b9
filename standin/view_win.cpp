/*
 * Plays the part of a browser page with a plain child window and reports what the user does in it.
 * createView attaches a ViewData to the window, and showPage fills it and builds one native button
 * or edit field per link. Clicks arrive in onCommand as WM_COMMAND, while Tab, Enter and
 * accelerator keys are caught by a message hook before the program's loop dispatches them; both
 * paths end in the callbacks of ViewListener. Once layoutElements has run, links and elements
 * share their indexes.
 */
#include "standin/view_win.h"

#include "standin/queue_win.h"
#include "standin/text_win.h"
#include "webview2/webview2.h"

#include <algorithm>

namespace standin {

namespace {

// Control ids are this plus the link's index, so the third link is control 102; onCommand
// subtracts it again.
constexpr int firstLinkId = 100;
constexpr int margin = 12;
constexpr int lineHeight = 22;
constexpr int buttonHeight = 28;

// One per view window, owned by that window: createView allocates it, GWLP_USERDATA holds it and
// onDestroy deletes it.
struct ViewData {
    ViewListener listener;
    std::wstring address = L"about:blank";
    double zoom = 1.0;
    std::vector<ViewLink> links;
    std::vector<HWND> elements; // one per link, in tab order
    HWND lastFocused = nullptr; // the element that had the focus last, on this page
};

// Null until createView has stored the pointer and again after WM_DESTROY, so code reached through
// messages has to test the result.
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
        // With these constants the address line runs from 34 to 56 pixels. DT_NOPREFIX keeps an
        // '&' in the address from being drawn as an underline.
        RECT line{margin, margin + lineHeight, client.right - margin, margin + 2 * lineHeight};
        DrawTextW(dc, data->address.c_str(), static_cast<int>(data->address.size()), &line,
                  DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, oldFont);
    }
    EndPaint(view, &paint);
}

void onCommand(HWND view, WPARAM wParam, LPARAM lParam) {
    ViewData* data = dataOf(view);
    int index = static_cast<int>(LOWORD(wParam)) - firstLinkId;
    if (!data || index < 0 || index >= static_cast<int>(data->links.size()))
        return;
    const ViewLink& link = data->links[static_cast<size_t>(index)];
    WORD code = HIWORD(wParam);
    // Edit fields and buttons report a gained focus with different codes, and lParam carries the
    // control's handle. focusView later returns to the element remembered here.
    if (code == (link.field ? EN_SETFOCUS : BN_SETFOCUS))
        data->lastFocused = reinterpret_cast<HWND>(lParam);
    else if (link.press && code == BN_CLICKED)
        data->listener.buttonPressed(view, std::string(link.target), link.serverMs);
    else if (!link.field && code == BN_CLICKED)
        data->listener.linkPressed(view, std::string(link.target));
}

// What a form sends: letters, digits and -._~ as they are, every other byte as %XX.
std::string percentEncoded(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that the shift below yields an index from 0 to 15: byte 0xC3 becomes "%C3", and
    // a space "%20".
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void onDestroy(HWND view) {
    delete dataOf(view);
    // The child controls are destroyed after the view's own WM_DESTROY. With the pointer cleared,
    // a late notification from one of them finds no data rather than deleted memory.
    SetWindowLongPtrW(view, GWLP_USERDATA, 0);
}

LRESULT CALLBACK viewWindowProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        onPaint(view);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since onPaint fills the whole client area itself;
        // erasing it here too would only flicker.
        return 1;
    case WM_COMMAND:
        onCommand(view, wParam, lParam);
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
        // For a window without WS_CHILD, GetParent may return its owner. Stopping here keeps the
        // keys of a popup or dialog from being counted as the page's.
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
    // The mapping gives 0 for a key without a character, such as F5. Tab and Enter do map to one,
    // so they count only together with Ctrl or Alt.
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
    // Tells keyHook that the message is no key event; the real kinds start at 0.
    return -1;
}

// The element at `index`, or the view itself for a page without elements.
HWND elementOrView(HWND view, const ViewData& data, size_t index) {
    // The index is clamped, so a caller can pass elements.size() to mean the last element: with
    // three elements, index 3 gives the one at 2.
    return data.elements.empty() ? view : data.elements[std::min(index, data.elements.size() - 1)];
}

int indexOfElement(const ViewData& data, HWND window) {
    for (size_t i = 0; i < data.elements.size(); ++i) {
        if (data.elements[i] == window)
            return static_cast<int>(i);
    }
    // Also the answer for the view itself, which can hold the focus without being an element.
    return -1;
}

// Tab moves through the page's elements as a browser does; past either end the page lets the focus go and
// asks its host where it goes next.
void onTab(HWND view, ViewData& data, HWND from, bool backwards) {
    int at = indexOfElement(data, from);
    int count = static_cast<int>(data.elements.size());
    // From the view itself `at` is -1: Tab goes to element 0, Shift+Tab leaves the page. With
    // three elements, Tab from the last gives 3 and Shift+Tab from the first gives -1; both fall
    // outside the range and hand the focus to the listener.
    int next = backwards ? (at < 0 ? -1 : at - 1) : at + 1;
    if (next >= 0 && next < count)
        SetFocus(data.elements[static_cast<size_t>(next)]);
    else
        data.listener.focusLeaving(view, backwards ? COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS
                                                   : COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT);
}

// `field` must be an element of this page, as onPageKey has checked, or `at` would be -1. The
// link's target serves as the prefix: a target ending in "q=" with "a b" typed is reported ending
// in "q=a%20b". At most 511 characters of the text are taken.
void onFieldSent(HWND view, ViewData& data, HWND field) {
    int at = indexOfElement(data, field);
    wchar_t typed[512] = {};
    GetWindowTextW(field, typed, 512);
    data.listener.linkPressed(view,
                              data.links[static_cast<size_t>(at)].target + percentEncoded(toUtf8(typed)));
}

// Takes the keys that move the focus or send a form; true when the message is used up.
bool onPageKey(HWND view, const MSG& message) {
    ViewData* data = dataOf(view);
    if (!data || message.message != WM_KEYDOWN)
        return false;
    if (message.wParam == VK_TAB) {
        // GetKeyState returns a signed value whose top bit means "down", so a held Shift makes it
        // negative.
        onTab(view, *data, message.hwnd, GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    int at = indexOfElement(*data, message.hwnd);
    if (message.wParam == VK_RETURN && at >= 0 && data->links[static_cast<size_t>(at)].field) {
        onFieldSent(view, *data, message.hwnd);
        return true;
    }
    return false;
}

// Keys reach the view (or one of its elements) through the program's message loop; the hook sees them there.
LRESULT CALLBACK keyHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* message = reinterpret_cast<MSG*>(lParam);
    // A loop that peeks without removing would show the hook the same message again; acting on the
    // removal alone reports each key once.
    if (code == HC_ACTION && wParam == PM_REMOVE && message) {
        int32_t kind = keyKindOf(message->message);
        HWND view = kind >= 0 ? viewContaining(message->hwnd) : nullptr;
        UINT virtualKey = static_cast<UINT>(message->wParam);
        if (view && isAccelerator(virtualKey)) {
            if (ViewData* data = dataOf(view))
                data->listener.acceleratorKey(view, kind, virtualKey);
        }
        // Runs after the listener, which may have changed the page or destroyed the view, so
        // onPageKey looks the data up afresh. WM_NULL then keeps a used key from reaching the
        // control.
        if (view && onPageKey(view, *message))
            message->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

HWND createElement(HWND view, const ViewLink& link, size_t index, int y) {
    std::wstring label = toWide(link.label);
    // For a child window the menu parameter carries the control id.
    auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(firstLinkId + index));
    if (link.field)
        return CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, margin, y, 360,
                               buttonHeight, view, id, standinModule, nullptr);
    // BS_NOTIFY is what makes a button send BN_SETFOCUS; without it onCommand could not keep
    // lastFocused for buttons.
    return CreateWindowExW(0, L"BUTTON", label.c_str(),
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, margin, y, 360,
                           buttonHeight, view, id, standinModule, nullptr);
}

bool hasFocusWithin(HWND view) {
    HWND focus = GetFocus();
    return focus != nullptr && (focus == view || IsChild(view, focus));
}

void layoutElements(HWND view, ViewData& data) {
    // A new document: the focus stays in the view, on the page's first field if it has one.
    bool focused = hasFocusWithin(view);
    // Done before the old elements go, so that none of them is destroyed while it holds the focus.
    if (focused)
        SetFocus(view);
    for (HWND element : data.elements)
        DestroyWindow(element);
    data.elements.clear();
    // It named an element of the old page, which no longer exists.
    data.lastFocused = nullptr;
    // The elements start below the two text lines, at 78 pixels, and follow each other every 36.
    int y = margin + 3 * lineHeight;
    for (size_t i = 0; i < data.links.size(); ++i) {
        HWND element = createElement(view, data.links[i], i, y);
        SendMessageW(element, WM_SETFONT, reinterpret_cast<WPARAM>(guiFont()), TRUE);
        data.elements.push_back(element);
        y += buttonHeight + 8;
    }
    if (focused && !data.links.empty() && data.links[0].field)
        SetFocus(data.elements[0]);
}

// The app's tab stops outside the view, in the order of the top-level window's children.
std::vector<HWND> appTabStops(HWND view) {
    std::vector<HWND> stops;
    HWND root = GetAncestor(view, GA_ROOT);
    // Only direct children of the top-level window are looked at, so a control nested deeper is no
    // stop.
    for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG style = GetWindowLongW(child, GWL_STYLE);
        if (child == view || !(style & WS_TABSTOP) || !IsWindowVisible(child) || !IsWindowEnabled(child))
            continue;
        stops.push_back(child);
    }
    return stops;
}

// A button labelled OK gives "Button:OK"; the window text is cut at 127 characters.
std::string describeWindow(HWND window) {
    wchar_t className[64] = {};
    wchar_t text[128] = {};
    GetClassNameW(window, className, 64);
    GetWindowTextW(window, text, 128);
    return toUtf8(className) + ":" + toUtf8(text);
}

} // namespace

HWND createView(HWND parent, ViewListener listener) {
    static bool registered = false;
    // The window class and the hook are set up with the first view. The hook watches the calling
    // thread only, so later views must be created on that same thread for their keys to be seen.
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
    // The data is attached only now, so messages sent during the creation itself find dataOf null
    // and are handled without it.
    if (view) {
        auto* data = new ViewData;
        data->listener = listener;
        SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    }
    return view;
}

void showPage(HWND view, const std::string& address, const std::vector<ViewLink>& links) {
    // Callers may still hold the handle of a view that is gone; the call then does nothing.
    ViewData* data = IsWindow(view) ? dataOf(view) : nullptr;
    if (!data)
        return;
    data->address = toWide(address);
    data->links = links;
    layoutElements(view, *data);
    InvalidateRect(view, nullptr, TRUE);
}

// The factor only changes the heading that onPaint draws; the elements keep their size.
void showZoom(HWND view, double zoom) {
    ViewData* data = IsWindow(view) ? dataOf(view) : nullptr;
    if (!data)
        return;
    data->zoom = zoom;
    InvalidateRect(view, nullptr, TRUE);
}

void focusView(HWND view, int32_t reason) {
    ViewData* data = IsWindow(view) ? dataOf(view) : nullptr;
    if (!data)
        return;
    HWND target = view;
    // A programmatic move returns to the element that had the focus last, if it is still a child
    // of the view, and otherwise to the first. NEXT enters at the first element; the remaining
    // case, PREVIOUS, enters at the last. A page without elements focuses the view itself.
    if (reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC)
        target = data->lastFocused && IsChild(view, data->lastFocused) ? data->lastFocused
                                                                       : elementOrView(view, *data, 0);
    else if (reason == COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT)
        target = elementOrView(view, *data, 0);
    else
        target = elementOrView(view, *data, data->elements.size());
    SetFocus(target);
}

// Moves the focus on from the page to the app's own controls: the first tab stop going forwards,
// the last going backwards. The result describes where the focus was sent.
std::string takeDefaultFocusMove(HWND view, int32_t reason) {
    bool backwards = reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS;
    std::vector<HWND> stops = appTabStops(view);
    if (!stops.empty()) {
        HWND target = backwards ? stops.back() : stops.front();
        SetFocus(target);
        return describeWindow(target);
    }
    // With no stop outside the view the focus wraps round within the page: Tab past the last
    // element comes back to the first, Shift+Tab before the first goes to the last.
    focusView(view,
              backwards ? COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS : COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT);
    return "page";
}

} // namespace standin
