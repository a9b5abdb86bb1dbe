/*
 * Lets a rectangle inside a larger texture be used as a texture of its own. Create records the
 * rectangle both in source pixels and as fractions of the surface's size. Draw uses the pixels: it
 * moves the request into the source's coordinates and passes it on. GetSourceRect hands out the
 * fractions to callers that map texture coordinates themselves.
 */
#include "core/render/proxy_texture.h"

#include "core/assets/asset_manager.h"
#include "core/render/surface_texture.h"

namespace KS50 {

std::shared_ptr<TProxyTexture> TProxyTexture::Create(const TString& name, const TRect& rect,
                                                     const std::shared_ptr<TTexture>& source,
                                                     bool rotated) {
    if (!source) {
        return nullptr;
    }
    auto proxy = std::make_shared<TProxyTexture>();
    const int question = name.FindChar('?');
    // Only the part from the question mark on is searched, so "leaf?norotate" sets the flag and
    // "norotate/leaf" does not.
    proxy->noRotate_ = question >= 0 && name.Substring(question).Find("norotate") >= 0;
    proxy->source_ = source;
    proxy->rect_ = rect;
    int width = 0;
    int height = 0;
    if (auto surface = AssetCastToSurfaceTexture(source)) {
        surface->GetTextureSize(&width, &height);
    }
    // A source without a device texture gives an empty window rather than a division by 0.
    if (width > 0 && height > 0) {
        // For example, the rectangle (128, 0, 256, 64) on a 512 x 256 surface gives offsets 0.25
        // and 0 and scales 0.25 and 0.25.
        proxy->window_.offsetU = float(rect.left) / float(width);
        proxy->window_.offsetV = float(rect.top) / float(height);
        proxy->window_.scaleU = float(rect.right - rect.left) / float(width);
        proxy->window_.scaleV = float(rect.bottom - rect.top) / float(height);
    } else {
        proxy->window_ = TTexCoordWindow{0.0f, 0.0f, 0.0f, 0.0f};
    }
    proxy->rotated_ = rotated;
    // Without an asset manager the proxy is still returned and usable, but no lookup by name will
    // find it.
    if (TAssetManager* manager = TAssetManager::Get()) {
        manager->RegisterAsset(name, proxy, true);
    }
    proxy->name_ = name;
    proxy->SetLoadState(kAssetLoaded);
    return proxy;
}

int TProxyTexture::GetWidth() {
    // The rectangle is measured as the image lies in the source, so a turned one of 64 x 32
    // reports 32 x 64.
    return rotated_ ? rect_.bottom - rect_.top : rect_.right - rect_.left;
}

int TProxyTexture::GetHeight() {
    return rotated_ ? rect_.right - rect_.left : rect_.bottom - rect_.top;
}

void TProxyTexture::GetQuadCorners(const TDrawParams& params, TVec2 corners[4], TVec2* uv) {
    if (!rotated_) {
        TTexture::GetQuadCorners(params, corners, uv);
        return;
    }
    TDrawParams turned = params;
    turned.flags |= kDrawSourceRotated;
    TTexture::GetQuadCorners(turned, corners, uv);
}

bool TProxyTexture::GetSourceRect(TTexCoordWindow* window, bool* rotated) {
    *window = window_;
    *rotated = rotated_;
    return true;
}

void TProxyTexture::Draw(const TDrawParams& params) {
    TDrawParams copy = params;
    if (copy.flags & kDrawSourceRect) {
        // The request is relative to the unturned image, so its axes are exchanged before the
        // offset is added. With a turned proxy at (100, 50), a request of (0, 0, 10, 20) becomes
        // (0, 0, 20, 10) and then (100, 50, 120, 60).
        if (rotated_) {
            std::swap(copy.sourceRect.left, copy.sourceRect.top);
            std::swap(copy.sourceRect.right, copy.sourceRect.bottom);
        }
        copy.sourceRect.left += rect_.left;
        copy.sourceRect.right += rect_.left;
        copy.sourceRect.top += rect_.top;
        copy.sourceRect.bottom += rect_.top;
    } else {
        copy.sourceRect = rect_;
    }
    copy.flags |= kDrawSourceRect;
    if (rotated_) {
        copy.flags |= kDrawSourceRotated;
    }
    source_->Draw(copy);
}

std::shared_ptr<TProxyTexture> AssetCastToProxyTexture(const std::shared_ptr<TAsset>& asset) {
    return AssetCast<TProxyTexture>(asset);
}

}  // namespace KS50
