// The renderer with real textures on the OpenGL device: textured quads reproduce their
// texels, render-target passes draw into their texture, fills reach texture pixels.
#include "core/model3d/effect_2d.h"
#include "core/model3d/vertex_set.h"
#include "core/render/renderer.h"
#include "platform/renderer_impl.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"
#include "tests/port/gfx/gl_fixture.h"

namespace KS50::test {
namespace {

using port::gfx::test::ChannelA;
using port::gfx::test::ChannelB;
using port::gfx::test::ChannelG;
using port::gfx::test::ChannelR;
using testing_images::TImage;

// Joins the renderer fixture to the texture fixture, so a test can fill a texture, draw with the
// renderer and compare pixels read back from the device.
class RendererTexturesTest : public RendererOnDeviceTest<testing_textures::TTextureTest> {
protected:
    // The null target stands for the back buffer. Pixels come row by row, kWidth to a row, so
    // pixel (x, y) is at y * kWidth + x.
    std::vector<uint32_t> ReadScreen() {
        return port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
    }
};

TEST_F(RendererTexturesTest, TexturedQuadAtIntegerCoordinatesReproducesItsTexels) {
    TImage image{8, 6, {}};
    image.pixels.resize(48);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Every texel gets its own colour, so a swapped axis, a flip or a shift by one texel
            // shows up as a mismatch. Texel (2, 1) has red 60, green 40 and blue 14 + 13 = 27,
            // which packs to 0xFF3C281B.
            image.At(x, y) = 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 40) << 8 |
                             uint32_t((x * 7 + y * 13) & 0xFF);
        }
    }
    auto texture = TSurfaceTexture::CreateEmpty(8, 6, true, kEmptyManaged, false, true);
    ASSERT_TRUE(texture);
    Fill(*texture, image);

    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin2d());
    auto effect = renderer_->GetDefault2dEffect();
    effect->SetTexture(texture);
    effect->SetBlendMode(1);
    Quad(20, 10, 28, 16);  // linear filtering, yet every pixel samples one texel's centre
    renderer_->End2d();
    renderer_->EndDraw();
    const auto pixels = ReadScreen();
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The quad starts at (20, 10) and is exactly as large as the texture, so texel (x, y)
            // must land on screen pixel (20 + x, 10 + y). The mask leaves alpha out of the
            // comparison.
            EXPECT_EQ(pixels[size_t(10 + y) * kWidth + 20 + x] & 0xFFFFFFu,
                      image.At(x, y) & 0xFFFFFFu)
                << x << "," << y;
        }
    }
}

TEST_F(RendererTexturesTest, RenderTargetPassDrawsIntoItsTexture) {
    auto target = TSurfaceTexture::CreateEmpty(16, 16, true, kEmptyRenderTarget, false, true);
    ASSERT_TRUE(target);
    // Kept from before the pass, because EndRenderTarget has to bring this viewport back.
    const TRect screenViewport = renderer_->GetViewport();
    // Called without LockAndBeginDraw: outside a frame the pass begins its own scene and ends it
    // again, which is why IsDrawing is false afterwards.
    ASSERT_TRUE(renderer_->BeginRenderTarget(target));
    EXPECT_FALSE(renderer_->IsNotInRenderTarget());
    EXPECT_EQ(renderer_->GetViewport(), TRect(0, 0, 16, 16));
    ASSERT_TRUE(renderer_->Begin2d());
    renderer_->FillRect(TRect(0, 0, 16, 16), TColor(0, 0, 1, 0.5f), nullptr);
    renderer_->GetDefault2dEffect()->SetBlendMode(1);
    Quad(4, 4, 8, 8, TColor32(255, 0, 0, 255));
    renderer_->End2d();
    renderer_->EndRenderTarget();
    EXPECT_TRUE(renderer_->IsNotInRenderTarget());
    EXPECT_FALSE(renderer_->IsDrawing());
    EXPECT_EQ(renderer_->GetViewport(), screenViewport);

    const TImage read = Read(*target);
    ASSERT_EQ(read.width, 16);
    // The quad covers pixels 4 to 7 on both axes. (5, 5) is therefore red, while (8, 8) lies just
    // past its right and bottom edges and keeps the blue of the fill.
    EXPECT_EQ(read.At(5, 5) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(read.At(8, 8) & 0xFFFFFFu, 0x0000FFu);
    // The quad never reaches this corner, so it shows the fill alone: alpha 0.5 * 255 = 127.5 is
    // cut to 0x7F, and blue stays at full strength because the fill does not blend.
    EXPECT_EQ(read.At(0, 15), 0x7F0000FFu);  // replaced colour with its alpha
}

TEST_F(RendererTexturesTest, FillRectIntoTextures) {
    // The two kinds of texture take different paths through FillRect: a render target is drawn
    // into by a pass, a managed texture has its pixels written.
    auto target = TSurfaceTexture::CreateEmpty(8, 8, true, kEmptyRenderTarget, false, true);
    auto plain = TSurfaceTexture::CreateEmpty(8, 8, true, kEmptyManaged, false, true);
    ASSERT_TRUE(target && plain);

    // Outside a frame a render target is filled through its own pass.
    renderer_->FillRect(TRect(2, 2, 6, 6), TColor(0, 1, 0, 1), target);
    TImage read = Read(*target);
    EXPECT_EQ(read.At(3, 3), 0xFF00FF00u);
    EXPECT_EQ(read.At(1, 1), 0u);
    EXPECT_EQ(renderer_->GetViewport(), TRect(0, 0, kWidth, kHeight));

    // Inside a frame the pass cannot begin: logged, and nothing is filled.
    LogCapture log;
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    renderer_->FillRect(TRect(0, 0, 8, 8), TColor(1, 0, 0, 1), target);
    renderer_->EndDraw();
    EXPECT_TRUE(log.Contains(
        "Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() "
        "failed"));
    read = Read(*target);
    // (0, 0) lay outside the first fill, so it still reads 0. Had the red fill gone through, it
    // would read 0xFFFF0000.
    EXPECT_EQ(read.At(0, 0), 0u);
    EXPECT_EQ(renderer_->GetViewport(), TRect(0, 0, kWidth, kHeight));

    // A plain texture's pixels are written directly, clipped to the texture.
    renderer_->FillRect(TRect(-3, 6, 20, 30), TColor(1, 0, 0, 1), plain);
    renderer_->FillRect(TRect(4, 0, 4, 8), TColor(0, 0, 1, 1), plain);  // empty: no change
    read = Read(*plain);
    // On an 8x8 texture the rectangle (-3, 6, 20, 30) is cut to (0, 6, 8, 8), which is rows 6 and
    // 7 over the full width. These two reads take one corner from each row.
    EXPECT_EQ(read.At(0, 7), 0xFFFF0000u);
    EXPECT_EQ(read.At(7, 6), 0xFFFF0000u);
    // One read checks both calls: row 5 is just above the clipped red fill, and column 4 is where
    // the empty blue rectangle starts.
    EXPECT_EQ(read.At(4, 5), 0u);
}

TEST_F(RendererTexturesTest, FailedRenderTargetPassUndoesWhatItChanged) {
    auto target = TSurfaceTexture::CreateEmpty(16, 16, true, kEmptyRenderTarget, false, true);
    ASSERT_TRUE(target);
    const TRect screen = impl_->GetScreenRect();
    const TRect viewport = renderer_->GetViewport();
    device_->SimulateDeviceLoss();  // the pass's scene cannot begin
    EXPECT_FALSE(renderer_->BeginRenderTarget(target));
    EXPECT_FALSE(renderer_->IsDrawing());
    EXPECT_TRUE(renderer_->IsNotInRenderTarget());
    // The failed pass must give back its hold on the renderer mutex; a holder left behind would
    // keep the renderer locked after the call returned.
    EXPECT_EQ(TRendererData::Get()->mutex.GetHolderCount(), 0);
    EXPECT_EQ(device_->GetRenderTarget(), nullptr);  // the back buffer again
    EXPECT_EQ(impl_->GetScreenRect(), screen);
    EXPECT_EQ(renderer_->GetViewport(), viewport);
    // Only the base entry may remain. A viewport left on the stack by the failed pass would upset
    // the pairing of later passes.
    EXPECT_EQ(TRendererData::Get()->viewportStack.size(), 1u);
}

TEST_F(RendererTexturesTest, FillInsideAPassIsUnscaledAndKeepsTheHostedScale) {
    auto target = TSurfaceTexture::CreateEmpty(16, 16, true, kEmptyRenderTarget, false, true);
    ASSERT_TRUE(target);
    impl_->HostView().hosted = true;
    // If this scale reached the fill, the rectangle from 8 to 16 would shrink to 4 to 8: (7, 7)
    // would turn white and (15, 15) would stay empty. The reads below rule that out.
    impl_->HostView().viewportScale = 0.5f;
    impl_->HostView().clientWidth = 1000;
    impl_->HostView().clientHeight = 1000;
    ASSERT_TRUE(renderer_->BeginRenderTarget(target));
    ASSERT_TRUE(renderer_->Begin2d());
    renderer_->FillRect(TRect(8, 8, 16, 16), TColor(1, 1, 1, 1), nullptr);
    renderer_->End2d();
    renderer_->EndRenderTarget();
    EXPECT_EQ(impl_->HostView().viewportScale, 0.5f);
    impl_->HostView().hosted = false;
    const TImage read = Read(*target);
    EXPECT_EQ(read.At(8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(read.At(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(read.At(7, 7), 0u);
}

TEST_F(RendererTexturesTest, SlowTextureDrawsWithNoTextureBound) {
    auto slow = TSurfaceTexture::CreateEmpty(8, 8, true, kEmptySlow, false, true);
    ASSERT_TRUE(slow);
    ASSERT_TRUE(slow->IsSlow());
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    ASSERT_TRUE(renderer_->Begin2d());
    renderer_->GetDefault2dEffect()->SetTexture(slow);
    Quad(0, 0, 8, 8);
    // Read while the 2D pass is still open, so it shows the state the quad was drawn with rather
    // than what End2d leaves behind.
    EXPECT_EQ(impl_->GetTexture(), nullptr);
    renderer_->End2d();
    renderer_->EndDraw();
    EXPECT_EQ(device_->GetTexture(0), nullptr);
}

TEST_F(RendererTexturesTest, HardwareCursorNeedsADeviceTexture) {
    LogCapture log;
    impl_->SetHardwareCursor(nullptr, 0, 0);  // nothing happens
    auto image = TSurfaceTexture::CreateEmpty(16, 16, true, kEmptyManaged, false, true);
    int calls = 0;
    port::gfx::CursorHandler handler;
    handler.setImage = [&calls](uint32_t w, uint32_t h, const uint32_t*, int x, int y) {
        // Adds 1 only when size and hot spot are both as expected. A call with other values adds
        // 0, and the count of 1 below then fails.
        calls += w == 16 && h == 16 && x == 3 && y == 4;
    };
    device_->SetCursorHandler(handler);
    impl_->SetHardwareCursor(image, 3, 4);
    EXPECT_EQ(calls, 1);
    // Covers the null call at the top as well, which came before the handler was installed and
    // could only have shown itself in the log.
    EXPECT_TRUE(log.Messages().empty());
    auto slow = TSurfaceTexture::CreateEmpty(8, 8, true, kEmptySlow, false, true);
    impl_->SetHardwareCursor(slow, 0, 0);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"ERROR setting cursor: Cursor surface null."});
}

TEST_F(RendererTexturesTest, ToonShadingSamplesTheModelTextureAndTheRamp) {
    // A texture of a single colour gives the same sample at any coordinate, so the result does not
    // depend on how the triangle is mapped or where the light falls on the ramp.
    auto uniform = [this](uint32_t argb) {
        auto texture = TSurfaceTexture::CreateEmpty(4, 4, true, kEmptyManaged, false, true);
        TImage image{4, 4, std::vector<uint32_t>(16, argb)};
        Fill(*texture, image);
        return texture;
    };
    auto ramp = uniform(0xFF808080u);
    auto skin = uniform(0xFFFF00FFu);
    impl_->HandleDeviceEvent(kDeviceReset);
    impl_->HandleDeviceEvent(kDeviceResetDone);
    ASSERT_TRUE(renderer_->LockAndBeginDraw());
    // A black background makes a missing triangle fail the red and blue checks.
    renderer_->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
    ASSERT_TRUE(renderer_->Begin3d());
    auto effect = T2dEffect::Create();
    effect->SetBlendMode(1);
    effect->SetTexture(skin);
    renderer_->SetEffect(effect);
    impl_->SetShadeMode(kShadeToon);
    impl_->SetRampTexture(ramp);
    DrawLitTriangle(true);
    renderer_->End3d();
    renderer_->EndDraw();
    // Row 24, column 32. The ramp's 0x80 is 128, so red is 0.5 * 128 = 64 and blue 1 * 128 = 128,
    // while green is 0 because the model texture has none. The tolerances allow for rounding.
    const uint32_t centre = ReadScreen()[size_t(24) * kWidth + 32];
    // light x material x texture x ramp: (0.5, 0.25 x 0, 1) x 0.5
    EXPECT_NEAR(int(ChannelR(centre)), 64, 4) << std::hex << centre;
    EXPECT_NEAR(int(ChannelG(centre)), 0, 2) << std::hex << centre;
    EXPECT_NEAR(int(ChannelB(centre)), 128, 4) << std::hex << centre;
}

}  // namespace
}  // namespace KS50::test
