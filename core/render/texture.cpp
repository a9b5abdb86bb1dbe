/*
 * Holds what textures have in common: placing a sprite's quad, looking textures up by name, and
 * reaching the renderer mutex. DrawSprite packs position, scale and angle into draw parameters and
 * hands them to the virtual Draw, and an implementation can call GetQuadCorners to turn them into
 * corners and texture coordinates. Lookups go to the asset manager first and fall back on the
 * surface texture factories. The mirroring switch is one atomic flag shared by the whole process.
 */
#include "core/render/texture.h"

#include <atomic>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/settings/settings_flag.h"
#include "core/thread/mutex.h"

namespace KS50 {

namespace {

constexpr int kMaxTextureSide = 2048;

std::atomic<bool> gNoFlipCenter{false};

// Exchanging x alone between two diagonal corners mirrors the quad sideways and leaves each
// corner's y as it was.
void SwapX(TVec2& a, TVec2& b) {
    std::swap(a.x, b.x);
}
void SwapY(TVec2& a, TVec2& b) {
    std::swap(a.y, b.y);
}

}  // namespace

TDrawParams::TDrawParams(const TVec2& position, float alphaValue, float scale,
                         std::int32_t drawFlags)
    : alpha(alphaValue), flags(drawFlags) {
    if (scale != 1.0f) {
        transform.Scale(scale);
    }
    // The position is written straight into the translation row after scaling, so it is not scaled
    // itself: position 10 with scale 2 still lands at 10.
    transform.m[2][0] = position.x;
    transform.m[2][1] = position.y;
    transform.m[2][2] = 1.0f;
}

// Lays the quad out around the origin, mirrors it, and only then applies the transform, so
// mirroring happens in the sprite's own axes. Without a hot spot a 100 by 50 image spans -50 to 50
// and -25 to 25.
void TTexture::GetQuadCorners(const TDrawParams& params, TVec2 corners[4], TVec2* uv) {
    const int flags = params.flags;
    TRect rect(0, 0, GetWidth(), GetHeight());
    float w = float(rect.right);
    float h = float(rect.bottom);
    if (flags & kDrawSourceRect) {
        rect = params.sourceRect;
        w = float(rect.right - rect.left);
        h = float(rect.bottom - rect.top);
        // A turned source of 30 by 80 is drawn 80 wide and 30 high.
        if (flags & kDrawSourceRotated) {
            std::swap(w, h);
        }
    }
    const TVec2 s = (flags & kDrawHotSpot) ? TVec2(-params.hotSpot.x, -params.hotSpot.y)
                                           : TVec2(-w / 2.0f, -h / 2.0f);
    const TVec2 topLeft = s;
    const TVec2 topRight(s.x + w, s.y);
    const TVec2 bottomRight(s.x + w, s.y + h);
    const TVec2 bottomLeft(s.x, s.y + h);
    // Only the corner order changes for a turned source: the first corner, which belongs to the
    // source's top left, now sits at the quad's top right.
    if (flags & kDrawSourceRotated) {
        corners[0] = topRight;
        corners[1] = bottomRight;
        corners[2] = bottomLeft;
        corners[3] = topLeft;
    } else {
        corners[0] = topLeft;
        corners[1] = topRight;
        corners[2] = bottomRight;
        corners[3] = bottomLeft;
    }
    // With a hot spot at x 10, a 100 wide quad spans -10 to 90. Mirroring in place keeps that span
    // and exchanges the sides, while mirroring about the origin moves it to -90 to 10. For a
    // centred quad both give the same corners.
    if ((flags & kDrawMirrorInPlace) || IsNoFlipCenter()) {
        if (flags & kDrawMirrorY) {
            SwapY(corners[0], corners[2]);
            SwapY(corners[1], corners[3]);
        }
        if (flags & kDrawMirrorX) {
            SwapX(corners[0], corners[2]);
            SwapX(corners[1], corners[3]);
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            if (flags & kDrawMirrorY) {
                corners[i].y = -corners[i].y;
            }
            if (flags & kDrawMirrorX) {
                corners[i].x = -corners[i].x;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        corners[i] = params.transform.TransformPoint(corners[i]);
    }
    // Coordinates are fractions of the image, not of the device texture. In a 128 wide image a
    // source from 32 to 96 gives 0.25 and 0.75.
    if (uv != nullptr) {
        const float width = float(GetWidth());
        const float height = float(GetHeight());
        uv[0] = TVec2(float(rect.left) / width, float(rect.top) / height);
        uv[1] = TVec2(float(rect.right) / width, float(rect.bottom) / height);
    }
}

void TTexture::DrawSprite(float x, float y, float alpha, float scale, float angle,
                          std::int32_t flags) {
    TRenderer* renderer = TRenderer::Get();
    if (renderer == nullptr || !renderer->IsIn2d()) {
        return;
    }
    TDrawParams params(TVec2(x, y), alpha, scale, flags);
    static const TString kFixDrawSprite("fixdrawsprite");
    // The setting is looked up on each call, so a change takes effect at the next sprite. It
    // forces blend mode 0 in place of -1, which would keep the current one.
    if (settings_flag(kFixDrawSprite)) {
        params.blendMode = 0;
    }
    // Turning by nothing leaves the matrix as it is.
    if (angle != 0.0f) {
        params.transform.Rotate(angle);
    }
    Draw(params);
}

std::shared_ptr<TTexture> AssetCastToTexture(const std::shared_ptr<TAsset>& asset) {
    return AssetCast<TTexture>(asset);
}

std::shared_ptr<TTexture> TTexture::Find(const TString& name) {
    TAssetManager* manager = TAssetManager::Get();
    if (manager == nullptr) {
        return nullptr;
    }
    // An asset of another class under this name gives an empty result, the same as no asset at
    // all.
    return AssetCastToTexture(manager->FindAsset(name));
}

std::shared_ptr<TTexture> TTexture::FindAsTexture(const TString& name) {
    return Find(name);
}

std::shared_ptr<TTexture> TTexture::Get(const TString& name) {
    if (std::shared_ptr<TTexture> found = Find(name)) {
        return found;
    }
    if (std::shared_ptr<TTexture> made = TSurfaceTexture::Create(name, false)) {
        return made;
    }
    // The loader thread may have registered an atlas image under the name since our look:
    // then no picture is made under it, and the atlas image is the answer.
    return Find(name);
}

std::shared_ptr<TTexture> TTexture::GetWithMask(const TString& name, const TString& maskName) {
    // Passing false for the wait means the caller gets the texture before its images are read.
    return TSurfaceTexture::CreateMasked(name, maskName, false);
}

std::shared_ptr<TTexture> TTexture::CreateEmpty(int width, int height, bool alpha, int kind) {
    return TSurfaceTexture::CreateEmpty(width, height, alpha, kind, false, true);
}

void EnableNoFlipCenter() {
    SetNoFlipCenter(true);
}

void SetNoFlipCenter(bool on) {
    gNoFlipCenter.store(on);
}

bool IsNoFlipCenter() {
    return gNoFlipCenter.load();
}

int GetMaxTextureSize() {
    return kMaxTextureSide;
}

// The result can change when a renderer comes or goes. Whoever locks it must keep the reference
// and unlock that one, not ask again.
TMutex& GetRendererMutex() {
    if (TRendererData* data = TRendererData::Get()) {
        return data->mutex;
    }
    return TLoader::StandInRendererLock();
}

}  // namespace KS50
