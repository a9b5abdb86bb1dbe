// TTextureTracker: measures texture thrash, the bytes that would have to be brought into video
// memory each frame if the card had only `virtualvram` bytes of it. It simulates that memory
// holding the most recently used textures; drawing is not affected.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>

namespace KS50 {

class TTexture;

class TTextureTracker {
public:
    static TTextureTracker* Instance();

    TTextureTracker() = default;
    virtual ~TTextureTracker() = default;
    TTextureTracker(const TTextureTracker&) = delete;
    TTextureTracker& operator=(const TTextureTracker&) = delete;

    // Reads the capacity from `virtualvram` (emptying the simulation when it changed) and
    // starts counting a new frame.
    virtual void BeginFrame();
    // The texture was sent to the device: counted when it was not resident.
    virtual void Touch(const std::shared_ptr<TTexture>& texture);
    // Bytes counted since the frame started.
    virtual std::int32_t GetThrash() const { return bytesThisFrame_; }
    virtual void Reset();

    std::int32_t GetResidentBytes() const { return residentBytes_; }
    std::int32_t GetCapacity() const { return capacity_; }

private:
    using TEntry = std::pair<std::weak_ptr<TTexture>, std::int32_t>;
    using TOrder = std::owner_less<std::weak_ptr<TTexture>>;

    std::list<TEntry> recency_;  // least recently used first
    std::map<std::weak_ptr<TTexture>, std::list<TEntry>::iterator, TOrder> index_;
    std::int32_t residentBytes_ = 0;
    std::int32_t capacity_ = 0;
    std::int32_t bytesThisFrame_ = 0;
};

// The texture that occupies memory for a drawn texture: a surface texture itself, a proxy's
// source, an animated texture's current frame resolved in the same way; anything else none.
std::shared_ptr<TTexture> ResolveTrackedTexture(const std::shared_ptr<TTexture>& texture);

}  // namespace KS50
