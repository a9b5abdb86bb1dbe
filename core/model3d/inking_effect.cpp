#include "core/model3d/inking_effect.h"

#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/effect.pb.h"
#include "core/model3d/silhouette.h"
#include "core/model3d/vertex_set.h"
#include "core/render/draw_cache.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"

namespace KS50 {

namespace {

const char kInkingEffectId = 0;  // its address is the class id

// Sends outline vertices (viewport pixels, y down, depth as projected) through the draw cache
// with identity world and view and a pixel projection, then puts the matrices back. Putting
// the world matrix back flushes the cache, so the outline reaches the device under the pixel
// projection.
void DrawOutline(TRenderer& renderer, TRendererData& data, TVertex2d* outline, int count) {
    const TMat4 world = renderer.WorldMatrix();
    const TMat4 view = renderer.ViewMatrix();
    const TMat4 projection = renderer.ProjectionMatrix();
    renderer.SetWorldMatrix(TMat4());
    renderer.SetViewMatrix(TMat4());
    const TRect viewport = renderer.GetViewport();
    TMat4 pixels;
    pixels.SetOrthoOffCenter(0.0f, float(viewport.Width()), float(viewport.Height()), 0.0f, 0.0f,
                             1.0f);
    renderer.SetProjectionMatrix(pixels);
    TVertexSet set(outline, count);
    if (data.drawCache) {
        data.drawCache->Add(kPrimTriangleList, &set);
    }
    renderer.SetWorldMatrix(world);
    renderer.SetViewMatrix(view);
    renderer.SetProjectionMatrix(projection);
}

}  // namespace

TEffectClassId TInkingEffect::ClassId() {
    return &kInkingEffectId;
}

std::shared_ptr<TInkingEffect> TInkingEffect::Create() {
    return std::shared_ptr<TInkingEffect>(new TInkingEffect());
}

TInkingEffect::TInkingEffect() {
    TBasicEffect::SetDefaults();
}

std::shared_ptr<TEffect> TInkingEffect::Clone() const {
    return std::shared_ptr<TEffect>(new TInkingEffect(*this));
}

bool TInkingEffect::Apply(TRendererImpl* impl, TRendererData* data) {
    TMaterial ink;
    ink.diffuse = ink.ambient = ink.specular = ink.emissive = inkColor_;
    ink.power = 0.0f;
    Change(material_, ink, dirty_);
    Change(ambient_, inkColor_, dirty_);
    Change(useOwnAmbient_, true, dirty_);
    T3dEffect::Apply(impl, data);
    impl->SetShadeMode(kShadeFlat);
    impl->SetCullMode(kCullNone);
    return false;
}

void TInkingEffect::DrawImmediate(TRendererData* data, int, TVertexSet* vertices,
                                  const uint16_t* indices, int indexCount) {
    TRenderer* renderer = TRenderer::Get();
    // The outline reads every vertex as position, normal, texture coordinate: another layout
    // would be read as garbage.
    if (!renderer || !data || !vertices || vertices->GetKind() != kVertexLit) {
        return;
    }
    TSilhouette silhouette(inkWidth_, inkColor_);
    int count = 0;
    TVertex2d* outline =
        silhouette.BuildOutline(static_cast<const TVertexLit*>(vertices->GetVertices()),
                                vertices->GetCount(), indices, indexCount, &count);
    if (outline && count > 0) {
        DrawOutline(*renderer, *data, outline, count);
    }
}

void TInkingEffect::SaveToMessage(KsProtoBuf::Effect* message) const {
    T3dEffect::SaveToMessage(message);
    KsProtoBuf::InkingEffect* part = message->mutable_inking_effect();
    part->set_ink_width(inkWidth_);
    ColorToMessage(inkColor_, part->mutable_ink_color());
}

void TInkingEffect::LoadFromMessage(const TString& containerName,
                                    const KsProtoBuf::Effect& message) {
    T3dEffect::LoadFromMessage(containerName, message);
    const KsProtoBuf::InkingEffect& part = message.inking_effect();
    inkWidth_ = part.ink_width();
    ColorFromMessage(part.ink_color(), inkColor_);
}

}  // namespace KS50
