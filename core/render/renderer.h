// TRenderer: the one renderer of the process and the only way the rest of the system draws.
//
// Drawing is bracketed in two nested levels. The outer level is a frame on the screen
// (LockAndBeginDraw ... EndDraw) or a pass into a render-target texture (BeginRenderTarget ...
// EndRenderTarget); the renderer mutex is held for the whole of it. The inner level is a 2D
// section (Begin2d ... End2d) or a 3D section (Begin3d ... End3d); draw calls are accepted only
// inside one. Misuse is logged in fixed words and otherwise ignored.
//
// Everything that touches the graphics device is delegated to TRendererImpl.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/matrix.h"
#include "core/render/color.h"
#include "core/render/rect.h"
#include "core/render/render_states.h"
#include "core/text/string.h"
#include "core/thread/mutex.h"

namespace KS50 {

class TTexture;
class TEffect;
class T2dEffect;
class TVertexSet;
class TDrawCache;
class TRendererImpl;
class TTextGraphic;

// Primitive type numbers taken by the draw calls.
enum : int {
    kPrimPointList = 1,
    kPrimLineList = 2,
    kPrimLineStrip = 3,
    kPrimTriangleList = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};

// The renderer's state beside the device: statistics, stacks, section flags, the mutex and
// the effects. Texture code and the device-reset hook reach the renderer mutex through
// TRendererData::Get().
class TRendererData {
public:
    TRendererData();
    ~TRendererData();
    TRendererData(const TRendererData&) = delete;
    TRendererData& operator=(const TRendererData&) = delete;

    // The one instance while a renderer exists, else null.
    static TRendererData* Get();

    // Chooses the texture a pass binds (a slow texture binds none; an animated texture binds
    // its current frame) and flushes the draw cache when the texture the device will sample
    // changes.
    std::shared_ptr<TTexture> SelectTexture(const std::shared_ptr<TTexture>& texture);

    // Frame statistics.
    static constexpr int kStatFrames = 60;
    uint32_t thrash[kStatFrames] = {};
    int statIndex = 0;
    float framesPerSecond = 0.0f;
    float averageThrash = 0.0f;
    uint32_t maxThrash = 0;
    int lastFrameMs = 0;
    uint32_t frameStamps[kStatFrames] = {};

    bool overlay = false;
    TTextGraphic* overlayGraphic = nullptr;  // owned; made on first use

    std::shared_ptr<TTexture> lastSelectedTexture;
    std::shared_ptr<TTexture> currentRealTexture;

    std::vector<TRect> clipStack;
    std::vector<TRect> viewportStack;

    int screenWidth = 0;  // logical screen size: options "width" and "height"
    int screenHeight = 0;

    bool in2d = false;
    bool in3d = false;
    bool drawing = false;
    bool renderTarget = false;

    bool viewValid = false;
    bool worldValid = false;
    bool projectionValid = false;
    bool deviceStates2d = false;  // the device is set up for 2D since the last 3D section

    // The scene's lights and ambient colour, read by the 3D effects at every draw.
    TRenderStateBlock sceneStates;

    TDrawCache* drawCache = nullptr;  // owned
    TMutex mutex;

    std::shared_ptr<TEffect> currentEffect;
    std::shared_ptr<T2dEffect> default2dEffect;

    // Flushes the draw cache (sends what it has batched to the device).
    void FlushDrawCache();
};

class TRenderer {
public:
    // The singleton, made on first use.
    static TRenderer* Instance();
    // Null before Instance and after DestroyInstance.
    static TRenderer* Get();
    static void DestroyInstance();

    // --- Outer brackets ---
    bool LockAndBeginDraw();
    void EndDraw();
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
    void EndRenderTarget();
    // The device-side frame start (used by the brackets above).
    bool BeginDraw();

    // --- Inner sections ---
    bool Begin2d();
    bool Begin3d();
    void End2d();
    void End3d();

    bool IsIn2d() const;
    // Different for every renderer the process makes: lets a holder of device textures made
    // under one renderer tell that it has been replaced.
    uint64_t GetGeneration() const { return generation_; }
    bool IsIn3d() const;
    bool IsDrawing() const;
    bool IsNotInRenderTarget() const;

    // --- Effects and options ---
    void SetEffect(const std::shared_ptr<TEffect>& effect);
    std::shared_ptr<TEffect> GetEffect() const;
    std::shared_ptr<T2dEffect> GetDefault2dEffect() const;
    void ToggleDebugOverlay();
    void SetOption(const TString& key, const TString& value);
    TString GetOption(const TString& key) const;

    // --- Drawing ---
    void DrawVertices(int primitiveType, TVertexSet* vertices);
    void DrawIndexedVertices(int primitiveType, TVertexSet* vertices, const uint16_t* indices,
                             int indexCount);
    void FillRect(const TRect& rect, const TColor& color, const std::shared_ptr<TTexture>& target);

    // --- Stacks and rectangles ---
    void PushClipRect(const TRect& rect);
    void PopClipRect();
    TRect GetClipRect() const;
    void SetViewport(const TRect& rect);
    void PushViewport(const TRect& rect);
    void PopViewport();
    TRect GetViewport() const;

    // --- Transforms ---
    void SetWorldMatrix(const TMat4& matrix);
    void SetViewMatrix(const TMat4& matrix);
    void SetProjectionMatrix(const TMat4& matrix);
    void GetWorldMatrix(TMat4& out) const;
    void GetViewMatrix(TMat4& out) const;
    void GetProjectionMatrix(TMat4& out) const;
    TMat4 WorldMatrix() const;
    TMat4 ViewMatrix() const;
    TMat4 ProjectionMatrix() const;
    void SetOrthoProjection(float zNear, float zFar);
    void ClearDepth(float z);
    // Paints the viewport, inside the clip rectangle, with an opaque colour. The device's clear
    // does it where it can: a software rasterizer fills a screen that way for a fraction of
    // what a drawn rectangle over it costs.
    void ClearViewport(const TColor& color);
    TColor GetAmbientColor() const;
    // Scene light `index` (0 and up), the list growing with switched-off lights up to it, and
    // the scene's ambient colour. A change flushes the draw cache: what was batched was
    // recorded with the old values.
    void SetSceneLight(int index, const TLight& light);
    void SetSceneAmbientColor(const TColor& color);

    TRendererData* GetData() const { return data_.get(); }
    TRendererImpl* GetImpl() const { return impl_.get(); }

    // How TRenderer::Instance makes its device side. The platform layer installs the one over
    // the graphics device; without one the renderer runs with no device (nothing is drawn).
    using ImplFactory = std::unique_ptr<TRendererImpl> (*)();
    static void SetImplFactory(ImplFactory factory);

private:
    TRenderer();
    ~TRenderer();

    std::unique_ptr<TRendererData> data_;
    uint64_t generation_ = 0;
    std::unique_ptr<TRendererImpl> impl_;
};

// Ends a 2D section only when its owner began it: a caller already inside a 2D section
// neither nests nor ends it.
class T2dScope {
public:
    T2dScope() = default;
    explicit T2dScope(bool began) : began_(began) {}
    T2dScope(const T2dScope&) = delete;
    T2dScope& operator=(const T2dScope&) = delete;

    void Set(bool began) { began_ = began; }
    bool Began() const { return began_; }
    void End();

private:
    bool began_ = false;
};

}  // namespace KS50
