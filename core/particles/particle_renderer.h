// Particle renderers: what draws a system's live particles and which members drawing needs.
// T2dParticleRenderer draws each particle as a textured, tinted, turned quad in the renderer's
// 2D state, all quads of a draw in as few indexed calls as possible.
#pragma once

#include <cstdint>
#include <memory>

#include "core/math/vector.h"
#include "core/text/string.h"
#include "core/window/lh_list.h"

namespace KS50 {

class TTexture;

class TParticleRenderer {
public:
    virtual ~TParticleRenderer() = default;
    virtual void Draw(const TVec3* position, float alpha, TLhLinkList<float*>* live,
                      int capacity) = 0;
    virtual void SetTexture(const std::shared_ptr<TTexture>& texture) = 0;
    virtual void SetOption(const TString& name, const float* values) = 0;
    // Values of the renderer's members for a new particle, from float 0 on.
    virtual const float* GetDefaults() = 0;
    virtual int GetDefaultCount() = 0;
    // Lua text that allocates the renderer's members (they come first in every particle).
    virtual TString GetInitScript() = 0;
};

class T2dParticleRenderer : public TParticleRenderer {
public:
    // Member layout: pPosition 0-1, pUp 2-3, pScale 4, pColor 5-8, pFrame 9.
    static constexpr int kDefaultCount = 10;
    // Indices are 16 bits: one indexed call reaches 65,536 vertices, 16,384 quads.
    static constexpr int kMaxQuadsPerCall = 16384;

    T2dParticleRenderer();
    ~T2dParticleRenderer() override;
    T2dParticleRenderer(const T2dParticleRenderer&) = delete;
    T2dParticleRenderer& operator=(const T2dParticleRenderer&) = delete;

    void Draw(const TVec3* position, float alpha, TLhLinkList<float*>* live, int capacity) override;
    void SetTexture(const std::shared_ptr<TTexture>& texture) override;
    void SetOption(const TString& name, const float* values) override;
    const float* GetDefaults() override { return defaults_; }
    int GetDefaultCount() override { return kDefaultCount; }
    TString GetInitScript() override;

    int GetBlendMode() const { return blendMode_; }
    TVec2 GetTextureSize() const { return textureSize_; }

private:
    class TBatch;

    int blendMode_ = 0;
    TVec2 textureSize_{1.0f, 1.0f};
    float defaults_[kDefaultCount] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
    std::shared_ptr<TTexture> texture_;
    bool sixVertexLayout_ = false;
};

}  // namespace KS50
