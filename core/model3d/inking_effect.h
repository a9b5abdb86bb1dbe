// TInkingEffect: outlines a lit mesh in an ink colour. Its pass draws, instead of the triangles
// it is given, the silhouette of the mesh (where the surface turns from facing the eye to
// facing away) as screen-space bands of the ink width in pixels; the surface itself comes from
// the other passes of its chain.
#pragma once

#include <cstdint>
#include <memory>

#include "core/model3d/effect_3d.h"

namespace KS50 {

struct TVertex2d;

class TInkingEffect : public T3dEffect {
public:
    static TEffectClassId ClassId();
    static std::shared_ptr<TInkingEffect> Create();

    const char* GetClassName() const override { return "TInkingEffect"; }
    bool IsKindOf(TEffectClassId id) const override {
        return id == ClassId() || T3dEffect::IsKindOf(id);
    }
    bool IsA(TEffectClassId id) const override { return IsKindOf(id); }
    std::shared_ptr<TEffect> Clone() const override;
    // Takes the ink colour as material and own ambient colour (dirty only when they change),
    // records flat shading without culling, and answers false: the pass is drawn by
    // DrawImmediate, never batched.
    bool Apply(TRendererImpl* impl, TRendererData* data) override;
    // Draws the outline of the lit triangle list (any other vertex kind has none) into the
    // draw cache in viewport pixels; the world, view and projection matrices are put back.
    void DrawImmediate(TRendererData* data, int primitiveType, TVertexSet* vertices,
                       const uint16_t* indices, int indexCount) override;
    void SaveToMessage(KsProtoBuf::Effect* message) const override;
    void LoadFromMessage(const TString& containerName, const KsProtoBuf::Effect& message) override;

    void SetInkColor(const TColor& color) { inkColor_ = color; }
    void SetInkWidth(float width) { inkWidth_ = width; }
    const TColor& GetInkColor() const { return inkColor_; }
    float GetInkWidth() const { return inkWidth_; }

private:
    TInkingEffect();
    TInkingEffect(const TInkingEffect& other) = default;

    TColor inkColor_{0.0f, 0.0f, 0.0f, 1.0f};
    float inkWidth_ = 3.0f;
};

}  // namespace KS50
