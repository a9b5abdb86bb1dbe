// The renderer's questions to textures, answered by the texture classes.
#include "core/render/render_texture_glue.h"

#include "core/assets/animated_texture.h"
#include "core/render/proxy_texture.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/render/texture_tracker.h"

namespace KS50 {

// Loading is requested before the slow test, so the answer reflects the texture's state after that
// attempt. Null means there is nothing to draw with yet.
std::shared_ptr<TTexture> TextureForDraw(const std::shared_ptr<TTexture>& texture) {
    if (!texture) {
        return nullptr;
    }
    texture->EnsureLoaded();
    if (texture->IsSlow()) {
        return nullptr;
    }
    return texture;
}

// Changes the caller's `bind` as well: an animation is replaced by its current frame. That step
// comes first because the frame may itself be a proxy. For a proxy, `bind` keeps the proxy, with
// its window, while the return value is the texture that holds the pixels.
std::shared_ptr<TTexture> ResolveRealTexture(std::shared_ptr<TTexture>& bind) {
    if (auto animated = AssetCastToAnimatedTexture(bind)) {
        bind = animated->GetCurrentFrameTexture();
    }
    if (auto proxy = AssetCastToProxyTexture(bind)) {
        return proxy->GetSource();
    }
    return bind;
}

bool IsRenderTargetTexture(const TTexture& texture) {
    // The cast is needed because the texture's query methods are not const.
    return const_cast<TTexture&>(texture).IsRenderTarget();
}

int TextureWidth(const TTexture& texture) {
    return const_cast<TTexture&>(texture).GetWidth();
}

int TextureHeight(const TTexture& texture) {
    return const_cast<TTexture&>(texture).GetHeight();
}

// Use `bits` and `pitch` only when this returns true; a proxy, for one, always refuses the lock.
bool LockTexturePixels(TTexture& texture, uint32_t*& bits, int& pitch) {
    return texture.Lock(&bits, &pitch, kLockReadWrite);
}

void UnlockTexturePixels(TTexture& texture) {
    texture.Unlock();
}

void TrackerFrameStart() {
    TTextureTracker::Instance()->BeginFrame();
}

void TrackerEmpty() {
    TTextureTracker::Instance()->Reset();
}

}  // namespace KS50
