// The window system's frame through the renderer: the frame brackets, the root screen's clear
// and the root screen taking the viewport's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/render/color.h"
#include "core/render/renderer.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "tests/core/render/sized_texture.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/platform/render/renderer_fixture.h"

namespace KS50::test {
namespace {

// Draws frames through a window manager and reads the result from the device's record of calls.
// Windows made with new are handed to the manager or to a parent and are never deleted by the
// tests.
class WindowDrawingTest : public RendererTest {
protected:
    // Whether a draw's vertices carry the colour as packed ARGB (memory order B, G, R, A).
    static bool CarriesColour(const port::gfx::test::RecordedDraw& draw, uint32_t argb) {
        // Opaque red, 0xFFFF0000, becomes the bytes 00 00 FF FF.
        const uint8_t bytes[4] = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16),
                                  uint8_t(argb >> 24)};
        // Searches at every offset, so it needs no knowledge of the vertex layout; the same four
        // bytes in another field would match as well.
        return std::search(draw.vertices.begin(), draw.vertices.end(), bytes, bytes + 4) !=
               draw.vertices.end();
    }

    // Declared before windows_, so the services are there when the manager is built and outlast
    // it.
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
    // The screen has no children, so the one draw is its clear.
    ASSERT_EQ(device_.draws.size(), 1u);
    EXPECT_TRUE(CarriesColour(device_.draws[0], 0xFFFF0000u));
    EXPECT_FALSE(renderer_->IsDrawing());
}

// The dialog stays on top in all three rows, so a screen that clears just while on top draws
// nothing. The last row shows that "never" wins over "always". The dialog itself adds no draw,
// which is why the counts can be 0.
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
        // The record adds up over frames; without this a later row would count the fill of the
        // first.
        device_.ClearRecord();
        windows_.Draw();
        EXPECT_EQ(device_.draws.size(), c.fills) << c.clearAlways << c.neverClear;
    }
}

// An overlay that notes each draw: where it went and whether a 2D section was open around it.
class TOverlayProbe : public testing_render::TSizedTexture {
public:
    TOverlayProbe() : TSizedTexture(64, 48) {}
    // Takes notes and sends nothing to the device.
    void Draw(const TDrawParams& params) override {
        ++draws;
        in2d = TRenderer::Get()->IsIn2d();
        alpha = params.alpha;
        flags = params.flags;
    }
    int draws = 0;
    bool in2d = false;
    float alpha = 0.0f;
    int flags = 0;
};

TEST_F(WindowDrawingTest, TheScreenOverlayDrawsAtTheOriginEvenWhenTheScreenNeverClears) {
    auto* screen = new TScreen;
    windows_.SetRootWindow(screen);
    screen->SetNeverClear(true);
    windows_.Draw();
    // Establishes that this screen draws nothing by itself, so what follows is the overlay's
    // doing.
    EXPECT_TRUE(device_.draws.empty());

    auto overlay = std::make_shared<TOverlayProbe>();
    windows_.SetScreenOverlay(overlay);
    ASSERT_TRUE(windows_.Draw());
    EXPECT_EQ(overlay->draws, 1);
    EXPECT_TRUE(overlay->in2d);
    EXPECT_EQ(overlay->alpha, 1.0f);
    EXPECT_EQ(overlay->flags, kDrawHotSpot);
    // The 2D section that was open around the overlay has been closed again by the end of the
    // frame.
    EXPECT_FALSE(renderer_->IsIn2d());

    windows_.SetScreenOverlay(nullptr);
    windows_.Draw();
    // The test's own shared pointer keeps the probe alive after the manager lets go, so its count
    // can still be read: no further draw.
    EXPECT_EQ(overlay->draws, 1);
}

TEST_F(WindowDrawingTest, AFrameThatCannotBeginDrawsNothing) {
    windows_.SetRootWindow(new TScreen);
    // Makes the device's BeginScene report a lost device. Draw must then return false and leave no
    // half-open frame.
    device_.failures["BeginScene"] = port::gfx::Result::DeviceLost;
    EXPECT_FALSE(windows_.Draw());
    EXPECT_TRUE(device_.draws.empty());
    EXPECT_FALSE(renderer_->IsDrawing());
}

// Notes its name and the clip rectangle it is drawn with.
class TClipProbe : public TWindow {
public:
    // The rectangle is relative to the parent, while the clip noted in Draw is in screen
    // coordinates. The list is borrowed and must outlive the window.
    TClipProbe(std::vector<std::pair<char, TRect>>* seen, char name, const TRect& rect)
        : seen_(seen), name_(name) {
        SetPosition(rect.left, rect.top);
        SetSize(rect.Width(), rect.Height());
    }
    void Draw() override { seen_->push_back({name_, TRenderer::Get()->GetClipRect()}); }

private:
    std::vector<std::pair<char, TRect>>* seen_;
    char name_;
};

TEST_F(WindowDrawingTest, TreesDrawClippedToEachWindowTopmostLast) {
    std::vector<std::pair<char, TRect>> seen;
    TClipProbe parent(&seen, 'p', TRect(100, 100, 300, 300));
    // Lands at 250 to 350 on the screen and is cut at p's edge, 300.
    auto* below = new TClipProbe(&seen, 'b', TRect(150, 150, 250, 250));  // reaches past p
    parent.AdoptChild(below, false);
    auto* above = new TClipProbe(&seen, 'a', TRect(10, 10, 20, 20));
    parent.AdoptChild(above, false);
    above->AdoptChild(new TClipProbe(&seen, 'c', TRect(0, 0, 5, 5)), false);
    // Lands at x 600 to 610, past p's right edge at 300, so its Draw is never called and 'o' is
    // missing from the list.
    parent.AdoptChild(new TClipProbe(&seen, 'o', TRect(500, 0, 510, 10)), false);  // outside
    parent.AdoptChild(new TModalWindow, false);  // the window manager draws modal windows

    // DrawTree is called directly here, without the window manager's Draw around it, so the test
    // must open and close the frame itself.
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    EXPECT_TRUE(parent.DrawTree(0));
    renderer_->EndDraw();
    // Parents come before their children, and siblings in the order they were adopted. 'c' is
    // offset by both ancestors: 100 + 10 + 0 = 110.
    EXPECT_EQ(seen, (std::vector<std::pair<char, TRect>>{{'p', TRect(100, 100, 300, 300)},
                                                         {'b', TRect(250, 250, 300, 300)},
                                                         {'a', TRect(110, 110, 120, 120)},
                                                         {'c', TRect(110, 110, 115, 115)}}));
    // The clip and viewport stacks are back where they were.
    EXPECT_EQ(renderer_->GetClipRect(), TRect(0, 0, kWidth, kHeight));

    seen.clear();
    parent.SetFlags(parent.GetFlags() & ~kWindowVisible);
    // A hidden window takes its whole tree with it: no child is drawn either.
    EXPECT_FALSE(parent.DrawTree(0));
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace KS50::test
