// Which device texture a framework texture stands for: the device texture of the surface
// texture behind it (a proxy's source), none for a slow texture.
#include "platform/render_texture_glue.h"

#include "core/render/surface_texture.h"
#include "platform/dx_texture_data.h"

namespace KS50 {

namespace {

TDxTextureData* DeviceDataOf(const std::shared_ptr<TTexture>& texture) {
    std::shared_ptr<TSurfaceTexture> surface = ResolveSurfaceTexture(texture);
    if (!surface) {
        return nullptr;
    }
    return dynamic_cast<TDxTextureData*>(surface->GetData());
}

}  // namespace

std::shared_ptr<port::gfx::Texture> DeviceTextureOf(const std::shared_ptr<TTexture>& texture) {
    TDxTextureData* data = DeviceDataOf(texture);
    if (data == nullptr || data->Has(kTexSlow)) {
        return nullptr;
    }
    return data->GetDeviceTexture();
}

std::shared_ptr<port::gfx::Texture> DeviceRenderTargetOf(const std::shared_ptr<TTexture>& texture) {
    TDxTextureData* data = DeviceDataOf(texture);
    if (data == nullptr || !data->Has(kTexRenderTarget)) {
        return nullptr;
    }
    return data->GetDeviceTexture();
}

void DeviceTextureSize(const TTexture& texture, int& width, int& height) {
    width = height = 0;
    auto surface = AssetCastToSurfaceTexture(const_cast<TTexture&>(texture).GetSharedThis());
    if (surface && surface->GetData() != nullptr) {
        width = surface->GetData()->GetTextureWidth();
        height = surface->GetData()->GetTextureHeight();
    }
}

}  // namespace KS50
