// Text entities drawn on the real OpenGL device, headless, and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/text/mini_vec_draw.h"
#include "game/model/ent_text.h"
#include "game/model/ent_text_teletype.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

using KS50::test::RendererOnDeviceTest;

// Draws text entities in one 320 x 200 frame, reads the pixels back and reduces them to the
// rectangle and brightest colour of what was lit. The tests compare such rectangles, with some
// slack for glyph shapes, instead of matching exact images.
class EntTextGl
    : public RendererOnDeviceTest<KS50::testing_textures::TTextureTestOfSize<320, 200>> {
protected:
    void SetUp() override {
        RendererOnDeviceTest::SetUp();
        // The text drawer calibrates outside a frame, as start-up makes it.
        ASSERT_NE(KS50::TLhMiniVecDraw::Instance(), nullptr);
    }
    // Releases the text drawer before the base class tears down, the reverse of the order in
    // SetUp.
    void TearDown() override {
        KS50::TLhMiniVecDraw::DestroyInstance();
        RendererOnDeviceTest::TearDown();
    }

    template <typename F>
    std::vector<uint32_t> DrawFrame(F draw) {
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        // The black clear leaves the pixels lit by `draw` as the only ones above the threshold in
        // Lit, and wipes what an earlier frame left.
        device_->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000u, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        draw();
        renderer_->End2d();
        std::vector<uint32_t> pixels = ReadBack();
        renderer_->EndDraw();
        return pixels;
    }

    // The box around every pixel brighter than `threshold` in any channel.
    struct lit_box {
        // Starts inside out, so the first lit pixel sets all four edges. With nothing lit, count
        // stays 0 and the edges mean nothing, so the tests assert on count first.
        int left = kWidth, top = kHeight, right = -1, bottom = -1, count = 0;
        uint32_t brightest = 0;
    };
    static lit_box Lit(const std::vector<uint32_t>& pixels, uint32_t threshold = 0x40) {
        lit_box box;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t p = pixels[y * kWidth + x];
                // The strongest channel decides, so pure red text counts as fully as white. Alpha
                // is ignored.
                const uint32_t level = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
                if (level <= threshold) {
                    continue;
                }
                ++box.count;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                if (level > std::max({(box.brightest >> 16) & 0xFF, (box.brightest >> 8) & 0xFF,
                                      box.brightest & 0xFF})) {
                    box.brightest = p;
                }
            }
        }
        return box;
    }

    std::vector<uint32_t> ReadBack() {
        return port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
    }
};

TEST_F(EntTextGl, DrawsItsTextInsideTheBoxAroundItsPosition) {
    ent_text text;
    text_spec layout;
    layout.text = "Headless";
    layout.width = 200;
    layout.height = 40;
    layout.font_size = 24;
    layout.color = 0xff0000;
    text.graphic_build(layout);
    text.pos_set(160, 100);
    const lit_box box = Lit(DrawFrame([&] { text.draw(); }));
    // Stops here if almost nothing was drawn, since the edge checks below need a real box.
    ASSERT_GT(box.count, 50);
    // Inside the 200 x 40 box centred on (160, 100).
    EXPECT_GE(box.left, 60);
    // 160 + 100 = 260 is the first column past the box, hence the strict comparison; the bottom
    // edge follows the same rule with 100 + 20 = 120.
    EXPECT_LT(box.right, 260);
    EXPECT_GE(box.top, 80);
    EXPECT_LT(box.bottom, 120);
    // Centred both ways, as the default alignment asks.
    EXPECT_NEAR((box.left + box.right) / 2.0, 160, 3);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 100, 4);
    // In the entity's colour.
    EXPECT_GT((box.brightest >> 16) & 0xFF, 0xC0u);
    EXPECT_LT((box.brightest >> 8) & 0xFF, 0x20u);
    EXPECT_LT(box.brightest & 0xFF, 0x20u);

    // Moving the entity moves the text with it.
    text.pos_set(160, 40);
    const lit_box moved = Lit(DrawFrame([&] { text.draw(); }));
    // The position went from y 100 to 40, so the top edge rises by exactly 60 rows while x stays
    // the same.
    EXPECT_EQ(moved.top, box.top - 60);
    EXPECT_EQ(moved.left, box.left);
}

TEST_F(EntTextGl, TeletypeShowsOnlyWhatItRevealed) {
    ent_text_teletype typer;
    text_spec layout;
    layout.text = "MMMMMMMM";
    layout.width = 300;
    layout.height = 40;
    // Left alignment pins the first letter, so the left edges of the partial and the full text can
    // be compared.
    layout.align = kAlignLeft | kAlignVCenter;
    layout.font_size = 24;
    typer.graphic_build(layout);
    const lit_box first = Lit(DrawFrame([&] { typer.draw_after(0.02f, 160, 100); }));
    ASSERT_GT(first.count, 10);
    // These draws only advance the reveal; DrawFrame clears before the next readback. With the
    // framed draws before and after, that makes nine steps for eight letters, one to spare.
    for (int i = 0; i < 7; ++i) {
        typer.draw_after(0.02f, 160, 100);
    }
    const lit_box full = Lit(DrawFrame([&] { typer.draw_after(0.02f, 160, 100); }));
    EXPECT_EQ(first.left, full.left);
    // Eight letters reach about eight times as far as one.
    const int one = first.right - first.left;
    // The letters are all alike, so width and lit pixels grow evenly; asking for six times instead
    // of eight leaves room for spacing and edge smoothing.
    EXPECT_GT(full.right - full.left, 6 * one);
    EXPECT_GT(full.count, 6 * first.count);
}

}  // namespace
