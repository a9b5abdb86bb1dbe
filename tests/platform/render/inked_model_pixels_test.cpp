// Lit models on the OpenGL device, read back: a sphere cel-shaded with a three-band ramp and
// outlined in ink, outline bands exactly where their pixels are, and inks kept apart.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/model3d/inking_effect.h"
#include "core/model3d/toon_shading_effect.h"
#include "core/model3d/vertex_set.h"
#include "core/render/renderer.h"
#include "platform/renderer_impl.h"
#include "tests/core/model3d/sphere_fixture.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"
#include "tests/port/gfx/gl_fixture.h"

namespace KS50::test {
namespace {

// The ramp's three bands, darkest first, in colours that no blend of two others can
// imitate.
constexpr uint32_t kBandColors[3] = {0x0000FFu, 0x00FF00u, 0xFFFFFFu};

class InkedModelPixelsTest
    : public RendererOnDeviceTest<testing_textures::TTextureTestOfSize<400, 400>> {
protected:
    void SetUp() override {
        RendererOnDeviceTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The cel-shading path needs the normalisation cube the reset makes.
        impl_->HandleDeviceEvent(kDeviceReset);
        impl_->HandleDeviceEvent(kDeviceResetDone);
        ASSERT_TRUE(impl_->HasNormalizationCube());
    }

    // A 20 x 1 ramp looked up by the light's cosine: dark below 0.6, middle to 0.85, bright.
    // The lookup is linear and wraps, so a cosine of 1 reads the first texel too: it is bright,
    // and only the outermost hundredth of the rim mixes it with the dark band.
    std::shared_ptr<TTexture> ThreeBandRamp() {
        testing_images::TImage image{20, 1, std::vector<uint32_t>(20)};
        for (int x = 0; x < 20; ++x) {
            const int band = x == 0 || x >= 17 ? 2 : x >= 12 ? 1 : 0;
            image.At(x, 0) = 0xFF000000u | kBandColors[band];
        }
        auto ramp = TSurfaceTexture::CreateEmpty(20, 1, true, kEmptyManaged, false, true);
        Fill(*ramp, image);
        return ramp;
    }

    // Opens a frame over a black background and a 3D section with a cleared depth buffer.
    void Begin3dFrame() {
        ASSERT_TRUE(renderer_->LockAndBeginDraw());
        renderer_->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
        ASSERT_TRUE(renderer_->Begin3d());
        renderer_->ClearDepth(1.0f);
    }
    std::vector<uint32_t> EndFrame() {
        renderer_->End3d();
        renderer_->EndDraw();
        return port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
    }

    // An inking effect whose pass draws the band from (x0, y) to (x1, y) in screen pixels: the
    // triangle's silhouette, seen with identity matrices, runs between its first and third
    // vertices.
    void DrawBand(const std::shared_ptr<TInkingEffect>& ink, float x0, float x1, float y) {
        auto clip = [](float pixels, float size) { return pixels / size * 2.0f - 1.0f; };
        const float cy = -clip(y, float(kHeight));
        TVertexLit tri[3] = {{clip(x0, kWidth), cy, 0.5f, 0, 0, 0, 0, 0},
                             {0, cy - 0.5f, 0.5f, 0, 0, -1, 0, 0},
                             {clip(x1, kWidth), cy, 0.5f, 0, 0, 0, 0, 0}};
        // Normals at right angles to the view ray give the two ends the value zero.
        tri[0].nx = -tri[0].z;
        tri[0].nz = tri[0].x;
        tri[2].nx = -tri[2].z;
        tri[2].nz = tri[2].x;
        renderer_->SetEffect(ink);
        TVertexSet set(tri, 3);
        renderer_->DrawVertices(kPrimTriangleList, &set);
    }

    static uint32_t Pixel(const std::vector<uint32_t>& pixels, int x, int y) {
        return pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFFu;
    }
};

TEST_F(InkedModelPixelsTest, ToonSphereWithInkShowsThreeBandsInsideTheInkRing) {
    const auto sphere = testing_model3d::MakeSphere(40, 64);
    auto toon = TToonShadingEffect::Create();
    toon->SetSecondTexture(ThreeBandRamp());
    TMaterial material;
    material.diffuse = TColor(1, 1, 1, 1);
    toon->SetMaterial(material);
    TLight light;  // travelling into the screen: brightest where the sphere faces the viewer
    light.direction = TVec3(0, 0, 1);
    light.diffuse = TColor(1, 1, 1, 1);
    toon->SetLight(0, light);
    auto ink = TInkingEffect::Create();
    ink->SetInkColor(TColor(1, 0, 0, 1));
    // The outline runs across the very facets it outlines, at their depth: with depth testing
    // it competes with them pixel by pixel. The ring is checked where it lands.
    ink->SetDepthTest(false);
    toon->SetNext(ink);

    Begin3dFrame();
    renderer_->SetViewMatrix(testing_model3d::ViewFrom(3.0f));
    renderer_->SetProjectionMatrix(testing_model3d::PerspectiveLH(1.0471976f, 1.0f, 0.5f, 10.0f));
    renderer_->SetEffect(toon);
    std::vector<TVertexLit> vertices = sphere.vertices;
    TVertexSet set(vertices.data(), int(vertices.size()));
    renderer_->DrawIndexedVertices(kPrimTriangleList, &set, sphere.indices.data(),
                                   int(sphere.indices.size()));
    const TMat4 view = renderer_->ViewMatrix();
    const auto pixels = EndFrame();
    EXPECT_EQ(view, testing_model3d::ViewFrom(3.0f));  // the ink pass put the matrices back

    // From the centre outwards along each axis: the bands bright, middle, dark, then the ink,
    // then the background, each over several pixels.
    enum Kind { kDark, kMiddle, kBright, kInk, kBackground, kBetween };
    auto near = [](uint32_t p, uint32_t want) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int(p >> shift & 0xFF) - int(want >> shift & 0xFF)) > 3) {
                return false;
            }
        }
        return true;
    };
    auto classify = [&near](uint32_t p) {
        for (int band = 0; band < 3; ++band) {
            if (near(p, kBandColors[band])) {
                return Kind(band);
            }
        }
        // The ink exactly: the untextured pass right after the cel-shading path must not
        // sample what that path left on stage 0 (it dimmed the ink to 0x800000).
        return p == 0xFF0000u ? kInk : near(p, 0u) ? kBackground : kBetween;
    };
    const int directions[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : directions) {
        SCOPED_TRACE(testing::Message() << d[0] << "," << d[1]);
        std::vector<Kind> runs;
        std::vector<int> lengths;
        for (int step = 0; step < 190; ++step) {
            const Kind kind = classify(Pixel(pixels, 200 + d[0] * step, 200 + d[1] * step));
            if (kind == kBetween) {
                continue;
            }
            if (runs.empty() || runs.back() != kind) {
                runs.push_back(kind);
                lengths.push_back(0);
            }
            ++lengths.back();
        }
        ASSERT_EQ(runs, (std::vector<Kind>{kBright, kMiddle, kDark, kInk, kBackground}));
        EXPECT_GE(lengths[0], 40);  // bright: up to a cosine of 0.85
        EXPECT_GE(lengths[1], 10);
        EXPECT_GE(lengths[2], 4);  // the outermost band, partly under the ink
        EXPECT_GE(lengths[3], 1);
        EXPECT_LE(lengths[3], 3);
    }
}

TEST_F(InkedModelPixelsTest, BandCoversExactlyItsPixels) {
    auto ink = TInkingEffect::Create();
    ink->SetInkColor(TColor(0, 1, 0, 1));
    ink->SetInkWidth(4);
    ink->SetDepthTest(false);
    Begin3dFrame();
    DrawBand(ink, 100, 300, 200);
    const auto pixels = EndFrame();
    for (int y = 190; y < 210; ++y) {
        for (int x = 90; x < 310; ++x) {
            const bool inside = y >= 198 && y <= 201 && x >= 100 && x <= 299;
            ASSERT_EQ(Pixel(pixels, x, y), inside ? 0x00FF00u : 0u) << x << "," << y;
        }
    }
}

TEST_F(InkedModelPixelsTest, TwoInksKeepTheirOwnColours) {
    auto red = TInkingEffect::Create();
    red->SetInkColor(TColor(1, 0, 0, 1));
    auto blue = TInkingEffect::Create();
    blue->SetInkColor(TColor(0, 0, 1, 1));
    Begin3dFrame();
    DrawBand(red, 50, 350, 100);
    DrawBand(blue, 50, 350, 300);
    DrawBand(red, 50, 350, 200);
    const auto pixels = EndFrame();
    EXPECT_EQ(Pixel(pixels, 200, 100), 0xFF0000u);
    EXPECT_EQ(Pixel(pixels, 200, 300), 0x0000FFu);
    EXPECT_EQ(Pixel(pixels, 200, 200), 0xFF0000u);
    EXPECT_EQ(Pixel(pixels, 200, 250), 0u);
}

}  // namespace
}  // namespace KS50::test
