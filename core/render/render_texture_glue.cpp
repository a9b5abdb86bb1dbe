// Until the texture classes join the renderer, no texture reaches the device: every pass
// draws untextured (white), and fills into textures write nothing.
#include "core/render/render_texture_glue.h"

namespace KS50 {

std::shared_ptr<TTexture> TextureForDraw(const std::shared_ptr<TTexture>& texture) {
    return texture;
}

std::shared_ptr<TTexture> ResolveRealTexture(std::shared_ptr<TTexture>& bind) {
    return bind;
}

bool IsRenderTargetTexture(const TTexture&) {
    return false;
}

int TextureWidth(const TTexture&) {
    return 0;
}

int TextureHeight(const TTexture&) {
    return 0;
}

bool LockTexturePixels(TTexture&, uint32_t*&, int&) {
    return false;
}

void UnlockTexturePixels(TTexture&) {}

void TrackerFrameStart() {}

void TrackerEmpty() {}

}  // namespace KS50
