#pragma once
// The host window's geometry as plain arithmetic over what the system reports, so every number can be
// checked without a display. All lengths are logical pixels at 96 DPI, scaled by the window's own DPI scale:
// that of the monitor it starts on, and later of whichever monitor Windows says it is on.

#include <cstdint>

#include "state/launch_options.h"

struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct PixelSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct ScreenEdges {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const ScreenEdges&) const = default;
};

// A DPI's scale, DPI / 96. A DPI that could not be read (0) counts as 96, as Windows itself assumes.
double scaleOfDpi(std::uint32_t dpi);

// A logical length in pixels: the integer part of length * scale + 0.5, in double precision.
std::int32_t scaledLength(double logical, double scale);
PixelSize scaledSize(PixelSize logical, double scale);

// The client area in logical pixels: 560 wide; 760 high, or with a parent the parent's height (physical
// screen pixels, so divided by the scale of the monitor the window goes to) less 90, kept within 520..900.
PixelSize hostClientLogicalSize(const LaunchOptions& options, double scale);

// A window rectangle (as GetWindowRect gives it) as the parent rectangle the window centres on.
ParentRect parentRectOf(ScreenEdges window);

// Where a minimised window goes when restored, from what GetWindowPlacement says of it: maximised again, the
// work area of its monitor; else its normal rectangle, which for a top-level window without WS_EX_TOOLWINDOW
// is in workspace coordinates, shifted from the screen's by that monitor's taskbar at its left or top.
ScreenEdges restoredWindowRect(ScreenEdges normal, bool inWorkspaceCoordinates, bool restoresMaximized,
                               ScreenEdges monitor, ScreenEdges workArea);

// The parent's centre in screen pixels: the point the window centres on, and the one whose monitor it goes
// to.
PixelPoint parentCentre(const ParentRect& parent);

// Where the outer window of size `outer` goes: centred on the parent (whose numbers are screen pixels) or on
// the screen, then pulled into the work area with its left and top edges winning. `workArea` is that of the
// monitor the window goes to. The window is never taller than the work area: the client area gives up the
// difference, below its usual smallest height if it must, so the footer and its Close button stay in reach.
PixelRect placeOuterRect(const LaunchOptions& options, PixelSize outer, PixelSize screen,
                         ScreenEdges workArea);

// A window rectangle pulled into a work area: no taller than it, then moved in with its left and top edges
// winning. What the window does with a rectangle Windows suggests for a new DPI, and whenever the desktop
// changes under it.
PixelRect keepInWorkArea(PixelRect rect, ScreenEdges workArea);

// The outer size of a client area, given what the frame adds around it at the window's DPI (the edges
// AdjustWindowRectExForDpi makes of an empty rectangle: left and top negative).
PixelSize outerSize(PixelSize client, ScreenEdges frame);

// The outer size of the window at `dpi` that keeps its logical client size, given the frame that DPI gives
// it: what the window asks Windows for when it is about to change scale, and the size it keeps on a monitor.
PixelSize outerSizeAtDpi(PixelSize logicalClient, std::uint32_t dpi, ScreenEdges frame);

// Where the window starts, on the monitor it goes to (the one nearest the parent's centre, else the primary
// one): at that monitor's scale, its DPI / 96, with the frame that DPI gives it.
struct StartPlacement {
    double scale = 1.0;
    PixelSize logicalClient;
    PixelRect outer;
    bool operator==(const StartPlacement&) const = default;
};
StartPlacement placeAtStart(const LaunchOptions& options, std::uint32_t monitorDpi, ScreenEdges frame,
                            PixelSize primaryScreen, ScreenEdges workArea);

struct FooterLayout {
    PixelRect browserView;
    PixelRect closeButton;
    PixelRect footerLabel;
    bool operator==(const FooterLayout&) const = default;
};

// The browser view fills the client area above the footer bar; the Close button sits at the bar's right,
// the label at its left. Each length is scaled on its own from its constant. The button is as wide as its
// word needs in its font (`closeWordWidth`, in pixels, as the window measures it), never narrower than 80
// logical pixels nor wider than the bar less its margins, and grows to the left; the label takes the rest of
// the bar, up to 16 logical pixels before the button. A right-to-left language mirrors the footer, the button
// at the left and the label at the right, and leaves the view where it is.
FooterLayout layoutFooter(PixelSize client, double scale, std::int32_t footerHeight,
                          std::int32_t closeWordWidth, bool rightToLeft);
