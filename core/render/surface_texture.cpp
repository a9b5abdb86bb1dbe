/*
 * Loads, creates, draws, locks, copies and saves textures whose pixels sit in a texture data
 * object. A factory allocates the texture, registers it with the asset manager unless told not to,
 * then puts names and flags on the data, which LoadData uses later to fetch the image. After a
 * load or creation the source window is recomputed, since the device texture can be larger than
 * the image. Pixel access goes through the renderer mutex: a successful Lock keeps it until
 * Unlock, so the two must be paired on the same thread.
 */
#include "core/render/surface_texture.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/image/image_files.h"
#include "core/model3d/effect_2d.h"
#include "core/model3d/vertex_set.h"
#include "core/render/proxy_texture.h"
#include "core/render/renderer.h"
#include "core/render/texture_loading.h"
#include "core/settings/settings_flag.h"
#include "core/thread/mutex.h"
#include "core/thread/thread_number.h"

namespace KS50 {

namespace {

constexpr const char* kSaveExtensionMessage =
    "TSurfaceTexture::Save only supports .jpg and .png files";

// A match at position 0 counts too, hence the comparison with 0 rather than a plain truth test.
bool Contains(const TString& text, const char* part) {
    return text.Find(part) >= 0;
}

// Read once, at the first draw: culling is a property of the run, not of the frame.
bool SoftwareCulling() {
    static const bool on = settings_flag("softwaretextureculling");
    return on;
}

// Compares the bounding box of the four transformed corners with the clip rectangle. A turned quad
// may therefore be kept although no part of it shows, but a visible one is not dropped. An empty
// clip width turns culling off. The renderer is not tested for null, so the caller must have done
// that.
bool IsCulled(const TVertex2d vertices[4]) {
    TRenderer* renderer = TRenderer::Get();
    TRect clip = renderer->GetClipRect();
    if (!SoftwareCulling() || clip.right <= clip.left) {
        return false;
    }
    const TRect viewport = renderer->GetViewport();
    // Vertices are relative to the viewport's corner, so the clip is moved into the same space.
    // With a viewport starting at x 100, a clip from 100 to 300 becomes 0 to 200.
    clip = TRect(clip.left - viewport.left, clip.top - viewport.top, clip.right - viewport.left,
                 clip.bottom - viewport.top);
    float minX = vertices[0].x, maxX = vertices[0].x;
    float minY = vertices[0].y, maxY = vertices[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, vertices[i].x);
        maxX = std::max(maxX, vertices[i].x);
        minY = std::min(minY, vertices[i].y);
        maxY = std::max(maxY, vertices[i].y);
    }
    // The comparisons are strict: with a right edge of 200, a quad starting at exactly 200 is
    // still drawn and one starting at 201 is skipped.
    return minX > float(clip.right) || maxX < float(clip.left) || minY > float(clip.bottom) ||
           maxY < float(clip.top);
}

}  // namespace

TSurfaceTexture::TSurfaceTexture() : data_(CreateTextureData()) {}

// A texture destroyed while locked is unlocked first, because otherwise the renderer mutex would
// stay held. The data must live until the end, as both the unlock and the name test read it.
TSurfaceTexture::~TSurfaceTexture() {
    if (data_) {
        data_->FreeKeptPixels();
        if (data_->Has(kTexLocked)) {
            Unlock();
        }
        // An unnamed texture is registered under its own address. The key has to go with the
        // object, since a later texture may be given the same address.
        if (data_->GetName().IsEmpty()) {
            if (TAssetManager* manager = TAssetManager::Get()) {
                manager->RemoveAsset(GetUnnamedKey());
            }
        }
    }
    data_.reset();
}

TString TSurfaceTexture::GetUnnamedKey() const {
    // A 64-bit address takes at most 16 hex digits, and with the six characters of the suffix and
    // the terminator that makes 23 bytes, well inside the buffer.
    char key[40];
    std::snprintf(key, sizeof(key), "%" PRIxPTR ":tex:r", reinterpret_cast<std::uintptr_t>(this));
    return TString(key);
}

std::shared_ptr<TTexture> TSurfaceTexture::GetShared() {
    return AssetCastToTexture(GetSharedThis());
}

void TSurfaceTexture::Release() {
    if (data_) {
        data_->ReleaseDeviceObjects();
    }
}

void TSurfaceTexture::Restore() {
    if (!data_) {
        return;
    }
    data_->Restore();
    // Pixels that came from a file are fetched again by name, without waiting. Textures from
    // CreateEmpty carry no name, so they are not reloaded here and their contents have to be
    // written again by their owner.
    if (!data_->Has(kTexKeepPixels) && data_->GetName().IsNotEmpty()) {
        Load(false);
    }
}

bool TSurfaceTexture::LoadData() {
    if (!data_ || !data_->LoadImage(data_->GetName(), data_->GetMaskName())) {
        return false;
    }
    // The window is set before OnLoaded so that an override already sees the right source
    // rectangle. A failed load leaves the old window alone and skips the hook.
    UpdateSourceRect();
    OnLoaded();
    return true;
}

// Works out which share of the device texture the image covers. A 100 pixel wide image in a 128
// pixel wide device texture gives a scaleU of 0.78125. When both sizes match, only the flag is
// cleared: the old scales stay behind, but GetSourceRect does not hand them out without the flag.
void TSurfaceTexture::UpdateSourceRect() {
    if (!data_) {
        return;
    }
    const int width = data_->GetWidth();
    const int height = data_->GetHeight();
    const int textureWidth = data_->GetTextureWidth();
    const int textureHeight = data_->GetTextureHeight();
    if (width == textureWidth && height == textureHeight) {
        data_->Set(kTexSubRect, false);
        return;
    }
    data_->Set(kTexSubRect);
    data_->Window().scaleU = textureWidth > 0 ? float(width) / float(textureWidth) : 1.0f;
    data_->Window().scaleV = textureHeight > 0 ? float(height) / float(textureHeight) : 1.0f;
}

namespace {

// The one quad every sprite on a thread is drawn through: the renderer copies what it batches
// before DrawVertices returns, so the storage is free again for the next sprite, and a frame
// of sprites allocates nothing.
struct TSpriteQuad {
    TVertex2d vertices[4] = {};
    // The set is built over the array above once per thread, so that array must be declared first.
    // Draw then only rewrites the vertices.
    TVertexSet set{vertices, 4};
};

TSpriteQuad& SpriteQuad() {
    thread_local TSpriteQuad quad;
    return quad;
}

}  // namespace

// Builds the quad, drops it if it lies outside the clip, then draws it with the default 2D effect.
// The load comes first because the corners depend on the image size. Culling comes before the
// effect is touched, so a skipped sprite changes neither texture nor blend mode.
void TSurfaceTexture::Draw(const TDrawParams& params) {
    EnsureLoaded();
    TRenderer* renderer = TRenderer::Get();
    if (renderer == nullptr || !renderer->IsIn2d() || (data_ && data_->Has(kTexSlow))) {
        return;
    }
    TVec2 corners[4];
    TVec2 uv[2];
    GetQuadCorners(params, corners, uv);
    TSpriteQuad& quad = SpriteQuad();
    TVertex2d* vertices = quad.vertices;
    FillQuadVerticesFlat(vertices, corners, uv[0], uv[1], params.alpha,
                         TVec3(params.tint.x, params.tint.y, params.tint.z));
    if (IsCulled(vertices)) {
        return;
    }
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    // Here -1 means there is nothing to put back after the draw.
    int previousBlend = -1;
    if (effect) {
        // Most sprites follow one of the same texture: the cast behind GetShared is skipped.
        if (effect->GetTexture().get() != static_cast<TTexture*>(this))
            effect->SetTexture(GetShared());
        if (params.blendMode != -1) {
            previousBlend = effect->GetBlendMode();
            effect->SetBlendMode(params.blendMode);
        }
    }
    quad.set.SetCount(4);
    // The corners run around the quad, so the fan forms the triangles 0-1-2 and 0-2-3.
    renderer->DrawVertices(kPrimTriangleFan, &quad.set);
    // The effect is shared by the renderer's 2D draws, so a blend mode set for one sprite must not
    // leak into the next.
    if (effect && previousBlend != -1) {
        effect->SetBlendMode(previousBlend);
    }
}

// On success the renderer mutex stays locked when this returns, and the caller must call Unlock.
// On failure nothing is held. A second Lock on a locked texture fails instead of nesting, and a
// render target can be locked for reading only.
bool TSurfaceTexture::Lock(std::uint32_t** pixels, int* pitch, int mode) {
    if (!data_ || data_->Has(kTexLocked)) {
        return false;
    }
    // Only thread 0 triggers a load here; other threads lock the texture in the state they find
    // it.
    if (GetThreadNumber() == 0) {
        EnsureLoaded();
    }
    if (data_->Has(kTexRenderTarget) && mode != kLockReadOnly) {
        return false;
    }
    TMutex& mutex = GetRendererMutex();
    mutex.Lock();
    const bool locked = data_->Lock(pixels, pitch, mode);
    data_->Set(kTexLocked, locked);
    if (!locked) {
        mutex.Unlock();
        return false;
    }
    // The very mutex taken is remembered, because GetRendererMutex can return another one by the
    // time of Unlock.
    lockMutex_ = &mutex;
    return true;
}

void TSurfaceTexture::Unlock() {
    if (!data_ || !data_->Has(kTexLocked)) {
        return;
    }
    // The mutex is given back last, so the device unlock still runs under it. Calling this on an
    // unlocked texture does nothing.
    data_->Set(kTexLocked, false);
    data_->Unlock();
    if (lockMutex_ != nullptr) {
        lockMutex_->Unlock();
        lockMutex_ = nullptr;
    }
}

bool TSurfaceTexture::IsLocked() {
    return data_ && data_->Has(kTexLocked);
}

int TSurfaceTexture::GetWidth() {
    if (!data_) {
        return 0;
    }
    // A size of 0 on a texture not yet loaded forces a load on the calling thread. After a failed
    // load the state differs, so the 0 is returned without another attempt.
    if (data_->GetWidth() == 0 && GetLoadState() == kAssetNotLoaded) {
        LoadNow();
    }
    return data_->GetWidth();
}

int TSurfaceTexture::GetHeight() {
    if (!data_) {
        return 0;
    }
    if (data_->GetHeight() == 0 && GetLoadState() == kAssetNotLoaded) {
        LoadNow();
    }
    return data_->GetHeight();
}

TString TSurfaceTexture::GetName() {
    return data_ ? data_->GetName() : TString();
}

bool TSurfaceTexture::IsSlow() {
    EnsureLoaded();
    return data_ && data_->Has(kTexSlow);
}

bool TSurfaceTexture::IsRenderTarget() {
    return data_ && data_->Has(kTexRenderTarget);
}

bool TSurfaceTexture::HasAlpha() {
    EnsureLoaded();
    return data_ && data_->Has(kTexAlpha);
}

bool TSurfaceTexture::IsNoRotate() {
    return data_ && data_->Has(kTexNoRotate);
}

bool TSurfaceTexture::GetSourceRect(TTexCoordWindow* window, bool* rotated) {
    if (!data_ || !data_->Has(kTexSubRect)) {
        return false;
    }
    *window = data_->GetWindow();
    *rotated = false;
    return true;
}

void TSurfaceTexture::GetTextureSize(int* width, int* height) {
    EnsureLoaded();
    *width = data_ ? data_->GetTextureWidth() : 0;
    *height = data_ ? data_->GetTextureHeight() : 0;
}

void TSurfaceTexture::CopyPixels(int x, int y, const TRect* sourceRect,
                                 const std::shared_ptr<TTexture>& target) {
    EnsureLoaded();
    if (!data_) {
        return;
    }
    // Held through the clipping and the copy. Locks taken further down rely on the mutex being
    // recursive.
    TLock lock(GetRendererMutex());
    std::shared_ptr<TSurfaceTexture> resolved = ResolveSurfaceTexture(target);
    if (!resolved) {
        return;
    }
    TRenderer* renderer = TRenderer::Get();
    // Thread 0 may not copy while the renderer is drawing; the call is then dropped silently.
    if (renderer != nullptr && renderer->IsDrawing() && GetThreadNumber() == 0) {
        return;
    }
    const int width = GetWidth();
    const int height = GetHeight();
    TRect rect(0, 0, width, height);
    if (sourceRect != nullptr) {
        rect = TRect(std::max(sourceRect->left, 0), std::max(sourceRect->top, 0),
                     std::min(sourceRect->right, width), std::min(sourceRect->bottom, height));
    }
    // A negative target position cuts the hidden part off the source instead. With a 100 wide
    // source and x at -10, left becomes 10 and x becomes 0.
    if (x < 0) {
        rect.left -= x;
        x = 0;
    }
    if (y < 0) {
        rect.top -= y;
        y = 0;
    }
    const int targetWidth = resolved->GetWidth();
    const int targetHeight = resolved->GetHeight();
    // The far edges are trimmed to the target's size. Continuing with left 10, right 100 and a 64
    // wide target, 90 columns exceed 64, so right becomes 74.
    if (rect.right + x - rect.left > targetWidth) {
        rect.right = targetWidth + rect.left - x;
    }
    if (rect.bottom + y - rect.top > targetHeight) {
        rect.bottom = targetHeight + rect.top - y;
    }
    data_->CopyPixels(x, y, &rect, resolved);
}

void TSurfaceTexture::Clear() {
    EnsureLoaded();
    if (!data_) {
        return;
    }
    if (!data_->Has(kTexRenderTarget)) {
        data_->Clear();
        return;
    }
    // A render target is cleared by a transparent fill over the whole device texture, padding
    // included. Without a renderer it stays as it was.
    if (TRenderer* renderer = TRenderer::Get()) {
        renderer->FillRect(TRect(0, 0, data_->GetTextureWidth(), data_->GetTextureHeight()),
                           TColor(0, 0, 0, 0), GetShared());
    }
}

// Takes the renderer mutex before loading, and Lock then takes it a second time, which works
// because it is recursive. The extension is checked before locking, so an unsupported name costs
// no pixel access.
bool TSurfaceTexture::Save(const TString& fileName, float quality) {
    TLock lock(GetRendererMutex());
    EnsureLoaded();
    const bool jpeg = Contains(fileName, ".jpg");
    if (!jpeg && !Contains(fileName, ".png")) {
        Log(kSaveExtensionMessage);
        return false;
    }
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!Lock(&pixels, &pitch, kLockReadOnly)) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    // Lock reports the pitch in pixels while the writers get bytes, four per pixel: a pitch of 128
    // becomes 512.
    const bool saved =
        jpeg ? SaveJpegImage(fileName, quality, GetWidth(), GetHeight(), pitch * 4, bytes)
             : SavePngImage(fileName, GetWidth(), GetHeight(), pitch * 4, bytes);
    Unlock();
    return saved;
}

// The texture comes back with no name or flags in its data and with no load started; the factories
// add these.
std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Allocate(const TString& name, bool noRegister) {
    auto texture = std::make_shared<TSurfaceTexture>();
    if (!noRegister) {
        if (TAssetManager* manager = TAssetManager::Get()) {
            manager->RegisterAsset(name.IsEmpty() ? texture->GetUnnamedKey() : name, texture,
                                   false);
        }
    }
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Create(const TString& name, bool wait) {
    if (ResolveFileName(name).IsEmpty()) {
        return nullptr;
    }
    // A name already registered to another class of texture makes the cast, and so the result,
    // empty. TTexture::Get relies on this and looks the name up again.
    if (std::shared_ptr<TTexture> found = TTexture::Find(name)) {
        return AssetCastToSurfaceTexture(found);
    }
    const int question = name.FindChar('?');
    // The option counts only after the question mark. For "a.png?noqueue" the texture is neither
    // registered nor queued, while "noqueue.png" is handled as usual.
    const bool noQueue = question >= 0 && name.Substring(question).Find("noqueue") >= 0;
    std::shared_ptr<TSurfaceTexture> texture = Allocate(name, noQueue);
    if (texture->data_) {
        // The name must be in place before Load, since LoadData reads the file name from the data.
        texture->data_->SetName(name);
        texture->data_->Set(kTexAlphaFromImage);
    }
    if (!noQueue) {
        texture->Load(wait);
    }
    if (wait && texture->GetLoadState() == kAssetFailed) {
        return nullptr;
    }
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateMasked(const TString& name,
                                                               const TString& maskName, bool wait) {
    if (ResolveFileName(name).IsEmpty() || ResolveFileName(maskName).IsEmpty()) {
        return nullptr;
    }
    // The registry key joins both names, as in "a.png?mask=b.png", so one image can exist with
    // several masks. The data keeps the two names apart for loading.
    const TString key = name + "?mask=" + maskName;
    if (TAssetManager* manager = TAssetManager::Get()) {
        if (auto found = AssetCastToSurfaceTexture(manager->FindAsset(key))) {
            return found;
        }
    }
    std::shared_ptr<TSurfaceTexture> texture = Allocate(key, false);
    if (texture->data_) {
        texture->data_->Set(kTexAlpha);
        texture->data_->SetName(name);
        texture->data_->SetMaskName(maskName);
    }
    // Without waiting no load is started here; it happens when something first needs the image,
    // such as GetWidth.
    if (wait) {
        texture->LoadNow();
        if (texture->GetLoadState() == kAssetFailed) {
            return nullptr;
        }
    }
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateEmpty(int width, int height, bool alpha,
                                                              int kind, bool noRegister,
                                                              bool clear) {
    std::shared_ptr<TSurfaceTexture> texture = Allocate(TString(), noRegister);
    TTextureData* data = texture->data_.get();
    if (data == nullptr) {
        return nullptr;
    }
    data->Set(kTexAlpha, alpha);
    data->Set(kTexCreatedEmpty);
    // The kind is turned into flags before the data is created, because Create is passed only the
    // size and the clear switch. An unlisted kind, like kEmptyManaged, adds no flag.
    switch (kind) {
        case kEmptyRenderTarget:
            data->Set(kTexRenderTarget);
            break;
        case kEmptyDynamic:
            data->Set(kTexDynamic);
            break;
        case kEmptySlow:
            data->Set(kTexSlow);
            break;
        case kEmptyKeepPixels:
            data->Set(kTexKeepPixels);
            break;
        case kEmptyKeepPixelsDynamic:
            data->Set(kTexKeepPixels);
            data->Set(kTexDynamic);
            break;
        default:
            break;
    }
    if (!data->Create(width, height, clear)) {
        return nullptr;
    }
    texture->UpdateSourceRect();
    texture->OnLoaded();
    // There is no file to read, so the state is set by hand; otherwise the texture would still
    // count as not loaded. OnLoaded has already run by then.
    texture->SetLoadState(kAssetLoaded);
    return texture;
}

std::shared_ptr<TNullTexture> TNullTexture::Get() {
    static const std::shared_ptr<TNullTexture> instance = std::make_shared<TNullTexture>();
    return instance;
}

std::shared_ptr<TSurfaceTexture> AssetCastToSurfaceTexture(const std::shared_ptr<TAsset>& asset) {
    return AssetCast<TSurfaceTexture>(asset);
}

// Follows proxies recursively, so a proxy of a proxy also ends at the surface texture that owns
// the pixels.
std::shared_ptr<TSurfaceTexture> ResolveSurfaceTexture(const std::shared_ptr<TTexture>& texture) {
    if (auto surface = AssetCastToSurfaceTexture(texture)) {
        return surface;
    }
    if (auto proxy = AssetCastToProxyTexture(texture)) {
        return ResolveSurfaceTexture(proxy->GetSource());
    }
    return nullptr;
}

// The name must be the one the pixels were decoded from, as it alone picks the release function. A
// name with neither .png nor .jpg is taken as JPEG 2000.
void FreeImagePixels(std::uint8_t* pixels, const TString& fileName) {
    if (pixels == nullptr) {
        return;
    }
    if (fileName.Find(".png") >= 0) {
        FreePngPixels(pixels);
    } else if (fileName.Find(".jpg") >= 0) {
        FreeJpegPixels(pixels);
    } else {
        FreeJp2Pixels(pixels);
    }
}

}  // namespace KS50
