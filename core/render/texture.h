// TTexture: the base of every texture the framework draws (surface, null, proxy and animated
// textures), and TDrawParams, the parameters of one textured 2D draw.
#pragma once

#include <cstdint>
#include <memory>

#include "core/assets/asset.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/render/rect.h"
#include "core/render/texture_data.h"
#include "core/text/string.h"

namespace KS50 {

class TMutex;

// Draw flags of TDrawParams.
enum : std::int32_t {
    kDrawMirrorX = 0x01,
    kDrawMirrorY = 0x02,
    kDrawSourceRect = 0x04,
    kDrawHotSpot = 0x08,        // the hot spot goes to the origin (else the quad is centred)
    kDrawMirrorInPlace = 0x10,  // mirror within the quad's own rectangle, not about the origin
    kDrawSourceRotated = 0x20,  // the source rectangle lies turned by 90 degrees
};

struct TDrawParams {
    // Identity, scaled when scale is not exactly 1, translated to the position.
    TDrawParams(const TVec2& position, float alpha, float scale, std::int32_t flags);

    TMat3 transform;
    TVec2 hotSpot;
    TVec4 tint{1.0f, 1.0f, 1.0f, 1.0f};
    float alpha;
    TRect sourceRect;
    std::int32_t flags;
    std::int32_t blendMode = -1;  // -1 keeps the current one
};

class TTexture : public TAsset {
public:
    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TTexture::ClassId); }
    const char* GetClassName() const override { return "TTexture"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAsset::IsKindOf(id);
    }

    virtual void Draw(const TDrawParams& params) = 0;
    // Draws at (x, y) turned by angle, between Begin2d and End2d only.
    virtual void DrawSprite(float x, float y, float alpha, float scale, float angle,
                            std::int32_t flags);
    // Copies a rectangle (null: all) of this texture into the target at (x, y).
    virtual void CopyPixels(int x, int y, const TRect* sourceRect,
                            const std::shared_ptr<TTexture>& target) = 0;
    // 32-bit BGRA pixels, pitch in pixels; the renderer mutex is held until Unlock.
    virtual bool Lock(std::uint32_t** pixels, int* pitch, int mode) = 0;
    virtual void Unlock() = 0;
    virtual bool IsLocked() { return false; }
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual TString GetName() = 0;
    // Lives in system memory only and cannot be drawn.
    virtual bool IsSlow() = 0;
    virtual bool IsRenderTarget() = 0;
    virtual bool HasAlpha() = 0;
    virtual void Clear() = 0;
    virtual bool Save(const TString& fileName, float quality) = 0;
    // The quad's corners after the params' transform, and the texture coordinates of
    // its top-left and bottom-right over the texture's own image (uv may be null).
    virtual void GetQuadCorners(const TDrawParams& params, TVec2 corners[4], TVec2* uv);
    virtual bool IsRotated() { return false; }
    virtual bool IsNoRotate() { return false; }
    // True when the texture fills only a window of a larger device texture.
    virtual bool GetSourceRect(TTexCoordWindow* window, bool* rotated) = 0;
    // How many device textures have held this texture's pixels so far (0: none of its own). A
    // device reset puts a new, cleared one in place of a texture made empty, so whoever writes
    // such a texture's pixels writes them again when this changes.
    virtual std::uint32_t GetDeviceTextureCount() { return 0; }

    // The registered texture of that exact name, else a new surface texture queued for loading;
    // empty when the name resolves to no image file.
    static std::shared_ptr<TTexture> Get(const TString& name);
    static std::shared_ptr<TTexture> Find(const TString& name);
    static std::shared_ptr<TTexture> FindAsTexture(const TString& name);
    // Colour from the first image, alpha from the second's red channel.
    static std::shared_ptr<TTexture> GetWithMask(const TString& name, const TString& maskName);
    // An empty surface texture, registered under an unnamed key and cleared; empty on failure.
    static std::shared_ptr<TTexture> CreateEmpty(int width, int height, bool alpha, int kind);
};

using TTexturePtr = std::shared_ptr<TTexture>;

std::shared_ptr<TTexture> AssetCastToTexture(const std::shared_ptr<TAsset>& asset);

// While on, every draw mirrors within its own rectangle (the setting noflipcenter).
void EnableNoFlipCenter();
bool IsNoFlipCenter();
// Sets the switch either way (tests; a settings reaction that turns it off again).
void SetNoFlipCenter(bool on);
// The largest texture side: 2048.
int GetMaxTextureSize();

// The renderer's mutex, which serialises all texture device work between the main thread and
// the loader thread (recursive). A process-wide stand-in serves while there is no renderer.
TMutex& GetRendererMutex();

}  // namespace KS50
