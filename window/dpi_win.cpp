/*
 * Answers DPI questions by asking user32.dll for the newer function on each call and working out
 * an older equivalent when the lookup gives null. The system DPI is the common base: an unreadable
 * monitor falls back to it, and metrics are scaled from it. Awareness must be declared before any
 * measurement, because Windows reports DPI according to it.
 */
#include "window/dpi_win.h"

#include <shellscalingapi.h>

namespace {

// Finds only a module already loaded and takes no reference to it, so nothing needs freeing. The
// cast checks nothing: `Function` must match the export's real signature.
template <typename Function> Function lookUp(const wchar_t* module, const char* name) {
    HMODULE library = GetModuleHandleW(module);
    return library != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)))
               : nullptr;
}

template <typename Function> Function user32(const char* name) {
    return lookUp<Function>(L"user32.dll", name);
}

} // namespace

void declarePerMonitorDpiAwareness() {
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    if (auto set = user32<SetContext>("SetProcessDpiAwarenessContext")) {
        if (set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) || set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE))
            return;
        // Refused because the manifest already declared an awareness: that one stands.
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return;
    }
    if (SUCCEEDED(SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE)))
        return;
    SetProcessDPIAware();
}

UINT systemDpi() {
    using GetSystem = UINT(WINAPI*)();
    if (auto get = user32<GetSystem>("GetDpiForSystem"))
        return get();
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

UINT monitorDpi(HMONITOR monitor) {
    UINT x = 0;
    UINT y = 0;
    if (monitor != nullptr && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x != 0)
        return x;
    return systemDpi();
}

RECT frameEdgesForDpi(DWORD style, DWORD exStyle, UINT dpi) {
    using Adjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    RECT frame{0, 0, 0, 0};
    auto adjust = user32<Adjust>("AdjustWindowRectExForDpi");
    if (adjust == nullptr || !adjust(&frame, style, FALSE, exStyle, dpi)) {
        // The rectangle is adjusted in place, so the fallback must start from an empty one again.
        frame = RECT{0, 0, 0, 0};
        // Takes no DPI, so this frame ignores `dpi`.
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    return frame;
}

int systemMetricForDpi(int metric, UINT dpi) {
    using GetMetric = int(WINAPI*)(int, UINT);
    if (auto get = user32<GetMetric>("GetSystemMetricsForDpi"))
        return get(metric, dpi);
    // Rounds to nearest: a metric of 32 at system DPI 96 becomes 32 * 144 / 96 = 48 at 144.
    return MulDiv(GetSystemMetrics(metric), static_cast<int>(dpi), static_cast<int>(systemDpi()));
}
