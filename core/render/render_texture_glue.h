// What the renderer asks of textures, in one place. The renderer holds textures only through
// shared pointers; these are the few questions its draw path puts to them.
#pragma once

#include <cstdint>
#include <memory>

namespace KS50 {

class TTexture;

// The texture a pass binds for the texture an effect names: loaded now when it was not yet,
// none for a slow texture (one that lives outside video memory).
std::shared_ptr<TTexture> TextureForDraw(const std::shared_ptr<TTexture>& texture);

// The texture the device will sample when `bind` is bound: a proxy's underlying texture, or
// the texture itself. An animated texture first replaces `bind` by its current frame.
std::shared_ptr<TTexture> ResolveRealTexture(std::shared_ptr<TTexture>& bind);

bool IsRenderTargetTexture(const TTexture& texture);
int TextureWidth(const TTexture& texture);
int TextureHeight(const TTexture& texture);

// Locks the pixels for writing (32-bit BGRA, pitch in pixels); false when that fails.
bool LockTexturePixels(TTexture& texture, uint32_t*& bits, int& pitch);
void UnlockTexturePixels(TTexture& texture);

// Frame start and shutdown of the texture tracker.
void TrackerFrameStart();
void TrackerEmpty();

}  // namespace KS50
