#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "window/geometry.h"

namespace {

LaunchOptions withParent(double left, double top, double width, double height) {
    LaunchOptions options;
    options.hasParentRect = true;
    options.parentRect = {left, top, width, height};
    return options;
}

TEST(ScaledLength, RoundsHalfUp) {
    EXPECT_EQ(scaledLength(44, 1.0), 44);
    EXPECT_EQ(scaledLength(44, 1.25), 55);
    EXPECT_EQ(scaledLength(13, 1.5), 20);  // 19.5 rounds up
    EXPECT_EQ(scaledLength(18, 1.25), 23); // 22.5 rounds up
    EXPECT_EQ(scaledLength(610, 1.25), 763);
}

TEST(HostClientSize, Table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // clang-format off
    const struct {
        const char* name;
        LaunchOptions options;
        double scale;
        PixelSize size;
    } rows[] = {
        {"no parent at 1.0", {}, 1.0, {560, 760}},
        {"no parent at 1.25", {}, 1.25, {700, 950}},
        {"no parent at 1.5", {}, 1.5, {840, 1140}},
        {"no parent at 2.0", {}, 2.0, {1120, 1520}},
        {"parent 700", withParent(0, 0, 800, 700), 1.0, {560, 610}},
        {"parent 500 raised", withParent(0, 0, 800, 500), 1.0, {560, 520}},
        {"parent 1200 lowered", withParent(0, 0, 800, 1200), 1.0, {560, 900}},
        {"parent 700.9 truncated before scaling", withParent(0, 0, 800, 700.9), 1.0, {560, 610}},
        // The parent's height is in screen pixels: never a client area taller than the parent at any scale.
        {"parent 1000 px at 1.25", withParent(0, 0, 800, 1000), 1.25, {700, 888}},
        {"parent 1001 px at 1.25 truncated after dividing", withParent(0, 0, 800, 1001), 1.25, {700, 888}},
        {"parent 800 px at 1.5 raised", withParent(0, 0, 800, 800), 1.5, {840, 780}},
        {"parent 1200 px at 1.5", withParent(0, 0, 800, 1200), 1.5, {840, 1065}},
        {"parent 2400 px at 1.5 lowered", withParent(0, 0, 800, 2400), 1.5, {840, 1350}},
        {"parent 1200 px at 2.0 raised", withParent(0, 0, 800, 1200), 2.0, {1120, 1040}},
        {"parent 1400 px at 2.0", withParent(0, 0, 800, 1400), 2.0, {1120, 1220}},
        {"parent NaN height", withParent(0, 0, 800, nan), 1.0, {560, 520}},
        {"parent infinite height", withParent(0, 0, 800, INFINITY), 1.0, {560, 900}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scaledSize(hostClientLogicalSize(row.options, row.scale), row.scale), row.size);
    }
}

TEST(PlaceOuterRect, Table) {
    const PixelSize screen{1920, 1080};
    const ScreenEdges whole{0, 0, 1920, 1080};
    const ScreenEdges withTaskbar{0, 0, 1920, 1040};
    // clang-format off
    const struct {
        const char* name;
        LaunchOptions options;
        PixelSize outer;
        ScreenEdges work;
        PixelRect rect;
    } rows[] = {
        {"centred on screen", {}, {566, 789}, whole, {677, 145, 566, 789}},
        {"odd sizes divide toward zero", {}, {567, 791}, whole, {676, 144, 567, 791}},
        {"taller than work area: cut to it, top at its top", {}, {846, 1169}, withTaskbar, {537, 0, 846, 1040}},
        {"centred on parent", withParent(100, 100, 800, 700), {566, 639}, whole, {217, 131, 566, 639}},
        {"parent centre truncated", withParent(100.9, 100.9, 801, 701), {566, 639}, whole, {218, 132, 566, 639}},
        {"parent right of work area", withParent(1800, 200, 600, 700), {566, 639}, whole, {1354, 231, 566, 639}},
        {"parent left of work area", withParent(-1500, 200, 600, 700), {566, 639}, whole, {0, 231, 566, 639}},
        {"parent below work area", withParent(100, 1000, 600, 700), {566, 639}, withTaskbar, {117, 401, 566, 639}},
        {"work area offset", withParent(-3000, -3000, 10, 10), {566, 639}, {100, 50, 1920, 1080},
         {100, 50, 566, 639}},
        {"parent at the limits", withParent(1e300, -1e300, 1e300, 1e300), {566, 639}, whole, {1354, 0, 566, 639}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(placeOuterRect(row.options, row.outer, screen, row.work), row.rect);
    }
}

// Desktops of several monitors, as Windows numbers them: the primary one's top left is (0, 0), the others
// around it, at negative coordinates to its left or above. The work area passed is that of the monitor
// nearest the parent's centre, which the system picks.
TEST(PlaceOuterRect, SeveralMonitors) {
    const PixelSize primary{1920, 1080};
    const ScreenEdges primaryWork{0, 0, 1920, 1040};
    const ScreenEdges rightWork{1920, 0, 3840, 1040};
    const ScreenEdges leftWork{-1920, 0, 0, 1040};
    const ScreenEdges aboveWork{0, -1080, 1920, -40};
    const PixelSize outer{566, 639};
    // clang-format off
    const struct {
        const char* name;
        LaunchOptions options;
        PixelSize outer;
        PixelSize screen;
        ScreenEdges work;
        PixelRect rect;
    } rows[] = {
        {"parent on the right-hand monitor", withParent(2400, 100, 800, 700), outer, primary, rightWork,
         {2517, 131, 566, 639}},
        {"parent at the right-hand monitor's right edge", withParent(3500, 100, 800, 700), outer, primary,
         rightWork, {3274, 131, 566, 639}},
        {"parent on a left-hand monitor, at negative x", withParent(-1500, 200, 800, 700), outer, primary,
         leftWork, {-1383, 231, 566, 639}},
        {"parent at a left-hand monitor's left edge", withParent(-2000, 200, 400, 700), outer, primary,
         leftWork, {-1920, 231, 566, 639}},
        {"parent on a monitor above, at negative y", withParent(300, -1000, 800, 900), outer, primary, aboveWork,
         {417, -869, 566, 639}},
        {"parent straddling two, centre on the right-hand one", withParent(1500, 100, 1000, 700), outer, primary,
         rightWork, {1920, 131, 566, 639}},
        {"parent straddling two, centre on the primary", withParent(1000, 100, 1000, 700), outer, primary,
         primaryWork, {1217, 131, 566, 639}},
        {"parent taller than its monitor's work area", withParent(2000, -200, 800, 2400), {846, 1381}, primary,
         rightWork, {1977, 0, 846, 1040}},
        {"primary on the right, parent on the left-hand one", withParent(-1700, 50, 1200, 900), outer, primary,
         leftWork, {-1383, 181, 566, 639}},
        {"primary on the right, no parent: on the primary", {}, outer, primary, primaryWork,
         {677, 220, 566, 639}},
        // A 1366x768 laptop with its taskbar, no parent: 560x760 logical and a 31-pixel frame at 100 %,
        // 700x950 and a 37-pixel frame at 125 %.
        {"1366x768 at 100 %", {}, {566, 791}, {1366, 768}, {0, 0, 1366, 728}, {400, 0, 566, 728}},
        {"1366x768 at 125 %", {}, {708, 987}, {1366, 768}, {0, 0, 1366, 728}, {329, 0, 708, 728}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(placeOuterRect(row.options, row.outer, row.screen, row.work), row.rect);
    }
}

// A laptop beside a monitor of another scale, as a per-monitor aware process sees them: each monitor has its
// own effective DPI, the parent's numbers are physical pixels, and the window starts at the DPI of the
// monitor it goes to (the system picks the one nearest the parent's centre; its DPI and work area are the
// inputs). Frames as Windows 10 draws a caption-and-system-menu window: 8 pixels a side and a 31-pixel top at
// 96 DPI.
TEST(PlaceAtStart, MonitorsOfTwoScales) {
    const ScreenEdges frame96{-8, -31, 8, 8};
    const ScreenEdges frame144{-11, -45, 11, 11};
    const ScreenEdges frame120{-9, -38, 9, 9};
    const ScreenEdges frame192{-14, -58, 14, 14};
    // A 1920x1080 primary at 96 DPI with a 2880x1800 laptop panel at 144 DPI to its right, and the reverse.
    const PixelSize primary96{1920, 1080};
    const ScreenEdges work96{0, 0, 1920, 1040};
    const ScreenEdges laptopRight{1920, 0, 4800, 1740};
    const PixelSize primary144{2880, 1800};
    const ScreenEdges work144{0, 0, 2880, 1740};
    const ScreenEdges monitorRight{2880, 0, 4800, 1040};
    // clang-format off
    const struct {
        const char* name;
        LaunchOptions options;
        std::uint32_t dpi;
        ScreenEdges frame;
        PixelSize screen;
        ScreenEdges work;
        StartPlacement start;
    } rows[] = {
        {"96 primary, no parent", {}, 96, frame96, primary96, work96, {1.0, {560, 760}, {672, 140, 576, 799}}},
        {"96 primary, parent on it", withParent(200, 100, 1000, 800), 96, frame96, primary96, work96,
         {1.0, {560, 710}, {412, 126, 576, 749}}},
        // 1200 physical pixels are 800 logical ones at 144 DPI: 710 logical, 1065 pixels high.
        {"parent on the 144 laptop beside a 96 primary", withParent(2400, 100, 1400, 1200), 144, frame144,
         primary96, laptopRight, {1.5, {560, 710}, {2669, 140, 862, 1121}}},
        {"the same parent on the 96 primary: its height read at 96", withParent(200, 100, 1400, 1200), 96,
         frame96, primary96, work96, {1.0, {560, 900}, {612, 101, 576, 939}}},
        {"144 primary, no parent", {}, 144, frame144, primary144, work144,
         {1.5, {560, 760}, {1009, 302, 862, 1196}}},
        {"144 primary, parent on the 96 monitor to its right", withParent(3000, 100, 1200, 900), 96, frame96,
         primary144, monitorRight, {1.0, {560, 810}, {3312, 126, 576, 849}}},
        {"parent on a 192 monitor beside a 120 primary", withParent(2000, 0, 1600, 2000), 192, frame192,
         {2400, 1350}, {1920, 0, 5760, 2100}, {2.0, {560, 900}, {2226, 64, 1148, 1872}}},
        {"120 primary, parent on it, 1000 physical pixels high", withParent(100, 100, 1000, 1000), 120,
         frame120, {2400, 1350}, {0, 0, 2400, 1310}, {1.25, {560, 710}, {241, 133, 718, 935}}},
        {"a tall parent on the 144 laptop: 900 logical, pulled up into its work area", withParent(2000, -100, 1400, 3000), 144,
         frame144, primary96, laptopRight, {1.5, {560, 900}, {2269, 334, 862, 1406}}},
        {"a DPI that could not be read counts as 96", {}, 0, frame96, primary96, work96,
         {1.0, {560, 760}, {672, 140, 576, 799}}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartPlacement got = placeAtStart(row.options, row.dpi, row.frame, row.screen, row.work);
        EXPECT_EQ(got.scale, row.start.scale);
        EXPECT_EQ(got.logicalClient, row.start.logicalClient);
        EXPECT_EQ(got.outer, row.start.outer);
    }
}

// The size the window asks for when Windows is about to move it to another DPI (and the one it keeps on its
// monitor): its logical client area at that DPI, rounded half up, with that DPI's frame around it. Frames as
// in the test above.
TEST(OuterSizeAtDpi, Table) {
    const ScreenEdges frame96{-8, -31, 8, 8};
    const ScreenEdges frame120{-9, -38, 9, 9};
    const ScreenEdges frame144{-11, -45, 11, 11};
    const ScreenEdges frame168{-12, -51, 12, 12};
    const ScreenEdges frame192{-14, -58, 14, 14};
    // clang-format off
    const struct {
        const char* name;
        PixelSize logical;
        std::uint32_t dpi;
        ScreenEdges frame;
        PixelSize outer;
    } rows[] = {
        {"560 x 760 at 96", {560, 760}, 96, frame96, {576, 799}},
        {"560 x 760 at 120", {560, 760}, 120, frame120, {718, 997}},
        {"560 x 760 at 144", {560, 760}, 144, frame144, {862, 1196}},
        {"560 x 760 at 168", {560, 760}, 168, frame168, {1004, 1393}},
        {"560 x 760 at 192", {560, 760}, 192, frame192, {1148, 1592}},
        {"a parent's 710 at 144", {560, 710}, 144, frame144, {862, 1121}},
        {"711 at 120: 888.75 rounds up", {560, 711}, 120, frame120, {718, 936}},
        {"713 at 168: 1247.75 rounds up, 560 exact", {560, 713}, 168, frame168, {1004, 1311}},
        {"a DPI that could not be read counts as 96", {560, 760}, 0, frame96, {576, 799}},
        {"no frame", {560, 520}, 144, {}, {840, 780}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outerSizeAtDpi(row.logical, row.dpi, row.frame), row.outer);
    }
}

// A rectangle Windows suggests for a new DPI, or the window where a changed desktop left it, on the work area
// of the monitor it is on now.
TEST(KeepInWorkArea, Table) {
    const ScreenEdges laptop{1920, 0, 4800, 1740};
    const ScreenEdges primary{0, 0, 1920, 1040};
    // clang-format off
    const struct {
        const char* name;
        PixelRect rect;
        ScreenEdges work;
        PixelRect kept;
    } rows[] = {
        {"inside stays", {2100, 100, 862, 1121}, laptop, {2100, 100, 862, 1121}},
        {"past the right edge", {4200, 100, 862, 1121}, laptop, {3938, 100, 862, 1121}},
        {"past the bottom", {2100, 1000, 862, 1121}, laptop, {2100, 619, 862, 1121}},
        {"left of the work area", {1500, 100, 862, 1121}, laptop, {1920, 100, 862, 1121}},
        {"above it", {2100, -300, 862, 1121}, laptop, {2100, 0, 862, 1121}},
        {"taller than it: cut, top at its top", {300, 200, 862, 1400}, primary, {300, 0, 862, 1040}},
        {"wider than it: left edge wins", {-100, 0, 2000, 900}, primary, {0, 0, 2000, 900}},
        {"half off a monitor at negative x", {-2300, 100, 576, 799}, {-1920, 0, 0, 1040},
         {-1920, 100, 576, 799}},
        {"at the limits", {INT32_MAX - 10, INT32_MIN, 576, 799}, primary, {1344, 0, 576, 799}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keepInWorkArea(row.rect, row.work), row.kept);
    }
}

TEST(ParentCentre, TruncatesAndSaturates) {
    EXPECT_EQ(parentCentre({-1500, 200, 801, 700}), (PixelPoint{-1099, 550}));
    EXPECT_EQ(parentCentre({100.9, -100.9, 1, 1}), (PixelPoint{101, -100}));
    EXPECT_EQ(parentCentre({1e300, -1e300, 0, 0}), (PixelPoint{INT32_MAX, INT32_MIN}));
}

TEST(ParentRectOf, WindowRectangle) {
    ParentRect rect = parentRectOf({-1500, 200, -700, 900});
    EXPECT_EQ((std::vector<double>{rect.left, rect.top, rect.width, rect.height}),
              (std::vector<double>{-1500, 200, 800, 700}));
    // The width of a rectangle across the whole coordinate range does not wrap around.
    rect = parentRectOf({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    EXPECT_EQ((std::vector<double>{rect.left, rect.top, rect.width, rect.height}),
              (std::vector<double>{-2147483648.0, -2147483648.0, 4294967295.0, 4294967295.0}));
}

// A minimised parent's restored rectangle, from GetWindowPlacement's numbers and its monitor.
TEST(RestoredWindowRect, Table) {
    const ScreenEdges normal{100, 50, 900, 650};
    const ScreenEdges primary{0, 0, 1920, 1080};
    // clang-format off
    const struct {
        const char* name;
        ScreenEdges normal;
        bool workspace;
        bool maximized;
        ScreenEdges monitor;
        ScreenEdges work;
        ScreenEdges restored;
    } rows[] = {
        {"taskbar at the bottom: workspace and screen agree", normal, true, false, primary, {0, 0, 1920, 1040},
         normal},
        {"taskbar at the top: 40 lower on the screen", normal, true, false, primary, {0, 40, 1920, 1080},
         {100, 90, 900, 690}},
        {"taskbar at the left: 60 further right", normal, true, false, primary, {60, 0, 1920, 1080},
         {160, 50, 960, 650}},
        {"taskbar at the right: no shift", normal, true, false, primary, {0, 0, 1860, 1080}, normal},
        {"monitor left of the primary, its taskbar at its left: shifted by the taskbar, not the monitor's place",
         {-1500, 100, -700, 700}, true, false, {-1920, 0, 0, 1080}, {-1860, 0, 0, 1080}, {-1440, 100, -640, 700}},
        {"monitor above the primary, its taskbar at its top", {100, -900, 900, -300}, true, false,
         {0, -1080, 1920, 0}, {0, -1040, 1920, 0}, {100, -860, 900, -260}},
        {"tool window: already screen coordinates", normal, false, false, primary, {0, 40, 1920, 1080}, normal},
        {"maximised before it was minimised: its monitor's work area", normal, true, true,
         {1920, 0, 4480, 1440}, {1920, 0, 4480, 1392}, {1920, 0, 4480, 1392}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(restoredWindowRect(row.normal, row.workspace, row.maximized, row.monitor, row.work),
                  row.restored);
    }
}

TEST(LayoutFooter, WorkedExamples) {
    // clang-format off
    const struct {
        const char* name;
        PixelSize client;
        double scale;
        FooterLayout layout;
    } rows[] = {
        {"scale 1.0", {560, 760}, 1.0, {{0, 0, 560, 716}, {464, 724, 80, 28}, {16, 729, 432, 18}}},
        {"scale 1.25", {700, 950}, 1.25, {{0, 0, 700, 895}, {580, 905, 100, 35}, {20, 911, 540, 23}}},
        {"scale 1.5", {840, 1140}, 1.5, {{0, 0, 840, 1074}, {696, 1086, 120, 42}, {24, 1094, 648, 27}}},
        {"scale 2.0", {1120, 1520}, 2.0, {{0, 0, 1120, 1432}, {928, 1448, 160, 56}, {32, 1458, 864, 36}}},
        {"client cut by the system", {840, 1049}, 1.5, {{0, 0, 840, 983}, {696, 995, 120, 42}, {24, 1003, 648, 27}}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FooterLayout got = layoutFooter(row.client, row.scale, 44, 0, false);
        EXPECT_EQ(got.browserView, row.layout.browserView);
        EXPECT_EQ(got.closeButton, row.layout.closeButton);
        EXPECT_EQ(got.footerLabel, row.layout.footerLabel);
    }
}

// The Close button takes the width its word needs (measured in pixels at the window's DPI), growing to the
// left from where its right edge has always been, never narrower than it was; the label gives up what the
// button takes. A right-to-left language mirrors both and leaves the view.
TEST(LayoutFooter, TheWordsWidthAndDirection) {
    // clang-format off
    const struct {
        const char* name;
        PixelSize client;
        double scale;
        std::int32_t closeWordWidth;
        bool rightToLeft;
        FooterLayout layout;
    } rows[] = {
        {"a short word keeps the button's width", {560, 760}, 1.0, 52, false,
         {{0, 0, 560, 716}, {464, 724, 80, 28}, {16, 729, 432, 18}}},
        {"a word exactly as wide", {560, 760}, 1.0, 80, false,
         {{0, 0, 560, 716}, {464, 724, 80, 28}, {16, 729, 432, 18}}},
        {"a wider word at 1.0", {560, 760}, 1.0, 101, false,
         {{0, 0, 560, 716}, {443, 724, 101, 28}, {16, 729, 411, 18}}},
        {"a wider word at 1.25: the right edge stays", {700, 950}, 1.25, 130, false,
         {{0, 0, 700, 895}, {550, 905, 130, 35}, {20, 911, 510, 23}}},
        {"the same word measured at 1.5 is no wider than the button there", {840, 1140}, 1.5, 118, false,
         {{0, 0, 840, 1074}, {696, 1086, 120, 42}, {24, 1094, 648, 27}}},
        {"a word wider than the bar: cut to the bar, no label left", {560, 760}, 1.0, 1000, false,
         {{0, 0, 560, 716}, {16, 724, 528, 28}, {16, 729, 0, 18}}},
        {"a width that could not be measured", {560, 760}, 1.0, -5, false,
         {{0, 0, 560, 716}, {464, 724, 80, 28}, {16, 729, 432, 18}}},
        {"right to left at 1.0", {560, 760}, 1.0, 0, true,
         {{0, 0, 560, 716}, {16, 724, 80, 28}, {112, 729, 432, 18}}},
        {"right to left with a wider word at 1.25", {700, 950}, 1.25, 130, true,
         {{0, 0, 700, 895}, {20, 905, 130, 35}, {170, 911, 510, 23}}},
        {"right to left at 1.5, client cut by the system", {840, 1049}, 1.5, 0, true,
         {{0, 0, 840, 983}, {24, 995, 120, 42}, {168, 1003, 648, 27}}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FooterLayout got = layoutFooter(row.client, row.scale, 44, row.closeWordWidth, row.rightToLeft);
        EXPECT_EQ(got.browserView, row.layout.browserView);
        EXPECT_EQ(got.closeButton, row.layout.closeButton);
        EXPECT_EQ(got.footerLabel, row.layout.footerLabel);
    }
}

} // namespace
