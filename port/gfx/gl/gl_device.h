// The device on OpenGL 2.1 (compatibility profile, with framebuffer objects).
//
// Every target is a framebuffer object whose first row is the top of the picture, so window
// space matches the device's (top-left origin, y down) for all of them. The back buffer is the
// window's own framebuffer whenever the two have the same size and format and nothing is
// scaled: frames are then drawn straight into it (with the clip origin at the upper left, so
// the rasterizer sees the same positions as in a framebuffer object and lights the same
// pixels) and Present only swaps. Otherwise the back buffer is a framebuffer object that
// Present copies into the window, the right way up.
// A window without a depth buffer still takes frames straight when the device has one: the
// framebuffer object's depth buffer stands for the device's, and a frame moves there (with
// what it has drawn so far) when it first draws with depth; whole depth clears made before
// wait until then. A software rasterizer draws a frame without depth much faster (Mesa's
// llvmpipe then draws rectangles as rectangles rather than as two triangles).
// Transforms reach OpenGL through a fix-up that moves depth from 0..1 to -1..1 and shifts every
// window-space position by half a pixel right and down, which puts pixel centres at integer
// coordinates. States are translated into OpenGL as they are set; what depends on several
// records (transforms, lights, texture stages, uploads) is brought up to date at the next draw.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/gfx/device.h"
#include "port/gfx/gl/gl_api.h"

namespace port::gfx::gl {

class GlContext;
struct GlTracker;
class GlTextureObjects;

class GlDevice final : public Device {
public:
    // The context must be current on the calling thread, which becomes the render thread, and
    // must outlive the device. Fails with NotAvailable when the context lacks what the device
    // needs (the reason in `error`).
    static Result Create(GlContext& context, const PresentParameters& params,
                         std::unique_ptr<GlDevice>& out, std::string& error);
    ~GlDevice() override;

    Result TestCooperativeLevel() override;
    Result Reset(const PresentParameters& params) override;
    void SimulateDeviceLoss() override;
    const PresentParameters& GetPresentParameters() const override { return params_; }

    const Caps& GetCaps() const override { return caps_; }
    bool CheckDeviceFormat(uint32_t usage, ResourceType type, Format format) const override;
    Format GetBackBufferFormat() const override { return Format::X8R8G8B8; }
    std::string GetAdapterDescription() const override { return adapter_; }
    uint64_t GetAvailableTextureMem() const override;
    void SetVideoMemoryBudget(uint64_t bytes) override { budget_ = bytes; }

    Result BeginScene() override;
    Result EndScene() override;
    Result Present(const Rect* destination) override;
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) override;

    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport& out) const override;
    Result SetScissorRect(const Rect& rect) override;
    Result GetScissorRect(Rect& out) const override;
    Result SetTransform(TransformType type, const Matrix& matrix) override;
    Result GetTransform(TransformType type, Matrix& out) const override;

    Result SetRenderState(RenderState state, uint32_t value) override;
    Result GetRenderState(RenderState state, uint32_t& out) const override;
    Result SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, TextureStageState type,
                                uint32_t& out) const override;
    Result SetSamplerState(uint32_t sampler, SamplerState type, uint32_t value) override;
    Result GetSamplerState(uint32_t sampler, SamplerState type, uint32_t& out) const override;

    Result SetLight(uint32_t index, const Light& light) override;
    Result GetLight(uint32_t index, Light& out) const override;
    Result LightEnable(uint32_t index, bool enable) override;
    Result SetMaterial(const Material& material) override;
    Result GetMaterial(Material& out) const override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                         Format format, Pool pool, std::shared_ptr<Texture>& out) override;
    Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                             Pool pool, std::shared_ptr<CubeTexture>& out) override;
    TextureMemoryStats GetTextureMemoryStats() const override;
    Result SetTexture(uint32_t stage, std::shared_ptr<BaseTexture> texture) override;
    std::shared_ptr<BaseTexture> GetTexture(uint32_t stage) const override;

    Result SetRenderTarget(std::shared_ptr<Texture> target) override;
    std::shared_ptr<Texture> GetRenderTarget() const override { return renderTarget_; }
    Result GetRenderTargetData(const Texture* source, Texture& destination) override;

    Result SetVertexShader(VertexShader shader) override;
    Result SetPixelShader(PixelShader shader) override;
    Result SetVertexShaderConstantF(uint32_t start, const float* data,
                                    uint32_t vector4Count) override;
    Result SetPixelShaderConstantF(uint32_t start, const float* data,
                                   uint32_t vector4Count) override;

    Result SetFVF(uint32_t fvf) override;
    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride) override;
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t primitiveCount, const uint16_t* indices,
                                  const void* vertices, uint32_t stride) override;

    void SetCursorHandler(CursorHandler handler) override { cursor_ = std::move(handler); }
    Result SetCursorProperties(int hotX, int hotY, Texture& image) override;
    void SetCursorPosition(int x, int y, uint32_t flags) override;
    bool ShowCursor(bool show) override;

    const DeviceStats& GetStats() const override { return stats_; }
    void ResetStats() override { stats_ = DeviceStats{}; }

    // Packed B, G, R, A colours go to OpenGL as they are where the driver reads that order,
    // and are reordered per draw where it does not; forcing the reordering serves old drivers
    // and tests.
    void ForceColourReordering(bool on) { bgraColors_ = !on && bgraSupported_; }

    // Whether the toon program has been built (it is, at the first toon shader set).
    bool ToonProgramBuilt() const { return toonProgram_ != 0; }

    // OpenGL calls made from another thread than the render thread; always 0 unless the
    // device is misused.
    uint64_t OffThreadGlCalls() const { return offThreadCalls_.load(); }

    // Whether the frame being drawn goes straight into the window (see the top of this file).
    bool DrawsIntoWindow() const { return direct_; }

private:
    struct VertexLayout {
        bool valid = false, rhw = false, normal = false, diffuse = false, tex = false;
        uint32_t positionOffset = 0, normalOffset = 0, diffuseOffset = 0, texOffset = 0;
        uint32_t size = 0;
    };
    enum class LoadedMatrices { None, Transformed, PreTransformed };

    explicit GlDevice(GlContext& context);
    const GlApi& Gl();
    bool Initialise(const PresentParameters& params, std::string& error);
    bool CreateGpuObjects(const PresentParameters& params, std::string& error);
    void ReleaseGpuObjects();
    void ProcessPendingDeletes();
    // Builds the toon program at its first use; whether it is there.
    bool EnsureToonProgram();
    bool BuildToonProgram(std::string& error);
    void ResetStates();
    void ApplyRenderState(RenderState state);
    void ApplyBlend();
    void ApplyAlphaTest();
    // OpenGL's blending and alpha test, which a draw may switch off for itself (see
    // SourceAlphaIsOne) while the states stay as set.
    void SetGlBlend(bool on);
    void SetGlAlphaTest(bool on);
    template <typename Keeps>
    bool BlendMeets(Keeps keeps) const;
    // Whether the blend states write the source as it is, the target having no say.
    bool BlendCopiesSource() const;
    // Whether they do so with a source of alpha 1.
    bool BlendKeepsOpaqueSource() const;
    // Whether the alpha test passes a source of alpha 1.
    bool AlphaTestPassesOpaqueSource() const;
    // Whether every fragment of the draw leaves the texture stages with alpha 1: its vertices'
    // colours, the texture factor and the texels the draw can sample are all opaque. Such a
    // draw is the same unblended and untested, which a software rasterizer fills several
    // times faster (Mesa's llvmpipe takes its linear path), and the scenes' pictures are
    // mostly opaque and mostly drawn with blending on. Textures are resident when it is asked.
    bool SourceAlphaIsOne(const VertexLayout& layout, const void* vertices, uint32_t vertexCount,
                          uint32_t stride);
    // Whether the texels the unit's texture can give a draw whose texture coordinates span
    // `u` and `v` ({lowest, highest}; null: not known) all have alpha 255.
    bool SampledAlphaIsOne(uint32_t unit, const float* u, const float* v);
    void ApplyCull();
    void ApplyViewport();
    void ApplyScissor();
    void BindTargetFramebuffer();
    // Whether the window's framebuffer can be the back buffer for a present over `destination`.
    bool WindowServesAsBackBuffer(const Rect& destination, int width, int height) const;
    void ExamineWindowFramebuffer();
    void CopyBackBufferToWindow(const Rect& destination, int height);
    void CopyWindowToBackBuffer();
    // The frame drawn so far in the window goes on in the framebuffer object, for depth.
    void MoveFrameToBackBuffer();
    // A whole depth clear held back while frames went straight into a window without depth.
    void ApplyPendingDepthClear();
    // At a present: waits until no more than kQueuedFrames frames, this one included, are
    // still queued in the driver, as a Direct3D 9 swap chain holds a game at a few frames
    // ahead. Mesa's llvmpipe queues frames without a bound of its own, and once it has held
    // 64 of them it makes every later frame's first drawing wait until the frame before is
    // finished, so a game that runs ahead of the rasterizer for a second loses all overlap
    // of its own work with the rasterizing for the rest of the run.
    void LimitQueuedFrames();
    // glScissor in the current target's window coordinates, from a rectangle given top-down.
    void ScissorBox(int32_t left, int32_t top, int32_t width, int32_t height);
    GLuint BackBufferFramebuffer() const { return direct_ ? 0 : backFramebuffer_; }
    // The back buffer with one sample per pixel, resolved first when it has more.
    GLuint ResolvedBackBuffer();
    uint32_t TargetWidth() const;
    uint32_t TargetHeight() const;
    Matrix ClipFix() const;
    Matrix PixelSpaceProjection() const;
    static VertexLayout LayoutOf(uint32_t fvf);

    // Makes a texture's OpenGL objects exist and hold its latest pixels; binds it on the
    // active unit. False when it cannot be made resident.
    GlTextureObjects* MakeResident(BaseTexture& texture);
    void ActiveUnit(uint32_t unit);
    void ApplySamplerStates(uint32_t unit, BaseTexture& texture, GlTextureObjects& objects);
    void SetUpTextureStages();
    void BindTextures(bool toon);
    void DefineLight(uint32_t index, const Light& light);
    void ApplyLights();
    void ApplyMaterial();
    Result Draw(PrimitiveType type, uint32_t primitiveCount, const uint16_t* indices,
                uint32_t vertexCount, const void* vertices, uint32_t stride);
    const uint8_t* ConvertVertices(const VertexLayout& layout, const void* vertices,
                                   uint32_t vertexCount, uint32_t stride);
    void SetVertexArrays(const VertexLayout& layout, const uint8_t* data, uint32_t stride,
                         bool toon);

    GlContext* context_;
    GlApi gl_;
    std::thread::id renderThread_;
    std::atomic<uint64_t> offThreadCalls_{0};
    PresentParameters params_;
    Caps caps_;
    std::string adapter_;
    bool bgraSupported_ = false;
    bool bgraColors_ = false;
    uint32_t textureUnits_ = 1;
    uint32_t maxLights_ = 8;
    GLint maxTextureSize_ = 2048;
    std::atomic<uint64_t> budget_{256ull << 20};
    bool lost_ = false;
    bool inScene_ = false;

    std::shared_ptr<TextureAccounting> accounting_;
    std::shared_ptr<GlTracker> tracker_;
    std::mutex defaultPoolMutex_;
    std::vector<std::weak_ptr<BaseTexture>> defaultPool_;

    uint32_t renderStates_[kRenderStateCount] = {};
    uint32_t stageStates_[kMaxTextureStages][kTextureStageStateCount] = {};
    uint32_t samplerStates_[kMaxTextureStages][kSamplerStateCount] = {};
    Matrix world_, view_, projection_;
    Viewport viewport_;
    Rect scissor_;
    std::vector<Light> lights_;
    std::vector<uint8_t> lightDefined_, lightEnabled_;
    Material material_;
    std::shared_ptr<BaseTexture> textures_[kMaxTextureStages];
    std::shared_ptr<Texture> renderTarget_;
    VertexShader vertexShader_ = VertexShader::None;
    PixelShader pixelShader_ = PixelShader::None;
    float vertexConstants_[256][4] = {};
    float pixelConstants_[32][4] = {};
    uint32_t fvf_ = 0;
    CursorHandler cursor_;
    bool cursorVisible_ = false;
    DeviceStats stats_;

    // OpenGL objects owned by the device itself.
    GLuint backFramebuffer_ = 0, backColor_ = 0, backDepth_ = 0;
    // With a multisampled back buffer: the single-sample copy it is resolved into.
    GLuint resolveFramebuffer_ = 0, resolveColor_ = 0;
    uint32_t backWidth_ = 0, backHeight_ = 0;
    // The window's framebuffer matches the back buffer's format (and the clip origin can be
    // moved); the back buffer is the window now; the bound target is the window.
    bool windowMatchesFormat_ = false, windowHasAlpha_ = false;
    bool direct_ = false, targetIsWindow_ = false;
    // The window has no depth buffer and the device has one; this frame drew into the back
    // buffer with depth; a whole depth clear (to pendingDepth_) is still to reach the
    // framebuffer object's depth buffer.
    bool depthOnDemand_ = false, frameDrewWithDepth_ = false, depthClearPending_ = false;
    float pendingDepth_ = 1.0f;
    // Triangle lists drawn into the window go to OpenGL in pieces a software rasterizer keeps
    // whole.
    bool pieceTriangleLists_ = false;
    GLuint white_ = 0;
    // A fence after each of the last kQueuedFrames presented frames, the oldest at nextFence_.
    static constexpr uint32_t kQueuedFrames = 2;
    GLsync frameFences_[kQueuedFrames] = {};
    uint32_t nextFence_ = 0;
    GLuint toonProgram_ = 0;
    bool toonBuildTried_ = false;
    GLint toonVertexConstants_ = -1, toonPixelConstants_ = -1, toonClipFix_ = -1;

    // What OpenGL currently holds, to bring it up to date at the next draw.
    uint64_t transformSerial_ = 1, loadedSerial_ = 0;
    LoadedMatrices loadedMatrices_ = LoadedMatrices::None;
    bool lightsDirty_ = true, materialDirty_ = true, stagesDirty_ = true;
    bool vertexConstantsDirty_ = true, pixelConstantsDirty_ = true;
    bool programActive_ = false, glLighting_ = false, glBlend_ = false, glAlphaTest_ = false;
    uint32_t clientArrays_ = 0;
    uint32_t activeUnit_ = 0;
    uint32_t activeStages_ = 0;
    GLuint boundNames_[kMaxTextureStages] = {};
    std::vector<uint8_t> scratch_;
};

}  // namespace port::gfx::gl
