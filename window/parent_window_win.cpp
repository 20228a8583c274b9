#include "window/parent_window_win.h"

#include <windows.h>

#include <cstdint>

#include "window/geometry.h"

namespace {

ScreenEdges edges(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// GetWindowRect of a minimised window is its icon's place, far off the screen; its placement says where it
// comes back. MonitorFromWindow judges a minimised window by that place too.
bool restoredRect(HWND window, ScreenEdges& rect) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetWindowPlacement(window, &placement) ||
        !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return false;
    bool toolWindow = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    rect = restoredWindowRect(edges(placement.rcNormalPosition), !toolWindow,
                              (placement.flags & WPF_RESTORETOMAXIMIZED) != 0, edges(monitor.rcMonitor),
                              edges(monitor.rcWork));
    return true;
}

} // namespace

bool readParentWindow(std::uint64_t handle, ParentRect& rect) {
    // Passed on as it came: handles shared between 32- and 64-bit programs are significant in their low 32
    // bits only, which Windows itself looks at.
    auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
    if (handle == 0 || !IsWindow(window))
        return false;
    if (HWND root = GetAncestor(window, GA_ROOT))
        window = root;
    ScreenEdges outer;
    if (IsIconic(window)) {
        if (!restoredRect(window, outer))
            return false;
    } else {
        RECT now{};
        if (!GetWindowRect(window, &now))
            return false;
        outer = edges(now);
    }
    rect = parentRectOf(outer);
    return true;
}
