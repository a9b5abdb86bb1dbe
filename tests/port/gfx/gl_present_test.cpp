// Frames drawn straight into the window and frames drawn into the back buffer's framebuffer
// object and copied at Present (letterboxed) are the same picture; so are frames that move from
// the window (which has no depth buffer) into the framebuffer object when they turn to depth.
#include <gtest/gtest.h>

#include "tests/port/gfx/gl_fixture.h"

namespace port::gfx::test {
namespace {

class GlPresentTest : public GlDeviceTest {
protected:
    // A frame that leans on everything the window's other orientation could get wrong:
    // viewport and scissor off the origin, rectangle clears, winding and culling, point-sampled
    // texture edges, pre-transformed vertices, depth (unless left out), and a render-target
    // pass drawn back.
    std::vector<uint32_t> DrawScene(bool depth = false) {
        EXPECT_EQ(device_->BeginScene(), Result::Ok);
        device_->Clear(0, nullptr, clear::Target | clear::ZBuffer, Argb(255, 10, 20, 30), 1, 0);
        const Rect band{4, 30, 60, 40};
        device_->Clear(1, &band, clear::Target, Argb(255, 0, 90, 0), 1, 0);
        Begin2dStates();

        std::vector<uint32_t> texels(4 * 4);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = Argb(255, uint32_t(i * 16), 255 - uint32_t(i * 16), 128);
        auto texture = MakeTexture(4, 4, texels);
        device_->SetTexture(0, texture);
        DrawQuad(3, 2, 19, 18, 0xFFFFFFFF);
        // The same texture half transparent over it, as a sprite batch sends it: a triangle
        // list, two triangles to the quad.
        device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_->SetRenderState(RenderState::SrcBlend, value::BlendSrcAlpha);
        device_->SetRenderState(RenderState::DestBlend, value::BlendInvSrcAlpha);
        const uint32_t half = Argb(128, 255, 255, 255);
        const Vertex2 list[6] = {{9, 8, 0.1f, half, 0, 0},   {25, 8, 0.1f, half, 1, 0},
                                 {25, 24, 0.1f, half, 1, 1}, {9, 8, 0.1f, half, 0, 0},
                                 {25, 24, 0.1f, half, 1, 1}, {9, 24, 0.1f, half, 0, 1}};
        device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, list, sizeof(Vertex2));
        device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device_->SetTexture(0, nullptr);

        // Culled when clockwise on the screen is the back: only the first is drawn.
        device_->SetRenderState(RenderState::CullMode, value::CullCcw);
        const Vertex2 clockwise[3] = {{22, 2, 0.1f, Argb(255, 255, 0, 0), 0, 0},
                                      {40, 2, 0.1f, Argb(255, 255, 0, 0), 0, 0},
                                      {22, 20, 0.1f, Argb(255, 255, 0, 0), 0, 0}};
        const Vertex2 anticlockwise[3] = {{42, 2, 0.1f, Argb(255, 0, 0, 255), 0, 0},
                                          {42, 20, 0.1f, Argb(255, 0, 0, 255), 0, 0},
                                          {60, 2, 0.1f, Argb(255, 0, 0, 255), 0, 0}};
        device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, clockwise, sizeof(Vertex2));
        device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, anticlockwise, sizeof(Vertex2));
        device_->SetRenderState(RenderState::CullMode, value::CullNone);

        // Blended, scissored and in a viewport away from the origin.
        device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_->SetRenderState(RenderState::SrcBlend, value::BlendSrcAlpha);
        device_->SetRenderState(RenderState::DestBlend, value::BlendInvSrcAlpha);
        device_->SetRenderState(RenderState::ScissorTestEnable, 1);
        device_->SetScissorRect(Rect{8, 22, 50, 44});
        DrawQuad(0, 20, 64, 48, Argb(128, 255, 255, 0));
        device_->SetRenderState(RenderState::ScissorTestEnable, 0);
        device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device_->SetViewport(Viewport{40, 24, 20, 20, 0, 1});
        device_->SetFVF(kFvf3);
        const Vertex3 corner[4] = {{40.5f, 24.5f, 0.5f, 1, Argb(255, 200, 100, 50), 0, 0},
                                   {55.5f, 24.5f, 0.5f, 1, Argb(255, 50, 100, 200), 0, 0},
                                   {55.5f, 39.5f, 0.5f, 1, Argb(255, 50, 200, 100), 0, 0},
                                   {40.5f, 39.5f, 0.5f, 1, Argb(255, 100, 50, 200), 0, 0}};
        device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, corner, sizeof(Vertex3));
        const Vertex3 line[2] = {{41, 42, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                 {58, 43, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
        device_->DrawPrimitiveUP(PrimitiveType::LineList, 1, line, sizeof(Vertex3));
        device_->SetViewport(Viewport{0, 0, kWidth, kHeight, 0, 1});

        if (depth)
            DrawDepthQuads();

        // A pass into a render target, drawn back onto the back buffer.
        std::shared_ptr<Texture> target;
        EXPECT_EQ(device_->CreateTexture(8, 8, 1, usage::RenderTarget, Format::A8R8G8B8,
                                         Pool::Default, target),
                  Result::Ok);
        EXPECT_EQ(device_->SetRenderTarget(target), Result::Ok);
        device_->Clear(0, nullptr, clear::Target, Argb(255, 255, 128, 0), 1, 0);
        Begin2dStates(8, 8);
        DrawQuad(0, 0, 4, 4, Argb(255, 0, 0, 0));
        EXPECT_EQ(device_->SetRenderTarget(nullptr), Result::Ok);
        Begin2dStates();
        device_->SetTexture(0, target);
        DrawQuad(48, 40, 56, 48, 0xFFFFFFFF);
        device_->SetTexture(0, nullptr);
        EXPECT_EQ(device_->EndScene(), Result::Ok);
        std::vector<uint32_t> pixels = ReadBack();
        target.reset();
        return pixels;
    }

    // The nearer quad drawn first hides the farther one.
    void DrawDepthQuads() {
        device_->SetFVF(kFvf3);
        device_->SetRenderState(RenderState::ZEnable, value::ZTrue);
        const Vertex3 near[4] = {{2, 24, 0.2f, 1, Argb(255, 255, 255, 255), 0, 0},
                                 {12, 24, 0.2f, 1, Argb(255, 255, 255, 255), 0, 0},
                                 {12, 34, 0.2f, 1, Argb(255, 255, 255, 255), 0, 0},
                                 {2, 34, 0.2f, 1, Argb(255, 255, 255, 255), 0, 0}};
        const Vertex3 far[4] = {{6, 28, 0.8f, 1, Argb(255, 255, 0, 255), 0, 0},
                                {16, 28, 0.8f, 1, Argb(255, 255, 0, 255), 0, 0},
                                {16, 38, 0.8f, 1, Argb(255, 255, 0, 255), 0, 0},
                                {6, 38, 0.8f, 1, Argb(255, 255, 0, 255), 0, 0}};
        device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, near, sizeof(Vertex3));
        device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, far, sizeof(Vertex3));
        device_->SetRenderState(RenderState::ZEnable, value::ZFalse);
        device_->SetFVF(kFvf2);
    }

    // A size of the window's own framebuffer (bound while frames go straight into it).
    static GLint WindowBits(GLenum which) {
        GLint bits = -1;
        reinterpret_cast<void (*)(GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetIntegerv"))(
            which, &bits);
        return bits;
    }

    static void ExpectSamePicture(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        ASSERT_EQ(a.size(), b.size());
        int mismatches = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i] && ++mismatches < 10) {
                ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << ": " << std::hex
                              << a[i] << " != " << b[i];
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
};

TEST_F(GlPresentTest, WindowFramesAndCopiedFramesAreTheSamePicture) {
    ASSERT_TRUE(device_->DrawsIntoWindow()) << "a window the back buffer's size is drawn into";
    const std::vector<uint32_t> straight = DrawScene();
    EXPECT_TRUE(device_->DrawsIntoWindow()) << "a frame that draws without depth stays there";
    const Rect letterbox{0, 6, int32_t(kWidth), int32_t(kHeight) - 6};
    ASSERT_EQ(device_->Present(&letterbox), Result::Ok);
    ASSERT_FALSE(device_->DrawsIntoWindow());
    const std::vector<uint32_t> copied = DrawScene();
    ASSERT_EQ(device_->Present(nullptr), Result::Ok);
    EXPECT_TRUE(device_->DrawsIntoWindow());
    ExpectSamePicture(straight, copied);
    // The scene drew what it meant to: the front-facing triangle and not the culled one.
    EXPECT_EQ(straight[5 * kWidth + 25] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(straight[5 * kWidth + 45] & 0xFFFFFF, 0x0A141Eu);
}

// A frame moves from the window into the framebuffer object, picture and whole depth clear
// with it, when it first draws with depth; the next frame starts there, and the one after a
// frame without depth goes back to the window.
TEST_F(GlPresentTest, AFrameThatTurnsToDepthMovesWithItsPictureAndDepthClear) {
    ASSERT_TRUE(device_->DrawsIntoWindow());
    const std::vector<uint32_t> moved = DrawScene(true);
    EXPECT_FALSE(device_->DrawsIntoWindow());
    ASSERT_EQ(device_->Present(nullptr), Result::Ok);
    ASSERT_FALSE(device_->DrawsIntoWindow()) << "a frame after one with depth starts beside it";
    ExpectSamePicture(moved, DrawScene(true));
    ASSERT_EQ(device_->Present(nullptr), Result::Ok);

    // Depth nearer than everything the scene draws, left in the depth buffer ...
    ASSERT_EQ(device_->BeginScene(), Result::Ok);
    Begin2dStates();
    DrawDepthQuads();
    device_->SetFVF(kFvf3);
    device_->SetRenderState(RenderState::ZEnable, value::ZTrue);
    device_->SetRenderState(RenderState::ColorWriteEnable, 0);
    const Vertex3 cover[4] = {{0, 0, 0.01f, 1, 0, 0, 0},
                              {float(kWidth), 0, 0.01f, 1, 0, 0, 0},
                              {float(kWidth), float(kHeight), 0.01f, 1, 0, 0, 0},
                              {0, float(kHeight), 0.01f, 1, 0, 0, 0}};
    device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, cover, sizeof(Vertex3));
    device_->SetRenderState(RenderState::ColorWriteEnable, 0xF);
    ASSERT_EQ(device_->EndScene(), Result::Ok);
    ASSERT_EQ(device_->Present(nullptr), Result::Ok);
    // ... then a frame without depth, which sends the next into the window again ...
    const std::vector<uint32_t> flat = DrawScene();
    ASSERT_EQ(device_->Present(nullptr), Result::Ok);
    ASSERT_TRUE(device_->DrawsIntoWindow());
    // ... whose clear of depth, held back, reaches the depth buffer when it turns to depth.
    ExpectSamePicture(moved, DrawScene(true));
    EXPECT_NE(moved, flat) << "the depth quads show";
}

// A frame drawn into the window and then presented letterboxed keeps its picture: it is moved
// into the back buffer's framebuffer object before the copy.
TEST_F(GlPresentTest, AFrameDrawnIntoTheWindowSurvivesALetterboxedPresent) {
    const std::vector<uint32_t> drawn = DrawScene();
    const Rect letterbox{8, 0, int32_t(kWidth) - 8, int32_t(kHeight)};
    ASSERT_EQ(device_->Present(&letterbox), Result::Ok);
    EXPECT_EQ(ReadBack(), drawn);
}

// A window whose pixels carry alpha reads as one without: its alpha stays one (clears are
// opaque, drawing leaves alpha alone), so blending by the destination's alpha gives what the
// back buffer's framebuffer object, which has no alpha, gives.
class GlAlphaWindowTest : public GlPresentTest {
protected:
    void SetUp() override {
        // Attributes are kept only while the video subsystem is up.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        GlPresentTest::SetUp();
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::vector<uint32_t> DrawByDestinationAlpha() {
        EXPECT_EQ(device_->BeginScene(), Result::Ok);
        device_->Clear(0, nullptr, clear::Target, Argb(0, 10, 20, 30), 1, 0);
        Begin2dStates();
        device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_->SetRenderState(RenderState::SrcBlend, value::BlendDestAlpha);
        device_->SetRenderState(RenderState::DestBlend, value::BlendInvDestAlpha);
        DrawQuad(4, 4, 40, 30, Argb(0, 200, 100, 50));
        DrawQuad(20, 10, 60, 40, Argb(255, 50, 100, 200));
        device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        EXPECT_EQ(device_->EndScene(), Result::Ok);
        return ReadBack();
    }
};

TEST_F(GlAlphaWindowTest, BlendsByDestinationAlphaAsTheBackBufferDoes) {
    const GLint alpha = WindowBits(GL_ALPHA_BITS);
    if (alpha == 0)
        GTEST_SKIP() << "the driver gave the window no alpha channel";
    ASSERT_TRUE(device_->DrawsIntoWindow());
    const std::vector<uint32_t> straight = DrawByDestinationAlpha();
    const Rect letterbox{0, 6, int32_t(kWidth), int32_t(kHeight) - 6};
    ASSERT_EQ(device_->Present(&letterbox), Result::Ok);
    ASSERT_FALSE(device_->DrawsIntoWindow());
    ExpectSamePicture(straight, DrawByDestinationAlpha());
    EXPECT_EQ(straight[20 * kWidth + 10] & 0xFFFFFF, 0xC86432u) << "drawn over opaque";
}

// Windows whose depth buffer is not the device's (none, or another precision a driver may
// give unasked) take frames straight until they turn to depth; one of 24 bits serves as the
// device's own.
class GlWindowDepthTest : public GlPresentTest, public ::testing::WithParamInterface<int> {
protected:
    int WindowDepthBits() const override { return GetParam(); }
};

TEST_P(GlWindowDepthTest, FramesWithDepthEqualThoseDrawnInTheFramebufferObject) {
    const GLint depth = WindowBits(GL_DEPTH_BITS);
    if (depth != GetParam())
        GTEST_SKIP() << "the driver gave the window " << depth << " depth bits";
    ASSERT_TRUE(device_->DrawsIntoWindow());
    const std::vector<uint32_t> straight = DrawScene(true);
    EXPECT_EQ(device_->DrawsIntoWindow(), depth == 24) << "a frame turning to depth moves";
    const Rect letterbox{0, 6, int32_t(kWidth), int32_t(kHeight) - 6};
    ASSERT_EQ(device_->Present(&letterbox), Result::Ok);
    ASSERT_FALSE(device_->DrawsIntoWindow());
    ExpectSamePicture(straight, DrawScene(true));
}

INSTANTIATE_TEST_SUITE_P(WindowDepthBits, GlWindowDepthTest, ::testing::Values(0, 16, 24));

// A window of another size than the back buffer is never drawn into.
TEST(GlPresentSizes, AWindowOfAnotherSizeGetsTheCopy) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(KeepGlDriverLoaded());
    std::string error;
    auto context = gl::SdlGlContext::CreateHidden(80, 60, error);
    ASSERT_TRUE(context) << error;
    PresentParameters params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 48;
    std::unique_ptr<gl::GlDevice> device;
    ASSERT_EQ(gl::GlDevice::Create(*context, params, device, error), Result::Ok) << error;
    EXPECT_FALSE(device->DrawsIntoWindow());
    ASSERT_EQ(device->BeginScene(), Result::Ok);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr), Result::Ok);
    EXPECT_FALSE(device->DrawsIntoWindow());
}

}  // namespace
}  // namespace port::gfx::test
