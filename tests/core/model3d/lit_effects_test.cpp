// What the lit effects record: lights filling their slots, ambient colours, materials, and the
// states they leave to earlier effects.
#include <gtest/gtest.h>

#include <vector>

#include "core/model3d/effect_2d.h"
#include "core/model3d/effect_3d.h"
#include "core/model3d/inking_effect.h"
#include "core/model3d/toon_shading_effect.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"

namespace KS50 {
namespace {

// An enabled directional light told apart by its x direction.
TLight Light(float tag) {
    TLight light;
    // Only x varies, so two lights made with the same tag compare equal.
    light.direction = TVec3(tag, 0, 1);
    return light;
}

// Apply takes the recorder and the scene data as plain arguments, so these tests need no
// TRenderer. Both members are built anew for each test, but within one test impl_ keeps what
// earlier Apply calls recorded, and several tests depend on that.
class LitEffectsTest : public ::testing::Test {
protected:
    void SetScene(std::initializer_list<float> tags) {
        data_.sceneStates.lights.clear();
        for (float tag : tags) {
            data_.sceneStates.lights.push_back(Light(tag));
        }
    }
    // The x tags of the recorded lights.
    std::vector<float> Recorded() const {
        std::vector<float> tags;
        // Walks the slots in order, so the result shows both which lights were taken and where
        // they landed.
        for (const TLight& light : impl_.GetRequested().lights) {
            tags.push_back(light.direction.x);
        }
        return tags;
    }

    TRendererImpl impl_;
    TRendererData data_;
};

TEST_F(LitEffectsTest, OwnLightsFirstThenTheScenesEnabledOnes) {
    SetScene({10, 11, 12, 13, 14});
    // Light 11 is switched off, so the four slots take 10, 12, 13 and 14. The effect's own
    // untouched slots add nothing.
    data_.sceneStates.lights[1].enabled = false;
    auto effect = T3dEffect::Create();
    effect->Apply(&impl_, &data_);
    EXPECT_EQ(Recorded(), (std::vector<float>{10, 12, 13, 14}));

    // Own slots 0 and 2 are set and slot 1 is not. The recorded list closes the gap: 1 and 3 come
    // first, then scene lights 10 and 11 fill the two places left, and 12 to 14 find no room.
    effect->SetLight(0, Light(1));
    effect->SetLight(2, Light(3));
    data_.sceneStates.lights[1].enabled = true;
    effect->Apply(&impl_, &data_);
    EXPECT_EQ(Recorded(), (std::vector<float>{1, 3, 10, 11}));

    // With four own lights there is no place left for the scene's.
    for (int slot = 0; slot < 4; ++slot) {
        effect->SetLight(slot, Light(float(slot + 1)));
    }
    // Out of range slots are ignored on both sides; if either call wrote anywhere, a 99 would
    // appear in the list below.
    effect->SetLight(4, Light(99));  // no such slot
    effect->SetLight(-1, Light(99));
    effect->Apply(&impl_, &data_);
    EXPECT_EQ(Recorded(), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(LitEffectsTest, ToonTakesThreeLightsAndLeavesTheSlotsAfterThem) {
    impl_.SetLight(3, Light(50));  // recorded by an earlier effect
    SetScene({10, 11, 12});
    auto toon = TToonShadingEffect::Create();
    toon->SetLight(0, Light(1));
    toon->SetLight(2, Light(3));
    // The two own lights and scene light 10 fill slots 0 to 2. Lights 11 and 12 do not spill into
    // slot 3, which still holds 50.
    toon->Apply(&impl_, &data_);
    EXPECT_EQ(Recorded(), (std::vector<float>{1, 3, 10, 50}));
}

TEST_F(LitEffectsTest, SettersDirtyOnlyOnAChange) {
    auto effect = T3dEffect::Create();
    auto toon = TToonShadingEffect::Create();
    TEffect* effects[] = {effect.get(), toon.get()};
    for (TEffect* e : effects) {
        // Clears the flag left from creation, so that later checks see just what the setters did.
        e->IsDirty();
    }
    TMaterial material;
    // Differs from a default material, which makes the first SetMaterial a change and the second a
    // repeat.
    material.power = 2;
    effect->SetMaterial(material);
    toon->SetMaterial(material);
    for (TEffect* e : effects) {
        EXPECT_TRUE(e->IsDirty()) << e->GetClassName();
    }
    effect->SetMaterial(material);
    toon->SetMaterial(material);
    // Writing a light back to its own slot is no change, since the setter compares values. The
    // ambient calls below likewise repeat the defaults: a default colour with the own-ambient flag
    // off.
    effect->SetLight(1, effect->GetLight(1));
    toon->SetLight(1, toon->GetLight(1));
    effect->SetAmbientColor(TColor(), false);
    toon->SetAmbientColor(TColor(), false);
    effect->SetShadeMode(1);  // never dirties
    for (TEffect* e : effects) {
        EXPECT_FALSE(e->IsDirty()) << e->GetClassName();
    }
    // The colour stays the same; the own-ambient flag alone is enough to dirty the effect.
    effect->SetAmbientColor(TColor(), true);
    toon->SetLight(2, Light(1));
    for (TEffect* e : effects) {
        EXPECT_TRUE(e->IsDirty()) << e->GetClassName();
    }
}

TEST_F(LitEffectsTest, AmbientColourOwnOrScene) {
    data_.sceneStates.ambient = TColor(0.1f, 0.1f, 0.1f, 1);
    auto effect = T3dEffect::Create();
    // The colour is stored but the flag is false, so Apply records the scene's ambient and not
    // this red.
    effect->SetAmbientColor(TColor(0.5f, 0, 0, 1), false);
    effect->Apply(&impl_, &data_);
    EXPECT_EQ(impl_.GetRequested().ambient, TColor(0.1f, 0.1f, 0.1f, 1));
    data_.sceneStates.ambient = TColor(0.2f, 0.2f, 0.2f, 1);  // read at every Apply
    effect->Apply(&impl_, &data_);
    EXPECT_EQ(impl_.GetRequested().ambient, TColor(0.2f, 0.2f, 0.2f, 1));
    // The flag now picks the effect's own colour over the scene's 0.2 grey.
    effect->SetAmbientColor(TColor(0.5f, 0, 0, 1), true);
    effect->Apply(&impl_, &data_);
    EXPECT_EQ(impl_.GetRequested().ambient, TColor(0.5f, 0, 0, 1));

    // The toon effect without its own ambient records none: the earlier one stays.
    auto toon = TToonShadingEffect::Create();
    toon->SetAmbientColor(TColor(0, 1, 0, 1), false);
    toon->Apply(&impl_, &data_);
    EXPECT_EQ(impl_.GetRequested().ambient, TColor(0.5f, 0, 0, 1));
    toon->SetAmbientColor(TColor(0, 1, 0, 1), true);
    toon->Apply(&impl_, &data_);
    EXPECT_EQ(impl_.GetRequested().ambient, TColor(0, 1, 0, 1));
}

TEST_F(LitEffectsTest, ToonKeepsTheSamplingOfTheEffectBefore) {
    auto before = T2dEffect::Create();
    // Filter 0 and wrap 2 differ from the 2D effect's defaults of 1 and 0, so finding them after
    // the toon effect proves that it left them alone.
    before->SetTextureFilter(0);
    before->SetWrapU(2);
    before->Apply(&impl_, &data_);
    auto toon = TToonShadingEffect::Create();
    TMaterial material;
    material.diffuse = TColor(1, 0, 0, 1);
    toon->SetMaterial(material);
    EXPECT_TRUE(toon->Apply(&impl_, &data_));
    const TRenderStateBlock& r = impl_.GetRequested();
    EXPECT_EQ(r.textureFilter, 0);
    EXPECT_EQ(r.wrap[0][0], 2);
    EXPECT_EQ(r.shadeMode, kShadeToon);
    EXPECT_EQ(r.material, material);
    // The toon effect does overwrite culling and depth, where the 2D effect had recorded 1 and 0.
    EXPECT_EQ(r.cullMode, 3);
    EXPECT_EQ(r.depthTest, 1);
}

TEST_F(LitEffectsTest, ThreeDEffectRecordsItsStates) {
    auto effect = T3dEffect::Create();
    EXPECT_EQ(effect->GetShadeMode(), kShadeGouraud);
    TMaterial material;
    material.ambient = TColor(0, 0, 1, 1);
    effect->SetMaterial(material);
    EXPECT_TRUE(effect->Apply(&impl_, &data_));
    const TRenderStateBlock& r = impl_.GetRequested();
    EXPECT_EQ(r.material, material);
    EXPECT_EQ(r.shadeMode, kShadeGouraud);
    // Wrap 1, cull mode 3 and depth on are what tell this effect from a new 2D one, which records
    // 0, 1 and off. Blend mode 0 and reference 1 are the same for both.
    EXPECT_EQ(r.wrap[0][0], 1);
    EXPECT_EQ(r.wrap[0][1], 1);
    EXPECT_EQ(r.cullMode, 3);
    EXPECT_EQ(r.depthTest, 1);
    EXPECT_EQ(r.depthWrite, 1);
    EXPECT_EQ(r.blendMode, 0);
    EXPECT_EQ(r.alphaTestRef, 1);
}

TEST_F(LitEffectsTest, InkingTakesItsInkOnceAndDrawsItself) {
    auto ink = TInkingEffect::Create();
    EXPECT_EQ(ink->GetInkWidth(), 3.0f);
    EXPECT_EQ(ink->GetInkColor(), TColor(0, 0, 0, 1));
    ink->IsDirty();
    // The false result tells the caller that the effect does its own drawing. Apply also copies
    // the ink colour into the effect's material and ambient through its own fields, which is why
    // applying it can dirty it.
    EXPECT_FALSE(ink->Apply(&impl_, &data_));
    EXPECT_TRUE(ink->IsDirty());  // material, ambient and own-ambient flag changed
    // The ink is already in place the second time, so nothing changes and the flag stays down. An
    // Apply that dirtied on each call would never let the effect settle.
    EXPECT_FALSE(ink->Apply(&impl_, &data_));
    EXPECT_FALSE(ink->IsDirty());
    const TRenderStateBlock& r = impl_.GetRequested();
    EXPECT_EQ(r.shadeMode, kShadeFlat);
    EXPECT_EQ(r.cullMode, kCullNone);
    EXPECT_EQ(r.ambient, TColor(0, 0, 0, 1));
    EXPECT_EQ(r.material.emissive, TColor(0, 0, 0, 1));
    EXPECT_EQ(r.depthTest, 1);
    // A new ink colour is taken at the next Apply.
    ink->SetInkColor(TColor(1, 0, 0, 1));
    ink->Apply(&impl_, &data_);
    EXPECT_TRUE(ink->IsDirty());
    EXPECT_EQ(impl_.GetRequested().material.diffuse, TColor(1, 0, 0, 1));
}

TEST(SceneLightsTest, RendererSetsTheScenesLightsAndAmbient) {
    TRenderer* renderer = TRenderer::Instance();
    // Setting slot 2 of an empty list grows it to three entries, with slots 0 and 1 as fillers.
    // The negative slot must neither write nor grow the list.
    renderer->SetSceneLight(2, Light(7));
    renderer->SetSceneLight(-1, Light(8));  // ignored
    const std::vector<TLight>& lights = renderer->GetData()->sceneStates.lights;
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_FALSE(lights[0].enabled);  // filled in switched off
    EXPECT_FALSE(lights[1].enabled);
    EXPECT_EQ(lights[2], Light(7));
    renderer->SetSceneAmbientColor(TColor(0.3f, 0.3f, 0.3f, 1));
    EXPECT_EQ(renderer->GetAmbientColor(), TColor(0.3f, 0.3f, 0.3f, 1));

    // A file's effect with no lights of its own draws in the scene's.
    TRendererImpl* impl = renderer->GetImpl();
    T3dEffect::Create()->Apply(impl, renderer->GetData());
    // The two disabled fillers are passed over, so the light from scene slot 2 lands in recorded
    // slot 0. The size is asserted first because the next line indexes the list.
    ASSERT_EQ(impl->GetRequested().lights.size(), 1u);
    EXPECT_EQ(impl->GetRequested().lights[0], Light(7));
    EXPECT_EQ(impl->GetRequested().ambient, TColor(0.3f, 0.3f, 0.3f, 1));
    // The renderer is a shared instance; destroying it keeps this scene's lights and ambient out
    // of later tests.
    TRenderer::DestroyInstance();
}

}  // namespace
}  // namespace KS50
