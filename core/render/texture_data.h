// TTextureData: the storage behind a surface texture: the image's size and flags, its name and
// mask name, and the device texture holding its pixels. The device side (platform layer)
// implements the abstract operations; the core makes instances through the installed factory.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/text/string.h"

namespace KS50 {

class TTexture;
struct TRect;

// Where a texture's own image lies inside the device texture that holds it: (offset u, offset
// v, scale u, scale v). A coordinate (u, v) over the image maps to (offset u + u x scale u,
// offset v + v x scale v).
struct TTexCoordWindow {
    float offsetU = 0.0f;
    float offsetV = 0.0f;
    float scaleU = 1.0f;
    float scaleV = 1.0f;
};

// Lock modes shared by every texture kind.
enum : int {
    kLockReadWrite = 0,
    kLockReadOnly = 1,
    kLockDiscard = 2,  // the caller rewrites everything; the old contents may be dropped
};

// Flags of the first byte, then of the second byte shifted up by 8.
enum TTextureDataFlag : std::uint16_t {
    kTexSubRect = 0x01,
    kTexRenderTarget = 0x02,
    kTexAlpha = 0x04,
    kTexAlphaFromImage = 0x08,
    kTexMipmap = 0x10,
    kTexSlow = 0x20,
    kTexDynamic = 0x40,
    kTexKeepPixels = 0x80,
    kTexCreatedEmpty = 0x100,
    kTexLocked = 0x200,
    kTexNoRotate = 0x400,
};

class TTextureData {
public:
    TTextureData() = default;
    TTextureData(const TTextureData&) = delete;
    TTextureData& operator=(const TTextureData&) = delete;
    virtual ~TTextureData();

    // Drops the device objects (device lost or destroyed).
    virtual void ReleaseDeviceObjects() = 0;
    // Rebuilds what it can after a device reset: unnamed textures and textures with kept pixels.
    virtual void Restore() = 0;
    // Uploads 32-bit BGRA pixels (pitch = width); false without a device texture.
    virtual bool SetPixels(int width, int height, const std::uint32_t* pixels) = 0;
    // Makes the device texture for an image of this size; true without making anything while
    // the device is lost (Restore makes it later).
    virtual bool Create(int width, int height, bool clear) = 0;
    // Copies a rectangle (null: the whole image) unchanged into the target at (x, y).
    virtual void CopyPixels(int x, int y, const TRect* rect,
                            const std::shared_ptr<TTexture>& target) = 0;
    // Sets every image pixel to 0 (not for render targets).
    virtual void Clear() = 0;
    virtual bool Lock(std::uint32_t** pixels, int* pitch, int mode) = 0;
    virtual void Unlock() = 0;
    virtual void PreLoad() {}
    // PVR images exist only on another platform: logged and refused.
    virtual bool LoadPvr(const TString& colorFile, const TString& alphaFile);
    // False while the device is lost or gone, or when making the texture failed.
    virtual bool HasDeviceTexture() const = 0;
    // How many device textures have been made for this data so far; a new one starts cleared.
    std::uint32_t GetDeviceTextureCount() const { return deviceTextures_.load(); }

    // Reads the named image (options after "?") and an optional mask image into this data and
    // its device texture. Runs on the loader thread.
    bool LoadImage(const TString& name, const TString& maskName);

    bool Has(std::uint16_t flag) const { return (flags_ & flag) != 0; }
    void Set(std::uint16_t flag, bool on = true) {
        flags_ = on ? std::uint16_t(flags_ | flag) : std::uint16_t(flags_ & ~flag);
    }
    std::uint16_t GetFlags() const { return flags_; }

    const TString& GetName() const { return name_; }
    void SetName(const TString& name) { name_ = name; }
    const TString& GetMaskName() const { return maskName_; }
    void SetMaskName(const TString& name) { maskName_ = name; }

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // The device texture's size, which rounding may make larger than the image.
    int GetTextureWidth() const { return textureWidth_; }
    int GetTextureHeight() const { return textureHeight_; }
    const TTexCoordWindow& GetWindow() const { return window_; }
    TTexCoordWindow& Window() { return window_; }

    // The kept decoded pixels and the file whose reader made them (it releases them).
    const std::uint32_t* GetKeptPixels() const { return keptPixels_; }
    void KeepPixels(std::uint8_t* pixels, const TString& fileName);
    void FreeKeptPixels();

protected:
    void SetImageSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void SetTextureSize(int width, int height) {
        textureWidth_ = width;
        textureHeight_ = height;
    }
    void CountDeviceTexture() { deviceTextures_.fetch_add(1); }

private:
    TString name_;
    TString maskName_;
    int width_ = 0;
    int height_ = 0;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    std::uint32_t* keptPixels_ = nullptr;
    TString keptPixelsFile_;
    TTexCoordWindow window_;
    std::uint16_t flags_ = 0;
    std::atomic<std::uint32_t> deviceTextures_{0};
};

// The platform layer installs the maker of its device texture data; without one textures have
// no data (they load nothing and draw nothing).
using TTextureDataFactory = std::unique_ptr<TTextureData> (*)();
void SetTextureDataFactory(TTextureDataFactory factory);
std::unique_ptr<TTextureData> CreateTextureData();

}  // namespace KS50
