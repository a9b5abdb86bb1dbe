/*
 * Queues textures and animated textures by name, then turns them into image records that are
 * packed onto page textures. LoadAll starts the build once through Load; LoadData hands it to
 * Process, which converts the queues into the images list, calls BuildPage until that list is
 * empty and then finishes the animations. Process holds the data's lock throughout, and the data's
 * destructor takes the same lock. AddImage fills the queues without locking, so it belongs before
 * LoadAll. The step counters are atomic because GetProgress reads them while a build counts.
 */
#include "core/render/texture_atlas.h"

#include <map>
#include <tuple>

#include "core/assets/animated_texture.h"
#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/assets/loader.h"
#include "core/debug/log.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

constexpr const char* kAnimationOptions = "slow,alpha,proxyload,keepsurface";
constexpr const char* kTextureOptions = "slow,proxyload";

// With no loader there is nobody to ask for a stop, so the build runs on.
bool LoaderStopRequested() {
    TLoader* loader = TLoader::Get();
    return loader != nullptr && loader->IsStopRequested();
}

// The atlas drops assets on the loader thread; their destruction belongs to the main thread.
void DropLater(const std::shared_ptr<TAsset>& asset) {
    TAssetManager* manager = TAssetManager::Get();
    if (asset && manager != nullptr) {
        manager->ReleaseLater(asset);
    }
}

}  // namespace

void TTextureImageInfo::CheckSourceRect() {
    // A missing source counts as 0 by 0. With a 256 by 128 source, a rectangle [-4,0][300,128] is
    // logged and becomes [0,0][256,128].
    const int width = source ? source->GetWidth() : 0;
    const int height = source ? source->GetHeight() : 0;
    TRect& r = sourceRect;
    if (r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height) {
        return;
    }
    Log(Format("Bad TTextureInfo [%s] sourceRect[%d,%d][%d,%d] sourceTexture %d,%d", name, r.left,
               r.top, r.right, r.bottom, width, height));
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
}

// ---------------------------------------------------------------------------------------------
// TTextureAtlasData

TTextureAtlasData::~TTextureAtlasData() {
    TLock hold(lock);  // waits for a build in progress
    for (TImageInfo* image : images) {
        delete image;
    }
    images.clear();
    for (auto& alias : aliases) {
        delete alias.first;
    }
    aliases.clear();
    pageCopies.clear();
}

void TTextureAtlasData::StepDone(int32_t amount, int32_t margin) {
    // Done steps stay below the total until the build has finished.
    if (doneSteps.load() < totalSteps.load() - margin) {
        doneSteps += amount;
    }
}

bool TTextureAtlasData::Process() {
    TLock hold(lock);
    BuildTextures();
    const char* const kAborting = "TTextureAtlasData::Process: Error! Aborting the build!";
    // BuildTextures returns nothing, so a stop that cut it short has to be asked for again here,
    // before half a set of images is packed.
    if (LoaderStopRequested()) {
        Log(kAborting);
        return false;
    }
    // The loop ends when the list is empty, so a BuildPage that returns true must have taken at
    // least one record out of it.
    while (!images.empty()) {
        if (!BuildPage()) {
            // BuildPage also fails when no page texture can be made; the abort message is kept for
            // a requested stop.
            if (LoaderStopRequested()) {
                Log(kAborting);
            }
            return false;
        }
        StepDone(2, 3);
        if (LoaderStopRequested()) {
            Log(kAborting);
            return false;
        }
    }
    // Animations come after all pages, because their frames are taken from the proxies that
    // packing creates.
    while (!animations.empty()) {
        std::shared_ptr<TAnimatedTexture> animation = animations.front();
        animations.pop_front();
        animation->BuildFrameTextures();
        // Either branch stores another reference before the local one goes: the manager's release
        // queue for a followed animation, keptAnimations for the others. Without it the last
        // reference could die here on the loader thread.
        if (animation->GetFollowed()) {
            if (TAssetManager* manager = TAssetManager::Get()) {
                manager->CancelLoad(animation);
            }
            DropLater(animation);
        } else {
            keptAnimations.push_back(animation);
        }
        if (LoaderStopRequested()) {
            return false;
        }
    }
    // StepDone holds the count short of the total, so this store is what brings the progress to 1.
    // An aborted build returns earlier and stays below it.
    doneSteps.store(totalSteps.load());
    return true;
}

void TTextureAtlasData::BuildTextures() {
    while (!textures.empty()) {
        std::shared_ptr<TTexture> texture = textures.front();
        textures.pop_front();
        // A texture that is already loaded is used as it is. The state moves on only after a
        // successful load, but an image record is made in either case.
        if (texture->GetLoadState() == kAssetNotLoaded && texture->LoadData()) {
            texture->SetLoadState(kAssetLoaded);
        }
        auto* image = new TTextureImageInfo;
        // Right and bottom carry the size to be packed. The source rectangle is not filled in
        // here, since a right edge of 0 already means the whole source.
        image->right = texture->GetWidth();
        image->bottom = texture->GetHeight();
        image->source = texture;
        image->name = texture->GetName();
        image->noRotate = texture->IsNoRotate();
        images.push_back(image);
        if (LoaderStopRequested()) {
            Log("TTextureAtlasData::BuildTextures: Aborting the build!");
            return;
        }
    }
    for (const std::shared_ptr<TAnimatedTexture>& animation : animations) {
        if (animation->GetLoadState() == kAssetNotLoaded && animation->LoadData()) {
            animation->SetLoadState(kAssetLoaded);
        }
        TAnimatedTextureData& frames = animation->GetFrameData();
        // Without a sheet the frames come from elsewhere (another atlas); nothing to pack.
        if (animation->GetLoadState() == kAssetLoaded && frames.sheet) {
            const int count = animation->GetFrameCount();
            // AddImage counted the animation as one item, so an animation of 8 frames adds the 7
            // others.
            totalSteps += count - 1;
            // Identical frames share one placement.
            std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, TTextureImageInfo*> placed;
            const TString baseName = StripAssetOptions(animation->GetName());
            for (int i = 0; i < count; ++i) {
                // The width and height read below are those of the current frame, so the frame has
                // to be selected first. The animation is left on its last frame.
                animation->SetFrame(i);
                auto* image = new TTextureImageInfo;
                image->right = animation->GetWidth();
                image->bottom = animation->GetHeight();
                image->sourceRect = animation->GetFrameRect(i);
                image->source = frames.sheet;
                image->noRotate = frames.noRotate;
                image->name = Format("%s[%d]", baseName, i);
                // Clamping comes before the key is built, so frames are compared by the area they
                // really take from the sheet.
                image->CheckSourceRect();
                const TRect& r = image->sourceRect;
                // The rectangle is enough as a key because the map is made anew for each animation
                // and its frames share one sheet. If frames 0 and 4 both use [0,0][64,64], frame 0
                // goes into images and frame 4 becomes an alias of frame 0's record.
                const auto key = std::make_tuple(r.left, r.top, r.right, r.bottom);
                auto found = placed.find(key);
                if (found == placed.end()) {
                    images.push_back(image);
                    placed.emplace(key, image);
                } else {
                    aliases.emplace_back(image, found->second);
                }
            }
            // The image records hold their own references to the sheet, so the animation can give
            // up its pointer before the pixels are copied to a page. DropLater must get the
            // pointer before the reset clears it.
            if (!frames.keepSurface) {
                if (TAssetManager* manager = TAssetManager::Get()) {
                    manager->CancelLoad(frames.sheet);
                }
                DropLater(frames.sheet);
                frames.sheet.reset();
            }
        }
        // Counted once per animation, including those that had nothing to pack.
        StepDone(1, 2);
        if (LoaderStopRequested()) {
            Log("TTextureAtlasData::BuildTextures: Aborting the build (second loop)!");
            return;
        }
    }
}

void TTextureAtlasData::Release() {
    for (const std::shared_ptr<TTexture>& page : pages) {
        page->Release();
    }
}

void TTextureAtlasData::Restore() {
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::shared_ptr<TTexture>& page = pages[i];
        page->Restore();
        // A page without a kept copy still gets its device side restored; it is just not refilled.
        if (i >= pageCopies.size()) {
            continue;
        }
        const std::vector<uint32_t>& copy = pageCopies[i];
        const int width = page->GetWidth();
        const int height = page->GetHeight();
        uint32_t* bits = nullptr;
        int pitch = 0;
        // The size test comes first, so a short copy neither reads past its end nor leaves a page
        // locked. Discarding the old contents is fine because the loop rewrites the full width of
        // all rows.
        if (copy.size() < static_cast<size_t>(width) * height ||
            !page->Lock(&bits, &pitch, kLockDiscard)) {
            continue;
        }
        for (int y = 0; y < height; ++y) {
            // The copy is tightly packed while the page's rows are pitch pixels apart. With width
            // 1000 and pitch 1024, row 2 is read from index 2000 and written at 2048.
            std::copy_n(&copy[static_cast<size_t>(y) * width], width,
                        bits + static_cast<ptrdiff_t>(y) * pitch);
        }
        page->Unlock();
    }
}

// ---------------------------------------------------------------------------------------------
// TTextureAtlas

TTextureAtlas::TTextureAtlas() : data_(std::make_unique<TTextureAtlasData>()) {}

TTextureAtlas::~TTextureAtlas() {
    if (TAssetManager* manager = TAssetManager::Get()) {
        manager->RemoveAsset(Format("atlas:%x", reinterpret_cast<uintptr_t>(this)));
    }
    // Destroying the data waits for its lock, so a Process still running finishes before the
    // members go.
    data_.reset();
}

std::shared_ptr<TTextureAtlas> TTextureAtlas::Create(const TString& name) {
    auto atlas = std::make_shared<TTextureAtlas>();
    // The fallback name contains the object's address, so it can be formed only after the object
    // exists, and it must be set before registration uses it.
    atlas->name_ =
        name.IsEmpty() ? Format("atlas:%x", reinterpret_cast<uintptr_t>(atlas.get())) : name;
    if (TAssetManager* manager = TAssetManager::Get()) {
        manager->RegisterAsset(atlas->name_, atlas, false);
    }
    return atlas;
}

void TTextureAtlas::AddImage(const TString& name) {
    // The animated form is tried first, and the name is treated as a plain texture only when that
    // gives nothing. An asset still to be loaded weighs two steps, a loaded one a single step.
    if (std::shared_ptr<TAnimatedTexture> animation =
            LoadAnimatedTexture(MergeAssetOptions(name, kAnimationOptions), false)) {
        data_->animations.push_back(animation);
        data_->totalSteps += animation->GetLoadState() == kAssetNotLoaded ? 2 : 1;
        return;
    }
    if (std::shared_ptr<TTexture> texture =
            TTexture::Get(MergeAssetOptions(name, kTextureOptions))) {
        data_->totalSteps += texture->GetLoadState() == kAssetNotLoaded ? 2 : 1;
        data_->textures.push_back(texture);
    }
}

void TTextureAtlas::LoadAll(bool wait) {
    // The exchange lets one caller through. A later call returns at once, even with wait set and
    // the first build still running.
    if (data_->started.exchange(true)) {
        return;
    }
    if (wait) {
        for (const std::shared_ptr<TTexture>& texture : data_->textures) {
            if (texture->GetLoadState() == kAssetNotLoaded) {
                texture->LoadNow();
            }
        }
        for (const std::shared_ptr<TAnimatedTexture>& animation : data_->animations) {
            animation->GetFrameData();
        }
    }
    Load(wait);
}

float TTextureAtlas::GetProgress() {
    // The total is read once, so the zero test and the division use the same value. It can grow
    // during a build: 3 of 10 steps is 0.3, and an 8-frame animation then makes it 3 of 17, about
    // 0.18.
    const int32_t total = data_->totalSteps.load();
    if (!data_->started.load() || total == 0) {
        return 0.0f;
    }
    return static_cast<float>(data_->doneSteps.load()) / static_cast<float>(total);
}

bool TTextureAtlas::LoadData() {
    return data_->Process();
}

void TTextureAtlas::Release() {
    data_->Release();
}

void TTextureAtlas::Restore() {
    if (!data_->pages.empty()) {
        data_->Restore();
    }
}

}  // namespace KS50
