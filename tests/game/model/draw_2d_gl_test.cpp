// The drawing helper on the real OpenGL device, headless, read back pixel by pixel.
#include "game/model/draw_2d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

using KS50::test::RendererOnDeviceTest;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kYellow = 0xFFFFFF00u;

class Draw2dGl : public RendererOnDeviceTest<KS50::testing_textures::TTextureTestOfSize<64, 48>> {
protected:
    // One frame cleared to `background`, drawn by `draw` through a prepared helper.
    template <typename F>
    std::vector<uint32_t> DrawFrame(F draw, uint32_t background = kBlack) {
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, port::gfx::clear::Target, background, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        draw_2d pen;
        pen.prepare();
        draw(pen);
        renderer_->End2d();
        renderer_->EndDraw();
        return port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
        return pixels[y * kWidth + x] | 0xFF000000u;
    }
};

TEST_F(Draw2dGl, AFrameOfThicknessFiveOnATwentyPixelSquareLeavesATenPixelHole) {
    const std::vector<uint32_t> pixels =
        DrawFrame([](draw_2d& pen) { pen.frame_pal(10, 10, 30, 30, 5, draw_2d::kRed); });
    // Along the middle row: outside, bar, hole, bar, outside.
    const std::vector<uint32_t> row = {At(pixels, 9, 20),  At(pixels, 10, 20), At(pixels, 14, 20),
                                       At(pixels, 15, 20), At(pixels, 24, 20), At(pixels, 25, 20),
                                       At(pixels, 29, 20), At(pixels, 30, 20)};
    EXPECT_EQ(row, (std::vector<uint32_t>{kBlack, kRed, kRed, kBlack, kBlack, kRed, kRed, kBlack}));
    // And down the middle column.
    EXPECT_EQ(At(pixels, 20, 12), kRed);
    EXPECT_EQ(At(pixels, 20, 15), kBlack);
    EXPECT_EQ(At(pixels, 20, 27), kRed);
    EXPECT_EQ(At(pixels, 20, 30), kBlack);
}

TEST_F(Draw2dGl, PaletteThreeDrawsNothingVisible) {
    const std::vector<uint32_t> pixels = DrawFrame(
        [](draw_2d& pen) {
            pen.rect_fill_pal(0, 0, 64, 48, draw_2d::kUnset);
            pen.line_pal(0, 20.5f, 64, 20.5f, draw_2d::kUnset);
            pen.cross_pal(32, 24, 10, 4, draw_2d::kUnset);
        },
        kGreen);
    for (uint32_t p : pixels) {
        ASSERT_EQ(p | 0xFF000000u, kGreen);
    }
    // An index outside the palette counts as "not set".
    EXPECT_EQ(draw_2d().palette_colour(10), draw_2d().palette_colour(draw_2d::kUnset));
    EXPECT_EQ(draw_2d().palette_colour(-1), draw_2d().palette_colour(draw_2d::kUnset));
}

TEST_F(Draw2dGl, CrossBarsAreCentredWithHalfTheThicknessEachSide) {
    const std::vector<uint32_t> pixels =
        DrawFrame([](draw_2d& pen) { pen.cross_pal(30, 20, 10, 5, draw_2d::kYellow); });
    // Thickness 5: two rows or columns each side of the centre line (integer half).
    EXPECT_EQ(At(pixels, 20, 20), kYellow);
    EXPECT_EQ(At(pixels, 19, 20), kBlack);
    EXPECT_EQ(At(pixels, 39, 20), kYellow);
    EXPECT_EQ(At(pixels, 40, 20), kBlack);
    EXPECT_EQ(At(pixels, 25, 18), kYellow);
    EXPECT_EQ(At(pixels, 25, 17), kBlack);
    EXPECT_EQ(At(pixels, 25, 22), kBlack);
    EXPECT_EQ(At(pixels, 30, 10), kYellow);
    EXPECT_EQ(At(pixels, 30, 9), kBlack);
    EXPECT_EQ(At(pixels, 28, 15), kYellow);
    EXPECT_EQ(At(pixels, 27, 15), kBlack);
}

TEST_F(Draw2dGl, APolylineIsClosedAndOnePointDrawsNothing) {
    // A right triangle; the closing line runs from the last point back to the first.
    const std::vector<uint32_t> pixels = DrawFrame([](draw_2d& pen) {
        pen.polyline_pal({{10, 10}, {40, 10}, {10, 40}}, 5, 2, draw_2d::kRed);
        pen.polyline_pal({{50, 40}}, 0, 0, draw_2d::kGreen);
    });
    const auto lit_near = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (At(pixels, x + dx, y + dy) == kRed) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(lit_near(30, 12));   // top edge, offset by (5, 2)
    EXPECT_TRUE(lit_near(30, 27));   // the diagonal
    EXPECT_TRUE(lit_near(15, 32));   // the closing line
    EXPECT_FALSE(lit_near(22, 18));  // inside
    EXPECT_EQ(At(pixels, 50, 40), kBlack);
}

}  // namespace
