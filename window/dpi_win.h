#pragma once
// The DPI functions of later Windows 10 versions, looked up when first used, so the program still starts
// where they are missing and falls back on what that system has.

#include <windows.h>

// Per-monitor awareness, version 2 where the system has it (non-client areas and dialogs scale too), else
// version 1, else the system DPI. The manifest asks for the same; whichever comes first wins.
void declarePerMonitorDpiAwareness();

// The effective DPI of a monitor (the user's scale for it); the system DPI where it cannot be read.
UINT monitorDpi(HMONITOR monitor);

// The DPI of the process as a whole: the one the stock objects and GetSystemMetrics are made for.
UINT systemDpi();

// What a window's frame adds around its client area at `dpi`: AdjustWindowRectExForDpi of an empty rectangle.
RECT frameEdgesForDpi(DWORD style, DWORD exStyle, UINT dpi);

// GetSystemMetrics as a window at `dpi` would read it.
int systemMetricForDpi(int metric, UINT dpi);
