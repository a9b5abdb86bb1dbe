/*
 * Draws small textures through the renderer and compares single pixels of the back buffer, or of a
 * render target, with values worked out from the texels. A test fills a texture, draws it inside
 * Frame, then reads the result with Screen, which shows the frame drawn last. Settings changed on
 * the way are cleared by the base fixture.
 */
#include <gtest/gtest.h>

#include "core/model3d/effect_2d.h"
#include "core/render/proxy_texture.h"
#include "tests/platform/textures/texture_draw_fixture.h"

namespace KS50 {
namespace {

using testing_images::Bgra;
using testing_images::Plain;
using testing_images::TImage;

class TextureDrawTest : public testing_textures::TTextureDrawTest {
protected:
    // A 4 x 4 texture whose texels all differ.
    std::shared_ptr<TTexture> Checker() {
        auto texture = TTexture::CreateEmpty(4, 4, true, kEmptyManaged);
        TImage image = Plain(4, 4, 0);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Blue tells the column and green the row, so a wrong pixel shows which texel
                // landed there: blue 120 with green 60 is texel (2, 1).
                image.At(x, y) = Bgra(x * 60, y * 60, 200, 255);
            }
        }
        Fill(*texture, image);
        return texture;
    }
};

TEST_F(TextureDrawTest, ASpriteAtIntegerCoordinatesShowsItsTexels) {
    auto texture = Checker();
    Frame([&] { texture->DrawSprite(10, 20, 1.0f, 1.0f, 0.0f, kDrawHotSpot); });
    const TImage screen = Screen();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(screen.At(10 + x, 20 + y), Bgra(x * 60, y * 60, 200, 255)) << x << "," << y;
        }
    }
    // One pixel right of the 4-wide sprite is still the black of the cleared frame; the mask
    // leaves alpha out of the comparison.
    EXPECT_EQ(screen.At(14, 20) & 0xFFFFFF, 0u);
    // Outside a 2D section nothing is drawn and nothing is reported.
    texture->DrawSprite(10, 20, 1.0f, 1.0f, 0.0f, kDrawHotSpot);
}

TEST_F(TextureDrawTest, AProxyDrawsItsRectangleOfThePage) {
    auto page = Checker();
    auto proxy = TProxyTexture::Create("corner", TRect(2, 1, 4, 3), page, false);
    Frame([&] { proxy->DrawSprite(30, 30, 1.0f, 1.0f, 0.0f, kDrawHotSpot); });
    const TImage screen = Screen();
    // The proxy starts at texel (2, 1) of the page and is 2 x 2, so its last pixel is texel (3, 2)
    // and the column at 32 is already outside.
    EXPECT_EQ(screen.At(30, 30), Bgra(120, 60, 200, 255));
    EXPECT_EQ(screen.At(31, 31), Bgra(180, 120, 200, 255));
    EXPECT_EQ(screen.At(32, 30) & 0xFFFFFF, 0u);
}

TEST_F(TextureDrawTest, FixDrawSpriteDrawsWithAlphaBlending) {
    auto texture = TTexture::CreateEmpty(4, 4, true, kEmptyManaged);
    Fill(*texture, Plain(4, 4, Bgra(0, 0, 255, 255)));
    auto effect = renderer_->GetDefault2dEffect();
    // Additive is current; the green channel tells which mode drew over the grey.
    auto draw = [&] {
        renderer_->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0.5f, 0.5f, 0.5f, 1), nullptr);
        effect->SetBlendMode(2);
        texture->DrawSprite(5, 5, 0.5f, 1.0f, 0.0f, kDrawHotSpot);
    };
    Frame(draw);
    const int additiveGreen = testing_images::Channel(Screen().At(6, 6), 1);
    TSettings::Set("fixdrawsprite", "1");
    Frame(draw);
    const int blendedGreen = testing_images::Channel(Screen().At(6, 6), 1);
    // The sprite is pure red at half opacity, so it has no green of its own. Additive drawing
    // leaves the grey's 128 as it was; alpha blending keeps half of it, 64. The margin of 3 allows
    // for rounding.
    EXPECT_NEAR(additiveGreen, 128, 3);
    EXPECT_NEAR(blendedGreen, 64, 3);
    EXPECT_EQ(effect->GetBlendMode(), 2);  // the draw's own mode is given back afterwards
}

TEST_F(TextureDrawTest, ClearingARenderTargetLeavesAllFourChannelsZero) {
    auto target = TTexture::CreateEmpty(16, 8, true, kEmptyRenderTarget);
    ASSERT_TRUE(target);
    renderer_->FillRect(TRect(0, 0, 16, 8), TColor(1, 0.5f, 0.25f, 1), target);
    // The target must hold something first, or the check after Clear would also pass on a texture
    // that was zero from the start.
    EXPECT_NE(Read(*target).At(3, 3), 0u);
    target->Clear();
    EXPECT_EQ(Read(*target).pixels, std::vector<std::uint32_t>(16 * 8, 0));
}

}  // namespace
}  // namespace KS50
