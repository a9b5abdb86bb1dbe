/*
 * Feeds the renderer the lighting state of a draw: material, shade mode, ambient colour and a
 * gapless list of enabled lights. The setters here store values and note real changes in dirty_;
 * Apply later records what is stored, after the textured base effect has recorded its own state.
 * Saving and loading likewise run the base class's part first, then use a sub-message of their
 * own.
 */
#include "core/model3d/effect_3d.h"

#include "core/model3d/effect_messages.h"
#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/effect.pb.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"

namespace KS50 {

namespace {
const char k3dEffectId = 0;  // its address is the class id
}  // namespace

TLight SwitchedOffLight() {
    TLight light;
    light.enabled = false;
    return light;
}

// Here n counts the lights recorded, not the slots read, so gaps close up. With own lights 0 and 2
// enabled, three enabled scene lights and 4 slots, the own ones become lights 0 and 1, two scene
// lights become 2 and 3, and the third is dropped.
void RecordLights(TRendererImpl* impl, const TRendererData* data, const TLight* own, int ownCount,
                  int slots) {
    int n = 0;
    for (int i = 0; i < ownCount && n < slots; ++i) {
        if (own[i].enabled) {
            impl->SetLight(n++, own[i]);
        }
    }
    if (!data) {
        return;
    }
    for (const TLight& light : data->sceneStates.lights) {
        if (n >= slots) {
            break;
        }
        if (light.enabled) {
            impl->SetLight(n++, light);
        }
    }
}

TEffectClassId T3dEffect::ClassId() {
    return &k3dEffectId;
}

std::shared_ptr<T3dEffect> T3dEffect::Create() {
    // The constructor is protected, so std::make_shared could not call it.
    return std::shared_ptr<T3dEffect>(new T3dEffect());
}

T3dEffect::T3dEffect() {
    for (TLight& light : lights_) {
        light = SwitchedOffLight();
    }
    TBasicEffect::SetDefaults();
}

std::shared_ptr<TEffect> T3dEffect::Clone() const {
    return std::shared_ptr<TEffect>(new T3dEffect(*this));
}

bool T3dEffect::Apply(TRendererImpl* impl, TRendererData* data) {
    const bool batch = TBasicEffect::Apply(impl, data);
    impl->SetMaterial(material_);
    impl->SetShadeMode(shadeMode_);
    // Without scene data the own ambient colour is used whatever useOwnAmbient_ says, which keeps
    // sceneStates from being read through a null pointer.
    impl->SetAmbientColor(useOwnAmbient_ || !data ? ambient_ : data->sceneStates.ambient);
    RecordLights(impl, data, lights_, kLightSlots, kLightSlots);
    return batch;
}

void T3dEffect::SaveToMessage(KsProtoBuf::Effect* message) const {
    TBasicEffect::SaveToMessage(message);
    KsProtoBuf::Effect3d* part = message->mutable_effect3d();
    MaterialToMessage(material_, part->mutable_material());
    part->set_use_ambient(useOwnAmbient_);
    part->set_shade_mode(ShadeModeToMessage(shadeMode_));
    ColorToMessage(ambient_, part->mutable_ambient());
}

void T3dEffect::LoadFromMessage(const TString& containerName, const KsProtoBuf::Effect& message) {
    TBasicEffect::LoadFromMessage(containerName, message);
    const KsProtoBuf::Effect3d& part = message.effect3d();
    MaterialFromMessage(part.material(), material_);
    // These members are assigned directly, not through Change, so the lines here leave dirty_ as
    // it is.
    useOwnAmbient_ = part.use_ambient();
    shadeMode_ = ShadeModeFromMessage(part.shade_mode());
    ColorFromMessage(part.ambient(), ambient_);
}

void T3dEffect::SetMaterial(const TMaterial& material) {
    Change(material_, material, dirty_);
}

void T3dEffect::SetLight(int slot, const TLight& light) {
    if (slot >= 0 && slot < kLightSlots) {
        Change(lights_[slot], light, dirty_);
    }
}

void T3dEffect::SetAmbientColor(const TColor& color, bool useOwn) {
    Change(ambient_, color, dirty_);
    Change(useOwnAmbient_, useOwn, dirty_);
}

}  // namespace KS50
