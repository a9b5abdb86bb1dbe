// The 2D particle renderer on a recording device: quad corners from pUp and pScale, packed
// colours, and large counts split into 16-bit indexed calls.
#include <cstring>
#include <vector>

#include "core/particles/particle_collection.h"
#include "core/particles/particle_renderer.h"
#include "core/settings/settings.h"
#include "tests/platform/render/renderer_fixture.h"

namespace KS50::test {
namespace {

// Mirrors the bytes of a recorded vertex. Field order and the 24 byte size must match what the
// renderer writes, as the recorded data is copied straight into it.
struct TVertexRead {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class ParticleRendererTest : public RendererTest {
protected:
    // A pool of `count` particles, all live, each with the renderer's defaults.
    void MakeParticles(int count) {
        pool_.assign(size_t(count) * T2dParticleRenderer::kDefaultCount, 0.0f);
        collection_.Setup(count, T2dParticleRenderer::kDefaultCount, pool_.data());
        for (int i = 0; i < count; ++i) {
            // The block must be filled between PeekFree and Revive: Revive moves that same block
            // to the live list, and the next PeekFree returns another.
            float* block = collection_.PeekFree();
            std::memcpy(block, renderer2d_.GetDefaults(), sizeof(float) * 10);
            collection_.Revive();
        }
    }
    // Counts from the start of the pool, not in drawing order, since the collection hands out its
    // last block first. The 10 is the number of floats per particle.
    float* Particle(int i) { return pool_.data() + size_t(i) * 10; }

    // A negative capacity stands for the collection's own, so a test can pass 0 while particles
    // are live.
    void DrawAll(float alpha = 1.0f, int capacity = -1) {
        device_.ClearRecord();
        Begin2dFrame();
        const TVec3 at(0, 0, 0);
        renderer2d_.Draw(&at, alpha, collection_.GetLiveList(),
                         capacity < 0 ? collection_.GetCapacity() : capacity);
        Flush();
        End2dFrame();
    }
    std::vector<TVertexRead> Vertices(size_t draw = 0) const {
        const auto& d = device_.draws.at(draw);
        std::vector<TVertexRead> out(d.vertices.size() / sizeof(TVertexRead));
        std::memcpy(out.data(), d.vertices.data(), out.size() * sizeof(TVertexRead));
        return out;
    }

    T2dParticleRenderer renderer2d_;
    std::vector<float> pool_;
    TParticleCollection collection_;
};

struct TCornerCase {
    float upX, upY;
    float corner0[2], corner1[2];  // top left and top right of the texture
};

// The up vector sets both the direction and, by its length, the size. Screen y grows downwards, so
// (0, -1) is upright: half of 10 is 5, and 100 - 5 - 0.5 = 94.5. Up (1, 0) turns the quad a
// quarter clockwise, which takes the texture's top left to the top right. Length 2 doubles the
// half size: 100 - 10 - 0.5 = 89.5.
TEST_F(ParticleRendererTest, UpDirectionTurnsAndScalesTheQuad) {
    // A 1 x 1 quad scaled 10 at (100, 100); the draw position shifts it by half a pixel.
    const TCornerCase cases[] = {
        {0, -1, {94.5f, 94.5f}, {104.5f, 94.5f}},
        {1, 0, {104.5f, 94.5f}, {104.5f, 104.5f}},
        {0, -2, {89.5f, 89.5f}, {109.5f, 89.5f}},
    };
    for (const TCornerCase& c : cases) {
        // Rebuilds the pool for each case, so the pointer to the particle has to be fetched again
        // afterwards.
        MakeParticles(1);
        float* p = Particle(0);
        p[0] = p[1] = 100;
        p[2] = c.upX;
        p[3] = c.upY;
        p[4] = 10;
        DrawAll();
        ASSERT_EQ(device_.draws.size(), 1u);
        const auto v = Vertices();
        ASSERT_GE(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[0].x, c.corner0[0]) << c.upX << "," << c.upY;
        EXPECT_FLOAT_EQ(v[0].y, c.corner0[1]) << c.upX << "," << c.upY;
        EXPECT_FLOAT_EQ(v[1].x, c.corner1[0]) << c.upX << "," << c.upY;
        EXPECT_FLOAT_EQ(v[1].y, c.corner1[1]) << c.upX << "," << c.upY;
        EXPECT_EQ(v[0].u, 0.0f);
        EXPECT_EQ(v[1].u, 1.0f);
    }
}

// Floats 5 to 8 are red, green, blue and alpha, packed with alpha in the top byte. Green 0.5 gives
// 127.5, cut to 127. Alpha 1 times the system's 0.5 gives the same, and blue -1 clamps to 0.
TEST_F(ParticleRendererTest, ColourIsClampedThenScaledBySystemAlpha) {
    MakeParticles(1);
    float* p = Particle(0);
    p[5] = 1.2f;  // past 1: full, not wrapped into the low bits
    p[6] = 0.5f;
    p[7] = -1;
    p[8] = 1;
    DrawAll(0.5f);
    ASSERT_EQ(device_.draws.size(), 1u);
    const uint32_t colour = Vertices()[0].colour;
    EXPECT_EQ(colour >> 24, 127u);
    EXPECT_EQ((colour >> 16) & 0xFF, 255u);
    EXPECT_EQ((colour >> 8) & 0xFF, 127u);
    EXPECT_EQ(colour & 0xFF, 0u);
}

TEST_F(ParticleRendererTest, NothingIsDrawnAtCapacityZero) {
    MakeParticles(3);
    DrawAll(1.0f, 0);
    EXPECT_TRUE(device_.draws.empty());
}

TEST_F(ParticleRendererTest, ManyParticlesStayWithinSixteenBitIndices) {
    // Four vertices each make 80000, more than a 16-bit index can reach, so at least two calls are
    // needed. Two triangles per particle make the total of 40000.
    MakeParticles(20000);
    DrawAll();
    uint64_t triangles = 0;
    for (const auto& d : device_.draws) {
        triangles += d.primitiveCount;
        const size_t vertexCount = d.vertices.size() / d.stride;
        // Each call's indices must stay within its own vertices, which they would not if they kept
        // counting from the previous call.
        for (uint16_t index : d.indices) {
            ASSERT_LT(index, vertexCount);
        }
    }
    EXPECT_EQ(triangles, 40000u);
    EXPECT_GE(device_.draws.size(), 2u);
}

TEST_F(ParticleRendererTest, BlendModeOptionAndSixVertexLayout) {
    // The option arrives as a float and is truncated, so 2.7 selects mode 2. An option of another
    // name leaves the mode alone.
    const float mode = 2.7f;
    renderer2d_.SetOption("blendmode", &mode);
    EXPECT_EQ(renderer2d_.GetBlendMode(), 2);
    const float other = 4;
    renderer2d_.SetOption("other", &other);
    EXPECT_EQ(renderer2d_.GetBlendMode(), 2);

    // The setting is on only while `six` is constructed, yet the later draw still uses the layout
    // without indices. The choice is therefore made in the constructor, and renderer2d_, built
    // earlier, is not affected.
    TSettings::Set("brokenindexedverts", "1");
    T2dParticleRenderer six;
    TSettings::Set("brokenindexedverts", "");
    MakeParticles(3);
    device_.ClearRecord();
    Begin2dFrame();
    const TVec3 at(0, 0, 0);
    six.Draw(&at, 1.0f, collection_.GetLiveList(), 3);
    Flush();
    End2dFrame();
    ASSERT_EQ(device_.draws.size(), 1u);
    EXPECT_TRUE(device_.draws[0].indices.empty());
    // Three particles of two triangles each, with six vertices per particle in place of four and
    // an index list.
    EXPECT_EQ(device_.draws[0].primitiveCount, 6u);
}

}  // namespace
}  // namespace KS50::test
