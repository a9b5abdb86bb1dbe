/*
 * Makes, clones and saves the effect for 2D drawing, leaving its states and loading to
 * TBasicEffect.
 */
#include "core/model3d/effect_2d.h"

#include "core/model3d/proto/effect.pb.h"

namespace KS50 {

namespace {
const char k2dEffectId = 0;  // its address is the class id
}  // namespace

TEffectClassId T2dEffect::ClassId() {
    return &k2dEffectId;
}

std::shared_ptr<T2dEffect> T2dEffect::Create() {
    return std::shared_ptr<T2dEffect>(new T2dEffect());
}

std::shared_ptr<TEffect> T2dEffect::Clone() const {
    return std::shared_ptr<TEffect>(new T2dEffect(*this));
}

void T2dEffect::SaveToMessage(KsProtoBuf::Effect* message) const {
    // Without this part CreateFromMessage would find only the basic one and return null.
    message->mutable_effect2d();
    TBasicEffect::SaveToMessage(message);
}

}  // namespace KS50
