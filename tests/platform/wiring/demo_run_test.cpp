// The demo application run through the framework's main entry for a few frames: what it draws is
// read back from the back buffer before the last frame is shown.
#include <gtest/gtest.h>

#include "tests/platform/wiring/demo_app.h"
#include "platform/platform.h"
#include "tests/platform/wiring/run_fixture.h"

namespace wiring_test {
namespace {

// The sprite's flat centre (assets/demo/sprite.png, made by tools/make_demo_sprite.py).
constexpr uint32_t kSpriteFill = 0xFFF0A020u;
// The animated sheet's ring (assets/demo/spinner.png, made by tools/make_demo_sheet.py), the
// same in every frame; the frame's centre is transparent.
constexpr uint32_t kSheetRing = 0xFF40A0E0u;

Screen& LastFrame() {
    static Screen screen;
    return screen;
}
int& FramesSeen() {
    static int frames = 0;
    return frames;
}
void KeepFrame() {
    ++FramesSeen();
    LastFrame() = ReadBackBuffer();
}

// The device lost after the first frame: the later frames come from the reset device.
void LoseTheDeviceAfterTheFirstFrame() {
    KeepFrame();
    if (FramesSeen() == 1)
        KS50::TDeviceHost::Get()->SimulateDeviceLoss();
}

bool NearWhite(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) > 0xC0 && (pixel & 0xFF) > 0xC0;
}

void ExpectTextAndSprite(const Screen& screen) {
    ASSERT_GE(screen.width, demo::kGameWidth);
    ASSERT_GE(screen.height, demo::kGameHeight);
    const int x0 = demo::kSpriteX, y0 = demo::kSpriteY;
    // The sprite lands texel for texel: its flat centre, its transparent corners over the
    // clear colour.
    for (int d : {-8, 0, 8})
        EXPECT_EQ(screen.At(x0 + 32 + d, y0 + 32 - d), kSpriteFill) << d;
    EXPECT_EQ(screen.At(x0 + 1, y0 + 1), demo::kClearColor);
    EXPECT_EQ(screen.At(x0 + 62, y0 + 62), demo::kClearColor);

    // The animated sheet, placed by its frames' hot spot.
    EXPECT_EQ(screen.At(demo::kSheetX + 11, demo::kSheetY + 11), kSheetRing);
    EXPECT_EQ(screen.At(demo::kSheetX - 12, demo::kSheetY - 12), kSheetRing);
    EXPECT_EQ(screen.At(demo::kSheetX, demo::kSheetY), demo::kClearColor);

    // The line of text: white glyph pixels inside its box, none outside it.
    int lit = 0;
    for (int y = demo::kTextY; y < demo::kTextY + demo::kTextHeight; ++y) {
        for (int x = demo::kTextX; x < demo::kTextX + demo::kTextWidth; ++x)
            lit += NearWhite(screen.At(x, y));
    }
    EXPECT_GT(lit, 500);
    int stray = 0;
    for (int y = demo::kTextY + demo::kTextHeight + 10; y < demo::kSpriteY; ++y) {
        for (int x = 0; x < demo::kGameWidth; ++x)
            stray += screen.At(x, y) != demo::kClearColor;
    }
    EXPECT_EQ(stray, 0);
}

using DemoRun = FrameworkRun;

TEST_F(DemoRun, DrawsTextAndSpriteAndEndsAfterItsFrames) {
    FramesSeen() = 0;
    LastFrame() = Screen();
    const int code = demo::RunDemo("--multiple options=demoframes=3", &KeepFrame);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(FramesSeen(), 3);
    EXPECT_EQ(KS50::TPlatform::Get(), nullptr);
    ExpectTextAndSprite(LastFrame());
}

TEST_F(DemoRun, DrawsTheSameAfterADeviceReset) {
    FramesSeen() = 0;
    LastFrame() = Screen();
    const int code =
        demo::RunDemo("--multiple options=demoframes=4", &LoseTheDeviceAfterTheFirstFrame);
    EXPECT_EQ(code, 0);
    // The lost frame is skipped; its update is not run either.
    EXPECT_GE(FramesSeen(), 3);
    ExpectTextAndSprite(LastFrame());
}

}  // namespace
}  // namespace wiring_test
