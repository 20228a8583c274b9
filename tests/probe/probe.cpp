// Another program's view of the checkout window: finds it by its class in the same Wine prefix and reports
// what the system says of it, or sends it the messages another program could send. A title after the command
// picks the window of that title, for suites whose checkouts may meet another suite's in the prefix.
//
//   probe wait             until the window exists and is visible (exit 1 after 30 s)
//   probe describe         the window, its class and its controls as one line of JSON (with each control's
//                          text measured in the footer's font, and what a button says it needs)
//   probe metrics          what the window's size and place depend on, as this process sees it
//   probe monitors         every monitor the system reports: its rectangle, work area and whether primary
//   probe close            send WM_CLOSE
//   probe click            click the Close button (BM_CLICK), as a person's click ends up
//   probe syscommand       send WM_SYSCOMMAND SC_CLOSE, the system menu's Close
//   probe quit             post WM_QUIT to the window's thread
//   probe move             move the window 40 pixels right and 30 down (SetWindowPos), keeping its size
//   probe dpi T D [F]      send WM_DPICHANGED for D DPI (from F, else the window's), as Windows suggests it
//   probe accessible       the window and its controls as a screen reader reads them (name, role), as JSON
//   probe handles          the handles its process holds that it could hand on to a child, as JSON
//   probe environment      the probe's own environment, a variable a line (in a checkout's place, what a
//                          parent gives it)
//   probe parent L T W H   a parent application's window of its own at that rectangle, with a control inside:
//                          prints both handles in decimal, and keeps them until its standard input ends
//   probe place H L T W H  moves and sizes the window whose handle is H

#include <psapi.h>
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>
#include <winternl.h>

#include <cstdio>
#include <string>

namespace {

const wchar_t* wantedTitle = nullptr;

HWND findCheckout() { return FindWindowW(L"QuillmoorCheckout", wantedTitle); }

std::string utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string windowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return quoted(utf8(text));
}

std::string className(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return quoted(utf8(name));
}

std::string rectText(const RECT& rect) {
    char out[96];
    std::snprintf(out, sizeof out, "[%ld,%ld,%ld,%ld]", rect.left, rect.top, rect.right, rect.bottom);
    return out;
}

std::string number(unsigned long long value) { return std::to_string(value); }

// A control's text in the stock GUI font made for its DPI, the font the footer draws with, as [cx, cy].
std::string textExtent(HWND control) {
    LOGFONTW face{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    UINT dpi = GetDpiForWindow(control);
    face.lfHeight = MulDiv(face.lfHeight, dpi, GetDpiForSystem());
    face.lfWidth = MulDiv(face.lfWidth, dpi, GetDpiForSystem());
    HFONT font = CreateFontIndirectW(&face);
    wchar_t text[512] = {};
    int length = GetWindowTextW(control, text, 512);
    HDC screen = GetDC(nullptr);
    HGDIOBJ before = SelectObject(screen, font);
    SIZE extent{};
    GetTextExtentPoint32W(screen, text, length, &extent);
    SelectObject(screen, before);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return "[" + std::to_string(extent.cx) + "," + std::to_string(extent.cy) + "]";
}

// What the common controls say a button needs for its text (BCM_GETIDEALSIZE), as [cx, cy], asked inside the
// button's own process: the size is written to memory there. Null where the button does not say.
std::string idealSize(HWND button) {
    DWORD processId = 0;
    GetWindowThreadProcessId(button, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr)
        return "null";
    SIZE size{};
    void* remote = VirtualAllocEx(process, nullptr, sizeof size, MEM_COMMIT, PAGE_READWRITE);
    DWORD_PTR answered = 0;
    std::string out = "null";
    if (remote != nullptr && WriteProcessMemory(process, remote, &size, sizeof size, nullptr) &&
        SendMessageTimeoutW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 5000,
                            &answered) &&
        answered && ReadProcessMemory(process, remote, &size, sizeof size, nullptr))
        out = "[" + std::to_string(size.cx) + "," + std::to_string(size.cy) + "]";
    if (remote != nullptr)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return out;
}

BOOL CALLBACK describeChild(HWND child, LPARAM context) {
    auto& out = *reinterpret_cast<std::string*>(context);
    HWND parent = GetParent(child);
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    if (out.back() != '[')
        out += ',';
    out += "{\"class\":" + className(child) + ",\"text\":" + windowText(child) +
           ",\"id\":" + number(GetDlgCtrlID(child)) + ",\"rect\":" + rectText(rect) +
           ",\"style\":" + number(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE))) +
           ",\"exStyle\":" + number(static_cast<DWORD>(GetWindowLongW(child, GWL_EXSTYLE))) +
           ",\"parentIsHost\":" + (parent == GetAncestor(child, GA_ROOT) ? "true" : "false") +
           ",\"textExtent\":" + textExtent(child) + ",\"idealSize\":" + idealSize(child) + "}";
    return TRUE;
}

// Where the process loaded comctl32 from, if it did: the checkout's manifest dependency on the common
// controls version 6 brings in the side-by-side one under winsxs. Under Wine, class fields of another
// process read as 0, so which library draws the controls is judged by this instead.
std::string commonControlsPaths(DWORD processId) {
    std::string out = "[";
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (process == nullptr)
        return "null";
    HMODULE modules[512];
    DWORD bytes = 0;
    if (EnumProcessModulesEx(process, modules, sizeof modules, &bytes, LIST_MODULES_ALL)) {
        for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
            wchar_t path[MAX_PATH] = {};
            GetModuleFileNameExW(process, modules[i], path, MAX_PATH);
            std::string text = utf8(path);
            std::string lower = text;
            for (char& c : lower)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            if (lower.find("comctl32") != std::string::npos)
                out += (out.size() > 1 ? "," : "") + quoted(text);
        }
    }
    CloseHandle(process);
    return out + "]";
}

int describe(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    DWORD process = 0;
    DWORD thread = GetWindowThreadProcessId(window, &process);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(thread, &gui);

    std::string out =
        "{\"rect\":" + rectText(outer) + ",\"client\":" + rectText(client) + ",\"clientOrigin\":[" +
        number(origin.x) + "," + number(origin.y) + "]" +
        ",\"style\":" + number(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE))) +
        ",\"exStyle\":" + number(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE))) +
        ",\"title\":" + windowText(window) + ",\"class\":" + className(window) +
        ",\"comctl32\":" + commonControlsPaths(process) +
        ",\"owner\":" + number(reinterpret_cast<ULONG_PTR>(GetWindow(window, GW_OWNER))) + ",\"parent\":" +
        number(reinterpret_cast<ULONG_PTR>(GetAncestor(window, GA_PARENT) == GetDesktopWindow()
                                               ? nullptr
                                               : GetAncestor(window, GA_PARENT))) +
        ",\"menu\":" + number(reinterpret_cast<ULONG_PTR>(GetMenu(window))) +
        ",\"visible\":" + (IsWindowVisible(window) ? "true" : "false") +
        ",\"foreground\":" + (GetForegroundWindow() == window ? "true" : "false") + ",\"focusId\":" +
        (gui.hwndFocus == nullptr  ? std::string("null")
         : gui.hwndFocus == window ? std::string("\"host\"")
                                   : number(GetDlgCtrlID(gui.hwndFocus))) +
        ",\"pid\":" + number(process) + ",\"children\":[";
    EnumChildWindows(window, describeChild, reinterpret_cast<LPARAM>(&out));
    out += "]}";
    std::printf("%s\n", out.c_str());
    return 0;
}

// What the accessibility API says of a window's client object: its name and role, as a screen reader asks.
std::string accessible(HWND window) {
    IAccessible* object = nullptr;
    // Written out: mingw-w64's liboleacc exports a code stub named IID_IAccessible that shadows libuuid's
    // IID.
    const IID accessibleId{0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    HRESULT result = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), accessibleId,
                                                reinterpret_cast<void**>(&object));
    if (FAILED(result) || object == nullptr) {
        std::fprintf(stderr, "AccessibleObjectFromWindow: 0x%08lx\n", static_cast<unsigned long>(result));
        return "null";
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    object->get_accName(self, &name);
    VARIANT role;
    VariantInit(&role);
    object->get_accRole(self, &role);
    std::string out = "{\"name\":" + (name ? quoted(utf8(name)) : std::string("null")) +
                      ",\"role\":" + (role.vt == VT_I4 ? number(role.lVal) : std::string("null")) + "}";
    SysFreeString(name);
    object->Release();
    return out;
}

int describeAccessible(HWND window) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWND closeButton = GetDlgItem(window, 1);
    HWND label = FindWindowExW(window, nullptr, L"STATIC", nullptr);
    std::printf("{\"window\":%s,\"close\":%s,\"label\":%s}\n", accessible(window).c_str(),
                closeButton ? accessible(closeButton).c_str() : "null",
                label ? accessible(label).c_str() : "null");
    return 0;
}

// The system's handle table, as SystemExtendedHandleInformation lays it out (winternl.h leaves it out).
struct HandleEntry {
    void* object;
    ULONG_PTR processId;
    ULONG_PTR handle;
    ULONG access;
    USHORT creatorBackTrace;
    USHORT type;
    ULONG attributes;
    ULONG reserved;
};
struct HandleTable {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};

// What a process could pass on: its handles marked inheritable (a child started with bInheritHandles and no
// handle list gets every one of them). The window's process, with how many handles it holds in all.
int describeHandles(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    std::string buffer(1 << 16, '\0');
    ULONG needed = 0;
    NTSTATUS status;
    const auto extendedHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(64);
    while ((status = NtQuerySystemInformation(extendedHandleInformation, buffer.data(),
                                              static_cast<ULONG>(buffer.size()), &needed)) ==
           static_cast<NTSTATUS>(0xC0000004L)) // STATUS_INFO_LENGTH_MISMATCH
        buffer.resize(buffer.size() * 2);
    if (status < 0) {
        std::fprintf(stderr, "NtQuerySystemInformation: 0x%08lx\n", static_cast<unsigned long>(status));
        return 3;
    }
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    std::string inheritable;
    unsigned long long total = 0;
    for (ULONG_PTR i = 0; i < table->count; ++i) {
        const HandleEntry& entry = table->entries[i];
        if (entry.processId != process)
            continue;
        ++total;
        if (entry.attributes & OBJ_INHERIT)
            inheritable += (inheritable.empty() ? "" : ",") + number(entry.handle);
    }
    std::printf("{\"pid\":%lu,\"handles\":%llu,\"inheritable\":[%s]}\n", process, total, inheritable.c_str());
    return 0;
}

int metrics() {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_TOPMOST);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    std::printf("{\"dpi\":%d,\"frame\":%s,\"screen\":[%d,%d],\"workArea\":%s,\"maxTrack\":[%d,%d],"
                "\"windowColour\":%lu,\"greyTextColour\":%lu}\n",
                dpi, rectText(frame).c_str(), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                rectText(work).c_str(), GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK),
                GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_GRAYTEXT));
    return 0;
}

BOOL CALLBACK describeMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
    auto& out = *reinterpret_cast<std::string*>(context);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return TRUE;
    if (out.back() != '[')
        out += ',';
    out += "{\"rect\":" + rectText(info.rcMonitor) + ",\"workArea\":" + rectText(info.rcWork) +
           ",\"primary\":" + ((info.dwFlags & MONITORINFOF_PRIMARY) ? "true" : "false") + "}";
    return TRUE;
}

int monitors() {
    std::string out = "[";
    EnumDisplayMonitors(nullptr, nullptr, describeMonitor, reinterpret_cast<LPARAM>(&out));
    std::printf("%s]\n", out.c_str());
    return 0;
}

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI quitAtEndOfInput(void* thread) {
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(thread)), WM_QUIT, 0, 0);
    return 0;
}

int parentWindow(int left, int top, int width, int height) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = parentProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillmoorTestParent";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  left, top, width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
    HWND control = CreateWindowExW(0, L"BUTTON", L"Buy", WS_CHILD | WS_VISIBLE, 10, 10, 80, 30, window,
                                   nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr || control == nullptr)
        return 3;
    std::printf("%llu %llu\n", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)),
                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(control)));
    std::fflush(stdout);
    auto thread = reinterpret_cast<void*>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
    HANDLE reader = CreateThread(nullptr, 0, quitAtEndOfInput, thread, 0, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    WaitForSingleObject(reader, INFINITE);
    DestroyWindow(window);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // The same DPI view as the checkout, which is per-monitor aware.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    std::wstring command = argc > 1 ? argv[1] : L"";
    if (argc > 2)
        wantedTitle = argv[2];
    if (command == L"metrics")
        return metrics();
    if (command == L"monitors")
        return monitors();

    if (command == L"parent" && argc > 5)
        return parentWindow(_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]));
    if (command == L"place" && argc > 6) {
        auto window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(_wcstoui64(argv[2], nullptr, 10)));
        return SetWindowPos(window, nullptr, _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]),
                            SWP_NOZORDER | SWP_NOACTIVATE)
                   ? 0
                   : 3;
    }
    if (command == L"environment") {
        wchar_t* strings = GetEnvironmentStringsW();
        for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1)
            std::printf("%ls\n", entry);
        FreeEnvironmentStringsW(strings);
        return 0;
    }

    HWND window = findCheckout();
    if (command == L"wait") {
        for (int i = 0; i < 600 && !(window && IsWindowVisible(window)); ++i) {
            Sleep(50);
            window = findCheckout();
        }
        return window && IsWindowVisible(window) ? 0 : 1;
    }
    if (window == nullptr) {
        std::fprintf(stderr, "no QuillmoorCheckout window\n");
        std::printf("null\n");
        return 2;
    }
    DWORD_PTR ignored = 0;
    if (command == L"describe")
        return describe(window);
    if (command == L"accessible")
        return describeAccessible(window);
    if (command == L"handles")
        return describeHandles(window);
    if (command == L"close") {
        SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &ignored);
        return 0;
    }
    if (command == L"click") {
        HWND button = GetDlgItem(window, 1);
        if (button == nullptr)
            return 3;
        SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &ignored);
        return 0;
    }
    if (command == L"syscommand") {
        SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 5000, &ignored);
        return 0;
    }
    if (command == L"move") {
        RECT rect{};
        GetWindowRect(window, &rect);
        return SetWindowPos(window, nullptr, rect.left + 40, rect.top + 30, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)
                   ? 0
                   : 3;
    }
    // WM_DPICHANGED as Windows sends it when the window reaches a monitor of another scale: the suggested
    // rectangle is the window where it is, its client area scaled to the new DPI inside that DPI's frame. The
    // rectangle is written into the checkout's own memory, as the message carries a pointer that is not
    // carried across processes.
    if (command == L"dpi" && argc > 3) {
        UINT dpi = static_cast<UINT>(_wtoi(argv[3]));
        UINT from = argc > 4 ? static_cast<UINT>(_wtoi(argv[4])) : GetDpiForWindow(window);
        RECT outer{};
        RECT client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        RECT suggested{0, 0, MulDiv(client.right, dpi, from), MulDiv(client.bottom, dpi, from)};
        AdjustWindowRectExForDpi(&suggested, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                                 static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), dpi);
        OffsetRect(&suggested, outer.left - suggested.left, outer.top - suggested.top);
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
        void* remote = process
                           ? VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE)
                           : nullptr;
        if (remote == nullptr || !WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr))
            return 3;
        // Left allocated when the window did not answer in time: it may still read the rectangle later.
        if (!SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                 reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 30000, &ignored))
            return 4;
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        CloseHandle(process);
        std::printf("%ld,%ld,%ld,%ld\n", suggested.left, suggested.top, suggested.right, suggested.bottom);
        return 0;
    }
    // Windows asking whether the session may end, as at a sign-out; the answer is printed. No WM_ENDSESSION
    // follows, as while another program holds the end up.
    if (command == L"query-end-session") {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                                 &answer))
            return 3;
        std::printf("%lu\n", static_cast<unsigned long>(answer));
        return 0;
    }
    if (command == L"quit") {
        DWORD thread = GetWindowThreadProcessId(window, nullptr);
        return PostThreadMessageW(thread, WM_QUIT, 0, 0) ? 0 : 3;
    }
    std::fprintf(stderr, "unknown command\n");
    return 64;
}
