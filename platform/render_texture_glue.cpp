// Until the texture classes join the renderer, no framework texture has device data.
#include "platform/render_texture_glue.h"

namespace KS50 {

std::shared_ptr<port::gfx::Texture> DeviceTextureOf(const std::shared_ptr<TTexture>&) {
    return nullptr;
}

std::shared_ptr<port::gfx::Texture> DeviceRenderTargetOf(const std::shared_ptr<TTexture>&) {
    return nullptr;
}

void DeviceTextureSize(const TTexture&, int& width, int& height) {
    width = height = 0;
}

}  // namespace KS50
