/*
 * Makes and fills the device texture behind a game texture, lets callers read and write it as
 * 32-bit pixels, and rebuilds it after a device loss. Create settles size and format and calls
 * CreateDeviceTexture; Lock hands out either the mapped surface or a converted copy, and Unlock
 * finishes whichever one was given. The state locked_ ties the two together, so a successful Lock
 * must be paired with one Unlock before the next Lock. ReleaseDeviceObjects drops the device side
 * but not the recorded sizes, from which Restore creates the texture again.
 */
#include "platform/dx_texture_data.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/assets/loader.h"
#include "core/debug/dx_error.h"
#include "core/debug/log.h"
#include "core/render/renderer_impl.h"
#include "core/render/texture.h"
#include "core/text/format.h"
#include "core/thread/mutex.h"
#include "platform/texture_device.h"
#include "platform/texture_formats.h"

namespace KS50 {

namespace {

using port::gfx::LockedRect;
using port::gfx::Result;

constexpr const char* kSourceName = "dxtexturedata";

// Atomic because the handler can be replaced by one thread while another is reporting a failed
// device call.
std::atomic<TOutOfVideoMemoryHandler> g_outOfVideoMemory{nullptr};

bool Failed(Result result) {
    return result != Result::Ok;
}

// Logs a failed device call with the caller's line number. When video memory ran out, the handler
// runs first, and the log line is still written afterwards. The handler is loaded once into a
// local, so the pointer tested is the pointer called.
void Report(Result result, int line) {
    if (result == Result::OutOfVideoMemory) {
        if (const TOutOfVideoMemoryHandler handler = g_outOfVideoMemory.load()) {
            handler();
        }
    }
    Log(Format("DX Error: %s (0x%x), File %s, Line %d", DxErrorText(long(result)),
               static_cast<unsigned>(result), kSourceName, line));
}

// Device work asked of the loader thread while a device reset is under way does nothing: the
// loader repeats the asset afterwards.
bool IsLoaderDuringReset() {
    TLoader* loader = TLoader::Get();
    return loader != nullptr && loader->IsLoaderThread() && loader->IsDeviceReset();
}

// Doubles from 2, so the smallest result is 2: a side of 1 gives 2, 100 gives 128, 128 stays 128
// and 129 gives 256.
int RoundUpToPowerOfTwo(int side) {
    int result = 2;
    while (result < side) {
        result *= 2;
    }
    return result;
}

// The locked pitch counts 32-bit units while the conversion routines take bytes, hence the factor
// 4: a pitch of 256 becomes 1024.
TSurfaceBits BitsOf(const LockedRect& locked) {
    return {reinterpret_cast<std::uint8_t*>(locked.bits), locked.pitch * 4};
}

}  // namespace

// A null handler turns the notification off; the failures are still logged.
void SetTextureOutOfVideoMemoryHandler(TOutOfVideoMemoryHandler handler) {
    g_outOfVideoMemory.store(handler);
}

// Returns null, without a log line, when there is no device or a side is not positive; a failed
// creation is logged first. The renderer's mutex is held from fetching the device until the
// texture exists.
std::shared_ptr<port::gfx::Texture> CreateDeviceTexture(int width, int height, std::uint32_t format,
                                                        bool mipmap, bool slow, bool dynamic,
                                                        bool renderTarget) {
    TLock lock(GetRendererMutex());
    const TTextureDevice device = GetTextureDevice();
    if (device.device == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    std::uint32_t usage = mipmap ? port::gfx::usage::AutoGenMipmap : 0;
    if (renderTarget) {
        usage |= port::gfx::usage::RenderTarget;
    } else if (dynamic) {
        usage |= port::gfx::usage::Dynamic;
    }
    // The order of the tests matters: slow decides the pool before dynamic and render target are
    // looked at. The latter two cannot stay in the managed pool, because Direct3D 9 rules do not
    // allow those usages there, and default-pool textures have to be released before a device
    // reset.
    port::gfx::Pool pool = port::gfx::Pool::Managed;
    if (slow) {
        pool = port::gfx::Pool::Scratch;
    } else if (dynamic || renderTarget) {
        pool = port::gfx::Pool::Default;
    }
    std::shared_ptr<port::gfx::Texture> texture;
    // With mipmaps the level count passed is 0, which in Direct3D asks for the whole chain down to
    // 1 x 1; Create reads the real number back from the texture.
    const Result result =
        device.device->CreateTexture(std::uint32_t(width), std::uint32_t(height), mipmap ? 0 : 1,
                                     usage, port::gfx::Format(format), pool, texture);
    if (Failed(result)) {
        Report(result, __LINE__);
        return nullptr;
    }
    return texture;
}

bool UploadPixels(port::gfx::Texture& texture, int width, int height, bool alpha, bool dynamic,
                  const std::uint32_t* pixels) {
    TLock lock(GetRendererMutex());
    // Tested only once the mutex is held, since a reset may have begun while this thread was
    // waiting for it.
    if (IsLoaderDuringReset()) {
        return false;
    }
    LockedRect locked;
    Result result = texture.LockRect(0, locked, nullptr, dynamic ? port::gfx::lock::Discard : 0);
    if (Failed(result)) {
        Report(result, __LINE__);
        return false;
    }
    const TSurfaceDesc desc{std::uint32_t(texture.GetFormat()), int(texture.Width()),
                            int(texture.Height())};
    // The image size and the surface size are passed separately because the texture can be larger
    // than the image, for instance 128 x 32 for an image of 100 x 30.
    const bool converted =
        ConvertPixelsToSurface(BitsOf(locked), desc, width, height, alpha, pixels);
    // Unlocked before the conversion's result is looked at, so a failed conversion does not leave
    // the texture mapped.
    result = texture.UnlockRect(0);
    if (Failed(result)) {
        Report(result, __LINE__);
        return false;
    }
    return converted;
}

TDxTextureData::~TDxTextureData() {
    conversion_.clear();
    ReleaseDeviceObjects();
}

// Ends a lock still open, so pointers given out by Lock are invalid afterwards, and edits waiting
// in the conversion buffer are dropped, not uploaded. With texture_ null, Lock and SetPixels
// return false until a texture is created again.
void TDxTextureData::ReleaseDeviceObjects() {
    TLock lock(GetRendererMutex());
    if (locked_ == TLocked::Texture && texture_) {
        texture_->UnlockRect(0);
    } else if (locked_ == TLocked::Offscreen && offscreen_) {
        offscreen_->UnlockRect(0);
    }
    locked_ = TLocked::None;
    conversion_.clear();
    texture_.reset();
    offscreen_.reset();
    levelCount_ = 0;
}

bool TDxTextureData::SetPixels(int width, int height, const std::uint32_t* pixels) {
    if (!texture_ || pixels == nullptr) {
        return false;
    }
    return UploadPixels(*texture_, width, height, Has(kTexAlpha), Has(kTexDynamic), pixels);
}

bool TDxTextureData::Create(int width, int height, bool clear) {
    SetImageSize(width, height);
    const TTextureDevice device = GetTextureDevice();
    int textureWidth = width;
    int textureHeight = height;
    // Slow textures keep the exact image size. For others the power-of-two step comes before the
    // square step: 100 x 30 becomes 128 x 32, then 128 x 128 on a device that wants both.
    if (!Has(kTexSlow)) {
        if (device.powerOfTwo) {
            textureWidth = RoundUpToPowerOfTwo(width);
            textureHeight = RoundUpToPowerOfTwo(height);
        }
        if (device.square && textureWidth != textureHeight) {
            textureWidth = textureHeight = std::max(textureWidth, textureHeight);
        }
    }
    // Recorded before the device is checked, so that the sizes are there for Restore even when no
    // texture is made now.
    SetTextureSize(textureWidth, textureHeight);
    // Success here can therefore mean that texture_ is still null. With no device at all the code
    // goes on, and CreateDeviceTexture's null makes the result false.
    if (device.device != nullptr && !device.ready) {
        return true;  // lost: Restore makes it
    }
    std::uint32_t format = device.formats.opaque;
    if (Has(kTexRenderTarget)) {
        format = device.formats.renderTarget;
    } else if (Has(kTexAlpha)) {
        format = device.formats.alpha;
    }
    texture_ = CreateDeviceTexture(textureWidth, textureHeight, format, Has(kTexMipmap),
                                   Has(kTexSlow), Has(kTexDynamic), Has(kTexRenderTarget));
    if (!texture_) {
        return false;
    }
    CountDeviceTexture();
    levelCount_ = int(texture_->GetLevelCount());
    if (clear && !Has(kTexRenderTarget)) {
        Clear();
    }
    return true;
}

// Called from Lock, which has already checked that texture_ exists. The render target is copied
// into a system-memory texture, and the caller gets that copy, either mapped or converted.
bool TDxTextureData::LockRenderTarget(std::uint32_t** pixels, int* pitch) {
    // Reading a render target needs the graphics API, which belongs to the render thread.
    if (TLoader::Get() != nullptr && TLoader::Get()->IsLoaderThread()) {
        return false;
    }
    const TTextureDevice device = GetTextureDevice();
    if (device.device == nullptr) {
        return false;
    }
    // The copy's texture is made at the first lock and reused by later ones until
    // ReleaseDeviceObjects drops it; its contents are fetched anew on each lock.
    if (!offscreen_) {
        Result result = device.device->CreateTexture(texture_->Width(), texture_->Height(), 1, 0,
                                                     texture_->GetFormat(),
                                                     port::gfx::Pool::SystemMem, offscreen_);
        if (Failed(result)) {
            Report(result, __LINE__);
            return false;
        }
    }
    Result result = device.device->GetRenderTargetData(texture_.get(), *offscreen_);
    if (Failed(result)) {
        Report(result, __LINE__);
        return false;
    }
    TLock lock(GetRendererMutex());
    if (IsLoaderDuringReset()) {
        return false;
    }
    LockedRect locked;
    result = offscreen_->LockRect(0, locked, nullptr, 0);
    if (Failed(result)) {
        Report(result, __LINE__);
        return false;
    }
    // In this format the caller works on the mapped copy itself, which stays mapped until Unlock.
    // Any other format is converted into conversion_ and unmapped at once.
    if (std::uint32_t(offscreen_->GetFormat()) == kFmtA8R8G8B8) {
        *pixels = locked.bits;
        *pitch = locked.pitch;
        locked_ = TLocked::Offscreen;
        return true;
    }
    const int width = int(offscreen_->Width());
    const int height = int(offscreen_->Height());
    conversion_.assign(std::size_t(width) * height, 0);
    const bool extracted = ExtractSurface(std::uint32_t(offscreen_->GetFormat()), width, height,
                                          Has(kTexAlpha), conversion_.data(), BitsOf(locked));
    offscreen_->UnlockRect(0);
    if (!extracted) {
        conversion_.clear();
        return false;
    }
    *pixels = conversion_.data();
    *pitch = width;
    locked_ = TLocked::Buffer;
    return true;
}

// Pitch is given in pixels, not bytes. Fails when there is no texture, when a lock is already open
// or when the mode is unknown; after a failure locked_ is still None and Unlock must not be relied
// on for anything.
bool TDxTextureData::Lock(std::uint32_t** pixels, int* pitch, int mode) {
    if (!texture_ || locked_ != TLocked::None) {
        return false;
    }
    readOnly_ = false;
    if (Has(kTexRenderTarget)) {
        readOnly_ = true;  // nothing written into a render target's copy goes back
        return LockRenderTarget(pixels, pitch);
    }
    std::uint32_t flags = 0;
    switch (mode) {
        case kLockReadWrite:
            break;
        case kLockReadOnly:
            flags = port::gfx::lock::ReadOnly;
            readOnly_ = true;
            break;
        case kLockDiscard:
            // Only dynamic textures get the discard flag, which Direct3D accepts for dynamic
            // resources alone; others are mapped normally.
            flags = Has(kTexDynamic) ? port::gfx::lock::Discard : 0;
            break;
        default:
            return false;
    }
    LockedRect locked;
    const Result result = texture_->LockRect(0, locked, nullptr, flags);
    if (Failed(result)) {
        Report(result, __LINE__);
        return false;
    }
    const std::uint32_t format = std::uint32_t(texture_->GetFormat());
    if (format == kFmtA8R8G8B8) {
        *pixels = locked.bits;
        *pitch = locked.pitch;
        locked_ = TLocked::Texture;
        return true;
    }
    const int width = int(texture_->Width());
    const int height = int(texture_->Height());
    conversion_.assign(std::size_t(width) * height, 0);
    bool extracted = true;
    // A discarding lock skips reading the old pixels, so the buffer starts as zeros and whatever
    // the caller leaves unwritten goes back as zero.
    if (mode != kLockDiscard) {
        extracted = ExtractSurface(format, width, height, Has(kTexAlpha), conversion_.data(),
                                   BitsOf(locked));
    }
    // Unmapped now because the caller only needs the buffer, and Unlock uploads through SetPixels,
    // which maps the texture again.
    texture_->UnlockRect(0);
    if (!extracted) {
        conversion_.clear();
        return false;
    }
    *pixels = conversion_.data();
    *pitch = width;
    locked_ = TLocked::Buffer;
    return true;
}

void TDxTextureData::Unlock() {
    switch (locked_) {
        case TLocked::Buffer:
            if (texture_ && !readOnly_) {
                // The buffer was filled at the texture's size, so that size is passed here and not
                // the image's.
                SetPixels(int(texture_->Width()), int(texture_->Height()), conversion_.data());
            }
            conversion_.clear();
            conversion_.shrink_to_fit();
            break;
        case TLocked::Offscreen:
            if (offscreen_) {
                const Result result = offscreen_->UnlockRect(0);
                if (Failed(result)) {
                    Report(result, __LINE__);
                }
            }
            break;
        case TLocked::Texture:
            if (texture_) {
                const Result result = texture_->UnlockRect(0);
                if (Failed(result)) {
                    Report(result, __LINE__);
                }
            }
            break;
        case TLocked::None:
            break;
    }
    locked_ = TLocked::None;
}

void TDxTextureData::Clear() {
    if (!texture_ || Has(kTexRenderTarget)) {
        return;
    }
    // Unlock can reach UploadPixels, which takes this mutex again on the same thread, so the mutex
    // has to allow nested locking.
    TLock lock(GetRendererMutex());
    if (IsLoaderDuringReset()) {
        return;
    }
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!Lock(&pixels, &pitch, kLockDiscard)) {
        Log("TDxTextureData::Clear failed to lock");
        return;
    }
    for (int y = 0; y < GetHeight(); ++y) {
        // Only the image's area is written: with a 100 x 30 image in a 128 x 32 texture, 30 rows
        // of 400 bytes, each starting one pitch after the last.
        std::memset(pixels + std::size_t(y) * pitch, 0, std::size_t(GetWidth()) * 4);
    }
    Unlock();
}

void TDxTextureData::CopyPixels(int x, int y, const TRect* rect,
                                const std::shared_ptr<TTexture>& target) {
    if (!target) {
        return;
    }
    TLock lock(GetRendererMutex());
    if (IsLoaderDuringReset()) {
        return;
    }
    std::uint32_t* source = nullptr;
    int sourcePitch = 0;
    if (!Lock(&source, &sourcePitch, kLockReadOnly)) {
        return;
    }
    std::uint32_t* destination = nullptr;
    int destinationPitch = 0;
    if (!target->Lock(&destination, &destinationPitch, kLockReadWrite)) {
        // Without this the source would stay locked and its next Lock would fail.
        Unlock();
        return;
    }
    const TRect area = rect != nullptr ? *rect : TRect(0, 0, GetWidth(), GetHeight());
    // Never outside either image, whatever the caller asked.
    const int targetWidth = target->GetWidth();
    const int targetHeight = target->GetHeight();
    for (int row = std::max(area.top, 0); row < std::min(area.bottom, GetHeight()); ++row) {
        // Positions are counted from the unclipped corner of the area, so clipping does not shift
        // the picture. With area.top -5 and y 10, the first row copied is 0 and it lands on row
        // 15.
        const int ty = y + row - area.top;
        if (ty < 0 || ty >= targetHeight) {
            continue;
        }
        for (int column = std::max(area.left, 0); column < std::min(area.right, GetWidth());
             ++column) {
            const int tx = x + column - area.left;
            if (tx >= 0 && tx < targetWidth) {
                destination[std::size_t(ty) * destinationPitch + tx] =
                    source[std::size_t(row) * sourcePitch + column];
            }
        }
    }
    target->Unlock();
    Unlock();
}

void TDxTextureData::Restore() {
    // A named texture is left alone here unless it keeps its own pixels.
    if (GetName().IsNotEmpty() && !Has(kTexKeepPixels)) {
        return;
    }
    if (!texture_) {
        if (!Create(GetWidth(), GetHeight(), true)) {
            Log(Format("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)",
                       GetWidth(), GetHeight(), GetTextureWidth(), GetTextureHeight()));
            if (TRendererImpl* impl = TRendererImpl::Instance()) {
                impl->SetOption("failure", "texture:create");
            } else {
                Log("DirectX Failure: texture:create");
            }
            return;
        }
    }
    // texture_ is tested again because Create also succeeds without making a texture while the
    // device is not ready; the kept pixels then wait for a later Restore.
    if (Has(kTexKeepPixels) && GetKeptPixels() != nullptr && texture_) {
        UploadPixels(*texture_, GetWidth(), GetHeight(), Has(kTexAlpha), Has(kTexDynamic),
                     GetKeptPixels());
    }
}

}  // namespace KS50
