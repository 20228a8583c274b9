// What only the checkout's own process can see of its window and manifest: the systems the manifest declares,
// the class as registered with its icons, which library draws the controls, the controls' font, the label's
// colours and where the browser view is told to go. Calls the real window code in this process, under the
// checkout's manifest and with its icon, with a browser view of the test's own that records the rectangles it
// is given. Then reads the icon the checkout program itself carries (its path is the argument). Last, each
// start's show of the window, in a process of its own started as a parent that asks for a show state does:
// the show commands the window code gives, played through Windows' rule for every such ask.
//
// Built a second time with QUILLMOOR_EXPECT_USER32_CONTROLS, under the manifest without its common controls
// dependency, where the footer's button must be user32's own.
//
// With --longest-word it makes the window in the language whose Close word is the widest in the footer's
// font and checks that the button holds it at every scale, and that every language's label fits its footer;
// with --right-to-left it makes the window in Arabic and checks that only the footer is mirrored.

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "policy/host_settings.h"
#include "state/checkout_state.h"
#include "state/endings.h"
#include "window/geometry.h"
#include "window/host_window.h"
#include "window/host_window_win.h"
#include "window/parent_window_win.h"
#include "window/resources.h"
#include "words/words.h"

namespace {

int failures = 0;

void check(bool passed, const char* what) {
    std::printf("%s %s\n", passed ? "ok  " : "FAIL", what);
    failures += passed ? 0 : 1;
}

struct RecordedBounds {
    int calls = 0;
    PixelRect last{};
} recorded;

void recordBounds(const PixelRect& bounds) {
    ++recorded.calls;
    recorded.last = bounds;
}

struct RecordedFocus {
    int calls = 0;
    ViewFocus last = ViewFocus::restore;
} focused;

int movesNotified = 0;
void recordMove() { ++movesNotified; }

void recordFocus(ViewFocus where) {
    ++focused.calls;
    focused.last = where;
}

// A key as the message loop hands it over, with Shift held or not.
bool translateKey(HWND window, WPARAM key, bool shift) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG message{window, WM_KEYDOWN, key, 0, 0, {0, 0}};
    bool taken = translateFocusKey(message);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    return taken;
}

RECT placeInClient(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool sameRect(const RECT& a, LONG left, LONG top, LONG right, LONG bottom) {
    return a.left == left && a.top == top && a.right == right && a.bottom == bottom;
}

// The supportedOS entries of the process's manifest, as Windows reads them, each as the _WIN32_WINNT value of
// its system (0 for one this table does not know). Laid out as Windows 10 and Wine return it: mingw-w64's
// header still has the element from before MaxVersionTested.
struct CompatibilityElement {
    GUID id;
    ACTCTX_COMPATIBILITY_ELEMENT_TYPE type;
    ULONGLONG maxVersionTested;
};
struct CompatibilityInformation {
    DWORD count;
    CompatibilityElement elements[16];
};

std::vector<unsigned> declaredSystems() {
    struct KnownSystem {
        GUID id;
        unsigned version;
    };
    // clang-format off
    static const KnownSystem known[] = {
        {{0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}}, 0x0600}, // Vista
        {{0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}, 0x0601}, // 7
        {{0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}, 0x0602}, // 8
        {{0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}, 0x0603}, // 8.1
        {{0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}, 0x0A00}, // 10 and 11
    };
    // clang-format on
    CompatibilityInformation information{};
    SIZE_T written = 0;
    // A null context with no flags is the process's own, from the program's manifest.
    if (!QueryActCtxW(0, nullptr, nullptr, CompatibilityInformationInActivationContext, &information,
                      sizeof information, &written))
        return {};
    std::vector<unsigned> systems;
    for (DWORD i = 0; i < information.count && i < 16; ++i) {
        const CompatibilityElement& element = information.elements[i];
        if (element.type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
            continue;
        unsigned version = 0;
        for (const KnownSystem& system : known)
            version = IsEqualGUID(system.id, element.id) ? system.version : version;
        systems.push_back(version);
    }
    return systems;
}

// An icon's size and colour pixels (BGRA, top row first), as the system holds them.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

IconImage readIcon(HICON icon) {
    IconImage image;
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info))
        return image;
    BITMAP bitmap{};
    if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) != 0) {
        image.width = bitmap.bmWidth;
        image.height = bitmap.bmHeight;
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = bitmap.bmWidth;
        format.bmiHeader.biHeight = -bitmap.bmHeight;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        image.pixels.resize(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight);
        HDC screen = GetDC(nullptr);
        GetDIBits(screen, info.hbmColor, 0, bitmap.bmHeight, image.pixels.data(), &format, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
    }
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return image;
}

// The program's icon as this module's resource, at one size.
HICON moduleIcon(int width, int height) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUILLMOOR_ICON),
                                         IMAGE_ICON, width, height, LR_SHARED));
}

// An icon the window holds is the program's at the size a window at `dpi` draws it: its size, and the pixels
// of the resource's entry loaded at that size.
bool isProgramIconAt(HICON icon, int widthMetric, int heightMetric, UINT dpi) {
    int width = GetSystemMetricsForDpi(widthMetric, dpi), height = GetSystemMetricsForDpi(heightMetric, dpi);
    IconImage image = readIcon(icon);
    return image.width == width && image.height == height && !image.pixels.empty() &&
           image.pixels == readIcon(moduleIcon(width, height)).pixels;
}

// The font a control draws with, as its face and height.
LOGFONTW fontOf(HWND control) {
    LOGFONTW face{};
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (font == nullptr || GetObjectW(font, sizeof face, &face) == 0)
        face.lfHeight = 0;
    return face;
}

// The stock GUI font's face and points, made for `dpi`: what the footer's controls must draw with there.
bool isGuiFontAt(HWND control, UINT dpi) {
    LOGFONTW stock{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
    LOGFONTW face = fontOf(control);
    return face.lfHeight != 0 && face.lfHeight == MulDiv(stock.lfHeight, dpi, GetDpiForSystem()) &&
           std::wcscmp(face.lfFaceName, stock.lfFaceName) == 0 && face.lfWeight == stock.lfWeight;
}

RECT clientOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

RECT windowOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT workAreaOf(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

bool within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The mean of each channel (blue, green, red, alpha), which any size of the same picture shares.
std::vector<double> meanColour(const IconImage& image) {
    std::vector<double> mean(4, 0.0);
    for (std::uint32_t pixel : image.pixels) {
        for (int channel = 0; channel < 4; ++channel)
            mean[channel] += (pixel >> (8 * channel)) & 0xFF;
    }
    for (double& value : mean)
        value /= image.pixels.empty() ? 1 : image.pixels.size();
    return mean;
}

// The sizes in the program's icon group, as the resource compiler wrote its directory (0 stands for 256).
std::vector<int> iconGroupSizes() {
#pragma pack(push, 2)
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(QUILLMOOR_ICON), RT_GROUP_ICON);
    auto* group = found ? static_cast<const BYTE*>(LockResource(LoadResource(module, found))) : nullptr;
    std::vector<int> sizes;
    WORD count = group ? reinterpret_cast<const WORD*>(group)[2] : 0;
    for (WORD i = 0; i < count; ++i) {
        GroupEntry entry;
        std::memcpy(&entry, group + 6 + i * sizeof entry, sizeof entry);
        sizes.push_back(entry.width == 0 ? 256 : entry.width);
    }
    return sizes;
}

// What Windows makes of the show commands a process gives its main window when its parent's start-up
// information asks for `asked` (STARTF_USESHOWWINDOW). The ask takes the place of one command, once, and
// which one is Windows' to decide:
// - documented: the process's first ShowWindow, whatever it asks for;
// - in older versions (as Raymond Chen told it): the first asking for SW_SHOWDEFAULT, or for SW_SHOWNORMAL or
//   SW_SHOW on an unowned top-level window with a caption, as the checkout's is;
// - already spent on another window of the process (a library's, say).
// SW_SHOWDEFAULT always means the parent's ask, and an ask of SW_SHOWDEFAULT (libuv passes it) SW_SHOWNORMAL.
enum class StartupRule { firstCall, mainWindowShow, spentElsewhere };
const char* ruleName(StartupRule rule) {
    return rule == StartupRule::firstCall        ? "replacing the first call"
           : rule == StartupRule::mainWindowShow ? "replacing the first show of the main window"
                                                 : "spent elsewhere";
}

enum class Placement { normal, minimized, maximized };
struct ShowState {
    bool visible = false;
    Placement placement = Placement::normal;
};

ShowState playShowCommands(const std::vector<int>& commands, StartupRule rule, int asked) {
    ShowState state;
    bool spent = rule == StartupRule::spentElsewhere;
    int parentState = asked == SW_SHOWDEFAULT ? SW_SHOWNORMAL : asked;
    for (int command : commands) {
        bool replaced = !spent && (rule == StartupRule::firstCall || command == SW_SHOWDEFAULT ||
                                   command == SW_SHOWNORMAL || command == SW_SHOW);
        spent = spent || replaced;
        if (replaced || command == SW_SHOWDEFAULT)
            command = parentState;
        switch (command) {
        case SW_HIDE:
            state.visible = false;
            break;
        case SW_SHOWNORMAL:
        case SW_SHOWNOACTIVATE:
        case SW_RESTORE:
            state = {true, Placement::normal};
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            state = {true, Placement::minimized};
            break;
        case SW_SHOWMAXIMIZED:
            state = {true, Placement::maximized};
            break;
        default: // SW_SHOW, SW_SHOWNA: as it was
            state.visible = true;
        }
    }
    return state;
}

// Every ask a parent can make (SW_HIDE to SW_FORCEMINIMIZE, SW_SHOWDEFAULT among them) under every rule: the
// first that leaves the window otherwise than shown and restored (`wantVisible`) or hidden, as text; else
// empty.
std::string firstAskEndingOtherwise(const std::vector<int>& commands, bool wantVisible) {
    for (StartupRule rule :
         {StartupRule::firstCall, StartupRule::mainWindowShow, StartupRule::spentElsewhere}) {
        for (int asked = SW_HIDE; asked <= SW_FORCEMINIMIZE; ++asked) {
            ShowState state = playShowCommands(commands, rule, asked);
            bool ended = wantVisible ? state.visible && state.placement == Placement::normal : !state.visible;
            if (!ended)
                return "the parent asking for " + std::to_string(asked) + ", " + ruleName(rule);
        }
    }
    return {};
}

// A child process of this test runs one start's window code with the parent's ask of SW_HIDE in its start-up
// information, and writes what it saw: every show command and other step in order (S<command>; | where the
// hidden window is made, V where the view is told it is visible, F where the focus is put into it), then
// the window's state at the end.
struct ChildRun {
    bool ran = false;
    std::vector<std::string> steps;
    int visible = -1, iconic = -1, zoomed = -1, clientWidth = 0, clientHeight = 0, samePlace = -1;
};

std::vector<std::string> childSteps;

BOOL WINAPI recordShow(HWND window, int command) {
    childSteps.push_back("S" + std::to_string(command));
    return ShowWindow(window, command);
}
void recordViewShown() { childSteps.push_back("V"); }
void recordViewFocus(ViewFocus) { childSteps.push_back("F"); }
void ignoreBounds(const PixelRect&) {}
void ignoreMove() {}

int showInChild(bool prepared) {
    checkoutWindow.showWindow = recordShow;
    checkoutState.scale = 1.25;
    LaunchOptions options;
    RECT placed{};
    if (prepared) {
        if (!createHiddenHostWindow(options))
            return 2;
        childSteps.push_back(IsWindowVisible(checkoutWindow.window) ? "|shown" : "|");
        placed = windowOf(checkoutWindow.window);
        attachBrowserView(ignoreBounds, recordViewFocus, ignoreMove, recordViewShown);
        showHostWindow(options);
    } else {
        if (!createHostWindow(options))
            return 2;
        placed = windowOf(checkoutWindow.window);
    }
    std::string steps = "steps";
    for (const std::string& step : childSteps)
        steps += " " + step;
    RECT client = clientOf(checkoutWindow.window);
    std::printf("%s\nstate %d %d %d %ld %ld %d\n", steps.c_str(),
                IsWindowVisible(checkoutWindow.window) ? 1 : 0, IsIconic(checkoutWindow.window) ? 1 : 0,
                IsZoomed(checkoutWindow.window) ? 1 : 0, client.right, client.bottom,
                windowOf(checkoutWindow.window) == placed ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

ChildRun runShowChild(const wchar_t* start) {
    ChildRun run;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --show " + start;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return run;
    }
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    std::string said;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        said.append(buffer, got);
    CloseHandle(readEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (size_t at = 0; at < said.size();) {
        size_t end = said.find('\n', at);
        std::string line = said.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? said.size() : end + 1;
        if (line.ends_with('\r')) // the child's standard output is in text mode
            line.pop_back();
        if (line.starts_with("steps")) {
            for (size_t word = line.find(' '); word != std::string::npos;) {
                size_t next = line.find(' ', word + 1);
                run.steps.push_back(
                    line.substr(word + 1, next == std::string::npos ? next : next - word - 1));
                word = next;
            }
        } else if (line.starts_with("state")) {
            run.ran = std::sscanf(line.c_str(), "state %d %d %d %d %d %d", &run.visible, &run.iconic,
                                  &run.zoomed, &run.clientWidth, &run.clientHeight, &run.samePlace) == 6;
        }
    }
    return run;
}

// The show commands among a child's steps, up to `end`.
std::vector<int> showCommandsOf(const std::vector<std::string>& steps, size_t end) {
    std::vector<int> commands;
    for (size_t i = 0; i < end && i < steps.size(); ++i) {
        if (steps[i].starts_with("S"))
            commands.push_back(std::atoi(steps[i].c_str() + 1));
    }
    return commands;
}

void checkStart(const wchar_t* start, bool prepared) {
    ChildRun run = runShowChild(start);
    std::string name = prepared ? "the prepared start" : "the ordinary start";
    check(run.ran, (name + ": a process of its own ran the window code and said what it saw").c_str());
    if (!run.ran)
        return;
    std::string steps;
    for (const std::string& step : run.steps)
        steps += " " + step;
    std::printf("     %s:%s\n", name.c_str(), steps.c_str());
    if (prepared) {
        auto made = std::find(run.steps.begin(), run.steps.end(), "|");
        size_t madeAt = static_cast<size_t>(made - run.steps.begin());
        std::string early = firstAskEndingOtherwise(showCommandsOf(run.steps, madeAt), false);
        check(made != run.steps.end() && early.empty(),
              (name + ": hidden until the address, whatever the parent asks" +
               (early.empty() ? "" : " (not with " + early + ")"))
                  .c_str());
        auto visible = std::find(run.steps.begin(), run.steps.end(), "V");
        check(visible != run.steps.end() && std::find(visible, run.steps.end(), "F") != run.steps.end(),
              (name + ": the focus goes into the view after it is told it is visible").c_str());
    }
    std::string otherwise = firstAskEndingOtherwise(showCommandsOf(run.steps, run.steps.size()), true);
    check(otherwise.empty(), (name + ": shown, neither minimised nor maximised, whatever the parent asks" +
                              (otherwise.empty() ? "" : " (not with " + otherwise + ")"))
                                 .c_str());
    check(run.visible == 1 && run.iconic == 0 && run.zoomed == 0 && run.clientWidth == 700 &&
              run.clientHeight == 950 && run.samePlace == 1,
          (name + ": with the parent asking for SW_HIDE, shown where it was placed, 700 x 950").c_str());
}

std::wstring windowsPath(std::wstring path) {
    if (path.starts_with(L"/")) {
        std::replace(path.begin(), path.end(), L'/', L'\\');
        path.insert(0, L"Z:");
    }
    return path;
}

std::wstring textOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// The stock GUI font made for `dpi`, as the footer draws with it.
HFONT guiFontAt(UINT dpi) {
    LOGFONTW face{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    face.lfHeight = MulDiv(face.lfHeight, dpi, GetDpiForSystem());
    face.lfWidth = MulDiv(face.lfWidth, dpi, GetDpiForSystem());
    return CreateFontIndirectW(&face);
}

// A text's extent in a font.
SIZE extentIn(HFONT font, std::wstring_view text) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ before = SelectObject(screen, font);
    SIZE extent{};
    GetTextExtentPoint32W(screen, text.data(), static_cast<int>(text.size()), &extent);
    SelectObject(screen, before);
    ReleaseDC(nullptr, screen);
    return extent;
}

// The rectangle Windows suggests when the window reaches a monitor at `dpi`: its logical client area there,
// in that DPI's frame, at the window's place.
RECT suggestionAt(HWND window, UINT dpi) {
    RECT outer = windowOf(window);
    RECT rect{0, 0, MulDiv(560, dpi, 96), MulDiv(760, dpi, 96)};
    AdjustWindowRectExForDpi(&rect, WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_TOPMOST, dpi);
    OffsetRect(&rect, outer.left - rect.left, outer.top - rect.top);
    return rect;
}

int summary() {
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}

// The widest Close word of every language, made the window's, at 120, 144, 96 and 192 DPI: the button is as
// wide as the common controls say the word needs, never narrower than it always was, and the word's extent
// lies inside it; its right edge stays and the label ends 16 logical pixels before it.
int longestWord() {
    HFONT measuring = guiFontAt(120);
    const Words* longest = &englishWords();
    for (const Words& words : everyLanguage()) {
        if (extentIn(measuring, words.close).cx > extentIn(measuring, longest->close).cx)
            longest = &words;
    }
    DeleteObject(measuring);
    std::printf("the widest Close word is %s's\n",
                std::string(longest->language.begin(), longest->language.end()).c_str());
    check(longest != &englishWords(), "some language's Close word is wider than English's");

    checkoutState.scale = 1.25;
    checkoutState.words = longest;
    LaunchOptions options;
    check(createHostWindow(options), "the window is made");
    HWND host = static_cast<HWND>(hostWindowHandle());
    HWND closeButton = GetDlgItem(host, 1);
    HWND footerLabel = FindWindowExW(host, nullptr, L"STATIC", nullptr);
    check(textOf(closeButton) == longest->close, "the Close button says the language's word");
    check(textOf(footerLabel) == withProvider(longest->secureCheckout, providerName),
          "the label says the language's words with the provider's name");

    for (UINT dpi : {120u, 144u, 96u, 192u}) {
        std::string at = std::to_string(dpi) + " DPI: ";
        if (dpi != 120) {
            RECT suggested = suggestionAt(host, dpi);
            SendMessageW(host, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        }
        double scale = dpi / 96.0;
        RECT client = clientOf(host);
        RECT button = placeInClient(closeButton);
        RECT label = placeInClient(footerLabel);
        SIZE ideal{};
        SendMessageW(closeButton, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(closeButton, WM_GETFONT, 0, 0));
        SIZE extent = extentIn(font, longest->close);
        LONG width = button.right - button.left;
        int edge = GetSystemMetricsForDpi(SM_CXEDGE, dpi);
        check(isGuiFontAt(closeButton, dpi), (at + "the button draws in the GUI font made for it").c_str());
        check(ideal.cx > 0 && width == std::max<LONG>(scaledLength(80, scale), ideal.cx),
              (at + "the button as wide as its word needs, and no narrower than 80 logical pixels").c_str());
        check(extent.cx > 0 && extent.cx + 2 * edge <= width,
              (at + "the word's extent inside the button's edges").c_str());
        check(button.right == client.right - scaledLength(96, scale) + scaledLength(80, scale),
              (at + "the button's right edge where it always was").c_str());
        check(label.left == scaledLength(16, scale) && label.right == button.left - scaledLength(16, scale),
              (at + "the label takes the rest of the bar").c_str());
    }

    // Every language's words in the footer at 96 DPI, each button as the common controls would size it: the
    // label's text fits what the button leaves it.
    HWND measure =
        CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    HFONT font96 = guiFontAt(96);
    SendMessageW(measure, WM_SETFONT, reinterpret_cast<WPARAM>(font96), FALSE);
    for (const Words& words : everyLanguage()) {
        SetWindowTextW(measure, std::wstring(words.close).c_str());
        SIZE ideal{};
        SendMessageW(measure, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
        FooterLayout layout = layoutFooter({560, 760}, 1.0, 44, ideal.cx, words.rightToLeft);
        SIZE label = extentIn(font96, withProvider(words.secureCheckout, providerName));
        std::string what = std::string(words.language.begin(), words.language.end()) +
                           ": the label's text fits its footer at 96 DPI (" + std::to_string(label.cx) +
                           " of " + std::to_string(layout.footerLabel.width) + " pixels)";
        check(label.cx > 0 && label.cx <= layout.footerLabel.width && label.cy <= layout.footerLabel.height,
              what.c_str());
    }
    DestroyWindow(measure);
    DeleteObject(font96);
    return summary();
}

// Arabic: the footer mirrored, the button at the left and the label at the right, each control drawing right
// to left; the window itself and the browser view left as they are, so a window the view makes in the host
// inherits no mirroring and the view's bounds are those of every other language.
int rightToLeft() {
    checkoutState.scale = 1.0;
    checkoutState.words = &wordsForLanguage(L"ar");
    LaunchOptions options;
    check(createHostWindow(options), "the window is made");
    HWND host = static_cast<HWND>(hostWindowHandle());
    HWND closeButton = GetDlgItem(host, 1);
    HWND footerLabel = FindWindowExW(host, nullptr, L"STATIC", nullptr);
    attachBrowserView(recordBounds, recordFocus, recordMove, nullptr);
    layoutChildren();

    check(textOf(closeButton) == checkoutState.words->close, "the Close button says the Arabic word");
    check((GetWindowLongW(host, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) == 0, "the window is not mirrored");
    check((GetWindowLongW(closeButton, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0 &&
              (GetWindowLongW(footerLabel, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0,
          "the footer's controls are mirrored");
    HWND viewsOwn =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    check((GetWindowLongW(viewsOwn, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) == 0,
          "a window made in the host, as the view's is, inherits no mirroring");
    DestroyWindow(viewsOwn);

    SIZE ideal{};
    SendMessageW(closeButton, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
    LONG width = std::max<LONG>(80, ideal.cx);
    check(sameRect(placeInClient(closeButton), 16, 724, 16 + width, 752),
          "96 DPI: the Close button at the left");
    check(sameRect(placeInClient(footerLabel), 16 + width + 16, 729, 544, 747),
          "96 DPI: the label from the button to 16 pixels before the right edge");
    check(recorded.calls > 0 && recorded.last == PixelRect{0, 0, 560, 716},
          "96 DPI: the browser view's bounds as in every language");

    RECT suggested = suggestionAt(host, 144);
    SendMessageW(host, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT client = clientOf(host);
    LONG barTop = client.bottom - 66;
    SendMessageW(closeButton, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
    width = std::max<LONG>(120, ideal.cx);
    check(sameRect(placeInClient(closeButton), 24, barTop + 12, 24 + width, barTop + 54),
          "144 DPI: the Close button at the left");
    check(placeInClient(footerLabel).right == client.right - 24 &&
              placeInClient(footerLabel).left == 24 + width + 24,
          "144 DPI: the label at the right");
    check(recorded.last == PixelRect{0, 0, client.right, barTop},
          "144 DPI: the browser view above the footer");
    return summary();
}

// A parent window as the checkout reads it from its handle: where it is, where a minimised one comes back,
// the top-level window of a control inside it, and nothing for a handle that names no window. The windows are
// this process's own: Wine answers GetWindowPlacement for another process's minimised window with its
// minimised place, where Windows gives any process's restored one.
void checkParentWindows() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillmoorParentStandIn";
    RegisterClassW(&windowClass);
    auto make = [&](int showCommand) {
        HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Parent", WS_OVERLAPPEDWINDOW, 300, 200,
                                      800, 600, nullptr, nullptr, windowClass.hInstance, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        if (showCommand == SW_MAXIMIZE) {
            ShowWindow(window, SW_MAXIMIZE);
            showCommand = SW_MINIMIZE;
        }
        if (showCommand != SW_SHOWNORMAL)
            ShowWindow(window, showCommand);
        return window;
    };
    auto handleOf = [](HWND window) {
        return static_cast<std::uint64_t>(reinterpret_cast<ULONG_PTR>(window));
    };
    HWND shown = make(SW_SHOWNORMAL);
    HWND minimised = make(SW_MINIMIZE);
    HWND maximisedThenMinimised = make(SW_MAXIMIZE);
    HWND control = CreateWindowExW(0, L"BUTTON", L"Buy", WS_CHILD | WS_VISIBLE, 10, 10, 80, 30, shown,
                                   nullptr, windowClass.hInstance, nullptr);
    HWND closed = make(SW_SHOWNORMAL);
    DestroyWindow(closed);
    check(IsIconic(minimised) && IsIconic(maximisedThenMinimised) && !IsWindow(closed),
          "parent window stand-ins: two minimised, one closed");
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(maximisedThenMinimised, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const ParentRect restored{300, 200, 800, 600};
    const struct {
        const char* name;
        std::uint64_t handle;
        bool namesWindow;
        ParentRect rect;
    } rows[] = {
        {"a parent window: where it is", handleOf(shown), true, restored},
        {"a minimised parent window: where it comes back", handleOf(minimised), true, restored},
        {"a parent window minimised from maximised: its monitor's work area",
         handleOf(maximisedThenMinimised),
         true,
         {double(work.left), double(work.top), double(work.right - work.left),
          double(work.bottom - work.top)}},
        {"a control inside the parent window: that window", handleOf(control), true, restored},
        {"a closed window's handle: no window", handleOf(closed), false, {}},
        {"0: no window", 0, false, {}},
    };
    for (const auto& row : rows) {
        ParentRect rect;
        bool namesWindow = readParentWindow(row.handle, rect);
        check(namesWindow == row.namesWindow && (!namesWindow || rect == row.rect), row.name);
        if (namesWindow != row.namesWindow || (namesWindow && !(rect == row.rect)))
            std::printf("     read %s: %g,%g %gx%g\n", namesWindow ? "a window" : "none", rect.left, rect.top,
                        rect.width, rect.height);
    }
    DestroyWindow(shown);
    DestroyWindow(minimised);
    DestroyWindow(maximisedThenMinimised);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (argc > 2 && mode == L"--show")
        return showInChild(std::wcscmp(argv[2], L"prepared") == 0);
    if (mode == L"--longest-word")
        return longestWord();
    if (mode == L"--right-to-left")
        return rightToLeft();

    std::vector<unsigned> systems = declaredSystems();
    check(systems == std::vector<unsigned>{0x0A00},
          "the manifest declares Windows 10 and later, nothing older");
    check(!systems.empty() && *std::min_element(systems.begin(), systems.end()) == _WIN32_WINNT &&
              WINVER == _WIN32_WINNT,
          "the build targets the least system the manifest declares");

    // The worked example at 120 DPI: a 700 x 950 client area without a parent rectangle.
    checkoutState.scale = 1.25;
    LaunchOptions options;
    check(createHostWindow(options), "the window is made");
    HWND host = static_cast<HWND>(hostWindowHandle());
    // Without its class there is no window to show a checkout in: a second registration fails, and says so
    // before any window is made.
    check(!createHostWindow(options) && hostWindowHandle() == host,
          "a class that cannot be registered is reported, and no window made");
    HWND closeButton = GetDlgItem(host, 1);
    HWND footerLabel = FindWindowExW(host, nullptr, L"STATIC", nullptr);
    check(host && closeButton && footerLabel, "the window and both controls exist");

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    bool registered = GetClassInfoExW(GetModuleHandleW(nullptr), L"QuillmoorCheckout", &windowClass);
    check(registered, "the class is registered in this module");
    check(windowClass.style == 0 && windowClass.cbClsExtra == 0 && windowClass.cbWndExtra == 0,
          "no class styles and no extra bytes");
    check(windowClass.lpszMenuName == nullptr, "no menu");
    check(windowClass.hCursor == LoadCursorW(nullptr, IDC_ARROW), "the arrow cursor");
    check(windowClass.hbrBackground == reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)),
          "the window colour as background");

    // The program's own icons, each loaded at the size the window's DPI draws it (120 here, so 40 and 20
    // where the system's 96 would give 32 and 16): a small icon the system shrank from the big one, the
    // wrong entry or the system DPI's size would be another size or other pixels.
    auto bigIcon = reinterpret_cast<HICON>(GetClassLongPtrW(host, GCLP_HICON));
    auto smallIcon = reinterpret_cast<HICON>(GetClassLongPtrW(host, GCLP_HICONSM));
    IconImage bigImage = readIcon(bigIcon);
    IconImage smallImage = readIcon(smallIcon);
    check(isProgramIconAt(bigIcon, SM_CXICON, SM_CYICON, 120),
          "the class's icon is the program's at 120 DPI");
    check(isProgramIconAt(smallIcon, SM_CXSMICON, SM_CYSMICON, 120),
          "the class's small icon is the program's, loaded at its own size at 120 DPI");
    check(windowClass.hIcon == bigIcon && windowClass.hIconSm == smallIcon, "the class info agrees");

    // The checkout program carries the same icon, as its first and only one: what Explorer and the taskbar
    // show for the file.
    std::wstring checkout = windowsPath(argc > 1 ? argv[1] : L"");
    check(ExtractIconExW(checkout.c_str(), -1, nullptr, nullptr, 0) == 1, "the checkout carries one icon");
    // One size a call: asked for both at once, Wine makes the small icon from the big entry.
    HICON fileIcon = nullptr;
    HICON fileSmallIcon = nullptr;
    ExtractIconExW(checkout.c_str(), 0, &fileIcon, nullptr, 1);
    ExtractIconExW(checkout.c_str(), 0, nullptr, &fileSmallIcon, 1);
    int bigWidth = GetSystemMetrics(SM_CXICON), bigHeight = GetSystemMetrics(SM_CYICON);
    int smallWidth = GetSystemMetrics(SM_CXSMICON), smallHeight = GetSystemMetrics(SM_CYSMICON);
    // The file is read at the system's sizes, the window's icons at 120 DPI's: both the same picture.
    check(!bigImage.pixels.empty() &&
              readIcon(fileIcon).pixels == readIcon(moduleIcon(bigWidth, bigHeight)).pixels,
          "the checkout's icon is the program's resource");
    check(!smallImage.pixels.empty() &&
              readIcon(fileSmallIcon).pixels == readIcon(moduleIcon(smallWidth, smallHeight)).pixels,
          "the checkout's small icon is the program's resource");
    DestroyIcon(fileIcon);
    DestroyIcon(fileSmallIcon);

    // Every size loads as itself and shows the same picture: those this test's DPI never draws (the PNG ones
    // among them) must decode as well as the two above.
    std::vector<double> expected = meanColour(readIcon(moduleIcon(bigWidth, bigHeight)));
    std::vector<int> sizes = iconGroupSizes();
    check(sizes.size() >= 2, "the icon group holds its sizes");
    for (int size : sizes) {
        HICON icon = static_cast<HICON>(LoadImageW(
            GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUILLMOOR_ICON), IMAGE_ICON, size, size, 0));
        IconImage image = readIcon(icon);
        std::vector<double> mean = meanColour(image);
        bool same = image.width == size && image.height == size;
        for (int channel = 0; channel < 4; ++channel)
            same = same && mean[channel] > expected[channel] - 2 && mean[channel] < expected[channel] + 2;
        char what[96];
        std::snprintf(what, sizeof what,
                      "the %d x %d icon decodes to the same picture (mean BGRA %.0f %.0f %.0f %.0f)", size,
                      size, mean[0], mean[1], mean[2], mean[3]);
        check(same, what);
        DestroyIcon(icon);
    }

    // Only the common controls' version 6 button knows BCM_GETIDEALSIZE; user32's own leaves it to
    // DefWindowProc, which answers 0.
    SIZE ideal{};
    bool version6 =
        SendMessageW(closeButton, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) == TRUE &&
        ideal.cx > 0 && ideal.cy > 0;
#ifdef QUILLMOOR_EXPECT_USER32_CONTROLS
    check(!version6, "without the common controls dependency the Close button is user32's own");
#else
    check(version6, "the Close button is the common controls' version 6 one, as the manifest asks");
#endif

    // The stock GUI font is made for the system's 96 DPI; at the window's 120 the footer's is the same face
    // and points, larger in pixels.
    check(isGuiFontAt(closeButton, 120), "the Close button's font: the GUI font made for 120 DPI");
    check(isGuiFontAt(footerLabel, 120), "the label's font: the GUI font made for 120 DPI");
    check(SendMessageW(host, WM_GETFONT, 0, 0) == 0, "no font on the host window");

    HDC context = CreateCompatibleDC(nullptr);
    SetBkColor(context, RGB(1, 2, 3));
    SetTextColor(context, RGB(4, 5, 6));
    LRESULT brush = SendMessageW(host, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                                 reinterpret_cast<LPARAM>(footerLabel));
    check(brush == reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)),
          "the label's brush is the system's");
    check(GetBkColor(context) == GetSysColor(COLOR_WINDOW), "the label's background colour");
    check(GetTextColor(context) == GetSysColor(COLOR_GRAYTEXT), "the label's text colour");
    DeleteDC(context);

    RECT client{};
    GetClientRect(host, &client);
    check(sameRect(client, 0, 0, 700, 950), "a 700 x 950 client area");
    check(sameRect(placeInClient(closeButton), 580, 905, 680, 940), "the Close button's place");
    check(sameRect(placeInClient(footerLabel), 20, 911, 560, 934), "the label's place");

    check(recorded.calls == 0, "no browser view is placed before one is attached");
    check((GetWindowLongW(closeButton, GWL_STYLE) & WS_TABSTOP) != 0, "the Close button is a tab stop");
    check(translateKey(host, VK_TAB, false) && GetFocus() == closeButton,
          "before the page exists, Tab on the window reaches the Close button");

    attachBrowserView(recordBounds, recordFocus, recordMove, nullptr);
    layoutChildren();
    check(recorded.calls == 1 && recorded.last == PixelRect{0, 0, 700, 895},
          "the browser view above the footer bar");
    SendMessageW(host, WM_SIZE, SIZE_RESTORED, MAKELPARAM(700, 950));
    check(recorded.calls == 2, "WM_SIZE lays the view out again");
    RECT before{};
    GetWindowRect(host, &before);
    SetWindowPos(host, nullptr, before.left + 40, before.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    check(movesNotified == 1, "a move of the window is passed on to the view once");
    SetWindowPos(host, nullptr, before.left, before.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    check(movesNotified == 2 && recorded.calls == 2, "moving back is passed on too, and lays nothing out");

    // Between the page and the footer: Tab leaves the Close button for the page's first element, Shift+Tab
    // for its last; keys that do not move the focus go on to the button.
    check(translateKey(closeButton, VK_TAB, false) && focused.calls == 1 && focused.last == ViewFocus::first,
          "Tab on the Close button enters the page at its first element");
    check(translateKey(closeButton, VK_TAB, true) && focused.calls == 2 && focused.last == ViewFocus::last,
          "Shift+Tab on the Close button enters the page at its last element");
    check(!translateKey(closeButton, VK_SPACE, false) && !translateKey(closeButton, 'A', false) &&
              focused.calls == 2,
          "Space and letters go on to the button");
    focusCloseButton();
    check(GetFocus() == closeButton, "the page letting the focus go gives it to the Close button");

    // Neither of these may close: the process would end here without the summary line.
    SendMessageW(host, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
    SendMessageW(host, WM_KEYDOWN, 'A', 0);
    SendMessageW(host, WM_SYSKEYDOWN, VK_ESCAPE, 1 << 29);
    check(IsWindow(host), "another command, another key and Alt+Escape leave the window");

    // Dragged to a monitor at 144 DPI. Windows suggests the window scaled to it, here taller than this
    // 1080-pixel screen: the window takes the suggested left and top, is cut to the work area, and lays the
    // footer out at 1.5 in what client area is left, with the font and icons made for 144.
    const DWORD style = WS_CAPTION | WS_SYSMENU, exStyle = WS_EX_TOPMOST;
    auto suggestion = [&](LONG left, LONG top, LONG width, LONG height, UINT dpi) {
        RECT rect{0, 0, width, height};
        AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi);
        OffsetRect(&rect, left - rect.left, top - rect.top);
        return rect;
    };
    RECT work = workAreaOf(host);
    RECT suggested = suggestion(work.left + 100, work.top + 20, 840, 1140, 144);
    int boundsBefore = recorded.calls;
    SendMessageW(host, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT placed = windowOf(host);
    client = clientOf(host);
    LONG barTop = client.bottom - 66;
    check(checkoutState.scale == 1.5, "144 DPI: the scale follows the monitor");
    check(placed.left == suggested.left && placed.top == work.top && placed.bottom == work.bottom,
          "144 DPI: at the suggested left edge, cut to the work area's height");
    check(client.right == 840 && client.bottom < 1140, "144 DPI: 840 wide, less than 1140 high");
    check(sameRect(placeInClient(closeButton), 696, barTop + 12, 816, barTop + 54),
          "144 DPI: the Close button 120 x 42, 24 from the right, above the bottom");
    check(sameRect(placeInClient(footerLabel), 24, barTop + 20, 672, barTop + 47), "144 DPI: the label");
    check(recorded.calls > boundsBefore && recorded.last == PixelRect{0, 0, 840, barTop},
          "144 DPI: the browser view above the footer bar");
    check(isGuiFontAt(closeButton, 144) && isGuiFontAt(footerLabel, 144),
          "144 DPI: the GUI font made for 144");
    auto windowIcon = [&](WPARAM which) {
        return reinterpret_cast<HICON>(SendMessageW(host, WM_GETICON, which, 0));
    };
    check(isProgramIconAt(windowIcon(ICON_BIG), SM_CXICON, SM_CYICON, 144) &&
              isProgramIconAt(windowIcon(ICON_SMALL), SM_CXSMICON, SM_CYSMICON, 144),
          "144 DPI: the window's icons at 144's sizes");

    // Back on a 96 DPI monitor, past its right edge: the worked example at 1.0, within the work area, with
    // the stock font itself.
    suggested = suggestion(work.right - 300, work.top + 40, 560, 760, 96);
    SendMessageW(host, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    placed = windowOf(host);
    check(checkoutState.scale == 1.0 && within(placed, work) && placed.right == work.right &&
              placed.top == work.top + 40,
          "96 DPI: pulled left into the work area");
    check(sameRect(clientOf(host), 0, 0, 560, 760), "96 DPI: a 560 x 760 client area");
    check(sameRect(placeInClient(closeButton), 464, 724, 544, 752) &&
              sameRect(placeInClient(footerLabel), 16, 729, 448, 747) &&
              recorded.last == PixelRect{0, 0, 560, 716},
          "96 DPI: the footer and the view as at 1.0");
    auto guiFont = reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
    check(SendMessageW(closeButton, WM_GETFONT, 0, 0) == guiFont &&
              SendMessageW(footerLabel, WM_GETFONT, 0, 0) == guiFont,
          "96 DPI: the stock GUI font itself");

    // Before a DPI change Windows asks the size the window wants at the new DPI, passing the one it would
    // otherwise take (the window scaled linearly): the answer is the logical client area at that DPI inside
    // the frame that DPI gives, and asking changes nothing yet.
    RECT current = windowOf(host);
    for (UINT dpi : {96u, 120u, 144u, 168u, 192u}) {
        std::string name = std::to_string(dpi) + " DPI asked for";
        SIZE size{MulDiv(current.right - current.left, dpi, 96),
                  MulDiv(current.bottom - current.top, dpi, 96)};
        LRESULT answered = SendMessageW(host, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size));
        RECT wanted = suggestion(0, 0, MulDiv(560, dpi, 96), MulDiv(760, dpi, 96), dpi);
        check(answered == TRUE && size.cx == wanted.right - wanted.left &&
                  size.cy == wanted.bottom - wanted.top,
              (name + ": the logical size at that DPI and its frame").c_str());
        check(windowOf(host) == current && checkoutState.scale == 1.0,
              (name + ": the window unchanged").c_str());
    }

    // A drag onto a monitor at 120 DPI. While the window straddles the two monitors Windows suggests the size
    // it was given, under the cursor, here half past the work area's right edge: the window goes exactly
    // there, since Windows' move loop goes on moving that rectangle, and is laid out at 1.25. Only when the
    // move ends is it brought within the work area, at its logical size.
    SIZE pending{MulDiv(current.right - current.left, 120, 96),
                 MulDiv(current.bottom - current.top, 120, 96)};
    SendMessageW(host, WM_ENTERSIZEMOVE, 0, 0);
    SendMessageW(host, WM_GETDPISCALEDSIZE, 120, reinterpret_cast<LPARAM>(&pending));
    RECT straddling{work.right - pending.cx / 2, work.top + 60, work.right - pending.cx / 2 + pending.cx,
                    work.top + 60 + pending.cy};
    boundsBefore = recorded.calls;
    SendMessageW(host, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&straddling));
    check(windowOf(host) == straddling, "a drag onto 120 DPI: the window exactly where Windows put it");
    check(checkoutState.scale == 1.25 && recorded.calls > boundsBefore && isGuiFontAt(closeButton, 120),
          "a drag onto 120 DPI: the footer and the view laid out at 1.25");
    SendMessageW(host, WM_EXITSIZEMOVE, 0, 0);
    placed = windowOf(host);
    check(within(placed, work) && placed.right == work.right && placed.top == straddling.top,
          "the drag ended: pulled left within the work area, at the height it was left at");
    check(sameRect(clientOf(host), 0, 0, 700, 950), "the drag ended: a 700 x 950 client area");

    // A drag that changes no scale ends where the customer left it, half off the screen or not, as any
    // window's.
    SendMessageW(host, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(host, nullptr, work.right - 200, work.top + 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT dragged = windowOf(host);
    SendMessageW(host, WM_EXITSIZEMOVE, 0, 0);
    check(windowOf(host) == dragged, "a drag at one scale ends where it was left");

    // Once the move has ended, a scale changed in Settings is kept within the work area at once again.
    suggested = suggestion(work.left - 300, work.top + 40, 560, 760, 96);
    SendMessageW(host, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    placed = windowOf(host);
    check(checkoutState.scale == 1.0 && within(placed, work) && placed.left == work.left &&
              placed.top == work.top + 40 && sameRect(clientOf(host), 0, 0, 560, 760),
          "after the drag, back to 96 DPI past the left edge: within the work area at once");

    // The desktop changes under the window: it is put back within the work area of its monitor, the same
    // size, and the view is told of the move and placed again, even when the window did not move.
    struct Change {
        const char* name;
        UINT message;
        WPARAM wParam;
    } changes[] = {
        {"a display change", WM_DISPLAYCHANGE, 32},
        {"the work area changed", WM_SETTINGCHANGE, SPI_SETWORKAREA},
        {"back from sleep", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC},
    };
    for (const Change& change : changes) {
        std::string name = change.name;
        SetWindowPos(host, nullptr, work.left - 300, work.bottom - 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        int moves = movesNotified, bounds = recorded.calls;
        SendMessageW(host, change.message, change.wParam, 0);
        placed = windowOf(host);
        check(within(placed, work) && placed.left == work.left && placed.bottom == work.bottom,
              (name + ": pushed half off, then back within the work area").c_str());
        check(sameRect(clientOf(host), 0, 0, 560, 760), (name + ": the same client area").c_str());
        check(movesNotified > moves && recorded.calls > bounds,
              (name + ": the view told and placed").c_str());
        moves = movesNotified, bounds = recorded.calls;
        SendMessageW(host, change.message, change.wParam, 0);
        check(windowOf(host) == placed && movesNotified > moves && recorded.calls > bounds,
              (name + " where the window is in place: it stays, the view told again").c_str());
    }
    RECT parked = windowOf(host);
    SetWindowPos(host, nullptr, work.left - 300, work.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageW(host, WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
    SendMessageW(host, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    check(windowOf(host).left == work.left - 300,
          "another setting or a suspend leaves the window where it is");
    SetWindowPos(host, nullptr, parked.left, parked.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    // The session's end: the checkout never holds it up, and a cancelled end leaves it open.
    check(!sessionMayBeEnding(), "no session's end before Windows asks");
    check(SendMessageW(host, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) == TRUE, "the session may end");
    check(sessionMayBeEnding(), "a browser exit from now on is the session's end");
    SendMessageW(host, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    check(IsWindow(host), "a cancelled end leaves the window");
    check(sessionMayBeEnding(), "just after a cancel, a browser exit is still the session's");
    // The Restart Manager asking to close the program, then cancelling, is the same question.
    auto pumpFor = [](DWORD ms) {
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(10);
        }
    };
    pumpFor(sessionEndGraceMs / 2);
    check(SendMessageW(host, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP) == TRUE,
          "the program may be closed");
    pumpFor(sessionEndGraceMs);
    check(sessionMayBeEnding(), "asked again: the earlier cancel no longer counts down");
    SendMessageW(host, WM_ENDSESSION, FALSE, ENDSESSION_CLOSEAPP);
    pumpFor(sessionEndGraceMs + 300);
    check(!sessionMayBeEnding(), "a moment after the cancel, a failure is a failure again");

    checkParentWindows();

    // Last, as each child's window takes the foreground. Wine applies no parent's ask at all, so there only
    // the commands played through Windows' rule tell; on Windows the state at the end does too.
    checkStart(L"ordinary", false);
    checkStart(L"prepared", true);

    return summary();
}
