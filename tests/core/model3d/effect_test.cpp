/*
 * Checks the state that effects keep and hand on: constructor values, the blend mode's effect on
 * the alpha test reference, dirty tracking, class identity and cloning. Apply writes an effect's
 * fields into a TRendererImpl, and the tests read them back through GetRequested. IsDirty reports
 * the flag and clears it while PeekDirty leaves it alone, so several tests call IsDirty once to
 * drop the flag a new effect starts with before watching for a fresh one.
 */
#include "core/model3d/effect.h"

#include <gtest/gtest.h>

#include "core/model3d/effect_2d.h"
#include "core/render/renderer_impl.h"

namespace KS50 {
namespace {

TEST(EffectTest, ConstructorDefaultsAreRecordedByApply) {
    // The second element is converted by hand because a braced list in a range-for needs one
    // common element type.
    for (std::shared_ptr<TEffect> effect :
         {TEffect::Create(), std::shared_ptr<TEffect>(T2dEffect::Create())}) {
        SCOPED_TRACE(effect->GetClassName());
        TRendererImpl impl;
        EXPECT_TRUE(effect->Apply(&impl, nullptr));
        const TRenderStateBlock& r = impl.GetRequested();
        EXPECT_EQ(r.blendMode, 0);
        EXPECT_EQ(r.cullMode, 1);
        EXPECT_EQ(r.depthTest, 0);
        EXPECT_EQ(r.depthWrite, 0);
        EXPECT_EQ(r.alphaTestRef, 1);
        EXPECT_EQ(r.blendColorFlag, 1);
        EXPECT_EQ(r.blendAlphaFlag, 1);
    }
    // A fresh block, so the sampling values below can come from this one effect alone.
    TRendererImpl impl;
    T2dEffect::Create()->Apply(&impl, nullptr);
    EXPECT_EQ(impl.GetRequested().textureFilter, 1);
    EXPECT_EQ(impl.GetRequested().wrap[0][0], 0);
    EXPECT_EQ(impl.GetRequested().wrap[0][1], 0);
    EXPECT_EQ(impl.GetRequested().wrap[1][0], -1);  // only stage 0 is recorded
}

TEST(EffectTest, SetDefaultsGivesThe3dStatesWithoutDirtying) {
    auto effect = T2dEffect::Create();
    // Mode 5 pulls the reference to 0, so a SetDefaults that touched either the mode or the
    // reference would show below.
    effect->SetBlendMode(5);
    effect->IsDirty();
    effect->SetDefaults();
    EXPECT_EQ(effect->GetCullMode(), 3);
    EXPECT_TRUE(effect->GetDepthTest());
    EXPECT_TRUE(effect->GetDepthWrite());
    EXPECT_EQ(effect->GetWrapU(), 1);
    EXPECT_EQ(effect->GetWrapV(), 1);
    EXPECT_EQ(effect->GetBlendMode(), 5);
    EXPECT_EQ(effect->GetAlphaTestRef(), 0);
    EXPECT_FALSE(effect->PeekDirty());
}

TEST(EffectTest, BlendModeSetsTheAlphaTestReference) {
    struct Case {
        int mode;
        uint8_t ref;
    } cases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 1}, {-1, 1}};
    auto effect = T2dEffect::Create();
    for (const auto& c : cases) {
        // Neighbouring cases differ in mode, which makes each first call a real change. Case 0
        // equals the constructor's mode, so its flag is the one left from creation.
        effect->SetBlendMode(c.mode);
        EXPECT_EQ(effect->GetAlphaTestRef(), c.ref) << c.mode;
        EXPECT_TRUE(effect->IsDirty()) << c.mode;
        // The same mode again, with its reference in place, leaves the effect clean.
        effect->SetBlendMode(c.mode);
        EXPECT_FALSE(effect->IsDirty()) << c.mode;
    }
}

TEST(EffectTest, SettersDirtyOnlyOnRealChanges) {
    auto effect = T2dEffect::Create();
    effect->IsDirty();  // a new effect starts dirty
    // Each setter here repeats the value the constructor gave, so none may raise the flag.
    effect->SetCullMode(1);
    effect->SetDepthTest(false);
    effect->SetDepthWrite(false);
    effect->SetBlendColorFlag(true);
    effect->SetBlendAlphaFlag(true);
    effect->SetTextureFilter(1);
    effect->SetWrapU(0);
    effect->SetWrapV(0);
    effect->SetTexture(nullptr);
    effect->SetNext(nullptr);
    EXPECT_FALSE(effect->IsDirty());
    effect->SetWrapV(2);
    EXPECT_TRUE(effect->IsDirty());
    EXPECT_FALSE(effect->IsDirty());
}

TEST(EffectTest, ChainIsDirtyOnceForItsFirstDirtyMember) {
    auto a = TEffect::Create();
    auto b = TEffect::Create();
    a->SetNext(b);
    // Both members start dirty and a call clears the first dirty one it meets, so the chain needs
    // several calls to drain.
    a->IsDirty();
    a->IsDirty();
    a->IsDirty();
    ASSERT_FALSE(a->IsDirty());
    b->SetCullMode(2);
    EXPECT_TRUE(a->IsDirty());
    EXPECT_FALSE(b->PeekDirty());
    EXPECT_FALSE(a->IsDirty());
}

TEST(EffectTest, ClassNamesAndKinds) {
    auto plain = TEffect::Create();
    auto flat = T2dEffect::Create();
    EXPECT_STREQ(plain->GetClassName(), "TEffect");
    EXPECT_STREQ(flat->GetClassName(), "T2dEffect");
    EXPECT_TRUE(plain->IsKindOf(TEffect::ClassId()));
    EXPECT_FALSE(plain->IsKindOf(TBasicEffect::ClassId()));
    // IsA accepts base classes too, so it is no test for the exact class.
    for (TEffectClassId id : {TEffect::ClassId(), TBasicEffect::ClassId(), T2dEffect::ClassId()}) {
        EXPECT_TRUE(flat->IsKindOf(id));
        EXPECT_TRUE(flat->IsA(id));
    }
    // If the ids were equal, the kind checks above would pass without proving anything.
    EXPECT_NE(TEffect::ClassId(), TBasicEffect::ClassId());
    EXPECT_NE(TBasicEffect::ClassId(), T2dEffect::ClassId());
}

TEST(EffectTest, CloneCopiesFieldsAndSharesTheChain) {
    auto next = TEffect::Create();
    auto effect = T2dEffect::Create();
    effect->SetBlendMode(2);
    effect->SetWrapU(2);
    effect->SetNext(next);
    effect->IsDirty();
    auto copy = effect->Clone();
    ASSERT_STREQ(copy->GetClassName(), "T2dEffect");
    auto flat = std::static_pointer_cast<T2dEffect>(copy);
    EXPECT_EQ(flat->GetBlendMode(), 2);
    EXPECT_EQ(flat->GetWrapU(), 2);
    EXPECT_EQ(flat->GetNext(), next);
    EXPECT_FALSE(flat->PeekDirty());
    EXPECT_EQ(flat->shared_from_this(), copy);  // its own self reference
}

TEST(EffectTest, BaseDrawsNothingImmediatelyAndHasNoTexture) {
    auto effect = TEffect::Create();
    // The null arguments must not be touched by the base version.
    effect->DrawImmediate(nullptr, 4, nullptr, nullptr, 0);
    EXPECT_EQ(effect->GetTexture(), nullptr);
}

}  // namespace
}  // namespace KS50
