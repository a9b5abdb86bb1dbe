// The renderer's device side over the graphics device (port::gfx::Device): frames and
// render-target passes, device events, the lazy commit of render states, the draw calls and
// the toon-shading path, and rectangle fills.
//
// Every device call whose result matters is checked; a failure is logged as
// "DX Error: %s (0x%x), File %s, Line %d" with the source name "rendererimpl" and the
// operation goes on unless a rule below says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/render/renderer_impl.h"
#include "port/gfx/device.h"

namespace KS50 {

// What the renderer needs of the game window and the platform record: where the game's
// picture sits in the back buffer and how hosted mode scales it. The platform record keeps
// these up to date.
struct TRendererHostView {
    int letterboxX = 0;  // offset of the game picture inside the back buffer
    int letterboxY = 0;
    bool hosted = false;         // drawn inside a host page: scale by viewportScale
    float viewportScale = 1.0f;  // hosted-mode scale of every viewport and fill
    int clientWidth = 0;         // the game window's client area (hosted mode)
    int clientHeight = 0;
    int multisample = 0;  // the display mode's multisample level: 0, 2, 4 or 6
};

// How the renderer pauses the asset loader between a device loss and the following reset.
struct TLoaderPause {
    // Clears the loader's device-ready flag and takes its work lock; true when the lock was
    // taken (and is now held by the renderer).
    std::function<bool()> pause;
    // Sets the device-ready flag again and releases the work lock.
    std::function<void()> resume;
};

class TGfxRendererImpl final : public TRendererImpl {
public:
    TGfxRendererImpl();
    ~TGfxRendererImpl() override;

    // The renderer's factory for TRenderer::SetImplFactory.
    static std::unique_ptr<TRendererImpl> Create();
    // The instance as this class (null when the renderer runs without this implementation).
    static TGfxRendererImpl* Get();

    // The device to drive; null: none (nothing is drawn). The device's owner sets it when the
    // device is created and clears it before destroying the device. Texture data is made on
    // the same device: setting it publishes it to texture code, clearing it withdraws it.
    void SetDevice(port::gfx::Device* device);
    port::gfx::Device* GetDevice() const { return device_; }

    TRendererHostView& HostView() { return host_; }
    // The pause of the asset loader (TLoader) is the default; tests put their own.
    void SetLoaderPause(TLoaderPause pause) { loaderPause_ = std::move(pause); }
    static TLoaderPause AssetLoaderPause();
    // Called before the log line of an out-of-video-memory failure.
    void SetOutOfVideoMemoryHandler(std::function<void()> handler) {
        outOfVideoMemory_ = std::move(handler);
    }
    bool IsLoaderHeld() const { return loaderHeld_; }

    // --- TRendererImpl ---
    void ResetAppliedStates() override;
    bool BeginDraw() override;
    void EndDraw() override;
    bool Begin2d() override;
    bool Begin3d() override;
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture) override;
    void EndRenderTarget() override;
    void HandleDeviceEvent(int kind) override;
    TString GetOption(const TString& key) const override;
    void DrawVertices(int primitiveType, TVertexSet* vertices) override;
    void DrawIndexedVertices(int primitiveType, TVertexSet* vertices, const uint16_t* indices,
                             int indexCount) override;
    void FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor& color,
                  const std::shared_ptr<TTexture>& target) override;
    void SetScreenSize(int width, int height) override;
    bool SetViewport(int left, int top, int right, int bottom) override;
    void SetScissorRect(const TRect& rect) override;
    void SetTransform(TTransform which, const TMat4& matrix) override;
    bool GetTransform(TTransform which, TMat4& out) const override;
    void SetOrthoProjection(float zNear, float zFar) override;
    void ClearDepth(float z) override;
    bool ClearViewport(const TColor& color) override;
    bool NeedsSquareTextures() const override;
    bool NeedsPowerOfTwoTextures() const override;
    uint32_t GetMaxPrimitiveCount() const override;
    void SetHardwareCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY) override;
    uint64_t GetTextureMemoryInUse() const override;

    // --- Render states ---
    // Sends the requested states that differ from the applied ones.
    void CommitStates();
    // Commits the states and sets the device up for the vertex kind; returns the number of
    // primitives `count` vertices (or indices) make.
    int PrepareDraw(int kind, int primitiveType, int count);
    void InvalidateStateCaches();
    void SetRenderStateCached(port::gfx::RenderState state, uint32_t value);
    void SetTextureStageStateCached(uint32_t stage, port::gfx::TextureStageState type,
                                    uint32_t value);
    void SetSamplerStateCached(uint32_t sampler, port::gfx::SamplerState type, uint32_t value);

    bool IsMirage3();
    bool IsRadeon9600XT();
    bool HasNormalizationCube() const { return cube_ != nullptr; }

    // The primitive count of `count` vertices (or indices) of a primitive type.
    static int PrimitiveCount(int primitiveType, int count);

protected:
    // The device keeps its own texture accounting, so the query needs only a device.
    bool OpenResourceQuery() override { return device_ != nullptr; }
    bool QueryResourceStats(TResourceStats& stats) override;

private:
    bool ApplyViewport(const TRect& rect);
    bool ApplyShadeMode(int mode);
    bool ApplyBlendMode(int mode);
    bool ApplyAlphaTest(int ref);
    bool ApplyCullMode(int mode);
    bool ApplyTextureFilter(int filter);
    void ApplyWrapModes();
    void ApplyTextureStages();
    bool CommitLights();
    void SetVertexFormat(int kind);
    void SetWireframe(bool on);
    void ApplyToonShading();
    void AfterDraw();
    void BuildNormalizationCube();
    void PauseLoader();
    void ResumeLoader();
    bool AdapterContains(const char* text, int& cache);
    bool InRenderTargetPass() const;
    // Logs a failed device call (and reports running out of video memory first).
    void Report(port::gfx::Result result, int line) const;

    port::gfx::Device* device_ = nullptr;
    TRendererHostView host_;
    TLoaderPause loaderPause_;
    std::function<void()> outOfVideoMemory_;

    int mirage3_ = 2;  // 2 not yet tested, 0 the adapter matches, 1 it does not
    int radeon9600xt_ = 2;
    bool loaderHeld_ = false;
    int lastEvent_ = -1;
    bool haveSavedTarget_ = false;
    std::shared_ptr<port::gfx::Texture> savedTarget_;  // null: the back buffer
    std::shared_ptr<port::gfx::CubeTexture> cube_;
    std::shared_ptr<port::gfx::Texture> appliedDeviceTexture_;
    // Stage 0 holds something the applied block does not record (the toon path's cube): the
    // next commit binds the requested texture whatever the block says.
    bool stageZeroStale_ = false;

    uint32_t renderStateCache_[port::gfx::kRenderStateCount];
    uint32_t stageStateCache_[256];
    uint32_t samplerStateCache_[256];
};

}  // namespace KS50
