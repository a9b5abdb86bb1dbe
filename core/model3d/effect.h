// Render effects: small sets of render states recorded in the renderer before each draw.
// Effects chain through their next effect, and a draw runs once per effect of the chain.
//
// Model files store an effect chain as one nested message; CreateFromMessage rebuilds it, and
// each class reads (LoadFromMessage) and writes (SaveToMessage) the parts of its own class and
// of its bases.
#pragma once

#include <cstdint>
#include <memory>

namespace KsProtoBuf {
class Effect;
}

namespace KS50 {

class TString;
class TTexture;
class TRendererImpl;
class TRendererData;
class TVertexSet;

// A value unique to each effect class.
using TEffectClassId = const void*;

class TEffect : public std::enable_shared_from_this<TEffect> {
public:
    static TEffectClassId ClassId();
    // A plain effect with the constructor defaults (the model loader makes these too).
    static std::shared_ptr<TEffect> Create();
    // A new effect of the class the message's parts describe, loaded from it with the rest of
    // its chain; empty when the message describes no effect that can be made.
    // `containerName` is the model file the message came from: textures are looked for beside
    // it first.
    static std::shared_ptr<TEffect> CreateFromMessage(const TString& containerName,
                                                      const KsProtoBuf::Effect& message);

    virtual ~TEffect() = default;

    virtual const char* GetClassName() const { return "TEffect"; }
    virtual bool IsKindOf(TEffectClassId id) const { return id == ClassId(); }
    virtual bool IsA(TEffectClassId id) const { return id == ClassId(); }
    // A new effect of the same class with every field copied; the next effect and textures
    // are shared, not copied.
    virtual std::shared_ptr<TEffect> Clone() const;
    // Records the effect's states in the renderer. True: the draw may be batched; false: the
    // renderer calls DrawImmediate for this pass instead.
    virtual bool Apply(TRendererImpl* impl, TRendererData* data);
    virtual void DrawImmediate(TRendererData* data, int primitiveType, TVertexSet* vertices,
                               const uint16_t* indices, int indexCount);
    // True once after any member of the chain changed: clears the first dirty member's flag.
    virtual bool IsDirty();
    // The 3D defaults: cull counter-clockwise, depth test and depth write on. Leaves the
    // effect clean.
    virtual void SetDefaults();
    virtual std::shared_ptr<TTexture> GetTexture() const { return nullptr; }
    // Fills the parts of the effect's class and its bases, and the chain in `next`. The
    // alpha-test reference and the blend alpha flag are not stored.
    virtual void SaveToMessage(KsProtoBuf::Effect* message) const;
    // Reads those parts (absent ones read as their defaults) and builds the chain from `next`.
    // Values are stored directly: the dirty flag and alpha-test reference stay as they were.
    virtual void LoadFromMessage(const TString& containerName, const KsProtoBuf::Effect& message);

    const std::shared_ptr<TEffect>& GetNext() const { return next_; }
    void SetNext(const std::shared_ptr<TEffect>& next);

    int GetBlendMode() const { return blendMode_; }
    int GetCullMode() const { return cullMode_; }
    bool GetBlendColorFlag() const { return blendColorFlag_; }
    bool GetBlendAlphaFlag() const { return blendAlphaFlag_; }
    bool GetDepthTest() const { return depthTest_; }
    bool GetDepthWrite() const { return depthWrite_; }
    uint8_t GetAlphaTestRef() const { return alphaTestRef_; }
    bool PeekDirty() const { return dirty_; }

    // Each marks the effect dirty only when the value really changes.
    void SetCullMode(int mode);
    void SetDepthTest(bool on);
    void SetDepthWrite(bool on);
    void SetBlendColorFlag(bool on);
    void SetBlendAlphaFlag(bool on);

protected:
    TEffect() = default;
    TEffect(const TEffect& other);
    TEffect& operator=(const TEffect&) = delete;

    template <typename T>
    static void Change(T& field, T value, bool& dirty) {
        if (field != value) {
            field = value;
            dirty = true;
        }
    }

    std::shared_ptr<TEffect> next_;
    int blendMode_ = 0;
    int cullMode_ = 1;
    bool blendColorFlag_ = true;
    bool blendAlphaFlag_ = true;
    bool depthTest_ = false;
    bool depthWrite_ = false;
    uint8_t alphaTestRef_ = 1;
    // A new effect starts dirty: its first draw flushes whatever was batched before.
    bool dirty_ = true;
};

// An effect with a texture and its sampling settings (stage 0).
class TBasicEffect : public TEffect {
public:
    static TEffectClassId ClassId();

    const char* GetClassName() const override { return "TBasicEffect"; }
    bool IsKindOf(TEffectClassId id) const override {
        return id == ClassId() || TEffect::IsKindOf(id);
    }
    bool IsA(TEffectClassId id) const override { return IsKindOf(id); }
    std::shared_ptr<TEffect> Clone() const override;
    bool Apply(TRendererImpl* impl, TRendererData* data) override;
    void SetDefaults() override;
    std::shared_ptr<TTexture> GetTexture() const override { return texture_; }
    void SaveToMessage(KsProtoBuf::Effect* message) const override;
    void LoadFromMessage(const TString& containerName, const KsProtoBuf::Effect& message) override;

    // The texture of the pass (empty: untextured). Does not mark the effect dirty: the
    // renderer resolves the texture on every pass and flushes when it changes.
    void SetTexture(const std::shared_ptr<TTexture>& texture) { texture_ = texture; }
    // Stores the mode; modes 1 (opaque) and 5 (replace colour) turn the alpha test off, every
    // other mode discards fully transparent pixels (reference 1).
    void SetBlendMode(int mode);
    void SetTextureFilter(int filter);
    void SetWrapU(int mode);
    void SetWrapV(int mode);

    int GetTextureFilter() const { return textureFilter_; }
    int GetWrapU() const { return wrapU_; }
    int GetWrapV() const { return wrapV_; }

protected:
    TBasicEffect() = default;
    TBasicEffect(const TBasicEffect& other) = default;

    std::shared_ptr<TTexture> texture_;
    int textureFilter_ = 1;  // 0 point, 1 linear
    int wrapU_ = 0;          // 0 clamp, 1 wrap, 2 mirror
    int wrapV_ = 0;
};

// The folder part of a path: what stands before its last "/" or "\" (read as "/", as in
// every name from data), with "/" separators; empty when there is none.
TString FolderOfPath(const TString& path);

}  // namespace KS50
