// The window system's frame through the renderer: the frame brackets, the root screen's clear
// and the root screen taking the viewport's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/render/color.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/platform/render/renderer_fixture.h"

namespace KS50::test {
namespace {

class WindowDrawingTest : public RendererTest {
protected:
    // Whether a draw's vertices carry the colour as packed ARGB (memory order B, G, R, A).
    static bool CarriesColour(const port::gfx::test::RecordedDraw& draw, uint32_t argb) {
        const uint8_t bytes[4] = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16),
                                  uint8_t(argb >> 24)};
        return std::search(draw.vertices.begin(), draw.vertices.end(), bytes, bytes + 4) !=
               draw.vertices.end();
    }

    FakePlatformServices platform_;
    TWindowManager windows_;
};

TEST_F(WindowDrawingTest, RootScreenTakesTheViewportAndClearsItEveryFrame) {
    auto* screen = new TScreen;
    windows_.SetRootWindow(screen);
    EXPECT_EQ(screen->GetWidth(), kWidth);
    EXPECT_EQ(screen->GetHeight(), kHeight);
    screen->SetColor(TColor(1.0f, 0.0f, 0.0f, 1.0f));

    ASSERT_TRUE(windows_.Draw());
    EXPECT_EQ(device_.Count("BeginScene"), 1u);
    EXPECT_EQ(device_.Count("EndScene"), 1u);
    ASSERT_EQ(device_.draws.size(), 1u);
    EXPECT_TRUE(CarriesColour(device_.draws[0], 0xFFFF0000u));
    EXPECT_FALSE(renderer_->IsDrawing());
}

TEST_F(WindowDrawingTest, ClearingFollowsTheScreensSwitches) {
    auto* screen = new TScreen;
    windows_.SetRootWindow(screen);
    auto* dialog = new TModalWindow;
    dialog->SetSize(100, 100);
    windows_.PushModal(dialog);
    const struct {
        bool clearAlways;
        bool neverClear;
        size_t fills;
    } cases[] = {
        {true, false, 1},   // cleared beneath a dialog too
        {false, false, 0},  // only while on top
        {true, true, 0},    // never
    };
    for (const auto& c : cases) {
        screen->SetClearAlways(c.clearAlways);
        screen->SetNeverClear(c.neverClear);
        device_.ClearRecord();
        windows_.Draw();
        EXPECT_EQ(device_.draws.size(), c.fills) << c.clearAlways << c.neverClear;
    }
}

TEST_F(WindowDrawingTest, AFrameThatCannotBeginDrawsNothing) {
    windows_.SetRootWindow(new TScreen);
    device_.failures["BeginScene"] = port::gfx::Result::DeviceLost;
    EXPECT_FALSE(windows_.Draw());
    EXPECT_TRUE(device_.draws.empty());
    EXPECT_FALSE(renderer_->IsDrawing());
}

}  // namespace
}  // namespace KS50::test
