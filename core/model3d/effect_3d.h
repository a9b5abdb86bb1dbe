// T3dEffect: lit 3D drawing. A textured effect that also records a material, a shade mode, an
// ambient colour and up to four lights for each draw: its own enabled lights first, then the
// scene's enabled lights in the free slots.
#pragma once

#include <memory>

#include "core/model3d/effect.h"
#include "core/render/color.h"
#include "core/render/render_states.h"

namespace KS50 {

class T3dEffect : public TBasicEffect {
public:
    static constexpr int kLightSlots = 4;

    static TEffectClassId ClassId();
    static std::shared_ptr<T3dEffect> Create();

    const char* GetClassName() const override { return "T3dEffect"; }
    bool IsKindOf(TEffectClassId id) const override {
        return id == ClassId() || TBasicEffect::IsKindOf(id);
    }
    bool IsA(TEffectClassId id) const override { return IsKindOf(id); }
    std::shared_ptr<TEffect> Clone() const override;
    bool Apply(TRendererImpl* impl, TRendererData* data) override;
    // The lights are not stored.
    void SaveToMessage(KsProtoBuf::Effect* message) const override;
    void LoadFromMessage(const TString& containerName, const KsProtoBuf::Effect& message) override;

    // Stores the mode without marking the effect dirty (set on a new effect before its first
    // draw).
    void SetShadeMode(int mode) { shadeMode_ = mode; }
    // Each of these marks the effect dirty only when a value really changes.
    void SetMaterial(const TMaterial& material);
    // One of the effect's own lights, slots 0 to 3 (others are ignored); only enabled lights
    // are recorded.
    void SetLight(int slot, const TLight& light);
    // The own ambient colour, and whether it replaces the scene's.
    void SetAmbientColor(const TColor& color, bool useOwn);

    int GetShadeMode() const { return shadeMode_; }
    const TMaterial& GetMaterial() const { return material_; }
    const TLight& GetLight(int slot) const { return lights_[slot]; }
    const TColor& GetAmbientColor() const { return ambient_; }
    bool GetUseOwnAmbient() const { return useOwnAmbient_; }

protected:
    T3dEffect();
    T3dEffect(const T3dEffect& other) = default;

    TMaterial material_;
    TLight lights_[kLightSlots];
    TColor ambient_;
    bool useOwnAmbient_ = false;
    int shadeMode_ = kShadeGouraud;
};

// Records the enabled lights of `own` as lights 0, 1, ..., then the scene's enabled lights in
// list order into the slots left, up to `slots` lights in all. Slots past the last one
// recorded keep what an earlier effect recorded.
void RecordLights(TRendererImpl* impl, const TRendererData* data, const TLight* own, int ownCount,
                  int slots);

// A light as an effect holds it before it is set: the constructor's, switched off.
TLight SwitchedOffLight();

}  // namespace KS50
