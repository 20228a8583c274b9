#pragma once
// The host window's geometry as plain arithmetic over what the system reports, so every number can be
// checked without a display. All lengths are logical pixels at 96 DPI, scaled by the one factor measured at
// start-up.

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
};

// A logical length in pixels: the integer part of length * scale + 0.5, in double precision.
std::int32_t scaledLength(double logical, double scale);

// The client area: 560 wide; 760 high, or with a parent the parent's height (screen pixels, so divided by the
// scale first) less 90, kept within 520..900.
PixelSize hostClientSize(const LaunchOptions& options, double scale);

// The parent's centre in screen pixels: the point the window centres on, and the one whose monitor it goes
// to.
PixelPoint parentCentre(const ParentRect& parent);

// Where the outer window of size `outer` goes: centred on the parent (whose numbers are screen pixels) or on
// the screen, then pulled into the work area with its left and top edges winning. `workArea` is that of the
// monitor the window goes to. The window is never taller than the work area: the client area gives up the
// difference, below its usual smallest height if it must, so the footer and its Close button stay in reach.
PixelRect placeOuterRect(const LaunchOptions& options, PixelSize outer, PixelSize screen,
                         ScreenEdges workArea);

struct FooterLayout {
    PixelRect browserView;
    PixelRect closeButton;
    PixelRect footerLabel;
    bool operator==(const FooterLayout&) const = default;
};

// The browser view fills the client area above the footer bar; the Close button sits at the bar's right,
// the label at its left. Each length is scaled on its own from its constant.
FooterLayout layoutFooter(PixelSize client, double scale, std::int32_t footerHeight);
