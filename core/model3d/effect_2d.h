// The effect of all 2D drawing: the renderer's default effect, reset by every Begin2d.
#pragma once

#include <memory>

#include "core/model3d/effect.h"

namespace KS50 {

class T2dEffect : public TBasicEffect {
public:
    static TEffectClassId ClassId();
    static std::shared_ptr<T2dEffect> Create();

    const char* GetClassName() const override { return "T2dEffect"; }
    bool IsKindOf(TEffectClassId id) const override {
        return id == ClassId() || TBasicEffect::IsKindOf(id);
    }
    bool IsA(TEffectClassId id) const override { return IsKindOf(id); }
    std::shared_ptr<TEffect> Clone() const override;
    // Marks the effect2d part present (it has no fields), so the effect loads back as a
    // T2dEffect; the rest is TBasicEffect's.
    void SaveToMessage(KsProtoBuf::Effect* message) const override;

private:
    T2dEffect() = default;
    T2dEffect(const T2dEffect& other) = default;
};

}  // namespace KS50
