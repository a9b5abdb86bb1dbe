// TDxTextureData: texture data on the graphics device. Pixels live in the device's managed
// storage in system memory, so the loader thread can create, lock and fill textures without
// touching the graphics API; the render thread uploads them at the next draw.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/texture_data.h"
#include "port/gfx/texture.h"

namespace KS50 {

class TDxTextureData : public TTextureData {
public:
    TDxTextureData() = default;
    ~TDxTextureData() override;

    void ReleaseDeviceObjects() override;
    void Restore() override;
    bool SetPixels(int width, int height, const std::uint32_t* pixels) override;
    bool Create(int width, int height, bool clear) override;
    void CopyPixels(int x, int y, const TRect* rect,
                    const std::shared_ptr<TTexture>& target) override;
    void Clear() override;
    bool Lock(std::uint32_t** pixels, int* pitch, int mode) override;
    void Unlock() override;
    bool HasDeviceTexture() const override { return texture_ != nullptr; }

    // The device texture (null when there is none); what drawing with this texture samples.
    const std::shared_ptr<port::gfx::Texture>& GetDeviceTexture() const { return texture_; }
    int GetLevelCount() const { return levelCount_; }

private:
    enum class TLocked { None, Texture, Offscreen, Buffer };

    bool LockRenderTarget(std::uint32_t** pixels, int* pitch);

    std::shared_ptr<port::gfx::Texture> texture_;
    int levelCount_ = 0;
    std::vector<std::uint32_t> conversion_;
    bool readOnly_ = false;
    // The system-memory copy that render targets are read through.
    std::shared_ptr<port::gfx::Texture> offscreen_;
    TLocked locked_ = TLocked::None;
};

// Makes a device texture (under the renderer mutex); null without a device or on failure.
std::shared_ptr<port::gfx::Texture> CreateDeviceTexture(int width, int height, std::uint32_t format,
                                                        bool mipmap, bool slow, bool dynamic,
                                                        bool renderTarget);

// Called before the log line of a device texture call that ran out of video memory (null:
// nothing but the log line).
using TOutOfVideoMemoryHandler = void (*)();
void SetTextureOutOfVideoMemoryHandler(TOutOfVideoMemoryHandler handler);

// Converts and writes BGRA pixels into level 0 of a device texture.
bool UploadPixels(port::gfx::Texture& texture, int width, int height, bool alpha, bool dynamic,
                  const std::uint32_t* pixels);

}  // namespace KS50
