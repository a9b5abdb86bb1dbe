// Skinned models on the real OpenGL device, headless, read back: the two-bone arm at rest and
// at its last key, its forearm where the pose puts it; the COLLADA arm and the model file
// written of it drawing the same pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/model3d/container_file.h"
#include "core/model3d/effect_3d.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/render/renderer.h"
#include "tests/core/model3d/dae_fixture.h"
#include "tests/core/model3d/p3d_fixture.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace KS50::test {
namespace {

constexpr uint32_t kArmColor = 0xCC9933u;  // the emissive colour below, in bytes

// A state of a clock the test sets.
class TFixedTime : public TAnimationState {
public:
    TFixedTime(const std::shared_ptr<TAnimation>& animation, float time)
        : TAnimationState(animation, 1.0f), time_(time) {}
    void Update() override {}
    float GetTime() const override { return time_; }

private:
    float time_;
};

class ModelPixelsTest
    : public RendererOnDeviceTest<testing_textures::TTextureTestOfSize<200, 200>> {
protected:
    // The model drawn at `time` of the animation (none: at rest) with identity view and
    // projection, under a world matrix that puts model x 0..2 at clip -0.6..0.2 and y at
    // 0.4 times itself. Every part gets an unlit effect of one emissive colour.
    std::vector<uint32_t> DrawPosed(TModel& model, const std::shared_ptr<TAnimation>& animation,
                                    float time) {
        auto flat = T3dEffect::Create();
        TMaterial material;
        material.emissive = TColor(0.8f, 0.6f, 0.2f, 1.0f);
        material.diffuse = TColor(0, 0, 0, 1);  // lit alpha comes from the diffuse colour
        flat->SetMaterial(material);
        flat->SetCullMode(kCullNone);
        for (TModel::TModelMeshData& part : model.GetMeshData()) {
            part.effect = flat;
        }
        TLhLinkList<std::shared_ptr<TAnimationState>> states;
        if (animation) {
            states.PushBack(std::make_shared<TFixedTime>(animation, time));
        }
        TMat4 world;
        world.m[0][0] = world.m[1][1] = world.m[2][2] = 0.4f;
        world.m[3][0] = -0.6f;
        world.m[3][2] = 0.5f;

        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        renderer_->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
        EXPECT_TRUE(renderer_->Begin3d());
        renderer_->ClearDepth(1.0f);
        renderer_->SetViewMatrix(TMat4());
        renderer_->SetProjectionMatrix(TMat4());
        model.Draw(model.GetMeshData(), states, world);
        renderer_->End3d();
        renderer_->EndDraw();
        return port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
    }

    // The pixel where model point (x, y) lands.
    static uint32_t At(const std::vector<uint32_t>& pixels, float x, float y) {
        const float clipX = 0.4f * x - 0.6f, clipY = 0.4f * y;
        const int px = int((clipX + 1.0f) * 0.5f * kWidth);
        const int py = int((1.0f - clipY) * 0.5f * kHeight);
        return pixels[size_t(py) * kWidth + size_t(px)] & 0xFFFFFFu;
    }
};

TEST_F(ModelPixelsTest, TheArmIsDrawnAtRestAndBentAtItsLastKey) {
    KsProtoBuf::P3dFile message;
    testing_p3d::FillArm(message);
    const std::string bytes = testing_p3d::Serialize(message);
    auto file = std::make_shared<TP3dFile>("models/arm.p3d");
    ASSERT_TRUE(file->LoadFromMemory(bytes.data(), bytes.size()));
    std::shared_ptr<TModel> arm = file->FindModel("arm");
    std::shared_ptr<TAnimation> bend = file->FindAnimation("bend");
    ASSERT_TRUE(arm && bend);

    const auto rest = DrawPosed(*arm, nullptr, 0.0f);
    EXPECT_EQ(At(rest, 0.5f, 0.0f), kArmColor) << "upper arm";
    EXPECT_EQ(At(rest, 1.5f, 0.0f), kArmColor) << "forearm straight on";
    EXPECT_EQ(At(rest, 1.0f, -0.6f), 0u) << "nothing below the elbow";
    EXPECT_EQ(At(rest, 0.5f, 0.4f), 0u) << "nothing above the upper arm";

    // The last key turns the forearm a quarter about the elbow at (1, 0), down the screen.
    const auto bent = DrawPosed(*arm, bend, bend->GetDuration());
    EXPECT_EQ(At(bent, 0.5f, 0.0f), kArmColor) << "upper arm stays";
    EXPECT_EQ(At(bent, 1.6f, 0.0f), 0u) << "forearm gone from straight on";
    EXPECT_EQ(At(bent, 1.0f, -0.6f), kArmColor) << "forearm below the elbow";
    EXPECT_EQ(At(bent, 1.0f, 0.6f), 0u) << "and not above it";
}

TEST_F(ModelPixelsTest, TheArmDrawsTheSameFromItsDocumentAndItsModelFile) {
    auto dae = AssetCast<TContainerFile>(
        TContainerFile::Create(testing_dae::CopyArm(UserPath("")).c_str(), true));
    ASSERT_TRUE(dae);
    auto p3d = testing_dae::Convert(*dae, UserPath(""), "arm_converted.p3d");
    ASSERT_TRUE(p3d);
    for (const float time : {0.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE(time);
        const auto fromDocument =
            DrawPosed(*dae->FindModel("arm"), dae->FindAnimation("animation"), time);
        const auto fromModelFile =
            DrawPosed(*p3d->FindModel("arm"), p3d->FindAnimation("animation"), time);
        int drawn = 0;
        for (size_t i = 0; i < fromDocument.size(); ++i) {
            for (int shift = 0; shift < 24; shift += 8) {
                ASSERT_LE(std::abs(int(fromDocument[i] >> shift & 0xFF) -
                                   int(fromModelFile[i] >> shift & 0xFF)),
                          1)
                    << "pixel " << i;
            }
            drawn += (fromDocument[i] & 0xFFFFFFu) != 0;
        }
        EXPECT_GT(drawn, 1000);
        // The document's quarter turn is counter-clockwise: the forearm ends up the screen.
        if (time != 1.0f) {
            EXPECT_EQ(At(fromDocument, 1.0f, 0.6f), time == 2.0f ? kArmColor : 0u);
            EXPECT_EQ(At(fromDocument, 1.7f, 0.0f), time == 2.0f ? 0u : kArmColor);
        }
    }
}

}  // namespace
}  // namespace KS50::test
