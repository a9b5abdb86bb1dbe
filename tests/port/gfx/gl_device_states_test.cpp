// Blend, alpha-test, lighting and toon-shading states translated by the OpenGL device.
#include <algorithm>
#include <cmath>

#include "port/gfx/normalization_cube.h"
#include "tests/port/gfx/gl_fixture.h"

namespace port::gfx::test {
namespace {

using namespace value;

// Fixture for tests that have to read alpha, which the window's X8R8G8B8 back buffer does not
// keep. A test calls BeginOnTarget, sets states, draws, and then either calls EndAndReadCentre or
// ends the scene, unbinds the target and reads `target_` itself.
class GlDeviceStatesTest : public GlDeviceTest {
protected:
    static constexpr uint32_t kTarget = 16;

    // Opens a scene on a fresh A8R8G8B8 render target (so alpha can be read) cleared to `bg`.
    void BeginOnTarget(uint32_t bg) {
        // Each call makes a new target in place of the one in `target_`, so a loop over cases
        // never reads pixels left by the case before.
        ASSERT_EQ(device_->CreateTexture(kTarget, kTarget, 1, usage::RenderTarget, Format::A8R8G8B8,
                                         Pool::Default, target_),
                  Result::Ok);
        // The size given here is the target's, so the quads that follow are placed in target
        // pixels.
        Begin2d(kTarget, kTarget);
        ASSERT_EQ(device_->SetRenderTarget(target_), Result::Ok);
        // The clear has to come after SetRenderTarget, or it would fill the window instead. `bg`
        // brings its alpha along, which is the destination alpha the blend factors read.
        device_->Clear(0, nullptr, clear::Target, bg, 1.0f, 0);
    }

    // Ends the scene and unbinds the target before reading it. The pixel is column 8 of row 8,
    // index 8 * 16 + 8 = 136, well inside a quad that covers the whole target, so no edge rule
    // affects it.
    uint32_t EndAndReadCentre() {
        device_->EndScene();
        device_->SetRenderTarget(nullptr);
        return ReadBack(target_.get())[(kTarget / 2) * kTarget + kTarget / 2];
    }

    // Kept as a member because the drawing between BeginOnTarget and the read needs it alive.
    std::shared_ptr<Texture> target_;
};

// One channel of the blend equation, factors by their device numbers.
float Factor(uint32_t f, const float s[4], const float d[4], int c) {
    // `s` and `d` are source and destination as red, green, blue, alpha in 0..1. The colour
    // factors follow the channel `c`, so for c = 3 they give alpha; the alpha factors give element
    // 3 for every channel.
    switch (f) {
        case BlendZero:
            return 0;
        case BlendOne:
            return 1;
        case BlendSrcColor:
            return s[c];
        case BlendInvSrcColor:
            return 1 - s[c];
        case BlendSrcAlpha:
            return s[3];
        case BlendInvSrcAlpha:
            return 1 - s[3];
        case BlendDestAlpha:
            return d[3];
        case BlendInvDestAlpha:
            return 1 - d[3];
        case BlendDestColor:
            return d[c];
        case BlendInvDestColor:
            return 1 - d[c];
    }
    ADD_FAILURE() << "factor " << f;
    return 0;
}

struct BlendCase {
    const char* name;
    // `srcAlpha` and `destAlpha` count only when `separate` is 1; otherwise `src` and `dest` serve
    // the alpha channel too. With `blend` 0 none of the factors matter.
    uint32_t separate, src, dest, srcAlpha, destAlpha, blend;
    uint32_t alphaOp, alphaArg1;  // stage 0's alpha, as the blend mode sets it
};

// The device states each of the renderer's blend modes 0 to 6 sets (with its prelude), drawn
// over a known background.
TEST_F(GlDeviceStatesTest, BlendModeStatesMatchTheBlendEquation) {
    // The two "5" rows differ only in the alpha pair: One/Zero writes the source's alpha, Zero/One
    // keeps the target's. "6 separate, both flags clear" must leave the background untouched in
    // all four channels. Rows with `separate` 0 still set One/Zero for alpha, and the test fails
    // if the device applies that pair there.
    const BlendCase cases[] = {
        {"0 alpha", 0, BlendSrcAlpha, BlendInvSrcAlpha, BlendOne, BlendZero, 1, TopModulate,
         TaTexture},
        {"1 opaque", 0, BlendOne, BlendZero, BlendOne, BlendZero, 0, TopSelectArg1, TaTFactor},
        {"2 additive", 0, BlendSrcAlpha, BlendOne, BlendOne, BlendZero, 1, TopModulate, TaTexture},
        {"3 darken by inverse source", 0, BlendZero, BlendInvSrcColor, BlendOne, BlendZero, 1,
         TopSelectArg1, TaTFactor},
        {"4 multiply", 0, BlendZero, BlendSrcColor, BlendOne, BlendZero, 1, TopModulate, TaTexture},
        {"5 replace, blend-alpha set", 1, BlendOne, BlendZero, BlendOne, BlendZero, 1,
         TopSelectArg1, TaTexture},
        {"5 replace, blend-alpha clear", 1, BlendOne, BlendZero, BlendZero, BlendOne, 1,
         TopSelectArg1, TaTexture},
        {"6 separate, both flags set", 1, BlendSrcAlpha, BlendInvSrcAlpha, BlendOne, BlendOne, 1,
         TopModulate, TaTexture},
        {"6 separate, both flags clear", 1, BlendZero, BlendOne, BlendZero, BlendOne, 1,
         TopModulate, TaTexture},
        {"6 on the adapter quirk", 0, BlendOne, BlendOne, BlendOne, BlendZero, 1, TopModulate,
         TaTexture},
    };
    // The three alphas 128, 96 and 200 differ, so a factor that takes its alpha from the wrong
    // place gives a wrong number. The texel's colour is white, so modulating leaves the vertex
    // colour as the source colour.
    const uint32_t background = Argb(128, 200, 100, 50);
    const uint32_t vertexColor = Argb(96, 64, 128, 255);
    const uint32_t texel = Argb(200, 255, 255, 255);
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = MakeTexture(1, 1, {texel});
        BeginOnTarget(background);
        device_->SetTexture(0, texture);
        // White makes TaTFactor yield an alpha of exactly 1, which the expected value below relies
        // on.
        device_->SetRenderState(RenderState::TextureFactor, 0xFFFFFFFF);
        device_->SetTextureStageState(0, TextureStageState::ColorArg1, TaTexture);
        // At stage 0 the current colour is the vertex's diffuse colour, as no earlier stage has
        // run.
        device_->SetTextureStageState(0, TextureStageState::ColorArg2, TaCurrent);
        device_->SetTextureStageState(0, TextureStageState::ColorOp, TopModulate);
        device_->SetTextureStageState(0, TextureStageState::AlphaArg1, c.alphaArg1);
        device_->SetTextureStageState(0, TextureStageState::AlphaOp, c.alphaOp);
        device_->SetRenderState(RenderState::SeparateAlphaBlendEnable, c.separate);
        device_->SetRenderState(RenderState::SrcBlend, c.src);
        device_->SetRenderState(RenderState::DestBlend, c.dest);
        device_->SetRenderState(RenderState::SrcBlendAlpha, c.srcAlpha);
        device_->SetRenderState(RenderState::DestBlendAlpha, c.destAlpha);
        device_->SetRenderState(RenderState::AlphaBlendEnable, c.blend);
        ASSERT_EQ(DrawQuad(0, 0, kTarget, kTarget, vertexColor), Result::Ok);
        const uint32_t got = EndAndReadCentre();

        const float d[4] = {200 / 255.f, 100 / 255.f, 50 / 255.f, 128 / 255.f};
        float s[4] = {64 / 255.f, 128 / 255.f, 255 / 255.f, 0};
        // The source alpha follows the stage's alpha operation: the factor's 1, the texel's 200 /
        // 255 = 0.784, or texel times vertex, 0.784 x 0.376 = 0.295. For mode 0 the last gives red
        // 64 x 0.295 + 200 x 0.705, about 160.
        s[3] = c.alphaArg1 == TaTFactor     ? 1.0f
               : c.alphaOp == TopSelectArg1 ? 200 / 255.f
                                            : 200 / 255.f * 96 / 255.f;
        float out[4];
        for (int ch = 0; ch < 4; ++ch) {
            // Without blending the source replaces the target, alpha included.
            if (!c.blend) {
                out[ch] = s[ch];
                continue;
            }
            const bool alpha = ch == 3;
            // The separate factors replace the common ones for alpha only. In mode 0 they are off,
            // so alpha is blended by its own value: 0.295 x 0.295 + 0.502 x 0.705 = 0.441, about
            // 112 of 255.
            const uint32_t fs = alpha && c.separate ? c.srcAlpha : c.src;
            const uint32_t fd = alpha && c.separate ? c.destAlpha : c.dest;
            // The sum is cut to what the target can store: One/One on blue gives 255 + 50, read
            // back as 255.
            out[ch] =
                std::clamp(s[ch] * Factor(fs, s, d, ch) + d[ch] * Factor(fd, s, d, ch), 0.0f, 1.0f);
        }
        const uint32_t channels[4] = {ChannelR(got), ChannelG(got), ChannelB(got), ChannelA(got)};
        for (int ch = 0; ch < 4; ++ch) {
            // Two steps of 255 leave room for rounding in the texture stage, the blend and the
            // 8-bit target.
            EXPECT_NEAR(double(channels[ch]), out[ch] * 255.0, 2.0) << "channel " << ch;
        }
    }
}

TEST_F(GlDeviceStatesTest, AlphaTestKeepsPixelsAtOrAboveTheReference) {
    struct Case {
        bool enabled;
        uint32_t ref;
        bool drawn[4];  // for texel alphas 0, 1, 127, 128
    };
    // The references sit right at a texel's alpha, so equality counts as a pass: reference 1 keeps
    // alpha 1 and drops 0, reference 128 keeps 128 and drops 127. With the test off even alpha 0
    // is drawn.
    const Case cases[] = {{true, 1, {false, true, true, true}},
                          {true, 128, {false, false, false, true}},
                          {false, 0, {true, true, true, true}}};
    const std::vector<uint32_t> texels = {Argb(0, 255, 255, 255), Argb(1, 255, 255, 255),
                                          Argb(127, 255, 255, 255), Argb(128, 255, 255, 255)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        auto texture = MakeTexture(4, 1, texels);
        // The background has no red and the texels have full red, so the red channel alone tells
        // whether a pixel was drawn.
        BeginOnTarget(Argb(255, 0, 0, 255));
        device_->SetTexture(0, texture);
        device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TaTexture);
        device_->SetTextureStageState(0, TextureStageState::AlphaOp, TopSelectArg1);
        // With blending on, a texel of low alpha that passed the test could hardly be told from
        // one that was dropped.
        device_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        device_->SetRenderState(RenderState::AlphaTestEnable, c.enabled ? 1 : 0);
        device_->SetRenderState(RenderState::AlphaRef, c.ref);
        device_->SetRenderState(RenderState::AlphaFunc, CmpGreaterEqual);
        // A 4 x 1 quad over a 4 x 1 texture gives each texel its own pixel, so pixel i of the top
        // row answers for texel i.
        DrawQuad(0, 0, 4, 1, 0xFFFFFFFF);
        device_->EndScene();
        device_->SetRenderTarget(nullptr);
        const auto pixels = ReadBack(target_.get());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(ChannelR(pixels[i]), c.drawn[i] ? 255u : 0u) << "texel " << i;
        }
    }
}

// A blended draw goes unblended when every fragment it makes is opaque, and only then: the
// texture is 16 x 1, its left half opaque and its right half translucent (or opaque, or without
// alpha), drawn one texel to a pixel over a blue window at the columns `u` names.
struct OpaqueCase {
    const char* name;
    uint32_t rightHalfAlpha;
    Format format;
    uint32_t firstTexel;  // the quad's four pixels show this texel and the three after it
    uint32_t address;
    uint32_t vertexAlpha;
    // `factorAlpha` reaches the result only where `alphaArg1` is TaTFactor; the other rows leave
    // it at 0.
    uint32_t alphaOp, alphaArg1, factorAlpha;
    uint32_t src, dest;
    int unblended;  // -1: either (a judgement of the device's, the pixels are what counts)
};

// Each case checks two things: the device's count of unblended draws, and the pixels against the
// full blend equation. With a source alpha of 1, SrcAlpha/InvSrcAlpha becomes s x 1 + d x 0, so
// leaving blending out must not change a pixel.
TEST_F(GlDeviceTest, BlendedDrawsOfOpaqueSourcesGoUnblendedWithTheSamePixels) {
    const uint32_t a = BlendSrcAlpha, ia = BlendInvSrcAlpha;
    // Texels 0 to 7 are opaque, so first texel 2 reads 2 to 5 and stays opaque, while 5 reads 5 to
    // 8 and meets one translucent texel at its end. Vertex alpha 254 is one step short of opaque
    // and must blend. Additive has to blend even when opaque, since its destination factor stays
    // One; One/Zero is a plain copy whatever the alpha.
    const OpaqueCase cases[] = {
        {"opaque texture", 255, Format::A8R8G8B8, 8, AddressClamp, 255, TopModulate, TaTexture, 0,
         a, ia, 1},
        {"opaque part of a texture", 64, Format::A8R8G8B8, 2, AddressClamp, 255, TopModulate,
         TaTexture, 0, a, ia, 1},
        {"translucent part", 64, Format::A8R8G8B8, 10, AddressClamp, 255, TopModulate, TaTexture, 0,
         a, ia, 0},
        {"a translucent texel at the last pixel", 64, Format::A8R8G8B8, 5, AddressClamp, 255,
         TopModulate, TaTexture, 0, a, ia, 0},
        {"repeated: the far edge may be read", 64, Format::A8R8G8B8, 0, AddressWrap, 255,
         TopModulate, TaTexture, 0, a, ia, -1},
        {"translucent vertices", 255, Format::A8R8G8B8, 8, AddressClamp, 254, TopModulate,
         TaTexture, 0, a, ia, 0},
        {"texture without alpha", 0, Format::X8R8G8B8, 10, AddressClamp, 255, TopModulate,
         TaTexture, 0, a, ia, 1},
        {"opaque texture factor", 64, Format::A8R8G8B8, 10, AddressClamp, 255, TopSelectArg1,
         TaTFactor, 255, a, ia, 1},
        {"translucent texture factor", 255, Format::A8R8G8B8, 8, AddressClamp, 255, TopSelectArg1,
         TaTFactor, 128, a, ia, 0},
        {"inverted alpha", 255, Format::A8R8G8B8, 8, AddressClamp, 255, TopSelectArg1,
         TaTexture | TaComplement, 0, a, ia, 0},
        {"additive", 255, Format::A8R8G8B8, 8, AddressClamp, 255, TopModulate, TaTexture, 0, a,
         BlendOne, 0},
        {"a copy of a translucent source", 64, Format::A8R8G8B8, 10, AddressClamp, 255, TopModulate,
         TaTexture, 0, BlendOne, BlendZero, 1},
    };
    const uint32_t background = Argb(255, 0, 0, 200);
    for (const OpaqueCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> texels(16);
        // Colours run from texel to texel, red up by 15 and green down by 12, and stay within
        // 0..255. A lookup one texel off would therefore miss the tolerance of 1 wherever the
        // source shows at full strength.
        for (uint32_t i = 0; i < 16; ++i)
            texels[i] = Argb(i < 8 ? 255 : c.rightHalfAlpha, 10 + 15 * i, 250 - 12 * i, 90);
        auto texture = MakeTexture(16, 1, texels, c.format);
        device_->Clear(0, nullptr, clear::Target, background, 1.0f, 0);
        Begin2d();
        device_->SetTexture(0, texture);
        device_->SetSamplerState(0, SamplerState::AddressU, c.address);
        device_->SetTextureStageState(0, TextureStageState::AlphaOp, c.alphaOp);
        device_->SetTextureStageState(0, TextureStageState::AlphaArg1, c.alphaArg1);
        // Brings the vertex alpha into TopModulate; TopSelectArg1 ignores this argument.
        device_->SetTextureStageState(0, TextureStageState::AlphaArg2, TaDiffuse);
        device_->SetRenderState(RenderState::TextureFactor, Argb(c.factorAlpha, 255, 255, 255));
        device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_->SetRenderState(RenderState::SrcBlend, c.src);
        device_->SetRenderState(RenderState::DestBlend, c.dest);
        // Set to zero just before the draw, so the count read after it is this draw's alone.
        device_->ResetStats();
        // The quad is one row of four pixels, columns 4 to 7 of row 4. For first texel 5, u runs
        // from 5/16 to 9/16, which puts each pixel's centre on a texel's centre.
        ASSERT_EQ(DrawQuad(4, 4, 8, 5, Argb(c.vertexAlpha, 255, 255, 255), c.firstTexel / 16.0f, 0,
                           (c.firstTexel + 4) / 16.0f, 1),
                  Result::Ok);
        if (c.unblended >= 0)
            EXPECT_EQ(device_->GetStats().unblendedDraws, uint64_t(c.unblended));
        device_->EndScene();
        const auto pixels = ReadBack();
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t texel = texels[c.firstTexel + i];
            // X8R8G8B8 has no alpha, so the 0 stored in the right half must read as opaque.
            const uint32_t texelAlpha = c.format == Format::X8R8G8B8 ? 255 : ChannelA(texel);
            // The last element repeats the stage's alpha operation: the factor, one minus the
            // texel's alpha, or texel times vertex. The vertices are white, so the colour is the
            // texel's own.
            const float s[4] = {
                ChannelR(texel) / 255.f, ChannelG(texel) / 255.f, ChannelB(texel) / 255.f,
                c.alphaArg1 == TaTFactor     ? c.factorAlpha / 255.f
                : c.alphaArg1 & TaComplement ? 1 - texelAlpha / 255.f
                                             : texelAlpha / 255.f * c.vertexAlpha / 255.f};
            // The same colour as `background`, in 0..1.
            const float d[4] = {0, 0, 200 / 255.f, 1};
            const uint32_t got = pixels[4 * kWidth + 4 + i];
            const uint32_t channels[3] = {ChannelR(got), ChannelG(got), ChannelB(got)};
            for (int ch = 0; ch < 3; ++ch) {
                // For the translucent part, texel 10 has red 160, blue 90 and alpha 64 / 255 =
                // 0.251. Red becomes 160 x 0.251, about 40, and blue 90 x 0.251 + 200 x 0.749,
                // about 172.
                const float out = std::clamp(
                    s[ch] * Factor(c.src, s, d, ch) + d[ch] * Factor(c.dest, s, d, ch), 0.0f, 1.0f);
                EXPECT_NEAR(double(channels[ch]), out * 255.0, 1.0)
                    << "pixel " << i << ", channel " << ch;
            }
        }
    }
}

// What is known of a texture's alpha goes with the pixels it was learnt from.
TEST_F(GlDeviceTest, ATextureRefilledWithTranslucentTexelsIsBlendedAgain) {
    auto texture = MakeTexture(2, 2, std::vector<uint32_t>(4, Argb(255, 200, 0, 0)));
    // Opaque comes first on purpose. If the device kept its finding from the first pass, the
    // second draw would go unblended and show red; in the other order, blending an opaque texture
    // needlessly would give the right pixels anyway.
    for (uint32_t alpha : {255u, 0u}) {
        SCOPED_TRACE(alpha);
        // The first pass draws the texels MakeTexture put in; only the second refills the same
        // texture object.
        if (alpha != 255)
            Fill(*texture, std::vector<uint32_t>(4, Argb(alpha, 200, 0, 0)));
        device_->Clear(0, nullptr, clear::Target, Argb(255, 0, 0, 200), 1.0f, 0);
        Begin2d();
        device_->SetTexture(0, texture);
        device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_->SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        device_->SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        device_->SetTextureStageState(0, TextureStageState::AlphaOp, TopModulate);
        device_->ResetStats();
        DrawQuad(0, 0, 4, 4, 0xFFFFFFFF);
        EXPECT_EQ(device_->GetStats().unblendedDraws, alpha == 255 ? 1u : 0u);
        device_->EndScene();
        // Opaque red 200 is 0xC8 in the red byte. At alpha 0 nothing of the texture shows and the
        // cleared blue 200 remains.
        EXPECT_EQ(ReadBack()[kWidth + 1] & 0xFFFFFF, alpha == 255 ? 0xC80000u : 0x0000C8u);
    }
}

// OpenGL counts rows from the bottom and this interface from the top, so both reading a target and
// sampling it could come out upside down. A red top half over a blue bottom half shows either.
TEST_F(GlDeviceTest, RenderTargetPassReadsBackTopRowFirstAndSamplesUpright) {
    std::shared_ptr<Texture> target;
    ASSERT_EQ(device_->CreateTexture(32, 16, 1, usage::RenderTarget, Format::A8R8G8B8,
                                     Pool::Default, target),
              Result::Ok);
    std::shared_ptr<Texture> plain = MakeTexture(1, 1, {0});
    // A texture that was not made as a render target is refused, and the scene below starts with
    // the window still bound.
    EXPECT_EQ(device_->SetRenderTarget(plain), Result::InvalidCall);

    Begin2d(32, 16);
    ASSERT_EQ(device_->SetRenderTarget(target), Result::Ok);
    // Binding a target is expected to leave the viewport covering all of it, with no SetViewport
    // call by the test.
    Viewport vp;
    device_->GetViewport(vp);
    EXPECT_EQ(vp.width, 32u);
    EXPECT_EQ(vp.height, 16u);
    device_->Clear(0, nullptr, clear::Target, Argb(255, 0, 0, 255), 1.0f, 0);
    DrawQuad(0, 0, 32, 8, Argb(255, 255, 0, 0));  // the top half
    // The target is released inside the same scene, so that it can be read and then sampled
    // without being drawn to at the same time.
    ASSERT_EQ(device_->SetRenderTarget(nullptr), Result::Ok);
    EXPECT_EQ(device_->GetRenderTarget(), nullptr);

    const auto pass = ReadBack(target.get());
    // Rows 0 to 7 are red and 8 to 15 blue. Rows 2 and 12 lie well inside each half, so a flipped
    // result swaps the two colours.
    EXPECT_EQ(pass[2 * 32 + 5] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pass[12 * 32 + 5] & 0xFFFFFF, 0x0000FFu);

    // Drawn as a texture, the pass shows the same way up.
    device_->SetTransform(TransformType::Projection, Ortho2d(float(kWidth), float(kHeight)));
    device_->SetTexture(0, target);
    // With the projection set back to the window's size, the 32 x 16 quad shows the target pixel
    // for pixel. The same rows are checked as before, now with the window's width as the stride.
    DrawQuad(0, 0, 32, 16, 0xFFFFFFFF);
    device_->EndScene();
    const auto screen = ReadBack();
    EXPECT_EQ(screen[2 * kWidth + 5] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(screen[12 * kWidth + 5] & 0xFFFFFF, 0x0000FFu);
}

// A triangle facing the viewer, in front of the identity projection.
void DrawFacingTriangle(Device& device, float nx, float ny, float nz) {
    // The corners reach to 3, so the triangle covers the whole -1..1 square and the centre pixel
    // is surely inside. All corners share one normal, so the light is the same at every pixel.
    const Vertex0 triangle[3] = {{-1, -1, 0.5f, nx, ny, nz, 0, 0},
                                 {3, -1, 0.5f, nx, ny, nz, 0, 0},
                                 {-1, 3, 0.5f, nx, ny, nz, 0, 0}};
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(Vertex0)),
              Result::Ok);
}

struct LitCase {
    float nx, nz;
    float r, g, b;  // expected, 0..255
};

TEST_F(GlDeviceTest, LitTriangleFollowsTheLightingEquation) {
    // Material diffuse (0.5, 0.25, 1), ambient 1; global ambient 32/255; light diffuse 1.
    const float a = 32.0f;
    // Facing the light, N.L is 1 and red is 0.5 x 255 + 32 = 159.5, while blue would be 287 and
    // stops at 255. At 60 degrees N.L is 0.5, which halves the diffuse part but not the ambient:
    // red is 63.75 + 32 = 95.75.
    const LitCase cases[] = {
        {0, -1, 127.5f + a, 63.75f + a, 255},                      // facing the light
        {0.8660254f, -0.5f, 63.75f + a, 31.875f + a, 127.5f + a},  // 60 degrees off
    };
    for (const LitCase& c : cases) {
        SCOPED_TRACE(c.nx);
        ASSERT_EQ(device_->BeginScene(), Result::Ok);
        device_->Clear(0, nullptr, clear::Target | clear::ZBuffer, 0, 1.0f, 0);
        device_->SetFVF(kFvf0);
        // Culling is off so that the triangle's winding has no say in a test about light.
        device_->SetRenderState(RenderState::CullMode, CullNone);
        device_->SetRenderState(RenderState::Lighting, 1);
        device_->SetRenderState(RenderState::Ambient, Argb(0, 32, 32, 32));
        Light light;
        light.type = LightType::Directional;
        light.diffuse = {1, 1, 1, 1};
        // The direction is the way the light travels, here away from the viewer, so a surface with
        // normal (0, 0, -1) meets it head on.
        light.direction = {0, 0, 1};
        device_->SetLight(0, light);
        device_->LightEnable(0, true);
        Material m;
        m.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
        m.ambient = {1, 1, 1, 1};
        device_->SetMaterial(m);
        DrawFacingTriangle(*device_, c.nx, 0, c.nz);
        device_->EndScene();
        const uint32_t p = ReadBack()[(kHeight / 2) * kWidth + kWidth / 2];
        EXPECT_NEAR(double(ChannelR(p)), std::min(c.r, 255.0f), 2.0);
        EXPECT_NEAR(double(ChannelG(p)), std::min(c.g, 255.0f), 2.0);
        EXPECT_NEAR(double(ChannelB(p)), std::min(c.b, 255.0f), 2.0);
    }
}

TEST_F(GlDeviceTest, LightsAreGivenInWorldSpace) {
    // The view turns the world a quarter round the y axis: world x becomes view -z, so a
    // surface whose world normal is +x faces the viewer, and a light travelling along world -x
    // meets it head on.
    Matrix view;
    // Only the four x and z entries change; the others rely on Matrix starting as the identity.
    // With row vectors a point (x, y, z) becomes (z, y, -x).
    view.m[0][0] = 0;
    view.m[0][2] = -1;
    view.m[2][0] = 1;
    view.m[2][2] = 0;
    ASSERT_EQ(device_->BeginScene(), Result::Ok);
    device_->Clear(0, nullptr, clear::Target | clear::ZBuffer, 0, 1.0f, 0);
    device_->SetTransform(TransformType::View, view);
    device_->SetFVF(kFvf0);
    device_->SetRenderState(RenderState::CullMode, CullNone);
    Light light;
    light.diffuse = {1, 1, 1, 1};
    // In view space this becomes (0, 0, 1), straight onto the surface. Were it used without the
    // view matrix, it would run at right angles to the turned normal and the surface would stay
    // black.
    light.direction = {-1, 0, 0};
    device_->SetLight(0, light);
    device_->LightEnable(0, true);
    Material m;
    m.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    device_->SetMaterial(m);
    // The view turns these corners into (-1, -1, 0.5), (3, -1, 0.5) and (-1, 3, 0.5), the same
    // screen-filling triangle that DrawFacingTriangle uses.
    const Vertex0 triangle[3] = {{-0.5f, -1, -1, 1, 0, 0, 0, 0},
                                 {-0.5f, -1, 3, 1, 0, 0, 0, 0},
                                 {-0.5f, 3, -1, 1, 0, 0, 0, 0}};
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(Vertex0)),
              Result::Ok);
    device_->EndScene();
    const uint32_t p = ReadBack()[(kHeight / 2) * kWidth + kWidth / 2];
    // Head on, the result is the diffuse 0.5 x 255 with no ambient added, as the test sets none.
    EXPECT_NEAR(double(ChannelR(p)), 127.5, 2.0);
    EXPECT_NEAR(double(ChannelB(p)), 127.5, 2.0);
}

// The toon program waits for its first use, for the device itself and again after a reset,
// while the capabilities announce the shaders from the start.
TEST_F(GlDeviceTest, ToonProgramIsBuiltAtTheFirstToonShaderRequest) {
    EXPECT_GE(device_->GetCaps().pixelShaderVersion, PixelShaderVersion(1, 4));
    EXPECT_GE(device_->GetCaps().vertexShaderVersion, VertexShaderVersion(1, 1));
    EXPECT_FALSE(device_->ToonProgramBuilt());
    // Asking for no shader is not a use and must not build the program.
    EXPECT_EQ(device_->SetVertexShader(VertexShader::None), Result::Ok);
    EXPECT_FALSE(device_->ToonProgramBuilt());
    EXPECT_EQ(device_->SetPixelShader(PixelShader::Toon), Result::Ok);
    EXPECT_TRUE(device_->ToonProgramBuilt());

    // A reset with unchanged parameters still drops the program. The first half asks through the
    // pixel shader and this half through the vertex shader, so either request alone has to build
    // it.
    ASSERT_EQ(device_->Reset(device_->GetPresentParameters()), Result::Ok);
    EXPECT_FALSE(device_->ToonProgramBuilt());
    EXPECT_EQ(device_->SetVertexShader(VertexShader::Toon), Result::Ok);
    EXPECT_TRUE(device_->ToonProgramBuilt());
    EXPECT_GE(device_->GetCaps().pixelShaderVersion, PixelShaderVersion(1, 4));
}

// The expected colour is c3 x c2 x ramp for each channel. The cube map, the light and the normal
// only decide which ramp column is read.
TEST_F(GlDeviceTest, ToonShadedTriangleLooksUpTheRampByTheLightAngle) {
    std::shared_ptr<CubeTexture> cube;
    ASSERT_EQ(device_->CreateCubeTexture(kNormalizationCubeEdge, 1, 0, Format::X8R8G8B8,
                                         Pool::Managed, cube),
              Result::Ok);
    for (uint32_t f = 0; f < 6; ++f) {
        const auto face = MakeNormalizationFace(CubeFace(f), kNormalizationCubeEdge);
        LockedRect locked;
        ASSERT_EQ(cube->LockRect(CubeFace(f), 0, locked, nullptr, 0), Result::Ok);
        // The face is copied as one run, which needs a locked pitch equal to the edge length.
        std::copy(face.begin(), face.end(), locked.bits);
        cube->UnlockRect(CubeFace(f), 0);
    }
    // Ramp columns 64, 128, 192, 255 grey.
    std::vector<uint32_t> ramp(16);
    // All four rows are alike, so only the column, chosen by the light's angle, matters. The last
    // would be 64 x 4 = 256 and is held at 255.
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t g = std::min(64u * (i % 4 + 1), 255u);
        ramp[i] = Argb(255, g, g, g);
    }
    auto rampTexture = MakeTexture(4, 4, ramp);
    // A white model texture leaves the shaded colour as it is.
    auto model = MakeTexture(1, 1, {0xFFFFFFFF});

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float lightDir[4] = {0, 0, -1, 1};  // minus the light's direction (0, 0, 1)
    // Three different colour values show up swapped channels.
    const float c2[4] = {1.0f, 0.5f, 0.25f, 0.4f};
    const float c3[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    struct Case {
        float nx, nz, ramp;
    };
    // N.L = 1 reads the last column; N.L = 0.3 reads column 1 (0.3 x 4 = 1.2).
    for (const Case& c : {Case{0, -1, 255}, Case{0.9539392f, -0.3f, 128}}) {
        SCOPED_TRACE(c.ramp);
        ASSERT_EQ(device_->BeginScene(), Result::Ok);
        device_->Clear(0, nullptr, clear::Target | clear::ZBuffer, 0, 1.0f, 0);
        device_->SetRenderState(RenderState::CullMode, CullNone);
        ASSERT_EQ(device_->SetVertexShader(VertexShader::Toon), Result::Ok);
        ASSERT_EQ(device_->SetPixelShader(PixelShader::Toon), Result::Ok);
        // The constants fill registers 0 to 8 without a gap: four for the first matrix, three for
        // the second, then the light direction twice.
        device_->SetVertexShaderConstantF(0, identity, 4);
        device_->SetVertexShaderConstantF(4, identity, 3);
        device_->SetVertexShaderConstantF(7, lightDir, 1);
        device_->SetVertexShaderConstantF(8, lightDir, 1);
        device_->SetPixelShaderConstantF(2, c2, 1);
        device_->SetPixelShaderConstantF(3, c3, 1);
        device_->SetTexture(0, cube);
        device_->SetTexture(2, rampTexture);
        device_->SetTexture(3, model);
        // N.L = 1 looks up the very edge of the ramp. Clamping keeps it in the last column, while
        // wrapping could bring in the first, which is 64.
        device_->SetSamplerState(2, SamplerState::AddressU, AddressClamp);
        device_->SetSamplerState(2, SamplerState::AddressV, AddressClamp);
        device_->SetFVF(kFvf0);
        DrawFacingTriangle(*device_, c.nx, 0, c.nz);
        device_->EndScene();
        const uint32_t p = ReadBack()[(kHeight / 2) * kWidth + kWidth / 2];
        const float r = c.ramp / 255.0f;
        // At N.L = 1 red is 0.8 x 255 = 204. At N.L = 0.3 the ramp gives 128, so red is about 102
        // and green, at half of it, about 51.
        EXPECT_NEAR(double(ChannelR(p)), 0.8 * 1.0 * r * 255, 3.0);
        EXPECT_NEAR(double(ChannelG(p)), 0.8 * 0.5 * r * 255, 3.0);
        EXPECT_NEAR(double(ChannelB(p)), 0.8 * 0.25 * r * 255, 3.0);
    }
    // Back to fixed function: the shaders no longer apply.
    ASSERT_EQ(device_->BeginScene(), Result::Ok);
    device_->SetVertexShader(VertexShader::None);
    device_->SetPixelShader(PixelShader::None);
    // The toon textures must go too, or the fixed-function stages would sample them in the next
    // draw.
    device_->SetTexture(0, nullptr);
    device_->SetTexture(2, nullptr);
    device_->SetTexture(3, nullptr);
    Begin2dStates();
    // The small values 1, 2, 3 are compared exactly, so a remaining shader or texture would change
    // them.
    DrawQuad(0, 0, 8, 8, Argb(255, 1, 2, 3));
    device_->EndScene();
    EXPECT_EQ(ReadBack()[4 * kWidth + 4] & 0xFFFFFF, 0x010203u);
}

}  // namespace
}  // namespace port::gfx::test
