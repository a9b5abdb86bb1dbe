// The graphics device the renderer drives: the operations and numbering of a Direct3D 9
// device, on whatever backend implements it (port/gfx/gl for OpenGL).
//
// Conventions every backend keeps:
// - Window space has its origin at the top-left, y down; a pixel's centre lies at integer
//   coordinates, so a sprite drawn at integer positions samples texel centres exactly.
// - Transforms use row vectors (p * world * view * projection); clip-space depth runs 0..1.
// - Vertex colours are packed ARGB words (memory order B, G, R, A).
// - A stage without a texture reads white.
// - Draws with no primitives do nothing; a lost device accepts draws and does nothing.
// - Every operation runs on the render thread, the one that owns the context. Textures are the
//   exception: they are created through the device on any thread, then locked and filled on
//   any thread (see texture.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "port/gfx/texture.h"
#include "port/gfx/types.h"

namespace port::gfx {

// Where the hardware cursor goes: the window layer installs one; without it the cursor calls
// succeed and do nothing.
struct CursorHandler {
    // Pixels of the cursor image (BGRA, rows top to bottom, pitch = width) and the hot spot.
    std::function<void(uint32_t width, uint32_t height, const uint32_t* pixels, int hotX, int hotY)>
        setImage;
    std::function<void(int x, int y)> setPosition;
    std::function<void(bool show)> show;
};

class Device {
public:
    virtual ~Device() = default;

    // --- Device life ---
    // Ok while drawing works; DeviceNotReset after a loss, until Reset succeeds.
    virtual Result TestCooperativeLevel() = 0;
    // Recreates every GPU object and puts every state back to its default. Refused
    // (InvalidCall) while render targets or dynamic textures made before the loss still exist:
    // their contents were lost with the device, so their owners must let them go first.
    virtual Result Reset(const PresentParameters& params) = 0;
    // Simulates a lost device (for tests): scenes do not begin, presents fail, draws do
    // nothing, until Reset.
    virtual void SimulateDeviceLoss() = 0;
    virtual const PresentParameters& GetPresentParameters() const = 0;

    // --- Capabilities ---
    virtual const Caps& GetCaps() const = 0;
    // Whether a format serves for the usage (usage::*, including the query bits) and resource.
    virtual bool CheckDeviceFormat(uint32_t usage, ResourceType type, Format format) const = 0;
    virtual Format GetBackBufferFormat() const = 0;
    // The adapter's description (the renderer searches it for adapter quirks).
    virtual std::string GetAdapterDescription() const = 0;
    // Bytes left in the simulated video memory.
    virtual uint64_t GetAvailableTextureMem() const = 0;
    virtual void SetVideoMemoryBudget(uint64_t bytes) = 0;

    // --- Scenes ---
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // Shows the back buffer, stretched over the destination rectangle of the window's drawable
    // (all of it when null).
    virtual Result Present(const Rect* destination) = 0;
    // Clears the viewport (and the scissor rectangle when the scissor test is on), restricted
    // to `rects` when count > 0. color is packed ARGB.
    virtual Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                         uint32_t stencil) = 0;

    // --- Viewport, scissor, transforms ---
    // The viewport must lie inside the current render target.
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport& out) const = 0;
    virtual Result SetScissorRect(const Rect& rect) = 0;
    virtual Result GetScissorRect(Rect& out) const = 0;
    virtual Result SetTransform(TransformType type, const Matrix& matrix) = 0;
    virtual Result GetTransform(TransformType type, Matrix& out) const = 0;

    // --- States ---
    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual Result GetRenderState(RenderState state, uint32_t& out) const = 0;
    virtual Result SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value) = 0;
    virtual Result GetTextureStageState(uint32_t stage, TextureStageState type,
                                        uint32_t& out) const = 0;
    virtual Result SetSamplerState(uint32_t sampler, SamplerState type, uint32_t value) = 0;
    virtual Result GetSamplerState(uint32_t sampler, SamplerState type, uint32_t& out) const = 0;

    // --- Fixed-function lighting ---
    virtual Result SetLight(uint32_t index, const Light& light) = 0;
    virtual Result GetLight(uint32_t index, Light& out) const = 0;
    // Enabling an index never set gives it the default light.
    virtual Result LightEnable(uint32_t index, bool enable) = 0;
    virtual Result SetMaterial(const Material& material) = 0;
    virtual Result GetMaterial(Material& out) const = 0;

    // --- Textures (any thread) ---
    // levels: 1, or 0 with usage::AutoGenMipmap for a generated chain. Formats A8R8G8B8 and
    // X8R8G8B8.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Format format, Pool pool, std::shared_ptr<Texture>& out) = 0;
    virtual Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                                     Pool pool, std::shared_ptr<CubeTexture>& out) = 0;
    virtual TextureMemoryStats GetTextureMemoryStats() const = 0;

    // --- Textures (render thread) ---
    // Binds a texture to a stage (null: none). The device keeps it alive while bound and
    // uploads changed pixels at the next draw that samples it.
    virtual Result SetTexture(uint32_t stage, std::shared_ptr<BaseTexture> texture) = 0;
    virtual std::shared_ptr<BaseTexture> GetTexture(uint32_t stage) const = 0;

    // --- Render targets ---
    // null: the back buffer. A render-target texture brings its own depth buffer of its size.
    // Setting a target sets the viewport to the whole target.
    virtual Result SetRenderTarget(std::shared_ptr<Texture> target) = 0;
    virtual std::shared_ptr<Texture> GetRenderTarget() const = 0;
    // Copies a render target (null: the back buffer) into a system-memory texture of the same
    // size, rows top to bottom.
    virtual Result GetRenderTargetData(const Texture* source, Texture& destination) = 0;

    // --- Shaders (None: fixed function) ---
    virtual Result SetVertexShader(VertexShader shader) = 0;
    virtual Result SetPixelShader(PixelShader shader) = 0;
    virtual Result SetVertexShaderConstantF(uint32_t start, const float* data,
                                            uint32_t vector4Count) = 0;
    virtual Result SetPixelShaderConstantF(uint32_t start, const float* data,
                                           uint32_t vector4Count) = 0;

    // --- Drawing from client memory ---
    virtual Result SetFVF(uint32_t fvf) = 0;
    virtual Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                   const void* vertices, uint32_t stride) = 0;
    virtual Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex,
                                          uint32_t vertexCount, uint32_t primitiveCount,
                                          const uint16_t* indices, const void* vertices,
                                          uint32_t stride) = 0;

    // --- Hardware cursor ---
    virtual void SetCursorHandler(CursorHandler handler) = 0;
    virtual Result SetCursorProperties(int hotX, int hotY, Texture& image) = 0;
    virtual void SetCursorPosition(int x, int y, uint32_t flags) = 0;
    virtual bool ShowCursor(bool show) = 0;  // returns the previous visibility

    // --- Counters ---
    virtual const DeviceStats& GetStats() const = 0;
    virtual void ResetStats() = 0;
};

}  // namespace port::gfx
