/*
 * Keeps a system-memory copy of a texture's pixels and records which parts the GPU copy still
 * lacks. A writable lock, once released, adds its rectangle to the face's dirty area and raises
 * the version; an uploader then takes access, reads the dirty areas and clears them. One mutex
 * guards the lock state and dirty areas, and both sides go through it.
 */
#include "port/gfx/texture.h"

#include <algorithm>

namespace port::gfx {

namespace {

bool IsEmpty(const Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// An empty side has to be skipped, not merged: {0,0,0,0} with {10,10,20,20} would otherwise grow
// to {0,0,20,20}.
Rect Union(const Rect& a, const Rect& b) {
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

BaseTexture::BaseTexture(ResourceType type, std::shared_ptr<TextureAccounting> accounting,
                         uint32_t width, uint32_t height, uint32_t usage, Format format, Pool pool)
    : type_(type),
      accounting_(std::move(accounting)),
      width_(width),
      height_(height),
      usage_(usage),
      format_(format),
      pool_(pool) {
    // Render targets keep their pixels on the GPU only; everything else is managed here.
    if (!IsRenderTarget())
        pixels_.assign(size_t(width) * height * FaceCount(), 0);
    MarkAllDirty();
    accounting_->textures += 1;
    // Counted only after pixels_ has its size; the destructor subtracts the same sum, which is 0
    // for a render target.
    accounting_->systemBytes += SystemBytes();
}

BaseTexture::~BaseTexture() {
    accounting_->textures -= 1;
    accounting_->systemBytes -= SystemBytes();
}

uint64_t BaseTexture::SystemBytes() const {
    return uint64_t(pixels_.size()) * 4;
}

Result BaseTexture::LockFace(uint32_t face, uint32_t level, LockedRect& out, const Rect* rect,
                             uint32_t flags) {
    out = LockedRect{};
    if (IsRenderTarget() || level != 0 || face >= FaceCount())
        return Result::InvalidCall;
    Rect r{0, 0, int32_t(width_), int32_t(height_)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            IsEmpty(*rect)) {
            return Result::InvalidCall;
        }
        r = *rect;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // One lock at a time for the whole texture, not one per face. The mutex is released on return,
    // so lockedFace_ is what marks the pixels as in use until UnlockFace.
    if (lockedFace_ >= 0)
        return Result::InvalidCall;
    lockedFace_ = int(face);
    lockReadOnly_ = (flags & lock::ReadOnly) != 0;
    lockRect_ = r;
    // With width 64, a rectangle at left 3, top 2 starts 2 * 64 + 3 = 131 pixels into the face.
    // The pitch stays the full texture width, counted in pixels.
    out.bits = FacePixels(face) + size_t(r.top) * width_ + r.left;
    out.pitch = int32_t(width_);
    return Result::Ok;
}

Result BaseTexture::UnlockFace(uint32_t face, uint32_t level) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (level != 0 || lockedFace_ != int(face))
        return Result::InvalidCall;
    // The whole locked rectangle counts as changed, whatever was written; a read-only lock causes
    // no new upload.
    if (!lockReadOnly_) {
        dirty_[face] = Union(dirty_[face], lockRect_);
        version_.fetch_add(1, std::memory_order_release);
    }
    lockedFace_ = -1;
    return Result::Ok;
}

BaseTexture::UploadAccess BaseTexture::AcquireForUpload() {
    std::unique_lock<std::mutex> guard(mutex_);
    // The holder of a lock writes without the mutex, so no upload may read now: the access object
    // is returned without owning the mutex.
    if (lockedFace_ >= 0)
        guard.unlock();
    return UploadAccess(this, std::move(guard));
}

// Takes no lock itself and relies on the mutex held by this access. It clears all faces together,
// so each dirty one must be uploaded first.
void BaseTexture::UploadAccess::MarkUploaded() {
    for (Rect& r : texture_->dirty_)
        r = Rect{};
}

void BaseTexture::MarkAllDirty() {
    // The mutex is not recursive, so calling this while holding an upload access on the same
    // thread would deadlock.
    std::lock_guard<std::mutex> guard(mutex_);
    for (uint32_t f = 0; f < FaceCount(); ++f) {
        dirty_[f] = Rect{0, 0, int32_t(width_), int32_t(height_)};
    }
}

std::shared_ptr<Texture> Texture::Create(std::shared_ptr<TextureAccounting> accounting,
                                         uint32_t width, uint32_t height, uint32_t usage,
                                         Format format, Pool pool) {
    return std::shared_ptr<Texture>(new Texture(ResourceType::Texture, std::move(accounting), width,
                                                height, usage, format, pool));
}

std::shared_ptr<CubeTexture> CubeTexture::Create(std::shared_ptr<TextureAccounting> accounting,
                                                 uint32_t edge, uint32_t usage, Format format,
                                                 Pool pool) {
    return std::shared_ptr<CubeTexture>(new CubeTexture(
        ResourceType::CubeTexture, std::move(accounting), edge, edge, usage, format, pool));
}

}  // namespace port::gfx
