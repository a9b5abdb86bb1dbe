/*
 * Holds the settings of a cel-shaded draw and replays them onto the renderer when the effect is
 * applied. The setters here store a value and touch the dirty flag; Apply later records textures,
 * lights, the optional ambient colour, material and shade mode, then hands over to the base class.
 * Saving and loading go through the toon part of the effect message, and the base class handles
 * its own share last in both.
 */
#include "core/model3d/toon_shading_effect.h"

#include "core/model3d/effect_3d.h"
#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/effect.pb.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"
#include "core/render/texture.h"
#include "core/text/string.h"

namespace KS50 {

namespace {

const char kToonShadingEffectId = 0;  // its address is the class id

std::shared_ptr<TTexture> TextureNamed(const std::string& name) {
    return TTexture::Get(TString(name.c_str(), int(name.size())));
}

}  // namespace

TEffectClassId TToonShadingEffect::ClassId() {
    return &kToonShadingEffectId;
}

std::shared_ptr<TToonShadingEffect> TToonShadingEffect::Create() {
    return std::shared_ptr<TToonShadingEffect>(new TToonShadingEffect());
}

TToonShadingEffect::TToonShadingEffect() {
    for (TLight& light : lights_) {
        light = SwitchedOffLight();
    }
    TEffect::SetDefaults();
}

// The clone shares both textures with this effect through the shared pointers; the light array is
// copied slot by slot.
std::shared_ptr<TEffect> TToonShadingEffect::Clone() const {
    return std::shared_ptr<TEffect>(new TToonShadingEffect(*this));
}

bool TToonShadingEffect::Apply(TRendererImpl* impl, TRendererData* data) {
    impl->SetRampTexture(secondTexture_);
    // With draw data the choice is left to SelectTexture, which is offered the effect's own
    // texture; without it that texture is recorded as it stands.
    impl->SetTexture(data ? data->SelectTexture(texture_) : texture_);
    RecordLights(impl, data, lights_, kLightSlots, kLightSlots);
    if (useOwnAmbient_) {
        impl->SetAmbientColor(ambient_);
    }
    impl->SetMaterial(material_);
    impl->SetShadeMode(kShadeToon);
    return TEffect::Apply(impl, data);
}

void TToonShadingEffect::SaveToMessage(KsProtoBuf::Effect* message) const {
    KsProtoBuf::ToonShadingEffect* part = message->mutable_toon_shading_effect();
    // A null texture writes no name, and loading treats an absent name as "keep the current one",
    // so loading such a message does not clear a texture already set.
    if (texture_) {
        part->set_texture(texture_->GetName().CStr());
    }
    if (secondTexture_) {
        part->set_second_texture(secondTexture_->GetName().CStr());
    }
    part->set_use_ambient(useOwnAmbient_);
    ColorToMessage(ambient_, part->mutable_ambient());
    MaterialToMessage(material_, part->mutable_material());
    TEffect::SaveToMessage(message);
}

void TToonShadingEffect::LoadFromMessage(const TString& containerName,
                                         const KsProtoBuf::Effect& message) {
    const KsProtoBuf::ToonShadingEffect& part = message.toon_shading_effect();
    if (part.has_texture()) {
        texture_ = TextureNamed(part.texture());
    }
    if (part.has_second_texture()) {
        secondTexture_ = TextureNamed(part.second_texture());
    }
    // Read without a presence check, unlike the texture names: a message lacking the flag gives
    // the field's default, which replaces the earlier value.
    useOwnAmbient_ = part.use_ambient();
    ColorFromMessage(part.ambient(), ambient_);
    MaterialFromMessage(part.material(), material_);
    TEffect::LoadFromMessage(containerName, message);
}

void TToonShadingEffect::SetMaterial(const TMaterial& material) {
    Change(material_, material, dirty_);
}

void TToonShadingEffect::SetLight(int slot, const TLight& light) {
    if (slot >= 0 && slot < kLightSlots) {
        Change(lights_[slot], light, dirty_);
    }
}

void TToonShadingEffect::SetAmbientColor(const TColor& color, bool useOwn) {
    Change(ambient_, color, dirty_);
    Change(useOwnAmbient_, useOwn, dirty_);
}

}  // namespace KS50
