#include "core/model3d/effect.h"

#include "core/render/renderer_impl.h"

namespace KS50 {

namespace {
// The class ids are the addresses of these markers.
const char kEffectId = 0;
const char kBasicEffectId = 0;
}  // namespace

TEffectClassId TEffect::ClassId() {
    return &kEffectId;
}

TEffectClassId TBasicEffect::ClassId() {
    return &kBasicEffectId;
}

std::shared_ptr<TEffect> TEffect::Create() {
    return std::shared_ptr<TEffect>(new TEffect());
}

// The copy gets its own (empty) self reference: enable_shared_from_this is not copied.
TEffect::TEffect(const TEffect& other)
    : std::enable_shared_from_this<TEffect>(),
      next_(other.next_),
      blendMode_(other.blendMode_),
      cullMode_(other.cullMode_),
      blendColorFlag_(other.blendColorFlag_),
      blendAlphaFlag_(other.blendAlphaFlag_),
      depthTest_(other.depthTest_),
      depthWrite_(other.depthWrite_),
      alphaTestRef_(other.alphaTestRef_),
      dirty_(other.dirty_) {}

std::shared_ptr<TEffect> TEffect::Clone() const {
    return std::shared_ptr<TEffect>(new TEffect(*this));
}

bool TEffect::Apply(TRendererImpl* impl, TRendererData*) {
    impl->SetBlendMode(blendMode_);
    impl->SetBlendColorFlag(blendColorFlag_);
    impl->SetBlendAlphaFlag(blendAlphaFlag_);
    impl->SetAlphaTestRef(alphaTestRef_);
    impl->SetCullMode(cullMode_);
    impl->SetDepthTest(depthTest_);
    impl->SetDepthWrite(depthWrite_);
    return true;
}

void TEffect::DrawImmediate(TRendererData*, int, TVertexSet*, const uint16_t*, int) {}

bool TEffect::IsDirty() {
    if (dirty_) {
        dirty_ = false;
        return true;
    }
    return next_ ? next_->IsDirty() : false;
}

void TEffect::SetDefaults() {
    cullMode_ = 3;
    depthTest_ = true;
    depthWrite_ = true;
}

void TEffect::SetNext(const std::shared_ptr<TEffect>& next) {
    Change(next_, next, dirty_);
}

void TEffect::SetCullMode(int mode) {
    Change(cullMode_, mode, dirty_);
}

void TEffect::SetDepthTest(bool on) {
    Change(depthTest_, on, dirty_);
}

void TEffect::SetDepthWrite(bool on) {
    Change(depthWrite_, on, dirty_);
}

void TEffect::SetBlendColorFlag(bool on) {
    Change(blendColorFlag_, on, dirty_);
}

void TEffect::SetBlendAlphaFlag(bool on) {
    Change(blendAlphaFlag_, on, dirty_);
}

std::shared_ptr<TEffect> TBasicEffect::Clone() const {
    return std::shared_ptr<TEffect>(new TBasicEffect(*this));
}

bool TBasicEffect::Apply(TRendererImpl* impl, TRendererData* data) {
    impl->SetTextureFilter(textureFilter_);
    impl->SetWrapModes(wrapU_, wrapV_, 0);
    return TEffect::Apply(impl, data);
}

void TBasicEffect::SetDefaults() {
    wrapU_ = 1;
    wrapV_ = 1;
    TEffect::SetDefaults();
}

void TBasicEffect::SetBlendMode(int mode) {
    Change(blendMode_, mode, dirty_);
    const uint8_t ref = (blendMode_ == 1 || blendMode_ == 5) ? 0 : 1;
    Change(alphaTestRef_, ref, dirty_);
}

void TBasicEffect::SetTextureFilter(int filter) {
    Change(textureFilter_, filter, dirty_);
}

void TBasicEffect::SetWrapU(int mode) {
    Change(wrapU_, mode, dirty_);
}

void TBasicEffect::SetWrapV(int mode) {
    Change(wrapV_, mode, dirty_);
}

}  // namespace KS50
