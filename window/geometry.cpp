#include "window/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Parent numbers come from the command line; a value no window could have must not become undefined
// behaviour in the conversion, so it saturates (and NaN reads as 0).
std::int32_t truncateToPixels(double value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

} // namespace

double scaleOfDpi(std::uint32_t dpi) { return (dpi != 0 ? dpi : 96) / 96.0; }

std::int32_t scaledLength(double logical, double scale) { return truncateToPixels(logical * scale + 0.5); }

PixelSize scaledSize(PixelSize logical, double scale) {
    return {scaledLength(logical.width, scale), scaledLength(logical.height, scale)};
}

PixelSize hostClientLogicalSize(const LaunchOptions& options, double scale) {
    PixelSize size{560, 760};
    if (options.hasParentRect) {
        // The parent's numbers are physical screen pixels, as a per-monitor aware parent reads them; the
        // clamp is on logical ones.
        double height = options.parentRect.height / scale - 90.0;
        if (!(height >= 520.0)) // NaN lands on the smallest height too
            height = 520.0;
        if (height > 900.0)
            height = 900.0;
        size.height = static_cast<std::int32_t>(height);
    }
    return size;
}

ParentRect parentRectOf(ScreenEdges window) {
    return {static_cast<double>(window.left), static_cast<double>(window.top),
            static_cast<double>(std::int64_t{window.right} - window.left),
            static_cast<double>(std::int64_t{window.bottom} - window.top)};
}

ScreenEdges restoredWindowRect(ScreenEdges normal, bool inWorkspaceCoordinates, bool restoresMaximized,
                               ScreenEdges monitor, ScreenEdges workArea) {
    if (restoresMaximized)
        return workArea;
    if (!inWorkspaceCoordinates)
        return normal;
    // Workspace (0, 0) is the work area's top left corner on the window's own monitor, not the primary's.
    std::int32_t dx = workArea.left - monitor.left;
    std::int32_t dy = workArea.top - monitor.top;
    return {normal.left + dx, normal.top + dy, normal.right + dx, normal.bottom + dy};
}

PixelPoint parentCentre(const ParentRect& parent) {
    return {truncateToPixels(parent.left + parent.width * 0.5),
            truncateToPixels(parent.top + parent.height * 0.5)};
}

namespace {

// 64-bit while placing: a saturated parent centre minus half a window must not wrap around.
PixelRect pullIntoWorkArea(std::int64_t x, std::int64_t y, PixelSize size, ScreenEdges workArea) {
    if (x + size.width > workArea.right)
        x = workArea.right - size.width;
    if (y + size.height > workArea.bottom)
        y = workArea.bottom - size.height;
    if (x < workArea.left)
        x = workArea.left;
    if (y < workArea.top)
        y = workArea.top;
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), size.width, size.height};
}

// Windows itself cuts a window only to the whole screen (or, on several monitors, the whole desktop), which
// leaves the footer under the taskbar or off the bottom of the monitor.
PixelSize noTallerThan(PixelSize size, ScreenEdges workArea) {
    std::int64_t workHeight = std::int64_t{workArea.bottom} - workArea.top;
    if (workHeight > 0 && size.height > workHeight)
        size.height = static_cast<std::int32_t>(workHeight);
    return size;
}

} // namespace

PixelRect placeOuterRect(const LaunchOptions& options, PixelSize outer, PixelSize screen,
                         ScreenEdges workArea) {
    outer = noTallerThan(outer, workArea);
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (options.hasParentRect) {
        PixelPoint centre = parentCentre(options.parentRect);
        x = std::int64_t{centre.x} - outer.width / 2;
        y = std::int64_t{centre.y} - outer.height / 2;
    } else {
        x = (screen.width - outer.width) / 2;
        y = (screen.height - outer.height) / 2;
    }
    return pullIntoWorkArea(x, y, outer, workArea);
}

PixelRect keepInWorkArea(PixelRect rect, ScreenEdges workArea) {
    return pullIntoWorkArea(rect.x, rect.y, noTallerThan({rect.width, rect.height}, workArea), workArea);
}

PixelSize outerSize(PixelSize client, ScreenEdges frame) {
    return {client.width + frame.right - frame.left, client.height + frame.bottom - frame.top};
}

PixelSize outerSizeAtDpi(PixelSize logicalClient, std::uint32_t dpi, ScreenEdges frame) {
    return outerSize(scaledSize(logicalClient, scaleOfDpi(dpi)), frame);
}

StartPlacement placeAtStart(const LaunchOptions& options, std::uint32_t monitorDpi, ScreenEdges frame,
                            PixelSize primaryScreen, ScreenEdges workArea) {
    StartPlacement start;
    start.scale = scaleOfDpi(monitorDpi);
    start.logicalClient = hostClientLogicalSize(options, start.scale);
    start.outer = placeOuterRect(options, outerSizeAtDpi(start.logicalClient, monitorDpi, frame),
                                 primaryScreen, workArea);
    return start;
}

namespace {

PixelRect mirrored(PixelRect rect, std::int32_t width) {
    rect.x = width - rect.x - rect.width;
    return rect;
}

} // namespace

FooterLayout layoutFooter(PixelSize client, double scale, std::int32_t footerHeight,
                          std::int32_t closeWordWidth, bool rightToLeft) {
    auto R = [scale](double logical) { return scaledLength(logical, scale); };
    std::int32_t barTop = client.height - R(footerHeight);
    std::int32_t buttonWidth = std::max(R(80), std::min(closeWordWidth, client.width - 2 * R(16)));
    // The right edge stays where the narrowest button's is, so a short word leaves the footer as it always
    // was.
    std::int32_t buttonLeft = client.width - R(96) - (buttonWidth - R(80));
    std::int32_t labelWidth = std::max(0, buttonLeft - R(16) - R(16));
    FooterLayout layout;
    layout.browserView = {0, 0, client.width, barTop};
    layout.closeButton = {buttonLeft, barTop + R(8), buttonWidth, R(28)};
    layout.footerLabel = {R(16), barTop + R(13), labelWidth, R(18)};
    if (rightToLeft) {
        layout.closeButton = mirrored(layout.closeButton, client.width);
        layout.footerLabel = mirrored(layout.footerLabel, client.width);
    }
    return layout;
}
