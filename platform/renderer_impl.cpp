/*
 * Carries drawing requests to a Direct3D 9 style device: scenes, render-target passes, rectangles,
 * states, vertex draws and fills. The wanted states sit in requested_. A draw first has
 * CommitStates compare that block with applied_ and send the differences, many of them through
 * per-state caches that drop repeated values. Device events run the loss and reset cycle: a loss
 * holds the asset loader and lets go of device objects, and a reset marks both levels of
 * remembered state as unknown, so that later draws send them again. Letterbox offset and hosted
 * scale apply to the screen, not to a render-target pass.
 */
#include "platform/renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/assets/loader.h"
#include "core/debug/dx_error.h"
#include "core/debug/log.h"
#include "core/model3d/vertex_set.h"
#include "core/render/frame_stats.h"
#include "core/render/render_texture_glue.h"
#include "core/render/renderer.h"
#include "core/settings/settings.h"
#include "core/text/format.h"
#include "platform/render_texture_glue.h"
#include "platform/texture_device.h"
#include "port/gfx/normalization_cube.h"

namespace KS50 {

namespace gfx = port::gfx;
using gfx::RenderState;
using gfx::Result;
using gfx::SamplerState;
using gfx::TextureStageState;
namespace v = gfx::value;

// A macro because __LINE__ must expand where the failing call stands; inside a function it would
// give the same line for every error.
#define REPORT(result) Report((result), __LINE__)

namespace {

// The instance built last, not owned. The constructor sets it and the destructor clears it only
// while it still points to the object being destroyed.
TGfxRendererImpl* g_gfxImpl = nullptr;

// Vertex layouts as the device's format flags, with one texture coordinate pair in all three.
// XyzRhw marks positions already in screen space, which Direct3D does not transform again. The lit
// layout carries a normal in place of a vertex colour, because lights and material supply its
// colour.
constexpr uint32_t kFvfColored = gfx::fvf::Xyz | gfx::fvf::Diffuse | gfx::fvf::Tex1;
constexpr uint32_t kFvfTransformed = gfx::fvf::XyzRhw | gfx::fvf::Diffuse | gfx::fvf::Tex1;
constexpr uint32_t kFvfLit = gfx::fvf::Xyz | gfx::fvf::Normal | gfx::fvf::Tex1;

// The stage the toon path samples the model's texture from, and its ramp.
constexpr uint32_t kToonTextureStage = 3;
constexpr uint32_t kToonRampStage = 2;

// Copies the elements as they lie, so both matrix types must keep the same element type and order.
// The destination sets the number of bytes, so the source must be at least as large; FromDevice
// relies on the same match the other way.
gfx::Matrix ToDevice(const TMat4& m) {
    gfx::Matrix out;
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

TMat4 FromDevice(const gfx::Matrix& m) {
    TMat4 out;
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

// A value other than World and View ends up as Projection, so a new kind of transform needs its
// own case here.
gfx::TransformType ToDevice(TTransform which) {
    switch (which) {
        case TTransform::World:
            return gfx::TransformType::World;
        case TTransform::View:
            return gfx::TransformType::View;
        default:
            return gfx::TransformType::Projection;
    }
}

gfx::ColorValue ToDevice(const TColor& c) {
    return gfx::ColorValue{c.r, c.g, c.b, c.a};
}

// Repeat and mirror are matched by name; whatever else is passed clamps to the edge.
uint32_t MapWrapMode(int mode) {
    switch (mode) {
        case kWrapRepeat:
            return v::AddressWrap;
        case kWrapMirror:
            return v::AddressMirror;
        default:
            return v::AddressClamp;
    }
}

// The one 32-bit colour form used for the ambient state, for clearing the target and for the
// pixels FillRect writes, so all of these agree on channel order and rounding.
uint32_t Pack(const TColor& color) {
    TColor32 packed;
    packed.FromColor(color);
    return packed.GetValue();
}

// Rounds a scaled coordinate to nearest as the Direct3D 9 renderer did: add 0.5 and truncate.
int ScaleRounded(double value, float scale) {
    // The int conversion cuts towards zero, so this rounds to nearest for values from zero up: 101
    // at scale 1.5 gives 151.5, plus 0.5 is 152. The callers use it on coordinates that have been
    // clipped or are unsigned.
    return int(value * scale + 0.5);
}

}  // namespace

TGfxRendererImpl::TGfxRendererImpl() : loaderPause_(AssetLoaderPause()) {
    g_gfxImpl = this;
    // With nothing known of the device yet, the first value set for a state has to reach it and
    // must not be taken for a repeat.
    InvalidateStateCaches();
}

TGfxRendererImpl::~TGfxRendererImpl() {
    // If the object goes between a loss and the reset, it still holds the loader's work lock.
    // Letting go here keeps later loads from waiting for a reset event that this object can no
    // longer receive.
    if (loaderHeld_) {
        ResumeLoader();
        loaderHeld_ = false;
    }
    savedTarget_.reset();
    if (device_) {
        WithdrawTextureDevice();  // published by SetDevice; the device may not outlive us
    }
    // A newer instance may have taken the global pointer in the meantime, and its registration
    // must survive this destructor.
    if (g_gfxImpl == this) {
        g_gfxImpl = nullptr;
    }
}

void TGfxRendererImpl::SetDevice(gfx::Device* device) {
    device_ = device;
    if (device_) {
        // device_ has to be assigned before this call: both capability questions read the device's
        // caps and answer false, meaning no restriction, while there is no device.
        PublishTextureDevice(device_, NeedsPowerOfTwoTextures(), NeedsSquareTextures());
    } else {
        WithdrawTextureDevice();
    }
}

std::unique_ptr<TRendererImpl> TGfxRendererImpl::Create() {
    return std::make_unique<TGfxRendererImpl>();
}

TGfxRendererImpl* TGfxRendererImpl::Get() {
    return g_gfxImpl;
}

void TGfxRendererImpl::Report(Result result, int line) const {
    // The handler is optional and runs before the error is logged. The failed call is not repeated
    // here, so whatever the handler frees helps later calls.
    if (result == Result::OutOfVideoMemory && outOfVideoMemory_) {
        outOfVideoMemory_();
    }
    Log(Format("DX Error: %s (0x%x), File %s, Line %d", DxErrorText(long(result)), uint32_t(result),
               "rendererimpl", line));
}

// Without a renderer the answer is false, which the rectangle code treats as drawing to the
// screen, with letterbox offset and hosted scale.
bool TGfxRendererImpl::InRenderTargetPass() const {
    const TRenderer* renderer = TRenderer::Get();
    return renderer && !renderer->IsNotInRenderTarget();
}

// ---------------------------------------------------------------------------------------------
// Frames and render targets

void TGfxRendererImpl::ResetAppliedStates() {
    TRendererImpl::ResetAppliedStates();
    // The base class knows nothing of the device texture kept here. It must be forgotten together
    // with the applied block, because ApplyTextureStages chooses the alpha source of blend mode 5
    // by whether it is set.
    appliedDeviceTexture_.reset();
}

// Once a loss is noted, frames are refused without touching the device until HandleDeviceEvent
// sees kDeviceResetDone and clears the flag. True means that a scene is open and EndDraw must
// follow.
bool TGfxRendererImpl::BeginDraw() {
    if (!device_ || deviceLost_) {
        return false;
    }
    const Result r = device_->BeginScene();
    if (gfx::Succeeded(r)) {
        return true;
    }
    // A loss is an expected state and not an error to report. Setting the flag also keeps this
    // message to one for each loss, as the next calls return at the top.
    if (r == Result::DeviceLost) {
        Log("TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene");
        deviceLost_ = true;
        return false;
    }
    REPORT(r);
    return false;
}

void TGfxRendererImpl::EndDraw() {
    if (!device_) {
        return;
    }
    const Result r = device_->EndScene();
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
}

bool TGfxRendererImpl::Begin2d() {
    // Begin2d and Begin3d set the same two states to opposite values, so neither depends on what
    // the other section left behind. Clipping here is the cutting of primitives at the view
    // volume, separate from the scissor test.
    SetRenderStateCached(RenderState::SpecularEnable, 0);
    SetRenderStateCached(RenderState::Clipping, 0);
    return true;
}

bool TGfxRendererImpl::Begin3d() {
    SetRenderStateCached(RenderState::SpecularEnable, 1);
    SetRenderStateCached(RenderState::Clipping, 1);
    return true;
}

// Answers false, with nothing changed, for a null texture or one that is not a render target.
// After that the target, the screen rectangle and the viewport are changed, and a failure puts all
// three back. On true the caller must finish with EndRenderTarget. There is one slot for the saved
// target and one for the saved rectangle, so a second pass must not begin inside the first.
bool TGfxRendererImpl::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
    std::shared_ptr<gfx::Texture> target = texture ? DeviceRenderTargetOf(texture) : nullptr;
    if (!target) {
        return false;
    }
    if (!device_) {
        Log("BeginRenderTarget called with no D3D device active.");
        return false;
    }
    TRenderer* renderer = TRenderer::Get();
    savedTarget_ = device_->GetRenderTarget();
    // Kept apart from the pointer: EndRenderTarget goes by this flag, so an empty saved target is
    // still handed back to the device as a value.
    haveSavedTarget_ = true;

    savedScreenRect_ = screenRect_;
    const int width = TextureWidth(*texture);
    const int height = TextureHeight(*texture);
    // ApplyViewport and SetOrthoProjection measure against screenRect_, so it takes the texture's
    // size for the pass. Only right and bottom change, which is enough because SetScreenSize
    // leaves left and top at 0.
    screenRect_.right = width;
    screenRect_.bottom = height;
    if (renderer) {
        renderer->PushViewport(TRect(0, 0, width, height));
    }
    // A render-target texture of this device brings its own depth buffer of its device size,
    // so no depth surface has to be made and swapped in for the pass.
    Result r = device_->SetRenderTarget(target);
    bool begun = false;
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    } else {
        if (renderer) {
            // Must come after the target switch, since in Direct3D 9 a new render target resets
            // the device's viewport to the whole surface.
            renderer->SetViewport(TRect(0, 0, width, height));
        }
        begun = BeginDraw();
    }
    if (!begun) {
        // Put back everything the pass changed: the screen as target, the screen rectangle and
        // the viewport pushed above.
        r = device_->SetRenderTarget(savedTarget_);
        if (!gfx::Succeeded(r)) {
            REPORT(r);
        }
        savedTarget_.reset();
        haveSavedTarget_ = false;
        screenRect_ = savedScreenRect_;
        if (renderer) {
            renderer->PopViewport();
        }
    }
    return begun;
}

void TGfxRendererImpl::EndRenderTarget() {
    if (!device_) {
        Log("EndRenderTarget called with no D3D device active.");
        return;
    }
    EndDraw();
    // A loss in the middle of a pass makes HandleDeviceEvent drop the saved target. There is then
    // nothing to hand to the device, but the rectangle and the pushed viewport are still put back
    // below.
    if (haveSavedTarget_) {
        const Result r = device_->SetRenderTarget(savedTarget_);
        if (!gfx::Succeeded(r)) {
            REPORT(r);
        }
        savedTarget_.reset();
        haveSavedTarget_ = false;
    }
    // Restored before PopViewport, so that a viewport applied from there is clipped to the
    // screen's size and not to the texture's.
    screenRect_ = savedScreenRect_;
    if (TRenderer* renderer = TRenderer::Get()) {
        renderer->PopViewport();
    }
}

// ---------------------------------------------------------------------------------------------
// Device events

TLoaderPause TGfxRendererImpl::AssetLoaderPause() {
    // Builds a matching pair of functions. The first takes the loader's work lock and tells
    // whether it did; without a loader it answers false. The second releases the lock, so it may
    // run only after a successful first call, once for each.
    TLoaderPause pause;
    pause.pause = [] {
        TLoader* loader = TLoader::Get();
        if (!loader) {
            return false;
        }
        if (loader->IsDeviceReady()) {
            loader->SetDeviceReady(false);
        }
        // Waits for a load under way to finish; holding the lock keeps the next from starting.
        return loader->GetWorkLock().Lock(-1);
    };
    pause.resume = [] {
        TLoader* loader = TLoader::Get();
        if (!loader) {
            return;
        }
        if (!loader->IsDeviceReady()) {
            // Readiness is raised before the lock is released, so a load that starts the moment
            // the lock is free already finds the device ready.
            loader->SetDeviceReady(true);
        }
        loader->GetWorkLock().Unlock();
    };
    return pause;
}

void TGfxRendererImpl::PauseLoader() {
    // The answer is kept because resuming is allowed only if the lock was gained; with no pause
    // function nothing is held.
    loaderHeld_ = loaderPause_.pause ? loaderPause_.pause() : false;
}

// Does not clear loaderHeld_. The destructor and HandleDeviceEvent do that themselves, and both
// ask the flag before they call.
void TGfxRendererImpl::ResumeLoader() {
    if (loaderPause_.resume) {
        loaderPause_.resume();
    }
}

// Follows the device through its life. In the sequence lost, lost, reset, reset done, the first
// loss takes the loader lock and drops device references, and the second takes no further lock.
// The reset releases the lock, restores the viewport and forgets the remembered states. The last
// event builds the normalization cube and lets BeginDraw work again.
void TGfxRendererImpl::HandleDeviceEvent(int kind) {
    if (kind == kDeviceReset && loaderHeld_) {
        loaderHeld_ = false;
        ResumeLoader();
    }
    // lastEvent_ still holds the event before this one, so the cube is built only when the
    // completion directly follows the reset, and not again while one exists.
    if (kind == kDeviceResetDone && lastEvent_ == kDeviceReset && !cube_) {
        BuildNormalizationCube();
    }
    // Two guards against locking twice for one loss. The reset unlocks once, so a second lock
    // would leave the loader held for good.
    if (kind == kDeviceLost && lastEvent_ != kDeviceLost && !loaderHeld_) {
        PauseLoader();
    }
    if (kind == kDeviceLost || kind == kDeviceDestroyed) {
        CreateResourceQuery(false);
        // A device texture the last draw left bound would keep its default-pool texture alive
        // and refuse the reset that follows; the next draw binds its texture again.
        if (device_) {
            for (uint32_t stage = 0; stage < gfx::kMaxTextureStages; ++stage)
                device_->SetTexture(stage, nullptr);
        }
        applied_.boundTexture.reset();
        applied_.texture.reset();
        appliedDeviceTexture_.reset();
        // Clearing the applied texture is not enough: if the next draw asks for no texture, null
        // would equal null and CommitStates would skip the stage. The flag sends it through the
        // binding in that case too.
        stageZeroStale_ = true;
    }
    // Texture code makes no device textures from the loss until the device is back.
    if (kind == kDeviceLost) {
        SetTextureDeviceReady(false);
    } else if (kind == kDeviceReset) {
        SetTextureDeviceReady(true);
    }
    // Assigned after the tests above, since they compare the new event with the one before it.
    lastEvent_ = kind;

    if (kind == kDeviceReset) {
        // The first reset comes before the display-mode code has given the screen its size
        // (it applies the viewport itself then); an empty screen has no viewport to restore.
        if (screenRect_.Width() > 0 && screenRect_.Height() > 0) {
            SetViewport(screenRect_.left, screenRect_.top, screenRect_.right, screenRect_.bottom);
        }
        if (device_) {
            for (size_t i = 0; i < requested_.lights.size(); ++i) {
                const Result r = device_->LightEnable(uint32_t(i), false);
                if (!gfx::Succeeded(r)) {
                    REPORT(r);
                }
            }
        }
        // Both levels must be forgotten together. If only applied_ were unknown, CommitStates
        // would see a difference and ask for the state, but a cache still holding the old value
        // would swallow the call, and the reset device would keep its default.
        applied_.SetUnknown();
        appliedDeviceTexture_.reset();
        InvalidateStateCaches();
        // A reset device has lost its transforms and its 2D set-up as well: the next section
        // must set them again rather than trust the flags from before the loss.
        if (TRendererData* data = TRendererData::Get()) {
            data->viewValid = data->worldValid = data->projectionValid = false;
            data->deviceStates2d = false;
        }
    }
    if (kind == kDeviceResetDone) {
        // The reset is complete: frames may begin again.
        deviceLost_ = false;
    }
    if (kind == kDeviceCreated || kind == kDeviceDestroyed || kind == kDeviceLost) {
        // The saved target belongs to the device before the event. In Direct3D 9 a reference still
        // held to a default-pool surface also makes the reset fail.
        savedTarget_.reset();
        haveSavedTarget_ = false;
    }
    if (kind == kDeviceDestroyed || kind == kDeviceLost) {
        // Dropping the cube is what makes the test at the top build a new one when the next reset
        // is complete.
        cube_.reset();
    }
}

// Fills a cube map with one mip level, face by face, for the toon path to bind at stage 0. On
// failure to create it, cube_ stays empty and the next completed reset tries again.
void TGfxRendererImpl::BuildNormalizationCube() {
    if (!device_) {
        return;
    }
    std::shared_ptr<gfx::CubeTexture> cube;
    Result r = device_->CreateCubeTexture(gfx::kNormalizationCubeEdge, 1, 0, gfx::Format::X8R8G8B8,
                                          gfx::Pool::Managed, cube);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    if (!cube) {
        return;
    }
    for (uint32_t f = 0; f < 6; ++f) {
        const auto face = gfx::CubeFace(f);
        const std::vector<uint32_t> pixels = gfx::MakeNormalizationFace(face, cube->Edge());
        gfx::LockedRect locked;
        r = cube->LockRect(face, 0, locked, nullptr, 0);
        if (!gfx::Succeeded(r)) {
            REPORT(r);
            // A face that cannot be locked is left unfilled and the others are still written. The
            // cube is kept all the same, so the build is not repeated before the next loss.
            continue;
        }
        // Copied row by row because the locked pitch, in bytes, may be wider than a packed row.
        // With an edge of 64, row 2 starts at pixel 128 of the source, but at byte 2 * pitch of
        // the face.
        for (uint32_t y = 0; y < cube->Edge(); ++y) {
            std::memcpy(locked.bits + size_t(y) * uint32_t(locked.pitch),
                        pixels.data() + size_t(y) * cube->Edge(), cube->Edge() * 4u);
        }
        cube->UnlockRect(face, 0);
    }
    cube_ = std::move(cube);
}

// ---------------------------------------------------------------------------------------------
// Options and capabilities

TString TGfxRendererImpl::GetOption(const TString& key) const {
    // The one key known here. It reads "1" while there is no device or while the "shutdown"
    // setting is "1", else "0"; any other key gives an empty string.
    if (key == "gfxnull") {
        if (!device_) {
            return "1";
        }
        return TSettings::Get("shutdown", "") == "1" ? "1" : "0";
    }
    return TString();
}

bool TGfxRendererImpl::NeedsSquareTextures() const {
    return device_ && (device_->GetCaps().textureCaps & gfx::texcaps::SquareOnly) != 0;
}

bool TGfxRendererImpl::NeedsPowerOfTwoTextures() const {
    return device_ && (device_->GetCaps().textureCaps & gfx::texcaps::Pow2) != 0;
}

uint32_t TGfxRendererImpl::GetMaxPrimitiveCount() const {
    return device_ ? device_->GetCaps().maxPrimitiveCount : TRendererImpl::GetMaxPrimitiveCount();
}

bool TGfxRendererImpl::AdapterContains(const char* text, int& cache) {
    // The cache holds 2 while the question is open, 0 for found and 1 for not found. Without a
    // device the answer is false but the cache stays at 2, so the adapter is asked once a device
    // exists.
    if (cache != 2) {
        return cache == 0;
    }
    if (!device_) {
        return false;
    }
    const bool found = device_->GetAdapterDescription().find(text) != std::string::npos;
    cache = found ? 0 : 1;
    return found;
}

bool TGfxRendererImpl::IsMirage3() {
    return AdapterContains("Mirage 3", mirage3_);
}

bool TGfxRendererImpl::IsRadeon9600XT() {
    return AdapterContains("Radeon 9600 XT", radeon9600xt_);
}

void TGfxRendererImpl::SetHardwareCursor(const std::shared_ptr<TTexture>& texture, int hotX,
                                         int hotY) {
    // A null texture leaves the device's cursor picture as it is; it neither hides nor clears it.
    if (!texture || !device_) {
        return;
    }
    std::shared_ptr<gfx::Texture> image = DeviceTextureOf(TextureForDraw(texture));
    if (!image) {
        Log("ERROR setting cursor: Cursor surface null.");
        return;
    }
    const Result r = device_->SetCursorProperties(hotX, hotY, *image);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
}

// ---------------------------------------------------------------------------------------------
// Rectangles and transforms

void TGfxRendererImpl::SetScreenSize(int width, int height) {
    if (!device_) {
        return;
    }
    // The screen rectangle must be set before the viewport, because ApplyViewport clips to it.
    screenRect_ = TRect(0, 0, width, height);
    SetViewport(0, 0, width, height);
}

bool TGfxRendererImpl::SetViewport(int left, int top, int right, int bottom) {
    if (!device_) {
        return false;
    }
    const TRect old = viewportRect_;
    // Keeps the rectangle as asked for, unclipped; only the device gets the clipped one.
    // SetOrthoProjection needs the difference between the two. If the device refuses, the old
    // rectangle returns, so that projection and fills go on matching the viewport in force.
    viewportRect_ = TRect(left, top, right, bottom);
    if (!ApplyViewport(viewportRect_)) {
        viewportRect_ = old;
        return false;
    }
    return true;
}

// Clips to the screen, shifts by the letterbox offset, then scales for a hosted window. On an 800
// by 600 screen with an offset of (0, 50), the rectangle (-10, 20, 300, 700) is clipped to (0, 20,
// 300, 600) and reaches the device as x 0, y 70, width 300, height 580.
bool TGfxRendererImpl::ApplyViewport(const TRect& rect) {
    if (!device_) {
        return false;
    }
    const TRect& s = screenRect_;
    const bool pass = InRenderTargetPass();
    const int ox = pass ? 0 : host_.letterboxX;
    const int oy = pass ? 0 : host_.letterboxY;
    TRect r = rect;
    r.left = std::min(std::max(r.left, 0), s.Width() - 1);
    r.top = std::min(std::max(r.top, 0), s.Height() - 1);
    r.right = std::min(r.right, s.Width());
    r.bottom = std::min(r.bottom, s.Height());
    // On an empty screen the limit above is -1 and would make left and top negative; this brings
    // them back to 0.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    int x = r.left + ox;
    int y = r.top + oy;
    // A rectangle lying wholly outside the screen can end with right below left. Taking the larger
    // of the two gives it width 0 instead of a negative one.
    int width = std::max(r.right, r.left) - r.left;
    int height = std::max(r.bottom, r.top) - r.top;
    // A render target has the texture's own size: the hosted window's scale, like the
    // letterbox offset, belongs to the screen only.
    if (host_.hosted && !pass) {
        const float scale = host_.viewportScale;
        x = ScaleRounded(x, scale);
        y = ScaleRounded(y, scale);
        width = ScaleRounded(width, scale);
        height = ScaleRounded(height, scale);
        // The client size is unscaled, so the scaled edge is divided back before comparing. With
        // scale 0.5, client width 640, x 100 and width 300, the edge is 400 / 0.5 = 800, too far,
        // so the width becomes 320 - 100 = 220. A scale of 0 must skip this division.
        if (scale != 0.0f) {
            if ((x + width) / scale > host_.clientWidth) {
                width = ScaleRounded(host_.clientWidth, scale) - x;
            }
            if ((y + height) / scale > host_.clientHeight) {
                height = ScaleRounded(host_.clientHeight, scale) - y;
            }
        }
    }
    gfx::Viewport vp;
    // The device takes unsigned numbers, so a negative value must become 0 first or it would wrap
    // to a huge one. The client-size cut above can make a width negative when x already lies
    // beyond the edge.
    vp.x = uint32_t(std::max(x, 0));
    vp.y = uint32_t(std::max(y, 0));
    vp.width = uint32_t(std::max(width, 0));
    vp.height = uint32_t(std::max(height, 0));
    vp.minZ = 0.0f;
    vp.maxZ = 1.0f;
    const Result result = device_->SetViewport(vp);
    if (!gfx::Succeeded(result)) {
        REPORT(result);
        return false;
    }
    return true;
}

void TGfxRendererImpl::SetScissorRect(const TRect& rect) {
    if (!device_) {
        return;
    }
    // Recorded without the letterbox offset, which goes only into the device's copy; the
    // comparison with screenRect_ below also needs the unshifted rectangle.
    clipRect_ = rect;
    gfx::Rect r{rect.left, rect.top, rect.right, rect.bottom};
    if (!InRenderTargetPass()) {
        r.left += host_.letterboxX;
        r.right += host_.letterboxX;
        r.top += host_.letterboxY;
        r.bottom += host_.letterboxY;
    }
    const Result result = device_->SetScissorRect(r);
    if (!gfx::Succeeded(result)) {
        REPORT(result);
    }
    const TRect& s = screenRect_;
    // The test is needed when at least one edge cuts into the screen. On an 800 by 600 screen (0,
    // 0, 800, 600) turns it off and (0, 0, 800, 599) turns it on.
    const bool inside =
        rect.left > s.left || rect.right < s.right || rect.top > s.top || rect.bottom < s.bottom;
    SetRenderStateCached(RenderState::ScissorTestEnable, inside ? 1 : 0);
}

// Sent on every call, with no comparison against an earlier matrix. The toon path later reads the
// three matrices back from the device through GetTransform.
void TGfxRendererImpl::SetTransform(TTransform which, const TMat4& matrix) {
    if (!device_) {
        return;
    }
    const Result r = device_->SetTransform(ToDevice(which), ToDevice(matrix));
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
}

bool TGfxRendererImpl::GetTransform(TTransform which, TMat4& out) const {
    // On failure the caller is left with the identity, so ApplyToonShading, which ignores the
    // result, still multiplies defined matrices.
    out.SetIdentity();
    if (!device_) {
        return false;
    }
    gfx::Matrix m;
    if (!gfx::Succeeded(device_->GetTransform(ToDevice(which), m))) {
        return false;
    }
    out = FromDevice(m);
    return true;
}

void TGfxRendererImpl::SetOrthoProjection(float zNear, float zFar) {
    if (!device_) {
        return;
    }
    const TRect& vr = viewportRect_;
    const TRect& s = screenRect_;
    // The device viewport is clipped to the screen, so the projection must cover just the visible
    // part, in coordinates of the unclipped viewport. For a viewport from -10 to 300 on a screen
    // starting at 0, left is 10 and width 310, which spans the 300 visible pixels. From 600 to 900
    // on a screen 800 wide, left is 0 and width 300 - 100 = 200.
    const float left = float(std::max(0, s.left - vr.left));
    const float top = float(std::max(0, s.top - vr.top));
    int width = vr.right - vr.left;
    if (vr.right > s.right) {
        width -= vr.right - s.right;
    }
    int height = vr.bottom - vr.top;
    if (vr.bottom > s.bottom) {
        height -= vr.bottom - s.bottom;
    }
    TMat4 projection;
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift makes texels
    // fall on pixels. Bottom is passed before top, which makes y grow downwards.
    projection.SetOrthoOffCenter(left + 0.5f, float(width) + 0.5f, float(height) + 0.5f, top + 0.5f,
                                 zNear, zFar);
    SetTransform(TTransform::Projection, projection);
}

void TGfxRendererImpl::ClearDepth(float z) {
    if (!device_) {
        return;
    }
    gfx::Viewport saved;
    // A depth clear reaches only as far as the device's viewport, so that is widened for the call.
    // What is saved is the device's own viewport, already clipped, shifted and scaled, and it goes
    // back without passing through ApplyViewport again.
    device_->GetViewport(saved);
    gfx::Viewport whole = saved;
    whole.x = whole.y = 0;
    whole.width = uint32_t(std::max(screenRect_.Width(), 0));
    whole.height = uint32_t(std::max(screenRect_.Height(), 0));
    Result r = device_->SetViewport(whole);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    r = device_->Clear(0, nullptr, gfx::clear::ZBuffer, 0, z, 0);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    r = device_->SetViewport(saved);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
}

bool TGfxRendererImpl::ClearViewport(const TColor& color) {
    // False means that there was no ready device. A clear that the device refuses is logged and
    // still answers true.
    if (!device_ || !IsDeviceReady()) {
        return false;
    }
    // The device clears its viewport, inside the scissor rectangle while the test is on: the
    // renderer's viewport and clip rectangle, letterboxed and scaled as they were applied.
    const Result r = device_->Clear(0, nullptr, gfx::clear::Target, Pack(color), 1.0f, 0);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// State caches

void TGfxRendererImpl::InvalidateStateCaches() {
    // Filling with 0xCD bytes makes a 32-bit entry read 0xCDCDCDCD, which stands for "not known".
    // Zeros would not do: a state set to 0 would look already applied and never reach the device.
    std::memset(renderStateCache_, 0xCD, sizeof renderStateCache_);
    std::memset(stageStateCache_, 0xCD, sizeof stageStateCache_);
    std::memset(samplerStateCache_, 0xCD, sizeof samplerStateCache_);
}

// The value is remembered before the device is called, so one that it refuses is not tried again
// until the caches are invalidated. States set through here must not also be set directly on the
// device, or the cache would go stale; depth, cull, shade, fill and ambient states take the direct
// way throughout.
void TGfxRendererImpl::SetRenderStateCached(RenderState state, uint32_t value) {
    const uint32_t index = uint32_t(state);
    if (!device_ || index >= gfx::kRenderStateCount || renderStateCache_[index] == value) {
        return;
    }
    renderStateCache_[index] = value;
    const Result r = device_->SetRenderState(state, value);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
}

void TGfxRendererImpl::SetTextureStageStateCached(uint32_t stage, TextureStageState type,
                                                  uint32_t value) {
    // Four stages of 64 types share one flat table of 256 entries: stage 3, type 5 is entry 3 * 64
    // + 5 = 197. Stages from 4 up fall outside the table and are ignored.
    const uint32_t index = stage * 64 + uint32_t(type);
    if (!device_ || uint32_t(type) >= 64 || index >= 256 || stageStateCache_[index] == value) {
        return;
    }
    stageStateCache_[index] = value;
    const Result r = device_->SetTextureStageState(stage, type, value);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
}

void TGfxRendererImpl::SetSamplerStateCached(uint32_t sampler, SamplerState type, uint32_t value) {
    const uint32_t index = sampler * 64 + uint32_t(type);
    // The type needs its own limit besides the index: type 64 of sampler 0 would otherwise land on
    // entry 64, which belongs to type 0 of sampler 1.
    if (!device_ || uint32_t(type) >= 64 || index >= 256 || samplerStateCache_[index] == value) {
        return;
    }
    samplerStateCache_[index] = value;
    const Result r = device_->SetSamplerState(sampler, type, value);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
}

// ---------------------------------------------------------------------------------------------
// Committing states

void TGfxRendererImpl::CommitStates() {
    // Runs before each draw and sends what differs between requested_ and applied_. The order
    // matters: blend flags go before the blend mode, and texture, shade and blend mode go before
    // the texture stages, since the later steps read what the earlier ones stored in applied_.
    // Without a ready device nothing is marked as applied, so the differences wait for a later
    // draw.
    if (!device_ || !IsDeviceReady()) {
        return;
    }
    TRenderStateBlock& r = requested_;
    TRenderStateBlock& a = applied_;
    bool stages = false;

    if (r.blendAlphaFlag != a.blendAlphaFlag) {
        a.blendAlphaFlag = r.blendAlphaFlag;
        // The blend factors depend on this flag, so a changed flag makes the applied mode unknown
        // and ApplyBlendMode runs below even for the same mode. The colour flag does the same.
        a.blendMode = -1;
    }
    if (r.ambient != a.ambient) {
        a.ambient = r.ambient;
        const Result res = device_->SetRenderState(RenderState::Ambient, Pack(a.ambient));
        if (!gfx::Succeeded(res)) {
            REPORT(res);
        }
    }
    if (r.blendColorFlag != a.blendColorFlag) {
        a.blendColorFlag = r.blendColorFlag;
        a.blendMode = -1;
    }
    if (r.texture != a.texture || stageZeroStale_) {
        stageZeroStale_ = false;
        a.texture = r.texture;
        if (a.texture) {
            std::shared_ptr<TTexture> bind = a.texture;
            std::shared_ptr<TTexture> real = ResolveRealTexture(bind);
            const bool proxy = real != a.texture;
            // A proxy is bound only if the texture behind it is not bound already: two proxies of
            // one source drawn in turn cost a single SetTexture. Where stageZeroStale_ is set,
            // boundTexture is cleared as well, so a stale stage is not mistaken for a bound one.
            if (!proxy || real != a.boundTexture) {
                a.boundTexture = real;
                appliedDeviceTexture_ = DeviceTextureOf(real);
                const Result res = device_->SetTexture(0, appliedDeviceTexture_);
                if (!gfx::Succeeded(res)) {
                    REPORT(res);
                }
            }
        } else {
            a.boundTexture.reset();
            appliedDeviceTexture_.reset();
            const Result res = device_->SetTexture(0, nullptr);
            if (!gfx::Succeeded(res)) {
                REPORT(res);
            }
        }
        stages = true;
    }
    // The mode counts as applied only if the call accepted it; a refused one still differs and is
    // tried again at the next draw. The modes and filters below follow the same rule.
    if (r.shadeMode != a.shadeMode && ApplyShadeMode(r.shadeMode)) {
        a.shadeMode = r.shadeMode;
        stages = true;
    }
    if (r.blendMode != a.blendMode && ApplyBlendMode(r.blendMode)) {
        a.blendMode = r.blendMode;
        stages = true;
    }
    if (r.alphaTestRef != a.alphaTestRef && ApplyAlphaTest(r.alphaTestRef)) {
        a.alphaTestRef = r.alphaTestRef;
    }
    if (r.textureFilter != a.textureFilter && ApplyTextureFilter(r.textureFilter)) {
        a.textureFilter = r.textureFilter;
    }
    if (r.cullMode != a.cullMode && ApplyCullMode(r.cullMode)) {
        a.cullMode = r.cullMode;
    }
    if (std::memcmp(r.wrap, a.wrap, sizeof r.wrap) != 0) {
        ApplyWrapModes();
    }
    // Comes after texture and blend mode because it reads applied_.blendMode and
    // appliedDeviceTexture_.
    if (stages) {
        ApplyTextureStages();
    }
    if (r.depthTest != a.depthTest || r.depthWrite != a.depthWrite) {
        a.depthTest = r.depthTest;
        a.depthWrite = r.depthWrite;
        // Direct3D writes no depth while ZEnable is off, so writing alone must also switch it on.
        // With the test off and writing on, the states are ZEnable 1, ZWriteEnable 1 and a
        // comparison that passes every pixel.
        device_->SetRenderState(RenderState::ZEnable, (a.depthTest || a.depthWrite) ? 1 : 0);
        device_->SetRenderState(RenderState::ZWriteEnable, a.depthWrite ? 1 : 0);
        device_->SetRenderState(RenderState::ZFunc, a.depthTest ? v::CmpLessEqual : v::CmpAlways);
    }
    // A light that cannot be enabled ends the commit here. The material is not yet marked as
    // applied, so it is sent at a later draw.
    if (!CommitLights()) {
        return;
    }
    if (r.material != a.material) {
        a.material = r.material;
        gfx::Material m;
        m.diffuse = ToDevice(a.material.diffuse);
        m.ambient = ToDevice(a.material.ambient);
        m.specular = ToDevice(a.material.specular);
        m.emissive = ToDevice(a.material.emissive);
        m.power = a.material.power;
        const Result res = device_->SetMaterial(m);
        if (!gfx::Succeeded(res)) {
            REPORT(res);
        }
    }
}

bool TGfxRendererImpl::CommitLights() {
    TRenderStateBlock& r = requested_;
    TRenderStateBlock& a = applied_;
    while (a.lights.size() < r.lights.size()) {
        TLight differs;
        // An alpha of -1 makes the placeholder differ from an ordinary light, even a default one,
        // so the comparison below sends each newly added light once.
        differs.ambient.a = -1.0f;
        a.lights.push_back(differs);
    }
    for (size_t i = 0; i < r.lights.size(); ++i) {
        if (r.lights[i] == a.lights[i]) {
            continue;
        }
        const TLight& light = r.lights[i];
        // Recorded before the device calls, so a light that fails is not sent again until its
        // values change or the applied states are forgotten.
        a.lights[i] = light;
        if (!light.enabled) {
            const Result res = device_->LightEnable(uint32_t(i), false);
            if (!gfx::Succeeded(res)) {
                REPORT(res);
            }
            continue;
        }
        Result res = device_->LightEnable(uint32_t(i), true);
        if (!gfx::Succeeded(res)) {
            REPORT(res);
            return false;
        }
        gfx::Light d;
        switch (light.kind) {
            case kLightDirectional:
                d.type = gfx::LightType::Directional;
                break;
            case kLightPoint:
                d.type = gfx::LightType::Point;
                break;
            case kLightSpot:
                d.type = gfx::LightType::Spot;
                break;
            default:
                // A kind that is none of the three gets type 0. If the device refuses the light,
                // it is switched off again below instead of staying on with earlier values.
                d.type = gfx::LightType(0);
                break;
        }
        d.diffuse = ToDevice(light.diffuse);
        d.specular = ToDevice(light.specular);
        d.ambient = ToDevice(light.ambient);
        d.position = gfx::Vector3{light.position.x, light.position.y, light.position.z};
        d.direction = gfx::Vector3{light.direction.x, light.direction.y, light.direction.z};
        d.range = light.range;
        d.falloff = 1.0f;
        d.attenuation0 = light.attenuation0;
        d.attenuation1 = light.attenuation1;
        d.attenuation2 = light.attenuation2;
        d.theta = light.theta;
        d.phi = light.phi;
        res = device_->SetLight(uint32_t(i), d);
        if (!gfx::Succeeded(res)) {
            REPORT(res);
            device_->LightEnable(uint32_t(i), false);
        }
    }
    return true;
}

bool TGfxRendererImpl::ApplyShadeMode(int mode) {
    if (!device_) {
        return false;
    }
    // Toon and wireframe modes have no shade state of their own. They still count as applied,
    // because PrepareDraw picks its path from applied_.shadeMode.
    if (mode != kShadeFlat && mode != kShadeGouraud) {
        return true;
    }
    const Result r = device_->SetRenderState(RenderState::ShadeMode,
                                             mode == kShadeFlat ? v::ShadeFlat : v::ShadeGouraud);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
        return false;
    }
    return true;
}

bool TGfxRendererImpl::ApplyAlphaTest(int ref) {
    if (!device_) {
        return false;
    }
    // Reference 0 turns the test off, as every alpha would pass. Otherwise pixels with alpha at or
    // above the reference are kept: with 8, alpha 7 is dropped and 8 is drawn.
    if (ref != 0) {
        SetRenderStateCached(RenderState::AlphaTestEnable, 1);
        SetRenderStateCached(RenderState::AlphaRef, uint32_t(ref));
        SetRenderStateCached(RenderState::AlphaFunc, v::CmpGreaterEqual);
    } else {
        SetRenderStateCached(RenderState::AlphaTestEnable, 0);
    }
    return true;
}

bool TGfxRendererImpl::ApplyCullMode(int mode) {
    if (!device_) {
        return false;
    }
    const uint32_t cull = mode == kCullClockwise          ? v::CullCw
                          : mode == kCullCounterClockwise ? v::CullCcw
                                                          : v::CullNone;
    const Result r = device_->SetRenderState(RenderState::CullMode, cull);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
        return false;
    }
    return true;
}

bool TGfxRendererImpl::ApplyTextureFilter(int filter) {
    if (!device_) {
        return false;
    }
    // Only 0 (point) and 1 (linear) change the samplers; another value is accepted and leaves the
    // earlier filter in place.
    if (filter != 0 && filter != 1) {
        return true;
    }
    const uint32_t f = filter == 0 ? v::FilterPoint : v::FilterLinear;
    SetSamplerStateCached(0, SamplerState::MinFilter, f);
    SetSamplerStateCached(0, SamplerState::MagFilter, f);
    SetSamplerStateCached(0, SamplerState::MipFilter, f);
    return true;
}

void TGfxRendererImpl::ApplyWrapModes() {
    for (int stage = 0; stage < kRenderStages; ++stage) {
        for (int axis = 0; axis < 2; ++axis) {
            // A reference into applied_, so the assignment at the end of the loop records the mode
            // for this stage and axis. Axis 0 is the U direction and axis 1 the V direction.
            int& applied = applied_.wrap[stage][axis];
            const int requested = requested_.wrap[stage][axis];
            if (applied == requested) {
                continue;
            }
            SetSamplerStateCached(uint32_t(stage),
                                  axis == 0 ? SamplerState::AddressU : SamplerState::AddressV,
                                  MapWrapMode(requested));
            applied = requested;
        }
    }
}

void TGfxRendererImpl::ApplyTextureStages() {
    // White with alpha 1: the opaque blend modes below take their alpha from this factor.
    SetRenderStateCached(RenderState::TextureFactor, 0xFFFFFFFFu);
    SetTextureStageStateCached(0, TextureStageState::ColorArg1, v::TaTexture);
    // At stage 0 the current colour is the vertex colour, so this multiplies texture by vertex
    // colour. Direct3D samples white where no texture is bound, which leaves the vertex colour
    // unchanged.
    SetTextureStageStateCached(0, TextureStageState::ColorArg2, v::TaCurrent);
    SetTextureStageStateCached(0, TextureStageState::ColorOp, v::TopModulate);
    switch (applied_.blendMode) {
        case 1:
        case 3:
            // Opaque results: alpha 1 whatever the texture and vertex say.
            SetTextureStageStateCached(0, TextureStageState::AlphaArg1, v::TaTFactor);
            SetTextureStageStateCached(0, TextureStageState::AlphaOp, v::TopSelectArg1);
            break;
        case 5:
            // The texture's alpha replaces the target's. Without a texture that would be
            // white's alpha, 1, whatever the colour asked for: a fill with (0, 0, 0, 0), the
            // way render targets are cleared, would leave them opaque. Untextured, the
            // vertex alpha is written instead.
            SetTextureStageStateCached(0, TextureStageState::AlphaArg1,
                                       appliedDeviceTexture_ ? v::TaTexture : v::TaDiffuse);
            SetTextureStageStateCached(0, TextureStageState::AlphaOp, v::TopSelectArg1);
            break;
        default:
            SetTextureStageStateCached(0, TextureStageState::AlphaArg1, v::TaTexture);
            // Multiplies the texture's alpha by the second alpha argument. No call here sets that
            // one; its Direct3D default is the current colour, at stage 0 the vertex alpha.
            SetTextureStageStateCached(0, TextureStageState::AlphaOp, v::TopModulate);
            break;
    }
}

bool TGfxRendererImpl::ApplyBlendMode(int mode) {
    if (!device_) {
        return false;
    }
    // A flag never recorded holds 2 (the unknown state) and counts as set, as any non-zero
    // value does.
    const bool alphaFlag = applied_.blendAlphaFlag != 0;
    const bool colorFlag = applied_.blendColorFlag != 0;
    auto set = [this](RenderState s, uint32_t value) { SetRenderStateCached(s, value); };
    // These factors count only while separate alpha blending is on. A set flag writes the source
    // alpha (one, zero); a clear flag keeps the target's alpha (zero, one).
    auto alphaFactors = [&] {
        set(RenderState::SrcBlendAlpha, alphaFlag ? v::BlendOne : v::BlendZero);
        set(RenderState::DestBlendAlpha, alphaFlag ? v::BlendZero : v::BlendOne);
    };
    alphaFactors();
    if (!colorFlag) {
        set(RenderState::SeparateAlphaBlendEnable, 1);
        alphaFactors();
        set(RenderState::SrcBlend, v::BlendZero);
        set(RenderState::DestBlend, v::BlendOne);
        set(RenderState::AlphaBlendEnable, 1);
    }
    if (mode == 6 && (IsMirage3() || IsRadeon9600XT())) {
        // These adapters draw separate alpha wrongly: plain additive is the closest they get.
        set(RenderState::SeparateAlphaBlendEnable, 0);
        set(RenderState::SrcBlend, v::BlendOne);
        set(RenderState::DestBlend, v::BlendOne);
        set(RenderState::AlphaBlendEnable, 1);
        return true;
    }
    // With source colour s, source alpha a and target t, mode 0 gives s*a + t*(1-a), mode 2 gives
    // s*a + t, mode 3 gives t*(1-s), mode 4 gives t*s, and modes 1 and 5 give s. For s 0.25 over t
    // 0.8, mode 3 yields 0.6 and mode 4 yields 0.2.
    switch (mode) {
        case 0:
            set(RenderState::SeparateAlphaBlendEnable, 0);
            set(RenderState::SrcBlend, v::BlendSrcAlpha);
            set(RenderState::DestBlend, v::BlendInvSrcAlpha);
            set(RenderState::AlphaBlendEnable, 1);
            break;
        case 1:
            set(RenderState::SeparateAlphaBlendEnable, 0);
            set(RenderState::AlphaBlendEnable, 0);
            break;
        case 2:
            set(RenderState::SeparateAlphaBlendEnable, 0);
            set(RenderState::SrcBlend, v::BlendSrcAlpha);
            set(RenderState::DestBlend, v::BlendOne);
            set(RenderState::AlphaBlendEnable, 1);
            break;
        case 3:
            set(RenderState::SeparateAlphaBlendEnable, 0);
            set(RenderState::SrcBlend, v::BlendZero);
            set(RenderState::DestBlend, v::BlendInvSrcColor);
            set(RenderState::AlphaBlendEnable, 1);
            break;
        case 4:
            set(RenderState::SeparateAlphaBlendEnable, 0);
            set(RenderState::SrcBlend, v::BlendZero);
            set(RenderState::DestBlend, v::BlendSrcColor);
            set(RenderState::AlphaBlendEnable, 1);
            break;
        case 5:
            set(RenderState::SeparateAlphaBlendEnable, 1);
            set(RenderState::SrcBlend, v::BlendOne);
            set(RenderState::DestBlend, v::BlendZero);
            alphaFactors();
            set(RenderState::AlphaBlendEnable, 1);
            break;
        // Colour blends as in mode 0 while alpha adds up: source alpha 0.25 on a target alpha of
        // 0.5 leaves 0.75. A clear colour flag keeps the target's colour, and a clear alpha flag
        // keeps its alpha.
        case 6:
            set(RenderState::SeparateAlphaBlendEnable, 1);
            set(RenderState::SrcBlend, colorFlag ? v::BlendSrcAlpha : v::BlendZero);
            set(RenderState::DestBlend, colorFlag ? v::BlendInvSrcAlpha : v::BlendOne);
            set(RenderState::SrcBlendAlpha, alphaFlag ? v::BlendOne : v::BlendZero);
            set(RenderState::DestBlendAlpha, v::BlendOne);
            set(RenderState::AlphaBlendEnable, 1);
            break;
        default:
            // An unknown mode leaves the mode's factors as they are. The method still answers
            // true, so the mode is recorded and the message does not return with every draw.
            Log(Format("Unknown blendMode %x", mode));
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Draw calls

int TGfxRendererImpl::PrimitiveCount(int primitiveType, int count) {
    // Turns a vertex or index count into a primitive count; leftovers in a list are dropped. Seven
    // points make 2 triangles as a list, 5 as a strip or fan, and 6 lines as a strip. Too short a
    // strip gives a value below zero, so callers must limit the result before making it unsigned.
    switch (primitiveType) {
        case kPrimLineList:
            return count / 2;
        case kPrimLineStrip:
            return count - 1;
        case kPrimTriangleList:
            return count / 3;
        case kPrimTriangleStrip:
        case kPrimTriangleFan:
            return count - 2;
        default:
            return count;
    }
}

void TGfxRendererImpl::SetVertexFormat(int kind) {
    // A toon draw leaves its two programs set on the device, so they are removed before a
    // fixed-function format is chosen. There is no null test here: the draw calls have already
    // checked the device.
    Result r = device_->SetPixelShader(gfx::PixelShader::None);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    r = device_->SetVertexShader(gfx::VertexShader::None);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    const uint32_t fvf = (kind == kVertexColored || kind == kVertex2d) ? kFvfColored
                         : kind == kVertexTransformed                  ? kFvfTransformed
                                                                       : kFvfLit;
    r = device_->SetFVF(fvf);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
}

void TGfxRendererImpl::SetWireframe(bool on) {
    Result r = device_->SetRenderState(RenderState::FillMode, on ? v::FillWireframe : v::FillSolid);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    // Returning to solid fill also turns line smoothing off, so it cannot carry over into later
    // line draws.
    if (!on) {
        r = device_->SetRenderState(RenderState::AntialiasedLineEnable, 0);
        if (!gfx::Succeeded(r)) {
            REPORT(r);
        }
    }
}

int TGfxRendererImpl::PrepareDraw(int kind, int primitiveType, int count) {
    // Must come first: the choice of path below reads applied_.shadeMode, which this call brings
    // up to date.
    CommitStates();
    // These kinds carry finished vertex colours, so lighting is off and the shade mode does not
    // choose their path. Other kinds are lit: toon uses its own programs, flat, Gouraud and the
    // unknown mode -1 draw normally, and the remaining modes draw as wireframe.
    if (kind == kVertexColored || kind == kVertex2d || kind == kVertexTransformed) {
        SetRenderStateCached(RenderState::Lighting, 0);
        SetVertexFormat(kind);
    } else {
        SetRenderStateCached(RenderState::Lighting, 1);
        const int shade = applied_.shadeMode;
        if (shade == kShadeToon) {
            ApplyToonShading();
        } else if (shade == kShadeFlat || shade == kShadeGouraud || shade == -1) {
            SetVertexFormat(kind);
        } else {
            SetWireframe(true);
            SetVertexFormat(kind);
        }
    }
    return PrimitiveCount(primitiveType, count);
}

void TGfxRendererImpl::AfterDraw() {
    // Takes back the wireframe fill that PrepareDraw switched on for this mode. It must follow the
    // draw call, or the next draw would be wireframe too.
    if (applied_.shadeMode == kShadeWireframeOnce) {
        SetWireframe(false);
    }
}

void TGfxRendererImpl::DrawVertices(int primitiveType, TVertexSet* vertices) {
    if (!device_ || !IsDeviceReady() || !vertices) {
        return;
    }
    const int count = PrepareDraw(vertices->GetKind(), primitiveType, vertices->GetCount());
    // A negative count (a strip or fan of fewer than two vertices) draws nothing; it must not
    // reach the device as a huge unsigned number.
    const Result r =
        device_->DrawPrimitiveUP(gfx::PrimitiveType(primitiveType), uint32_t(std::max(count, 0)),
                                 vertices->GetVertices(), vertices->GetStride());
    // Logged here without going through Report, so the out-of-video-memory handler does not run
    // for this draw, while the indexed draw below does reach it.
    if (r == Result::OutOfVideoMemory) {
        Log("DrawVertices out of video memory");
    } else if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    AfterDraw();
}

void TGfxRendererImpl::DrawIndexedVertices(int primitiveType, TVertexSet* vertices,
                                           const uint16_t* indices, int indexCount) {
    if (!device_ || !IsDeviceReady() || !vertices) {
        return;
    }
    // The primitive count comes from the number of indices; the vertex count only tells the device
    // which range, from 0 up, the indices may refer to.
    const int count = PrepareDraw(vertices->GetKind(), primitiveType, indexCount);
    const Result r = device_->DrawIndexedPrimitiveUP(
        gfx::PrimitiveType(primitiveType), 0, uint32_t(std::max(vertices->GetCount(), 0)),
        uint32_t(std::max(count, 0)), indices, vertices->GetVertices(), vertices->GetStride());
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    AfterDraw();
}

// Replaces the fixed-function set-up for a lit draw: programs, constants, vertex format and the
// textures of stages 0, 2 and 3. It reads the transforms back from the device, so they must have
// been set before the draw.
void TGfxRendererImpl::ApplyToonShading() {
    Result r = device_->SetPixelShader(gfx::PixelShader::Toon);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    r = device_->SetVertexShader(gfx::VertexShader::Toon);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    const uint32_t filter = requested_.textureFilter == 1 ? v::FilterLinear : v::FilterPoint;
    SetSamplerStateCached(0, SamplerState::MinFilter, filter);
    SetSamplerStateCached(0, SamplerState::MagFilter, filter);
    SetSamplerStateCached(0, SamplerState::MipFilter, filter);

    TMat4 world, view, projection;
    GetTransform(TTransform::World, world);
    GetTransform(TTransform::View, view);
    GetTransform(TTransform::Projection, projection);
    // Nine registers of four floats: 0 to 3 hold the transposed world, view and projection
    // product, 4 to 6 three rows of the inverse world matrix, 7 and 8 the reversed light
    // direction.
    float vertexConstants[9][4];
    const TMat4 clip = (world * view * projection).Transposed();
    std::memcpy(vertexConstants[0], clip.m, sizeof clip.m);
    const TMat4 inverseWorld = world.Inverse();
    // Twelve floats are three rows; a fourth would run into register 7. The rows go in
    // untransposed: the dot products of a normal with them amount to multiplying by the inverse
    // transpose, which keeps normals right under uneven scaling.
    std::memcpy(vertexConstants[4], inverseWorld.m, sizeof(float) * 12);

    // Only the first light counts for toon shading. With no lights the direction is zero and the
    // colour is the default one.
    const TLight light = requested_.lights.empty() ? TLight() : requested_.lights.front();
    const bool haveLight = !requested_.lights.empty();
    const TVec3 dir = haveLight ? light.direction : TVec3(0.0f, 0.0f, 0.0f);
    const TColor diffuse = haveLight ? light.diffuse : TColor();
    for (int c = 7; c <= 8; ++c) {
        vertexConstants[c][0] = -dir.x;
        vertexConstants[c][1] = -dir.y;
        vertexConstants[c][2] = -dir.z;
        vertexConstants[c][3] = 1.0f;
    }
    r = device_->SetVertexShaderConstantF(0, vertexConstants[0], 9);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    const TColor& material = requested_.material.diffuse;
    // The material's own alpha is not passed on; its place in the first register holds the
    // constant 0.4. The two registers are numbered 2 and 3 on the device.
    const float pixelConstants[2][4] = {{material.r, material.g, material.b, 0.4f},
                                        {diffuse.r, diffuse.g, diffuse.b, diffuse.a}};
    r = device_->SetPixelShaderConstantF(2, pixelConstants[0], 2);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }
    // The device's toon program reads the lit layout (position, normal, texture coordinate)
    // from the vertex format.
    r = device_->SetFVF(kFvfLit);
    if (!gfx::Succeeded(r)) {
        REPORT(r);
    }

    SetTextureStageStateCached(kToonTextureStage, TextureStageState::ColorArg1, v::TaCurrent);
    SetTextureStageStateCached(kToonTextureStage, TextureStageState::ColorOp, v::TopModulate);
    SetTextureStageStateCached(kToonTextureStage, TextureStageState::ColorArg2, v::TaTexture);
    SetTextureStageStateCached(kToonTextureStage, TextureStageState::AlphaArg1, v::TaTexture);
    SetTextureStageStateCached(kToonTextureStage, TextureStageState::AlphaOp, v::TopSelectArg1);
    SetSamplerStateCached(kToonTextureStage, SamplerState::AddressU, v::AddressWrap);
    SetSamplerStateCached(kToonTextureStage, SamplerState::AddressV, v::AddressWrap);
    SetSamplerStateCached(kToonTextureStage, SamplerState::MinFilter, v::FilterLinear);
    SetSamplerStateCached(kToonTextureStage, SamplerState::MagFilter, v::FilterLinear);
    SetSamplerStateCached(kToonTextureStage, SamplerState::MipFilter, v::FilterLinear);

    // The stage is bound only if there is a device texture; otherwise it keeps what was bound to
    // it before. The ramp follows the same rule.
    if (auto texture = DeviceTextureOf(requested_.texture)) {
        device_->SetTexture(kToonTextureStage, texture);
    }
    if (auto ramp = DeviceTextureOf(rampTexture_)) {
        device_->SetTexture(kToonRampStage, ramp);
    }
    device_->SetTexture(0, cube_);
    // Stage 0 now holds the cube: the next fixed-function draw must bind its texture again,
    // even none (an untextured pass would otherwise sample the cube).
    applied_.boundTexture.reset();
    applied_.texture.reset();
    appliedDeviceTexture_.reset();
    stageZeroStale_ = true;
}

// ---------------------------------------------------------------------------------------------
// Rectangle fills

void TGfxRendererImpl::FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                                const TColor& color, const std::shared_ptr<TTexture>& target) {
    // Fills in one of two ways. With a target it writes the packed colour straight into the
    // texture's pixels, with no device draw. Without one it draws a quad on the current render
    // target, opening a frame and a 2D section if none is open and putting the renderer back as it
    // was. An empty or reversed rectangle does nothing.
    TRenderer* renderer = TRenderer::Get();
    if (!renderer) {
        return;
    }
    const bool drawing = renderer->IsDrawing();
    if (left >= right || top >= bottom) {
        return;
    }
    if (target) {
        uint32_t* bits = nullptr;
        int pitch = 0;
        if (!LockTexturePixels(*target, bits, pitch)) {
            return;
        }
        // Never write outside the texture, whoever computed the rectangle.
        right = std::min(right, uint32_t(std::max(TextureWidth(*target), 0)));
        bottom = std::min(bottom, uint32_t(std::max(TextureHeight(*target), 0)));
        const uint32_t packed = Pack(color);
        for (uint32_t y = top; y < bottom; ++y) {
            // The pitch counts pixels here, since bits points to 32-bit words: with pitch 256, row
            // 2 from left 10 starts at word 522. If clipping moved right below left, the larger of
            // the two makes the range empty instead of reversed.
            std::fill(bits + size_t(y) * uint32_t(pitch) + left,
                      bits + size_t(y) * uint32_t(pitch) + std::max(left, right), packed);
        }
        UnlockTexturePixels(*target);
        return;
    }
    const bool pass = InRenderTargetPass();
    if (host_.hosted && !pass) {
        const float scale = host_.viewportScale;
        // Edges are scaled one by one, not as a position and a size, so neighbouring fills still
        // meet. At scale 1.5, spans 0 to 3 and 3 to 5 become 0 to 5 and 5 to 8.
        left = uint32_t(ScaleRounded(left, scale));
        top = uint32_t(ScaleRounded(top, scale));
        right = uint32_t(ScaleRounded(right, scale));
        bottom = uint32_t(ScaleRounded(bottom, scale));
    }
    // The fill overwrites several requested states, so the whole block is kept and put back on
    // every way out from here. applied_ is not restored: it tells what the device really has, and
    // the next CommitStates sends the differences.
    const TRenderStateBlock saved = requested_;
    if (!drawing && !renderer->LockAndBeginDraw()) {
        requested_ = saved;
        return;
    }
    const bool was2d = renderer->IsIn2d();
    const bool was3d = renderer->IsIn3d();
    TMat4 view, world, projection;
    // The three matrices are read while the 3D section is still open and set again only after
    // Begin3d at the end, so the caller's section continues with its own transforms.
    if (was3d) {
        view = renderer->ViewMatrix();
        world = renderer->WorldMatrix();
        projection = renderer->ProjectionMatrix();
        renderer->End3d();
    }
    // Inside a render-target pass the fill draws unscaled; the scale in force is put back
    // afterwards.
    const float savedScale = host_.viewportScale;
    if (pass) {
        host_.viewportScale = 1.0f;
    }
    if (!was2d) {
        renderer->Begin2d();
    }

    TVertex2d quad[4];
    TVec2 corners[4] = {TVec2(float(left), float(top)), TVec2(float(right), float(top)),
                        TVec2(float(right), float(bottom)), TVec2(float(left), float(bottom))};
    // The corners are in screen coordinates, but the 2D projection counts from the viewport's
    // corner. With a viewport starting at 100, a left edge of 120 belongs at 20.
    const TVec2 offset(-float(viewportRect_.left), -float(viewportRect_.top));
    FillQuadVertices(offset, quad, corners, TVec2(0.0f, 0.0f), TVec2(1.0f, 1.0f), TMat3(), color.a,
                     TVec3(color.r, color.g, color.b));
    SetTexture(nullptr);
    // Mode 5 replaces the target's colour instead of blending, so the colour's alpha does not thin
    // the fill. With depth test, depth writing and alpha test off as well, nothing already drawn
    // can hold back a pixel, and the depth buffer stays unchanged.
    SetBlendMode(5);
    SetAlphaTestRef(0);
    SetDepthWrite(false);
    SetDepthTest(false);
    TVertexSet set(quad, 4);
    DrawVertices(kPrimTriangleFan, &set);

    // Undone in the reverse order of the set-up. EndDraw comes last and only if this call opened
    // the frame; a caller that was already drawing keeps its scene open.
    if (!was2d) {
        renderer->End2d();
    }
    if (pass) {
        host_.viewportScale = savedScale;
    }
    if (was3d) {
        renderer->Begin3d();
        renderer->SetViewMatrix(view);
        renderer->SetWorldMatrix(world);
        renderer->SetProjectionMatrix(projection);
    }
    if (!drawing) {
        renderer->EndDraw();
    }
    requested_ = saved;
}

}  // namespace KS50

namespace KS50 {

uint64_t TGfxRendererImpl::GetTextureMemoryInUse() const {
    // Counts the system-memory copies, not what is resident on the GPU; QueryResourceStats reports
    // both. Without a device the answer is 0.
    return device_ ? device_->GetTextureMemoryStats().systemBytes : 0;
}

bool TGfxRendererImpl::QueryResourceStats(TResourceStats& stats) {
    // On false the caller's structure is left untouched.
    if (!device_) {
        return false;
    }
    // Every texture is managed (pixels in system memory, uploaded on first draw after a
    // change), so the managed totals are the whole accounting and the resident ones what
    // the device holds on the GPU.
    const port::gfx::TextureMemoryStats memory = device_->GetTextureMemoryStats();
    const port::gfx::DeviceStats& frame = device_->GetStats();
    // The counters are 64-bit and the fields 32-bit. Limiting to 0x7FFFFFFF makes a count of
    // 3,000,000,000 read as 2,147,483,647 instead of wrapping, and keeps it positive even if it is
    // later read as signed.
    const auto narrow = [](uint64_t value) {
        return static_cast<uint32_t>(std::min<uint64_t>(value, 0x7FFFFFFF));
    };
    stats.approxBytesDownloaded = narrow(frame.uploadedBytes);
    stats.numVidCreates = narrow(frame.textureUploads);
    stats.numUsed = narrow(memory.textures);
    stats.workingSet = narrow(memory.textures);
    stats.workingSetBytes = narrow(memory.residentBytes);
    stats.totalManaged = narrow(memory.textures);
    stats.totalBytes = narrow(memory.systemBytes);
    return true;
}

}  // namespace KS50
