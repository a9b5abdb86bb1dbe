#include "core/render/texture_tracker.h"

#include "core/assets/animated_texture.h"
#include "core/render/proxy_texture.h"
#include "core/render/surface_texture.h"
#include "core/settings/settings.h"

namespace KS50 {

namespace {

std::int32_t GetTextureBytes(const std::shared_ptr<TTexture>& texture) {
    auto surface = AssetCastToSurfaceTexture(texture);
    if (!surface) {
        return 0;
    }
    int width = 0;
    int height = 0;
    surface->GetTextureSize(&width, &height);
    return std::int32_t(std::int64_t(width) * height * 4);
}

}  // namespace

TTextureTracker* TTextureTracker::Instance() {
    static TTextureTracker instance;
    return &instance;
}

std::shared_ptr<TTexture> ResolveTrackedTexture(const std::shared_ptr<TTexture>& texture) {
    if (AssetCastToSurfaceTexture(texture)) {
        return texture;
    }
    std::shared_ptr<TTexture> drawn = texture;
    if (auto animated = AssetCastToAnimatedTexture(texture)) {
        drawn = animated->GetCurrentFrameTexture();
    }
    if (auto proxy = AssetCastToProxyTexture(drawn)) {
        return proxy->GetSource();
    }
    return nullptr;
}

void TTextureTracker::BeginFrame() {
    // Made once: a frame allocates nothing once warm, not even the setting's key.
    static const TString kCapacitySetting("virtualvram");
    static const TString kUnset;
    const std::int32_t capacity = TSettings::Get(kCapacitySetting, kUnset).ToInt();
    if (capacity != capacity_) {
        capacity_ = capacity;
        Reset();
    }
    bytesThisFrame_ = 0;
}

void TTextureTracker::Reset() {
    residentBytes_ = 0;
    recency_.clear();
    index_.clear();
}

void TTextureTracker::Touch(const std::shared_ptr<TTexture>& texture) {
    if (!texture) {
        return;
    }
    const std::shared_ptr<TTexture> resolved = ResolveTrackedTexture(texture);
    const std::weak_ptr<TTexture> key = resolved;
    auto found = index_.find(key);
    if (found != index_.end()) {
        if (std::next(found->second) != recency_.end()) {
            // The size is taken again; the resident total follows it, so a texture that grew
            // or shrank cannot leave the total wrong for ever.
            const std::int32_t size = GetTextureBytes(resolved);
            residentBytes_ += size - found->second->second;
            recency_.erase(found->second);
            recency_.emplace_back(key, size);
            found->second = std::prev(recency_.end());
        }
        return;
    }
    const std::int32_t size = GetTextureBytes(resolved);
    bytesThisFrame_ += size;
    if (size > capacity_) {
        // It could not stay even alone: everything resident is pushed out, this one too,
        // without a node made only to be thrown away (a frame with no simulated memory touches
        // textures at every flush).
        Reset();
        return;
    }
    recency_.emplace_back(key, size);
    index_[key] = std::prev(recency_.end());
    residentBytes_ += size;
    while (residentBytes_ > capacity_ && !recency_.empty()) {
        const TEntry& oldest = recency_.front();
        index_.erase(oldest.first);
        residentBytes_ -= oldest.second;
        recency_.pop_front();
    }
}

}  // namespace KS50
