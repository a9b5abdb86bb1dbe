// TSurfaceTexture: the texture that owns pixels, loaded from an image file (with an optional
// mask image for its alpha) or created empty (render targets, video frames, atlas pages). Its
// pixels live in the device texture of its texture data. TNullTexture: the one placeholder
// texture that draws nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "core/render/texture.h"
#include "core/render/texture_data.h"

namespace KS50 {

class TMutex;

// Kinds of empty textures.
enum : int {
    kEmptyManaged = 0,
    kEmptyRenderTarget = 1,
    kEmptyDynamic = 2,
    kEmptySlow = 3,
    kEmptyKeepPixels = 4,
    kEmptyKeepPixelsDynamic = 5,
};

class TSurfaceTexture : public TTexture {
public:
    TSurfaceTexture();
    ~TSurfaceTexture() override;

    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TSurfaceTexture::ClassId);
    }
    const char* GetClassName() const override { return "TSurfaceTexture"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TTexture::IsKindOf(id);
    }

    void Release() override;
    void Restore() override;
    bool LoadData() override;
    void Draw(const TDrawParams& params) override;
    void CopyPixels(int x, int y, const TRect* sourceRect,
                    const std::shared_ptr<TTexture>& target) override;
    bool Lock(std::uint32_t** pixels, int* pitch, int mode) override;
    void Unlock() override;
    bool IsLocked() override;
    int GetWidth() override;
    int GetHeight() override;
    TString GetName() override;
    bool IsSlow() override;
    bool IsRenderTarget() override;
    bool HasAlpha() override;
    void Clear() override;
    bool Save(const TString& fileName, float quality) override;
    bool IsNoRotate() override;
    bool GetSourceRect(TTexCoordWindow* window, bool* rotated) override;
    std::uint32_t GetDeviceTextureCount() override {
        return data_ ? data_->GetDeviceTextureCount() : 0;
    }
    // The device texture's size (rounding included); loads first.
    virtual void GetTextureSize(int* width, int* height);
    // Called after every successful load or creation.
    virtual void OnLoaded() {}

    // A texture for an image name (options after "?"), registered and queued for loading
    // (unless "noqueue"); with `wait` loaded now, and empty when that fails.
    static std::shared_ptr<TSurfaceTexture> Create(const TString& name, bool wait);
    static std::shared_ptr<TSurfaceTexture> CreateMasked(const TString& name,
                                                         const TString& maskName, bool wait);
    static std::shared_ptr<TSurfaceTexture> CreateEmpty(int width, int height, bool alpha, int kind,
                                                        bool noRegister, bool clear);
    // A new texture, registered under the name (or an unnamed key) unless `noRegister`.
    static std::shared_ptr<TSurfaceTexture> Allocate(const TString& name, bool noRegister);

    std::shared_ptr<TTexture> GetShared();
    void UpdateSourceRect();

    // The texture data (null when no device texture data is installed).
    TTextureData* GetData() const { return data_.get(); }

    // The registry key of an unnamed texture: "<address in hex>:tex:r".
    TString GetUnnamedKey() const;

private:
    std::unique_ptr<TTextureData> data_;
    // The mutex taken by Lock, given back by Unlock (the renderer may come or go meanwhile).
    TMutex* lockMutex_ = nullptr;
};

class TNullTexture : public TTexture {
public:
    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TNullTexture::ClassId);
    }
    const char* GetClassName() const override { return "TNullTexture"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TTexture::IsKindOf(id);
    }

    // The process-wide null texture (never registered).
    static std::shared_ptr<TNullTexture> Get();

    void Draw(const TDrawParams&) override {}
    void CopyPixels(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
    bool Lock(std::uint32_t**, int*, int) override { return false; }
    void Unlock() override {}
    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
    TString GetName() override { return TString(); }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool HasAlpha() override { return false; }
    void Clear() override {}
    bool Save(const TString&, float) override { return false; }
    bool IsNoRotate() override { return true; }
    bool GetSourceRect(TTexCoordWindow*, bool*) override { return false; }
};

std::shared_ptr<TSurfaceTexture> AssetCastToSurfaceTexture(const std::shared_ptr<TAsset>& asset);

// A surface texture itself; a proxy replaced by its source; anything else empty.
std::shared_ptr<TSurfaceTexture> ResolveSurfaceTexture(const std::shared_ptr<TTexture>& texture);

// Releases a decoded pixel buffer with the release function of the reader that made it, chosen
// by the file name.
void FreeImagePixels(std::uint8_t* pixels, const TString& fileName);

}  // namespace KS50
