// TToonShadingEffect: cel-shaded lit drawing. It records the draw's texture and a second
// texture (the ramp the shading looks up by light angle), a material, up to three lights and
// shade mode 3, which sends lit vertices through the renderer's cel-shading path. It is no
// textured effect: the texture filter and wrap modes an earlier effect recorded stay in force.
#pragma once

#include <memory>

#include "core/model3d/effect.h"
#include "core/render/color.h"
#include "core/render/render_states.h"

namespace KS50 {

class TToonShadingEffect : public TEffect {
public:
    static constexpr int kLightSlots = 3;

    static TEffectClassId ClassId();
    static std::shared_ptr<TToonShadingEffect> Create();

    const char* GetClassName() const override { return "TToonShadingEffect"; }
    bool IsKindOf(TEffectClassId id) const override {
        return id == ClassId() || TEffect::IsKindOf(id);
    }
    bool IsA(TEffectClassId id) const override { return IsKindOf(id); }
    std::shared_ptr<TEffect> Clone() const override;
    bool Apply(TRendererImpl* impl, TRendererData* data) override;
    std::shared_ptr<TTexture> GetTexture() const override { return texture_; }
    // Texture names are stored as the textures' own names; the lights are not stored.
    void SaveToMessage(KsProtoBuf::Effect* message) const override;
    // Texture names are looked up as they are written, without the model file's folder; an
    // absent name keeps the texture the effect has.
    void LoadFromMessage(const TString& containerName, const KsProtoBuf::Effect& message) override;

    // Neither texture marks the effect dirty: the renderer resolves textures on every pass.
    void SetTexture(const std::shared_ptr<TTexture>& texture) { texture_ = texture; }
    void SetSecondTexture(const std::shared_ptr<TTexture>& texture) { secondTexture_ = texture; }
    // Each of these marks the effect dirty only when a value really changes.
    void SetMaterial(const TMaterial& material);
    // One of the effect's own lights, slots 0 to 2 (others are ignored).
    void SetLight(int slot, const TLight& light);
    // The own ambient colour, and whether it is recorded at all (without it the ambient colour
    // recorded before stays).
    void SetAmbientColor(const TColor& color, bool useOwn);

    const std::shared_ptr<TTexture>& GetSecondTexture() const { return secondTexture_; }
    const TMaterial& GetMaterial() const { return material_; }
    const TLight& GetLight(int slot) const { return lights_[slot]; }
    const TColor& GetAmbientColor() const { return ambient_; }
    bool GetUseOwnAmbient() const { return useOwnAmbient_; }

private:
    TToonShadingEffect();
    TToonShadingEffect(const TToonShadingEffect& other) = default;

    std::shared_ptr<TTexture> texture_;
    std::shared_ptr<TTexture> secondTexture_;
    TLight lights_[kLightSlots];
    TMaterial material_;
    bool useOwnAmbient_ = false;
    TColor ambient_;
};

}  // namespace KS50
