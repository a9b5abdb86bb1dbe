// A device that draws nothing and records every operation, for tests of the code that drives
// a device (the renderer): which states were sent, in which order, and what was drawn. Its
// capabilities, supported formats and results can be set to act out any device, including one
// that fails or is lost.
#pragma once

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "port/gfx/device.h"

namespace port::gfx::test {

// One entry per call that goes through Record while recording is on. A call made to fail is logged
// like any other, since the entry is added before the result is chosen.
struct RecordedCall {
    std::string op;              // the operation's name, e.g. "SetRenderState"
    // Everything is widened to 64 bits: signed values are sign-extended, so -1 reads as
    // 0xFFFFFFFFFFFFFFFF, floats are stored as their bit pattern, and textures as their address.
    std::vector<uint64_t> args;  // its numeric arguments in order
};

// A snapshot of one draw with the state it depended on. Vertices and indices are copied, so the
// caller may reuse its arrays as soon as the draw returns.
struct RecordedDraw {
    PrimitiveType type;
    uint32_t primitiveCount;
    uint32_t fvf;
    uint32_t stride;
    std::vector<uint8_t> vertices;  // a copy of the vertices the draw reads
    std::vector<uint16_t> indices;  // empty for non-indexed draws
    VertexShader vertexShader;
    PixelShader pixelShader;
    // Shared references, not copies: they keep the textures alive until the draw is dropped, and a
    // later change to a texture's pixels shows here too.
    std::shared_ptr<BaseTexture> textures[kMaxTextureStages];
};

// Operations pass through Record, which counts them, logs them and picks the result. Reset,
// SetViewport, SetTexture and SetRenderTarget take effect only when that result is a success; the
// other state setters store their value first, so their getters return it even when the call was
// made to fail. Draws combine the stored shaders, vertex format and textures into a RecordedDraw.
class RecordingDevice final : public Device {
public:
    RecordingDevice() {
        caps.textureCaps = texcaps::Alpha | texcaps::MipMap | texcaps::CubeMap;
        caps.alphaCmpCaps = 0xFF;
        caps.caps2 = caps2::DynamicTextures;
        caps.maxTextureWidth = caps.maxTextureHeight = 4096;
        caps.maxPrimitiveCount = 0xFFFFF;
        caps.maxVertexIndex = 0xFFFFFF;
        caps.maxActiveLights = 8;
        caps.maxSimultaneousTextures = 8;
        caps.maxTextureBlendStages = 8;
        caps.vertexShaderVersion = VertexShaderVersion(1, 1);
        caps.pixelShaderVersion = PixelShaderVersion(1, 4);
        params.backBufferWidth = 1024;
        params.backBufferHeight = 768;
        // Matches the back buffer size just set. A test that changes params directly leaves this
        // viewport as it is until SetViewport or SetRenderTarget is called.
        viewport_ = Viewport{0, 0, 1024, 768, 0, 1};
    }

    // --- What a test sets ---
    Caps caps;
    // Also overwritten by a successful Reset, and read by SetRenderTarget for the size of the back
    // buffer.
    PresentParameters params;
    std::string adapter = "Recording adapter";
    // Formats CheckDeviceFormat accepts, by usage bits (the query bits included); empty: every
    // format with every usage.
    std::set<std::pair<uint32_t, Format>> supportedFormats;
    Format backBufferFormat = Format::X8R8G8B8;
    // Results to return instead of Ok, by operation name (for example "BeginScene").
    std::map<std::string, Result> failures;
    // While set, BeginScene and Present return DeviceLost, TestCooperativeLevel returns
    // DeviceNotReset, and draws are logged as calls but not kept in draws. An entry in failures
    // takes precedence over these results. A successful Reset clears it.
    bool lost = false;
    // Off: operations are counted in the stats, but nothing is kept and nothing allocated, for
    // tests that measure what the code driving the device allocates.
    bool recording = true;

    // --- What a test reads ---
    std::vector<RecordedCall> calls;
    std::vector<RecordedDraw> draws;
    // Counts attempts, not successes: calls that returned a failure are included.
    size_t Count(const std::string& op) const {
        size_t n = 0;
        for (const auto& c : calls)
            n += c.op == op;
        return n;
    }
    // Calls of one state-setting operation for one state number.
    size_t CountState(const std::string& op, uint64_t state) const {
        // Only the first argument is compared. For SetRenderState that is the state number, but
        // for SetTextureStageState and SetSamplerState it is the stage or sampler, because those
        // log it first.
        size_t n = 0;
        for (const auto& c : calls)
            n += c.op == op && !c.args.empty() && c.args[0] == state;
        return n;
    }
    // Drops the two logs only. Device state, failures and the stats stay, so a test can set up,
    // clear, and then look at just the calls that follow. It also releases the texture references
    // held by the draws.
    void ClearRecord() {
        calls.clear();
        draws.clear();
    }

    // --- Device ---
    Result TestCooperativeLevel() override {
        // A lost device reports at once that it can be reset, so the driving code need not wait
        // through a DeviceLost phase here.
        return Record("TestCooperativeLevel", {}, lost ? Result::DeviceNotReset : Result::Ok);
    }
    Result Reset(const PresentParameters& p) override {
        Result r = Record("Reset", {p.backBufferWidth, p.backBufferHeight});
        // A Reset made to fail leaves the old parameters and the lost flag, so the device stays
        // lost for another try. Success touches nothing else: states, textures and viewport keep
        // their values.
        if (Succeeded(r)) {
            params = p;
            lost = false;
        }
        return r;
    }
    void SimulateDeviceLoss() override {
        // The result is ignored, so the device becomes lost even if failures has an entry for this
        // operation.
        Record("SimulateDeviceLoss", {});
        lost = true;
    }
    const PresentParameters& GetPresentParameters() const override { return params; }
    const Caps& GetCaps() const override { return caps; }
    bool CheckDeviceFormat(uint32_t usage, ResourceType, Format format) const override {
        // The usage bits must match an entry exactly; a format listed with two bits together is
        // not accepted for either bit alone. The query is not logged, and the resource type plays
        // no part.
        return supportedFormats.empty() || supportedFormats.count({usage, format}) != 0;
    }
    Format GetBackBufferFormat() const override { return backBufferFormat; }
    std::string GetAdapterDescription() const override { return adapter; }
    // Returns the budget as last set; creating textures does not reduce it.
    uint64_t GetAvailableTextureMem() const override { return budget_; }
    void SetVideoMemoryBudget(uint64_t bytes) override { budget_ = bytes; }

    Result BeginScene() override {
        return Record("BeginScene", {}, lost ? Result::DeviceLost : Result::Ok);
    }
    Result EndScene() override { return Record("EndScene", {}); }
    Result Present(const Rect*) override {
        return Record("Present", {}, lost ? Result::DeviceLost : Result::Ok);
    }
    Result Clear(uint32_t count, const Rect*, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) override {
        // The rectangles themselves are not kept, only their count. Depth is logged as bits, so a
        // clear to 1.0f shows as 0x3F800000.
        return Record("Clear", {count, flags, color, Bits(z), stencil});
    }

    Result SetViewport(const Viewport& v) override {
        // The depth range is left out of the logged arguments, but GetViewport returns it with the
        // rest.
        Result r = Record("SetViewport", {v.x, v.y, v.width, v.height});
        if (Succeeded(r))
            viewport_ = v;
        return r;
    }
    Result GetViewport(Viewport& out) const override {
        out = viewport_;
        return Result::Ok;
    }
    Result SetScissorRect(const Rect& rect) override {
        scissor_ = rect;
        // Going through int64_t keeps the sign, so a test can cast an argument back to a signed
        // type and get a negative edge unchanged.
        return Record("SetScissorRect",
                      {uint64_t(int64_t(rect.left)), uint64_t(int64_t(rect.top)),
                       uint64_t(int64_t(rect.right)), uint64_t(int64_t(rect.bottom))});
    }
    Result GetScissorRect(Rect& out) const override {
        out = scissor_;
        return Result::Ok;
    }
    Result SetTransform(TransformType type, const Matrix& m) override {
        transforms_[uint32_t(type)] = m;
        // Only the transform's type is logged. To check the matrix, read it back with
        // GetTransform, which gives the latest one.
        return Record("SetTransform", {uint32_t(type)});
    }
    Result GetTransform(TransformType type, Matrix& out) const override {
        auto it = transforms_.find(uint32_t(type));
        out = it == transforms_.end() ? Matrix{} : it->second;
        return Result::Ok;
    }

    Result SetRenderState(RenderState state, uint32_t value) override {
        renderStates_[uint32_t(state)] = value;
        return Record("SetRenderState", {uint32_t(state), value});
    }
    Result GetRenderState(RenderState state, uint32_t& out) const override {
        auto it = renderStates_.find(uint32_t(state));
        // A state that was never set reads as 0, whatever default a real device would have.
        out = it == renderStates_.end() ? 0 : it->second;
        return Result::Ok;
    }
    Result SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value) override {
        stageStates_[{stage, uint32_t(type)}] = value;
        return Record("SetTextureStageState", {stage, uint32_t(type), value});
    }
    Result GetTextureStageState(uint32_t stage, TextureStageState type,
                                uint32_t& out) const override {
        auto it = stageStates_.find({stage, uint32_t(type)});
        out = it == stageStates_.end() ? 0 : it->second;
        return Result::Ok;
    }
    Result SetSamplerState(uint32_t sampler, SamplerState type, uint32_t value) override {
        samplerStates_[{sampler, uint32_t(type)}] = value;
        return Record("SetSamplerState", {sampler, uint32_t(type), value});
    }
    Result GetSamplerState(uint32_t sampler, SamplerState type, uint32_t& out) const override {
        auto it = samplerStates_.find({sampler, uint32_t(type)});
        out = it == samplerStates_.end() ? 0 : it->second;
        return Result::Ok;
    }

    Result SetLight(uint32_t index, const Light& light) override {
        lights_[index] = light;
        return Record("SetLight", {index});
    }
    Result GetLight(uint32_t index, Light& out) const override {
        auto it = lights_.find(index);
        // Unlike the state getters there is no default: an index never passed to SetLight is an
        // invalid call, and out is left untouched.
        if (it == lights_.end())
            return Result::InvalidCall;
        out = it->second;
        return Result::Ok;
    }
    Result LightEnable(uint32_t index, bool enable) override {
        // Kept apart from lights_, so a light can be enabled before, or without, being given its
        // properties.
        lightsEnabled_[index] = enable;
        return Record("LightEnable", {index, enable ? 1u : 0u});
    }
    bool IsLightEnabled(uint32_t index) const {
        auto it = lightsEnabled_.find(index);
        return it != lightsEnabled_.end() && it->second;
    }
    Result SetMaterial(const Material& m) override {
        material_ = m;
        return Record("SetMaterial", {});
    }
    Result GetMaterial(Material& out) const override {
        out = material_;
        return Result::Ok;
    }

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t, uint32_t usage, Format format,
                         Pool pool, std::shared_ptr<Texture>& out) override {
        // Cleared first, so a failed creation never leaves the caller holding an older texture.
        out.reset();
        // Creation bypasses Record: it appears neither in calls nor in the stats, and only
        // failures is consulted. Any entry ends the call here, before a texture is made.
        auto it = failures.find("CreateTexture");
        if (it != failures.end())
            return it->second;
        out = Texture::Create(accounting_, width, height, usage, format, pool);
        return Result::Ok;
    }
    Result CreateCubeTexture(uint32_t edge, uint32_t, uint32_t usage, Format format, Pool pool,
                             std::shared_ptr<CubeTexture>& out) override {
        out.reset();
        auto it = failures.find("CreateCubeTexture");
        if (it != failures.end())
            return it->second;
        out = CubeTexture::Create(accounting_, edge, usage, format, pool);
        return Result::Ok;
    }
    TextureMemoryStats GetTextureMemoryStats() const override {
        TextureMemoryStats s;
        // The counters live in the accounting object handed to each texture and cube texture
        // created by this device.
        s.textures = accounting_->textures.load();
        s.systemBytes = accounting_->systemBytes.load();
        return s;
    }
    Result SetTexture(uint32_t stage, std::shared_ptr<BaseTexture> texture) override {
        // The address is logged before the pointer is moved from. A stage outside the range is
        // still logged and returns the usual result, but nothing is bound.
        Result r = Record("SetTexture", {stage, uint64_t(uintptr_t(texture.get()))});
        if (Succeeded(r) && stage < kMaxTextureStages)
            textures_[stage] = std::move(texture);
        return r;
    }
    std::shared_ptr<BaseTexture> GetTexture(uint32_t stage) const override {
        return stage < kMaxTextureStages ? textures_[stage] : nullptr;
    }

    Result SetRenderTarget(std::shared_ptr<Texture> target) override {
        Result r = Record("SetRenderTarget", {uint64_t(uintptr_t(target.get()))});
        if (Succeeded(r)) {
            // Changing the target resets the viewport to cover all of it: a 256 x 128 target gives
            // 0, 0, 256, 128, and null gives the back buffer's size. No SetViewport call is logged
            // for this. The sizes must be read before target is moved from, which empties it.
            const uint32_t w = target ? target->Width() : params.backBufferWidth;
            const uint32_t h = target ? target->Height() : params.backBufferHeight;
            renderTarget_ = std::move(target);
            viewport_ = Viewport{0, 0, w, h, 0, 1};
        }
        return r;
    }
    std::shared_ptr<Texture> GetRenderTarget() const override { return renderTarget_; }
    Result GetRenderTargetData(const Texture*, Texture&) override {
        // No pixels are copied, so the destination texture keeps what it held.
        return Record("GetRenderTargetData", {});
    }

    Result SetVertexShader(VertexShader shader) override {
        vertexShader_ = shader;
        return Record("SetVertexShader", {uint32_t(shader)});
    }
    Result SetPixelShader(PixelShader shader) override {
        pixelShader_ = shader;
        return Record("SetPixelShader", {uint32_t(shader)});
    }
    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t n) override {
        // Grows to the highest register written and never shrinks. With start 4 and n 2 it needs
        // (4 + 2) * 4 = 24 floats, and the 8 new values go to indices 16 to 23; registers skipped
        // over read as zero.
        if (vertexConstants.size() < (start + n) * 4)
            vertexConstants.resize((start + n) * 4);
        std::memcpy(&vertexConstants[start * 4], data, n * 4 * sizeof(float));
        return Record("SetVertexShaderConstantF", {start, n});
    }
    Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t n) override {
        if (pixelConstants.size() < (start + n) * 4)
            pixelConstants.resize((start + n) * 4);
        std::memcpy(&pixelConstants[start * 4], data, n * 4 * sizeof(float));
        return Record("SetPixelShaderConstantF", {start, n});
    }
    // Public, because the logged call holds only the start register and the count; tests read the
    // values here.
    std::vector<float> vertexConstants, pixelConstants;  // four floats per register

    Result SetFVF(uint32_t fvf) override {
        fvf_ = fvf;
        return Record("SetFVF", {fvf});
    }
    Result DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices,
                           uint32_t stride) override {
        Result r = Record("DrawPrimitiveUP", {uint32_t(type), count, stride});
        // The count is tested as signed, so 0 and anything from 0x80000000 up, such as a -1 that
        // wrapped round, keeps no draw. The call itself is logged and returns its result all the
        // same.
        if (Succeeded(r) && !lost && int32_t(count) > 0) {
            KeepDraw(type, count, VerticesForPrimitives(type, count), vertices, stride, nullptr, 0);
        }
        return r;
    }
    Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t count, const uint16_t* indices, const void* vertices,
                                  uint32_t stride) override {
        Result r = Record("DrawIndexedPrimitiveUP",
                          {uint32_t(type), minIndex, vertexCount, count, stride});
        if (Succeeded(r) && !lost && int32_t(count) > 0) {
            // Indices count from the start of the vertex array, so the copy must start there too
            // and not at minIndex. With minIndex 10 and vertexCount 4, 14 vertices are copied and
            // the indices stay valid unchanged.
            KeepDraw(type, count, minIndex + vertexCount, vertices, stride, indices,
                     VerticesForPrimitives(type, count));
        }
        return r;
    }

    // The handler is only stored; the cursor calls below log their arguments and do not invoke it.
    void SetCursorHandler(CursorHandler handler) override { cursor_ = std::move(handler); }
    Result SetCursorProperties(int hotX, int hotY, Texture&) override {
        return Record("SetCursorProperties", {uint64_t(int64_t(hotX)), uint64_t(int64_t(hotY))});
    }
    void SetCursorPosition(int x, int y, uint32_t flags) override {
        Record("SetCursorPosition", {uint64_t(int64_t(x)), uint64_t(int64_t(y)), flags});
    }
    bool ShowCursor(bool show) override {
        Record("ShowCursor", {show ? 1u : 0u});
        // After the swap, show holds the previous visibility, which is what the caller gets: the
        // first ShowCursor(true) returns false, a second one true.
        std::swap(show, cursorVisible_);
        return show;
    }

    const DeviceStats& GetStats() const override { return stats_; }
    // Separate from ClearRecord: a test that wants both the logs and the counters empty must call
    // both.
    void ResetStats() override { stats_ = DeviceStats{}; }

private:
    static uint64_t Bits(float f) {
        uint32_t u;
        // Copying the bytes is the defined way to read a float's bits; a pointer cast would break
        // the aliasing rules.
        std::memcpy(&u, &f, sizeof u);
        return u;
    }

    // The op string is both the logged name and the key into failures, so the two always agree. An
    // entry there wins over otherwise, the result the device's own state would give.
    Result Record(const char* op, std::initializer_list<uint64_t> args,
                  Result otherwise = Result::Ok) {
        ++stats_.calls;
        if (recording)
            calls.push_back(RecordedCall{op, std::vector<uint64_t>(args)});
        // Looking up a name builds a std::string, which may allocate. Returning early when no
        // failures are set keeps calls free of allocations while recording is off.
        if (failures.empty())
            return otherwise;
        auto it = failures.find(op);
        return it != failures.end() ? it->second : otherwise;
    }

    void KeepDraw(PrimitiveType type, uint32_t count, uint32_t vertexCount, const void* vertices,
                  uint32_t stride, const uint16_t* indices, uint32_t indexCount) {
        // Counts the draw without copying vertices, indices or texture references, so that nothing
        // is allocated here.
        if (!recording) {
            ++stats_.drawCalls;
            stats_.primitives += count;
            return;
        }
        RecordedDraw d{type, count, fvf_, stride, {}, {}, vertexShader_, pixelShader_, {}};
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        // Widening before the multiplication keeps the byte count from overflowing 32 bits. The
        // caller's array must really hold vertexCount * stride bytes, as all of them are read.
        d.vertices.assign(bytes, bytes + size_t(vertexCount) * stride);
        if (indices)
            d.indices.assign(indices, indices + indexCount);
        // Takes the bindings as they are now; later SetTexture calls do not alter draws already
        // kept.
        for (uint32_t i = 0; i < kMaxTextureStages; ++i)
            d.textures[i] = textures_[i];
        draws.push_back(std::move(d));
        ++stats_.drawCalls;
        stats_.primitives += count;
    }

    std::shared_ptr<TextureAccounting> accounting_ = std::make_shared<TextureAccounting>();
    // 256 MiB, or 268435456 bytes, until SetVideoMemoryBudget replaces it.
    uint64_t budget_ = 256ull << 20;
    Viewport viewport_;
    Rect scissor_;
    std::map<uint32_t, Matrix> transforms_;
    std::map<uint32_t, uint32_t> renderStates_;
    // Keyed by stage or sampler first, then by the state's number, so the same state on two stages
    // is held separately.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> stageStates_, samplerStates_;
    std::map<uint32_t, Light> lights_;
    std::map<uint32_t, bool> lightsEnabled_;
    Material material_;
    std::shared_ptr<BaseTexture> textures_[kMaxTextureStages];
    std::shared_ptr<Texture> renderTarget_;
    VertexShader vertexShader_ = VertexShader::None;
    PixelShader pixelShader_ = PixelShader::None;
    uint32_t fvf_ = 0;
    CursorHandler cursor_;
    bool cursorVisible_ = false;
    DeviceStats stats_;
};

}  // namespace port::gfx::test
