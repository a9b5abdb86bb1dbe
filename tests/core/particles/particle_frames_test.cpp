// Particles drawn from an animated texture on a recording device: one indexed call per run of
// particles on the same frame, and every frame placed by its registration point.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/assets/animated_texture.h"
#include "core/assets/asset_manager.h"
#include "core/image/image_files.h"
#include "core/particles/particle_collection.h"
#include "core/particles/particle_renderer.h"
#include "core/render/draw_cache.h"
#include "platform/texture_device.h"
#include "tests/core/image/image_fixture.h"
#include "tests/platform/render/renderer_fixture.h"

namespace KS50::test {
namespace {

constexpr int kFloats = T2dParticleRenderer::kDefaultCount;

class ParticleFramesTest : public testing_images::TImageFolder {
protected:
    void SetUp() override {
        TImageFolder::SetUp();
        ASSERT_TRUE(PublishTextureDevice(&device_, false, false));
        InstallDeviceTextureData();
        manager_ = std::make_unique<TAssetManager>();
        manager_->ClearPendingLoads();
        renderer_ = AttachRenderer(&device_, 1024, 768);
        // Without the draw cache every call reaches the device as it was made; the cache
        // would merge runs on frames of one sheet into one call.
        TRendererData* data = TRendererData::Get();
        delete data->drawCache;
        data->drawCache = nullptr;
    }
    void TearDown() override {
        particles_.SetTexture(nullptr);
        DetachRenderer();
        manager_.reset();
        WithdrawTextureDevice();
        SetTextureDataFactory(nullptr);
        TImageFolder::TearDown();
    }

    // Two 8 x 8 frames; frame 0's registration point is (2, 3), frame 1's (0, 0).
    std::shared_ptr<TAnimatedTexture> LoadSheet() {
        std::filesystem::create_directories(UserPath("anim"));
        const testing_images::TImage sheet = testing_images::Plain(16, 8, 0xFFFFFFFFu);
        EXPECT_TRUE(SavePngImage("user:anim/sparks.png", sheet.width, sheet.height, sheet.width * 4,
                                 sheet.Bytes()));
        WriteUserFile("anim/sparks.xml",
                      "<sequence name=\"sparks\"><img name=\"sparks.png\" w=\"16\" h=\"8\"/>"
                      "<framelist>"
                      "<frame x=\"0\" y=\"0\" w=\"8\" h=\"8\" regx=\"2\" regy=\"3\"/>"
                      "<frame x=\"8\" y=\"0\" w=\"8\" h=\"8\" regx=\"0\" regy=\"0\"/>"
                      "</framelist></sequence>");
        return LoadAnimatedTexture("user:anim/sparks.xml", true);
    }

    // Live particles at the origin on the given frames, drawn front to back in this order.
    void DrawFrames(const std::vector<float>& frames) {
        pool_.assign(frames.size() * kFloats, 0.0f);
        collection_.Setup(int(frames.size()), kFloats, pool_.data());
        // The live list runs newest first: revive in reverse to draw in the given order.
        for (size_t i = frames.size(); i-- > 0;) {
            float* block = collection_.PeekFree();
            std::memcpy(block, particles_.GetDefaults(), sizeof(float) * kFloats);
            block[9] = frames[i];
            collection_.Revive();
        }
        device_.ClearRecord();
        ASSERT_TRUE(renderer_->LockAndBeginDraw());
        ASSERT_TRUE(renderer_->Begin2d());
        const TVec3 at(100, 100, 0);
        particles_.Draw(&at, 1.0f, collection_.GetLiveList(), collection_.GetCapacity());
        TRendererData::Get()->FlushDrawCache();
        renderer_->End2d();
        renderer_->EndDraw();
    }

    // The first vertex of each draw call.
    std::vector<std::pair<float, float>> FirstCorners() const {
        std::vector<std::pair<float, float>> out;
        for (const auto& draw : device_.draws) {
            float xy[2];
            std::memcpy(xy, draw.vertices.data(), sizeof xy);
            out.emplace_back(xy[0], xy[1]);
        }
        return out;
    }

    LogCapture log_;
    port::gfx::test::RecordingDevice device_;
    std::unique_ptr<TAssetManager> manager_;
    TRenderer* renderer_ = nullptr;
    T2dParticleRenderer particles_;
    std::vector<float> pool_;
    TParticleCollection collection_;
};

TEST_F(ParticleFramesTest, OneCallPerRunOfAFrameEachPlacedByItsRegistrationPoint) {
    std::shared_ptr<TAnimatedTexture> sheet = LoadSheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetFrameCount(), 2);
    particles_.SetTexture(sheet);

    DrawFrames({0, 1, 0, 1});
    ASSERT_EQ(device_.draws.size(), 4u);
    const auto alternating = FirstCorners();
    // Frame 1 lies where frame 0's registration point would put it: shifted by (2, 3).
    EXPECT_FLOAT_EQ(alternating[1].first - alternating[0].first, 2.0f);
    EXPECT_FLOAT_EQ(alternating[1].second - alternating[0].second, 3.0f);
    EXPECT_EQ(alternating[2], alternating[0]);
    EXPECT_EQ(alternating[3], alternating[1]);

    DrawFrames({0, 0, 1.9f, 1});  // frames are truncated
    EXPECT_EQ(device_.draws.size(), 2u);
    DrawFrames({7, -3, std::nanf("")});  // past the end, below 0 and NaN: frames 1, 0, 0
    EXPECT_EQ(device_.draws.size(), 2u);
}

}  // namespace
}  // namespace KS50::test
