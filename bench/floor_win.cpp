// The floor: the least a checkout window can cost under the same Wine. It carries the checkout's manifest,
// registers a class like the checkout's, shows a top-level window of the checkout's size and styles with a
// Close button like the checkout's footer (so both load the same common controls), and ends; nothing else.
// Every start-up and memory figure in bench/ is a ratio against this program, measured side by side.
//
// Built a second time as bench-floor-work, it first does the start-up work the checkout cannot skip before
// its window: split the command line, read the start address from the parent one byte per ReadFile up to the
// line feed, and enter the single-threaded COM apartment the browser needs. The checkout's figures against
// both floors tell that work apart from what the checkout adds of its own.

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace {

constexpr wchar_t className[] = L"QuillmoorBenchFloor";
constexpr DWORD style = WS_CAPTION | WS_SYSMENU;
constexpr DWORD exStyle = WS_EX_TOPMOST;

} // namespace

#ifdef QUILLMOOR_FLOOR_STARTUP_WORK
void doStartupWork() {
    int argc = 0;
    LocalFree(CommandLineToArgvW(GetCommandLineW(), &argc));
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char byte = 0;
    DWORD got = 0;
    while (ReadFile(input, &byte, 1, &got, nullptr) && got == 1 && byte != '\n') {
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}
#endif

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
#ifdef QUILLMOOR_FLOOR_STARTUP_WORK
    doStartupWork();
#endif
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);

    // The checkout's client area at 96 DPI, centred on the screen.
    RECT frame{0, 0, 560, 760};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    HWND window = CreateWindowExW(exStyle, className, L"Quillmoor", style, x, y, width, height, nullptr,
                                  nullptr, instance, nullptr);
    // The checkout's Close button at 96 DPI: the manifest makes it the common controls' version 6 one.
    HWND button = CreateWindowExW(0, L"BUTTON", L"Close", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 464, 724,
                                  80, 28, window, reinterpret_cast<HMENU>(1), instance, nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    return 0;
}
