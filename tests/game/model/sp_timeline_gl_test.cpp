// A timeline read from Lua with a picture track, drawn on the real OpenGL device, headless,
// and read back: the picture loads by name, shows only inside its window, and follows its
// position and alpha keys and the timeline's offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/image/image_files.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/path_helper.h"
#include "game/model/sp_timeline.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

using KS50::test::RendererOnDeviceTest;
using KS50::testing_images::Bgra;
using KS50::testing_images::Plain;
using KS50::testing_images::TImage;

class TimelineGl
    : public RendererOnDeviceTest<KS50::testing_textures::TTextureTestOfSize<200, 120>> {
protected:
    void SetUp() override {
        RendererOnDeviceTest::SetUp();
        path_helper::reset();
        const TImage white = Plain(10, 10, Bgra(255, 255, 255, 255));
        ASSERT_TRUE(KS50::SavePngImage("user:dot.png", white.width, white.height, white.width * 4,
                                       white.Bytes()));
    }
    void TearDown() override {
        path_helper::reset();
        RendererOnDeviceTest::TearDown();
    }

    // The timeline at time t, drawn; the red channel of the pixel at (x, y).
    int RedAt(sp_timeline& timeline, float t, int x, int y) {
        timeline.rewind();
        timeline.advance(t);
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000u, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        timeline.draw();
        renderer_->End2d();
        renderer_->EndDraw();
        const std::vector<uint32_t> pixels =
            port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
        return static_cast<int>((pixels[y * kWidth + x] >> 16) & 0xFF);
    }
};

TEST_F(TimelineGl, APictureTrackDrawsInsideItsWindowAtItsKeysAndTheOffset) {
    KS50::TScript script;
    script.DoLuaString(
        "d = {{gfx = 'user:dot.png', show = {{1, 3}},"
        "      params = {{t = 0, x = 20, y = 30, sx = 1, sy = 1, a = 0},"
        "                {t = 2, x = 60, y = 30, sx = 1, sy = 1, a = 1}}}}");
    sp_timeline timeline;
    timeline.load(*script.GetGlobalTable("d"));
    ASSERT_EQ(timeline.tracks.size(), 1u);
    timeline.offset_set(100, 50);

    // Before the window nothing; at 1 s half way, at half alpha; at 2 s at the last key.
    EXPECT_EQ(RedAt(timeline, 0.5f, 130, 80), 0);
    EXPECT_NEAR(RedAt(timeline, 1, 140, 80), 127, 3);
    EXPECT_EQ(RedAt(timeline, 1, 160, 80), 0);
    EXPECT_GE(RedAt(timeline, 2, 160, 80), 250);
}

}  // namespace
