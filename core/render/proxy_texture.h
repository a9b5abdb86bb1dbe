// TProxyTexture: stands for a rectangle of another texture (an atlas page, an animation sheet),
// possibly turned by 90 degrees. It has no pixels; it is registered under the image's name so
// that every later lookup of that name finds the proxy instead of loading the image file.
#pragma once

#include <memory>

#include "core/render/texture.h"

namespace KS50 {

class TProxyTexture : public TTexture {
public:
    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TProxyTexture::ClassId);
    }
    const char* GetClassName() const override { return "TProxyTexture"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TTexture::IsKindOf(id);
    }

    // Registered under the name with and without its options, in load state "loaded"; empty for
    // an empty source (which must be a surface texture).
    static std::shared_ptr<TProxyTexture> Create(const TString& name, const TRect& rect,
                                                 const std::shared_ptr<TTexture>& source,
                                                 bool rotated);

    const std::shared_ptr<TTexture>& GetSource() const { return source_; }
    const TRect& GetRect() const { return rect_; }

    void Draw(const TDrawParams& params) override;
    void CopyPixels(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
    bool Lock(std::uint32_t**, int*, int) override { return false; }
    void Unlock() override {}
    int GetWidth() override;
    int GetHeight() override;
    TString GetName() override { return name_; }
    bool IsSlow() override { return source_->IsSlow(); }
    bool IsRenderTarget() override { return source_->IsRenderTarget(); }
    bool HasAlpha() override { return source_->HasAlpha(); }
    void Clear() override {}
    bool Save(const TString&, float) override { return false; }
    void GetQuadCorners(const TDrawParams& params, TVec2 corners[4], TVec2* uv) override;
    bool IsRotated() override { return rotated_; }
    bool IsNoRotate() override { return noRotate_; }
    bool GetSourceRect(TTexCoordWindow* window, bool* rotated) override;

private:
    std::shared_ptr<TTexture> source_;
    TTexCoordWindow window_;
    TRect rect_;
    bool rotated_ = false;
    bool noRotate_ = false;
    TString name_;
};

std::shared_ptr<TProxyTexture> AssetCastToProxyTexture(const std::shared_ptr<TAsset>& asset);

}  // namespace KS50
