// Texture storage in the managed model.
//
// An OpenGL context belongs to the render thread, but textures are created, locked and filled
// by the asset loader on its own thread. So a texture keeps its pixels in system memory and
// nothing here ever calls the graphics API: the device uploads the pixels on the render thread
// at the first draw after they changed. Pixels are 32-bit, bytes blue, green, red, alpha, rows
// from top to bottom; pitches are counted in pixels.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "port/gfx/types.h"

namespace port::gfx {

// Counts shared by a device and every texture it made; textures may outlive the device.
struct TextureAccounting {
    std::atomic<uint64_t> textures{0};
    std::atomic<uint64_t> systemBytes{0};
};

// What a backend keeps per texture (its API object names). Created and used on the render
// thread only; its destructor may run on any thread and must not call the graphics API.
class BackendTexture {
public:
    virtual ~BackendTexture() = default;
};

class BaseTexture {
public:
    BaseTexture(const BaseTexture&) = delete;
    BaseTexture& operator=(const BaseTexture&) = delete;
    virtual ~BaseTexture();

    ResourceType GetType() const { return type_; }
    Format GetFormat() const { return format_; }
    uint32_t GetUsage() const { return usage_; }
    Pool GetPool() const { return pool_; }
    // A texture with an automatically generated mip chain reports one level, as the levels
    // below the first cannot be locked.
    uint32_t GetLevelCount() const { return 1; }
    bool HasMipChain() const { return (usage_ & usage::AutoGenMipmap) != 0; }
    bool IsRenderTarget() const { return (usage_ & usage::RenderTarget) != 0; }
    // Drawn from: not a system-memory or scratch copy.
    bool IsDrawable() const { return pool_ == Pool::Default || pool_ == Pool::Managed; }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    uint32_t FaceCount() const { return type_ == ResourceType::CubeTexture ? 6 : 1; }
    // Bytes of pixels held in system memory (0 for render targets, whose pixels live on the GPU).
    uint64_t SystemBytes() const;
    // Bytes the GPU copy takes (the base level of every face).
    uint64_t DeviceBytes() const { return uint64_t(width_) * height_ * 4 * FaceCount(); }
    // Changes with every unlock that may have written; any thread may read it.
    uint64_t CurrentVersion() const { return version_.load(std::memory_order_acquire); }

    // --- For the device's backend, render thread only. ---
    BackendTexture* GetBackend() const { return backend_.get(); }
    void SetBackend(std::unique_ptr<BackendTexture> backend) { backend_ = std::move(backend); }

    // Gives the pixels for uploading while no lock is open. Holds the texture's mutex for the
    // lifetime of the returned guard, so a lock from another thread waits for the upload. An
    // empty guard means the texture is locked: draw with what was uploaded before.
    class UploadAccess {
    public:
        explicit operator bool() const { return guard_.owns_lock(); }
        uint64_t Version() const { return texture_->version_.load(); }
        const uint32_t* Pixels(uint32_t face) const { return texture_->FacePixels(face); }
        // The part of a face changed since the last upload; empty when unchanged.
        Rect Dirty(uint32_t face) const { return texture_->dirty_[face]; }
        void MarkUploaded();

    private:
        friend class BaseTexture;
        UploadAccess(BaseTexture* t, std::unique_lock<std::mutex> g)
            : texture_(t), guard_(std::move(g)) {}
        BaseTexture* texture_;
        std::unique_lock<std::mutex> guard_;
    };
    UploadAccess AcquireForUpload();
    // Marks every face wholly changed, so the next upload sends everything (device reset).
    void MarkAllDirty();

protected:
    BaseTexture(ResourceType type, std::shared_ptr<TextureAccounting> accounting, uint32_t width,
                uint32_t height, uint32_t usage, Format format, Pool pool);

    Result LockFace(uint32_t face, uint32_t level, LockedRect& out, const Rect* rect,
                    uint32_t flags);
    Result UnlockFace(uint32_t face, uint32_t level);

private:
    uint32_t* FacePixels(uint32_t face) { return pixels_.data() + size_t(face) * width_ * height_; }

    const ResourceType type_;
    const std::shared_ptr<TextureAccounting> accounting_;
    const uint32_t width_, height_, usage_;
    const Format format_;
    const Pool pool_;

    std::mutex mutex_;
    std::vector<uint32_t> pixels_;  // every face, one after the other
    int lockedFace_ = -1;           // -1: not locked
    bool lockReadOnly_ = false;
    Rect lockRect_;
    Rect dirty_[6];
    std::atomic<uint64_t> version_{1};

    std::unique_ptr<BackendTexture> backend_;
};

class Texture : public BaseTexture {
public:
    // Made by a device; width and height at least 1.
    static std::shared_ptr<Texture> Create(std::shared_ptr<TextureAccounting> accounting,
                                           uint32_t width, uint32_t height, uint32_t usage,
                                           Format format, Pool pool);

    // Level 0 only. A render target cannot be locked (read it through the device's
    // GetRenderTargetData). Locks of the same texture do not nest.
    Result LockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) {
        return LockFace(0, level, out, rect, flags);
    }
    Result UnlockRect(uint32_t level) { return UnlockFace(0, level); }

private:
    using BaseTexture::BaseTexture;
};

class CubeTexture : public BaseTexture {
public:
    static std::shared_ptr<CubeTexture> Create(std::shared_ptr<TextureAccounting> accounting,
                                               uint32_t edge, uint32_t usage, Format format,
                                               Pool pool);

    uint32_t Edge() const { return Width(); }
    Result LockRect(CubeFace face, uint32_t level, LockedRect& out, const Rect* rect,
                    uint32_t flags) {
        return LockFace(uint32_t(face), level, out, rect, flags);
    }
    Result UnlockRect(CubeFace face, uint32_t level) { return UnlockFace(uint32_t(face), level); }

private:
    using BaseTexture::BaseTexture;
};

}  // namespace port::gfx
