// The device side of the renderer's textures: which graphics-device texture a framework
// texture stands for.
#pragma once

#include <memory>

#include "port/gfx/texture.h"

namespace KS50 {

class TTexture;

// The device texture that drawing with `texture` samples (null: none, draws white).
std::shared_ptr<port::gfx::Texture> DeviceTextureOf(const std::shared_ptr<TTexture>& texture);

// The device texture of a render-target texture (a surface texture whose device data is a
// render target); null for every other texture.
std::shared_ptr<port::gfx::Texture> DeviceRenderTargetOf(const std::shared_ptr<TTexture>& texture);

// The allocated size of a texture's device data (it may exceed the texture's own size).
void DeviceTextureSize(const TTexture& texture, int& width, int& height);

}  // namespace KS50
