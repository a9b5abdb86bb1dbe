/*
 * Checks the display queries against the video driver that UseHeadlessVideo selects, so sizes are
 * tested as ranges and relations, not as fixed numbers. The last test passes no window and needs
 * no video set up first.
 */
#include "port/window/display_modes.h"

#include <gtest/gtest.h>

#include "tests/port/window/headless.h"

namespace port {
namespace {

TEST(DisplayModes, ListsSizedModesWithStorageBitsPerPixel) {
    port_test::UseHeadlessVideo();
    DisplayMode desktop;
    ASSERT_TRUE(GetDesktopMode(&desktop));
    EXPECT_GT(desktop.width, 0);
    EXPECT_GT(desktop.height, 0);
    // Every desktop format we may meet stores 16, 24 or 32 bits per pixel.
    EXPECT_TRUE(desktop.bitsPerPixel == 16 || desktop.bitsPerPixel == 24 ||
                desktop.bitsPerPixel == 32)
        << desktop.bitsPerPixel;

    const std::vector<DisplayMode> modes = ListDisplayModes();
    ASSERT_FALSE(modes.empty());
    for (const DisplayMode& mode : modes) {
        EXPECT_GT(mode.width, 0);
        EXPECT_GT(mode.height, 0);
        EXPECT_GT(mode.bitsPerPixel, 0);
    }
    // Index 99 stands for a display that is not there: the list comes back empty and the query
    // returns false, with no fallback to another display.
    EXPECT_TRUE(ListDisplayModes(99).empty());
    EXPECT_FALSE(GetDesktopMode(&desktop, 99));
}

TEST(DisplayModes, UsableAreaLiesInsideTheDesktop) {
    port_test::UseHeadlessVideo();
    DisplayMode desktop;
    Rect area;
    ASSERT_TRUE(GetDesktopMode(&desktop));
    ASSERT_TRUE(GetUsableDesktopArea(&area));
    EXPECT_GT(area.width, 0);
    // Equality is allowed because a desktop without panels is usable in full.
    EXPECT_LE(area.width, desktop.width);
    EXPECT_LE(area.height, desktop.height);
}

TEST(DisplayModes, FrameAllowanceWithoutAWindowIsTheClassicFrame) {
    EXPECT_EQ(WindowFrameAllowance(nullptr), (Size{12, 35}));
}

}  // namespace
}  // namespace port
