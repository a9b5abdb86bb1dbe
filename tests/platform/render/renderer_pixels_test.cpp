// What the renderer draws on the OpenGL device, read back: blend modes over a known
// background, the alpha test, vertex colour order, lit and toon-shaded triangles, and drawing
// on after a lost device was reset.
#include <cstdlib>
#include <functional>

#include "core/model3d/effect_2d.h"
#include "core/model3d/vertex_set.h"
#include "core/render/renderer.h"
#include "platform/renderer_impl.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/port/gfx/gl_fixture.h"

namespace KS50::test {
namespace {

// Mesa's on-disk shader cache keeps a worker thread until exit, and its teardown races
// LeakSanitizer's check at exit. Every OpenGL test of this program runs without it: set
// before main, so before any context exists.
const bool kNoShaderDiskCache = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;

using port::gfx::test::ChannelB;
using port::gfx::test::ChannelG;
using port::gfx::test::ChannelR;

class RendererPixelsTest : public RendererOnDeviceTest<port::gfx::test::GlDeviceTest> {
protected:
    // Runs `draw` inside a frame's 2D section and reads the picture back.
    std::vector<uint32_t> Draw2d(const std::function<void()>& draw) {
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        EXPECT_TRUE(renderer_->Begin2d());
        draw();
        renderer_->End2d();
        renderer_->EndDraw();
        return ReadBack();
    }

    uint32_t Pixel(const std::vector<uint32_t>& pixels, int x, int y) {
        return pixels[size_t(y) * kWidth + size_t(x)];
    }

    static void ExpectColor(uint32_t pixel, int r, int g, int b, int tolerance) {
        EXPECT_NEAR(int(ChannelR(pixel)), r, tolerance) << std::hex << pixel;
        EXPECT_NEAR(int(ChannelG(pixel)), g, tolerance) << std::hex << pixel;
        EXPECT_NEAR(int(ChannelB(pixel)), b, tolerance) << std::hex << pixel;
    }
};

TEST_F(RendererPixelsTest, EachBlendModeOverAKnownBackground) {
    struct Case {
        int mode;
        int r, g, b;
    } cases[] = {
        // source (40, 80, 160) alpha 64 over (200, 100, 50)
        {0, 160, 95, 78},   // source alpha, inverse source alpha
        {1, 40, 80, 160},   // opaque
        {2, 210, 120, 90},  // added by source alpha
        {3, 169, 69, 19},   // darkened by the inverse source colour
        {4, 31, 31, 31},    // multiplied
        {5, 40, 80, 160},   // replaced
        {6, 160, 95, 78},   // separate alpha: the colour blends as in mode 0
    };
    const auto pixels = Draw2d([&] {
        renderer_->FillRect(TRect(0, 0, 64, 48), TColor(200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1),
                            nullptr);
        auto effect = renderer_->GetDefault2dEffect();
        for (const auto& c : cases) {
            effect->SetBlendMode(c.mode);
            Quad(float(c.mode * 8), 8, float(c.mode * 8 + 8), 40, TColor32(40, 80, 160, 64));
        }
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        ExpectColor(Pixel(pixels, c.mode * 8 + 4, 24), c.r, c.g, c.b, 2);
    }
    ExpectColor(Pixel(pixels, 60, 24), 200, 100, 50, 0);  // untouched background
    ExpectColor(Pixel(pixels, 4, 4), 200, 100, 50, 0);
}

TEST_F(RendererPixelsTest, AlphaTestDropsExactlyTheTransparentPixels) {
    const auto pixels = Draw2d([&] {
        renderer_->FillRect(TRect(0, 0, 64, 48), TColor(1, 1, 1, 1), nullptr);
        // Multiplying by black shows every pixel that passed, however faint its alpha.
        renderer_->GetDefault2dEffect()->SetBlendMode(4);
        Quad(0, 0, 16, 48, TColor32(0, 0, 0, 0));
        Quad(16, 0, 32, 48, TColor32(0, 0, 0, 1));
    });
    ExpectColor(Pixel(pixels, 8, 24), 255, 255, 255, 0);
    ExpectColor(Pixel(pixels, 24, 24), 0, 0, 0, 0);
}

TEST_F(RendererPixelsTest, VertexColoursKeepTheirChannels) {
    const auto pixels = Draw2d([&] {
        renderer_->GetDefault2dEffect()->SetBlendMode(1);
        Quad(0, 0, 16, 48, TColor32(255, 0, 0, 255));
        Quad(16, 0, 32, 48, TColor32(0, 255, 0, 255));
        Quad(32, 0, 48, 48, TColor32(0, 0, 255, 255));
        Quad(48, 0, 64, 48, TColor32(0x12, 0x34, 0x56, 255));
    });
    ExpectColor(Pixel(pixels, 8, 24), 255, 0, 0, 0);
    ExpectColor(Pixel(pixels, 24, 24), 0, 255, 0, 0);
    ExpectColor(Pixel(pixels, 40, 24), 0, 0, 255, 0);
    ExpectColor(Pixel(pixels, 56, 24), 0x12, 0x34, 0x56, 0);
}

TEST_F(RendererPixelsTest, QuadAtIntegerCoordinatesCoversExactlyItsPixels) {
    const auto pixels = Draw2d([&] {
        renderer_->FillRect(TRect(0, 0, 64, 48), TColor(0, 0, 0, 1), nullptr);
        renderer_->GetDefault2dEffect()->SetBlendMode(1);
        Quad(10, 5, 20, 9, TColor32(255, 255, 255, 255));
    });
    for (int y = 3; y < 11; ++y) {
        for (int x = 8; x < 22; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 5 && y < 9;
            EXPECT_EQ(ChannelG(Pixel(pixels, x, y)), inside ? 255u : 0u) << x << "," << y;
        }
    }
}

TEST_F(RendererPixelsTest, FillRectAppearsWhereAsked) {
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin2d());
    renderer_->FillRect(TRect(0, 0, 64, 48), TColor(0, 0, 0, 1), nullptr);
    renderer_->End2d();
    // Outside a 2D section the fill opens its own, with the projection of the new viewport.
    renderer_->PushViewport(TRect(10, 10, 40, 40));
    renderer_->FillRect(TRect(0, 0, 4, 4), TColor(0, 1, 0, 1), nullptr);
    renderer_->PopViewport();
    renderer_->EndDraw();
    const auto pixels = ReadBack();
    EXPECT_EQ(ChannelG(Pixel(pixels, 10, 10)), 255u);
    EXPECT_EQ(ChannelG(Pixel(pixels, 13, 13)), 255u);
    EXPECT_EQ(ChannelG(Pixel(pixels, 14, 13)), 0u);
    EXPECT_EQ(ChannelG(Pixel(pixels, 9, 10)), 0u);
}

class Lit3dTest : public RendererPixelsTest {
protected:
    void Draw(int shadeMode, bool withLight) {
        ASSERT_TRUE(renderer_->LockAndBeginDraw());
        renderer_->FillRect(TRect(0, 0, 64, 48), TColor(0.2f, 0.2f, 0.2f, 1), nullptr);
        ASSERT_TRUE(renderer_->Begin3d());
        auto effect = T2dEffect::Create();
        effect->SetBlendMode(1);
        renderer_->SetEffect(effect);
        impl_->SetShadeMode(shadeMode);
        DrawLitTriangle(withLight);
        renderer_->End3d();
        renderer_->EndDraw();
    }
};

TEST_F(Lit3dTest, LitTriangleTakesTheMaterialTimesTheLight) {
    Draw(kShadeGouraud, true);
    const auto pixels = ReadBack();
    ExpectColor(Pixel(pixels, 32, 24), 128, 64, 255, 3);
    ExpectColor(Pixel(pixels, 2, 2), 51, 51, 51, 1);
}

TEST_F(Lit3dTest, ToonShadedTriangle) {
    impl_->HandleDeviceEvent(kDeviceReset);
    impl_->HandleDeviceEvent(kDeviceResetDone);
    ASSERT_TRUE(impl_->HasNormalizationCube());
    // No ramp and no texture read white: light colour x material colour.
    Draw(kShadeToon, true);
    auto pixels = ReadBack();
    ExpectColor(Pixel(pixels, 32, 24), 128, 64, 255, 4);
    // Without a light the toon path draws black.
    TearDown();
    SetUp();
    impl_->HandleDeviceEvent(kDeviceReset);
    impl_->HandleDeviceEvent(kDeviceResetDone);
    Draw(kShadeToon, false);
    pixels = ReadBack();
    ExpectColor(Pixel(pixels, 32, 24), 0, 0, 0, 1);
}

TEST_F(RendererPixelsTest, DrawingGoesOnAfterALostDeviceIsReset) {
    auto frame = [this](TColor32 color) {
        if (!renderer_->LockAndBeginDraw()) {
            return false;
        }
        EXPECT_TRUE(renderer_->Begin2d());
        renderer_->GetDefault2dEffect()->SetBlendMode(1);
        Quad(0, 0, 64, 48, color);
        renderer_->End2d();
        renderer_->EndDraw();
        return true;
    };
    ASSERT_TRUE(frame(TColor32(255, 0, 0, 255)));
    device_->SimulateDeviceLoss();
    EXPECT_FALSE(frame(TColor32(0, 255, 0, 255)));
    impl_->HandleDeviceEvent(kDeviceLost);
    ASSERT_EQ(device_->Reset(device_->GetPresentParameters()), port::gfx::Result::Ok);
    impl_->HandleDeviceEvent(kDeviceReset);
    impl_->HandleDeviceEvent(kDeviceResetDone);
    ASSERT_TRUE(frame(TColor32(0, 0, 255, 255)));
    const auto pixels = ReadBack();
    ExpectColor(Pixel(pixels, 32, 24), 0, 0, 255, 0);
}

}  // namespace
}  // namespace KS50::test
