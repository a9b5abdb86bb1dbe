/*
 * Keeps render states in chained effect objects, pushes them to the renderer, and converts whole
 * chains to and from messages. Loading picks a class from the parts present in a message, then the
 * new object's virtual load works down through its bases and recurses into the nested next
 * message. Saving walks the same route the other way. The setters here share one compare-and-store
 * helper that raises a dirty flag, and IsDirty consumes that flag one chain member at a time.
 */
#include "core/model3d/effect.h"

#include <string>

#include "core/debug/log.h"
#include "core/model3d/effect_2d.h"
#include "core/model3d/effect_3d.h"
#include "core/model3d/effect_messages.h"
#include "core/model3d/inking_effect.h"
#include "core/model3d/toon_shading_effect.h"
#include "core/render/renderer_impl.h"
#include "core/render/texture.h"
#include "core/text/string.h"

namespace KS50 {

namespace {
// The class ids are the addresses of these markers.
const char kEffectId = 0;
const char kBasicEffectId = 0;

constexpr const char* kBasicEffectInFile =
    "An un-subclassed TBasicEffect was found in the p3d file.  TBasicEffects cannot be "
    "instantiated.";
}  // namespace

TEffectClassId TEffect::ClassId() {
    return &kEffectId;
}

TEffectClassId TBasicEffect::ClassId() {
    return &kBasicEffectId;
}

std::shared_ptr<TEffect> TEffect::Create() {
    // The constructor is protected, so std::make_shared could not reach it.
    return std::shared_ptr<TEffect>(new TEffect());
}

std::shared_ptr<TEffect> TEffect::CreateFromMessage(const TString& containerName,
                                                    const KsProtoBuf::Effect& message) {
    // The most derived class whose part is present wins; parts the class does not read are
    // ignored.
    std::shared_ptr<TEffect> effect;
    // The order matters because saving also writes the parts of the bases. A saved T2dEffect
    // carries the effect2d, basic_effect and abstract_effect parts; if basic_effect were tested
    // first, it would be refused.
    if (message.has_inking_effect()) {
        effect = TInkingEffect::Create();
    } else if (message.has_toon_shading_effect()) {
        effect = TToonShadingEffect::Create();
    } else if (message.has_effect3d()) {
        effect = T3dEffect::Create();
    } else if (message.has_effect2d()) {
        effect = T2dEffect::Create();
    } else if (message.has_basic_effect()) {
        Log(kBasicEffectInFile);
        // Inside a chain this null becomes the previous effect's next, so the chain ends there and
        // the members after it are not loaded.
        return nullptr;
    } else if (message.has_abstract_effect()) {
        effect = Create();
    } else {
        return nullptr;
    }
    // A virtual call: the object's own class decides which parts are read.
    effect->LoadFromMessage(containerName, message);
    return effect;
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
    // The copy points to the same next effect as the original, so a later change to that member
    // shows in both chains.
    return std::shared_ptr<TEffect>(new TEffect(*this));
}

bool TEffect::Apply(TRendererImpl* impl, TRendererData*) {
    // Records this member's states only; the next effect is not applied from here.
    impl->SetBlendMode(blendMode_);
    impl->SetBlendColorFlag(blendColorFlag_);
    impl->SetBlendAlphaFlag(blendAlphaFlag_);
    impl->SetAlphaTestRef(alphaTestRef_);
    impl->SetCullMode(cullMode_);
    impl->SetDepthTest(depthTest_);
    impl->SetDepthWrite(depthWrite_);
    return true;
}

// Does nothing because Apply above returns true; a subclass whose Apply returns false needs its
// own version.
void TEffect::DrawImmediate(TRendererData*, int, TVertexSet*, const uint16_t*, int) {}

// Reading clears the flag, and the search stops at the first dirty member. With two dirty members
// the first two calls return true and the third returns false. PeekDirty looks at one effect
// without clearing it.
bool TEffect::IsDirty() {
    if (dirty_) {
        dirty_ = false;
        return true;
    }
    return next_ ? next_->IsDirty() : false;
}

void TEffect::SetDefaults() {
    // These fields are assigned directly, so dirty_ keeps whatever value it had, and the blend
    // settings are left alone.
    cullMode_ = 3;
    depthTest_ = true;
    depthWrite_ = true;
}

void TEffect::SaveToMessage(KsProtoBuf::Effect* message) const {
    // Asking for the mutable part marks it present even if all its values are defaults, and that
    // presence is what CreateFromMessage tests.
    KsProtoBuf::AbstractEffect* part = message->mutable_abstract_effect();
    part->set_depth_write(depthWrite_);
    part->set_depth_test(depthTest_);
    part->set_blend_color(blendColorFlag_);
    part->set_blend_mode(BlendModeToMessage(blendMode_));
    part->set_cull_mode(CullModeToMessage(cullMode_));
    if (next_) {
        next_->SaveToMessage(message->mutable_next());
    }
}

void TEffect::LoadFromMessage(const TString& containerName, const KsProtoBuf::Effect& message) {
    const KsProtoBuf::AbstractEffect& part = message.abstract_effect();
    depthWrite_ = part.depth_write();
    depthTest_ = part.depth_test();
    blendColorFlag_ = part.blend_color();
    blendMode_ = BlendModeFromMessage(part.blend_mode());
    cullMode_ = CullModeFromMessage(part.cull_mode());
    if (message.has_next()) {
        // Unlike the direct assignments above, this goes through SetNext, so a different next
        // effect marks this one dirty. A message without a next leaves the current chain in place.
        SetNext(CreateFromMessage(containerName, message.next()));
    }
}

void TEffect::SetNext(const std::shared_ptr<TEffect>& next) {
    // Compares pointers, not contents: an equal but separate effect counts as a change.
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
    // The base adds the blend, cull and depth states, and its result decides whether the draw may
    // be batched.
    return TEffect::Apply(impl, data);
}

void TBasicEffect::SetDefaults() {
    wrapU_ = 1;
    wrapV_ = 1;
    TEffect::SetDefaults();
}

void TBasicEffect::SaveToMessage(KsProtoBuf::Effect* message) const {
    KsProtoBuf::BasicEffect* part = message->mutable_basic_effect();
    part->set_filter(TextureFilterToMessage(textureFilter_));
    part->set_wrap_u(WrapModeToMessage(wrapU_));
    part->set_wrap_v(WrapModeToMessage(wrapV_));
    // Only the texture's name is stored. Without a texture the field stays absent, which the
    // loader takes as nothing to look up.
    if (texture_) {
        part->set_texture(texture_->GetName().CStr());
    }
    TEffect::SaveToMessage(message);
}

void TBasicEffect::LoadFromMessage(const TString& containerName,
                                   const KsProtoBuf::Effect& message) {
    const KsProtoBuf::BasicEffect& part = message.basic_effect();
    textureFilter_ = TextureFilterFromMessage(part.filter());
    wrapU_ = WrapModeFromMessage(part.wrap_u());
    wrapV_ = WrapModeFromMessage(part.wrap_v());
    if (part.has_texture()) {
        // Beside the model file first (an empty folder tries "/name"), then as written.
        const TString name(part.texture().c_str(), int(part.texture().size()));
        // For the container "models/a.p3d" and the name "skin.png" this asks for "models/skin.png"
        // first.
        texture_ = TTexture::Get(FolderOfPath(containerName) + "/" + name);
        if (!texture_) {
            texture_ = TTexture::Get(name);
        }
    }
    // The same container name is passed down, so textures of later chain members are looked for in
    // the same folder.
    TEffect::LoadFromMessage(containerName, message);
}

void TBasicEffect::SetBlendMode(int mode) {
    Change(blendMode_, mode, dirty_);
    // The alpha reference follows the mode just stored: going from mode 2 to mode 1 changes it
    // from 1 to 0. Setting the current mode again normally changes neither field and leaves the
    // dirty flag alone.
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

TString FolderOfPath(const TString& path) {
    std::string text(path.CStr(), size_t(path.ByteLength()));
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    // Both separators are "/" by now, so one search finds the last of either: "a\b\c.p3d" gives
    // "a/b". A file directly under the root, such as "/c.p3d", gives an empty folder, just like a
    // bare name.
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? TString() : TString(text.c_str(), int(slash));
}

}  // namespace KS50
