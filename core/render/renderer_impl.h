// TRendererImpl: the renderer's device side as the core sees it.
//
// Effects record the states of the next draw here (a plain store into the requested block);
// nothing reaches the device until a draw commits the differences. The device operations are
// virtual: this base class is a renderer without a device (frames do not begin, draws do
// nothing), and the platform layer derives the one that drives the graphics device.
#pragma once

#include <cstdint>
#include <memory>

#include "core/math/matrix.h"
#include "core/render/color.h"
#include "core/render/rect.h"
#include "core/render/render_states.h"
#include "core/text/string.h"

namespace KS50 {

class TTexture;
class TVertexSet;
struct TResourceStats;

// Device event kinds passed to HandleDeviceEvent.
enum : int {
    kDeviceResetDone = 0,  // the restoring after a reset is complete
    kDeviceReset = 1,      // the device was reset; resources are about to be restored
    kDeviceCreated = 2,
    kDeviceDestroyed = 3,
    kDeviceLost = 4,
};

enum class TTransform { World, View, Projection };

class TRendererImpl {
public:
    TRendererImpl();
    virtual ~TRendererImpl();
    TRendererImpl(const TRendererImpl&) = delete;
    TRendererImpl& operator=(const TRendererImpl&) = delete;

    // The one instance (null before construction and after destruction).
    static TRendererImpl* Instance();

    // --- Recording: stores into the requested block only ---
    void SetShadeMode(int mode) { requested_.shadeMode = mode; }
    void SetBlendMode(int mode) { requested_.blendMode = mode; }
    void SetTextureFilter(int filter) { requested_.textureFilter = filter; }
    void SetWrapModes(int u, int v, int stage);
    void SetCullMode(int mode) { requested_.cullMode = mode; }
    void SetTexture(const std::shared_ptr<TTexture>& texture) { requested_.texture = texture; }
    void SetDepthWrite(bool on) { requested_.depthWrite = on ? 1 : 0; }
    void SetDepthTest(bool on) { requested_.depthTest = on ? 1 : 0; }
    void SetBlendColorFlag(bool on) { requested_.blendColorFlag = on ? 1 : 0; }
    void SetBlendAlphaFlag(bool on) { requested_.blendAlphaFlag = on ? 1 : 0; }
    void SetAlphaTestRef(uint8_t ref) { requested_.alphaTestRef = ref; }
    // The list grows with default lights up to the index.
    void SetLight(int index, const TLight& light);
    void SetAmbientColor(const TColor& color) { requested_.ambient = color; }
    void SetMaterial(const TMaterial& material) { requested_.material = material; }
    // The second texture of the toon-shading path.
    void SetRampTexture(const std::shared_ptr<TTexture>& texture) { rampTexture_ = texture; }
    std::shared_ptr<TTexture> GetTexture() const { return requested_.texture; }

    const TRenderStateBlock& GetRequested() const { return requested_; }
    TRenderStateBlock& Requested() { return requested_; }
    const TRenderStateBlock& GetApplied() const { return applied_; }
    // Forgets what the device was given (the display mode was set): the next commit sends
    // every requested state.
    virtual void ResetAppliedStates() { applied_.SetUnknown(); }

    // --- Rectangles ---
    const TRect& GetScreenRect() const { return screenRect_; }
    const TRect& GetViewportRect() const { return viewportRect_; }
    const TRect& GetClipRect() const { return clipRect_; }

    // --- Device state ---
    // True while the device-lost flag is clear.
    bool IsDeviceReady() const { return !deviceLost_; }
    bool IsDeviceLost() const { return deviceLost_; }

    // --- Device operations (the base has no device) ---
    // Begins the device scene of a frame.
    virtual bool BeginDraw() { return false; }
    virtual void EndDraw() {}
    // Device set-up for 2D (specular and clipping off) and 3D (both on).
    virtual bool Begin2d() { return true; }
    virtual bool Begin3d() { return true; }
    virtual void End2d() {}
    virtual void End3d() {}
    virtual bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
    virtual void EndRenderTarget();
    virtual void HandleDeviceEvent(int kind);

    // "failure" logs its value; every other key is ignored.
    virtual void SetOption(const TString& key, const TString& value);
    // "gfxnull": "1" without a usable device, else "0"; every other key: empty.
    virtual TString GetOption(const TString& key) const;

    virtual void DrawVertices(int primitiveType, TVertexSet* vertices);
    virtual void DrawIndexedVertices(int primitiveType, TVertexSet* vertices,
                                     const uint16_t* indices, int indexCount);
    virtual void FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                          const TColor& color, const std::shared_ptr<TTexture>& target);

    virtual void SetScreenSize(int width, int height);
    // Stores and applies the viewport; keeps the old one when the device refuses.
    virtual bool SetViewport(int left, int top, int right, int bottom);
    virtual void SetScissorRect(const TRect& rect);
    virtual void SetTransform(TTransform which, const TMat4& matrix);
    // False (and the identity) without a device.
    virtual bool GetTransform(TTransform which, TMat4& out) const;
    virtual void SetOrthoProjection(float zNear, float zFar);
    virtual void ClearDepth(float z);
    // Fills the viewport, inside the clip rectangle, with the colour (made opaque) by the
    // device's clear. False when there is no device to clear: the caller draws the fill instead.
    virtual bool ClearViewport(const TColor& color);

    // Capabilities texture code asks for.
    virtual bool NeedsSquareTextures() const { return false; }
    virtual bool NeedsPowerOfTwoTextures() const { return false; }
    virtual uint32_t GetMaxPrimitiveCount() const { return 0xFFFF; }

    virtual void SetHardwareCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY);

    // --- Developers' statistics ---
    // The bytes of texture pixels the device holds (the debug overlay's memory figures).
    virtual uint64_t GetTextureMemoryInUse() const { return 0; }
    // Opens (on) or closes (off) the query of the device's resource statistics. Without
    // support for it the failure is logged and reading does nothing. True while it is open.
    bool CreateResourceQuery(bool on);
    // Logs the statistics the open query reads; nothing without one.
    void ReadResourceStats();
    bool HasResourceQuery() const { return resourceQuery_; }

protected:
    // The device's side of the query: whether it can be opened, and its figures.
    virtual bool OpenResourceQuery() { return false; }
    virtual bool QueryResourceStats(TResourceStats&) { return false; }

    TRenderStateBlock requested_;
    TRenderStateBlock applied_;
    std::shared_ptr<TTexture> rampTexture_;
    TRect screenRect_, savedScreenRect_, viewportRect_, clipRect_;
    bool deviceLost_ = false;
    bool resourceQuery_ = false;  // released at a device loss or destruction
};

}  // namespace KS50
