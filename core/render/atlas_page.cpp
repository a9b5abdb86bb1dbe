/*
 * Builds a texture atlas one page at a time from a list of waiting images. BuildPage discards what
 * no page can take, lets PlanAtlasPage choose a size and positions, creates the page texture, and
 * has PlaceImages copy the pixels and add a proxy for each name before KeepPageCopy saves the
 * result. The steps share the images vector: the placed ones stand at its front, are cleared as
 * they are copied and erased afterwards, and the rest wait for a later page. Aliases are further
 * names for an image's placement and go when that image is placed or dropped.
 */
#include "core/render/atlas_page.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/assets/loader.h"
#include "core/debug/log.h"
#include "core/render/proxy_texture.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/render/texture_atlas.h"
#include "core/text/format.h"
#include "port/time/clock.h"

namespace KS50 {

namespace {

const char kBadSourceRect[] = "TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]";
const char kBadDestRect[] = "TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]";

void LogBadRect(const char* format, const TString& name) {
    Log(Format(format, name));
}

// A failed attempt leaves turned placements behind; the next attempt must see the images in
// their own orientation again.
void UndoTurns(std::vector<TImageInfo*>& images) {
    for (TImageInfo* image : images) {
        if (image->rotated) {
            // Exchanging the axes swaps width and height: a turned image at (0, 0, 32, 64) goes
            // back to (0, 0, 64, 32).
            std::swap(image->left, image->top);
            std::swap(image->right, image->bottom);
            image->rotated = false;
        }
    }
}

}  // namespace

void FirstAtlasPageSize(const std::vector<TImageInfo*>& images, int32_t& width, int32_t& height) {
    // 64 bits: a few hundred large images overflow 32.
    uint64_t area = 0;
    int32_t longest = 0;
    for (const TImageInfo* image : images) {
        // A negative side counts as 0; cast to an unsigned type it would become an enormous area.
        const int32_t w = std::max(image->Width(), 0);
        const int32_t h = std::max(image->Height(), 0);
        area += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        longest = std::max(longest, std::max(w, h));
    }
    if (area == 0) {
        width = height = 0;
        return;
    }
    // Images of 100x100 and 50x50 cover 12500 pixels, so the root rounds to 112, the width becomes
    // 128 and the height 12500 / 128 = 97. A single 300x10 image gives 512x5, and the height is
    // then raised to 32.
    const uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<double>(area)) + 0.5);
    uint64_t w = std::max(static_cast<uint64_t>(longest), root);
    if ((w & (w - 1)) != 0) {
        uint64_t p = 2;
        while (p < w) {
            p *= 2;
        }
        w = p;
    }
    uint64_t h = area / w;
    // Compared while still in 64 bits, so a huge width cannot wrap when it is narrowed below.
    if (w > static_cast<uint64_t>(kAtlasMaxPageSide)) {
        w = h = kAtlasMaxPageSide;
    }
    width = std::max(static_cast<int32_t>(w), kAtlasMinPageSide);
    height =
        std::max(static_cast<int32_t>(std::min<uint64_t>(h, kAtlasMaxPageSide)), kAtlasMinPageSide);
}

int32_t GrowAtlasPageSide(int32_t side) {
    // Adding 0.5 before truncating rounds to the nearest size: 32 gives 34 and 128 gives 136. From
    // the smallest page side up, each step enlarges the side until the cap, which lets the loop in
    // PlanAtlasPage end.
    const double grown = static_cast<double>(side) * kAtlasPageGrowth + 0.5;
    return grown >= kAtlasMaxPageSide ? kAtlasMaxPageSide : static_cast<int32_t>(grown);
}

// A side of 0 passes here; DropUnplaceableImages tests for empty images first.
bool FitsAtlasPage(const TImageInfo& image) {
    // Pages are at most square, so turning never lets a side beyond the largest page fit.
    return image.Width() >= 0 && image.Height() >= 0 && image.Width() <= kAtlasMaxPageSide &&
           image.Height() <= kAtlasMaxPageSide;
}

TAtlasPagePlan PlanAtlasPage(std::vector<TImageInfo*>& images,
                             const std::function<bool()>& stopRequested) {
    TAtlasPagePlan plan;
    FirstAtlasPageSize(images, plan.width, plan.height);
    if (plan.width == 0) {
        return plan;
    }
    const auto stop = [&] { return stopRequested && stopRequested(); };
    if (stop()) {
        plan.stopped = true;
        return plan;
    }
    for (;;) {
        plan.placed = PackRectangles(TRect(0, 0, plan.width, plan.height), images);
        // Leaving images unplaced is accepted only at the largest height; they stay in the vector
        // for another page.
        if (plan.placed == static_cast<int>(images.size()) || plan.height >= kAtlasMaxPageSide) {
            return plan;
        }
        // A 128x97 page is retried as 128x103 and so on up to 128x129, after which the width grows
        // to 136.
        if (plan.width > plan.height) {
            plan.height = GrowAtlasPageSide(plan.height);
        } else {
            plan.width = GrowAtlasPageSide(plan.width);
        }
        // Reached only when another attempt follows. The return above keeps the turns, because
        // PlaceImages reads them to choose how to copy.
        UndoTurns(images);
        if (stop()) {
            // The placements were just undone, so none may be reported as valid.
            plan.placed = 0;
            plan.stopped = true;
            return plan;
        }
    }
}

void CopyPixelsRotated(const TRect& placement, const TPagePixels& page, const TRect& sourceRect,
                       const TSourcePixels& source, const TString& sourceName) {
    int32_t sourceLeft = sourceRect.left;
    int32_t sourceTop = sourceRect.top;
    const int32_t sourceRight = sourceRect.right;
    const int32_t sourceBottom = sourceRect.bottom;
    if (sourceLeft < 0 || sourceTop < 0) {
        LogBadRect(kBadSourceRect, sourceName);
        // Right and bottom keep their values, so the rectangle shrinks: left -2 and right 10 leave
        // 10 pixels, not 12.
        sourceLeft = std::max(sourceLeft, 0);
        sourceTop = std::max(sourceTop, 0);
    }
    int32_t w = sourceRight - sourceLeft;
    int32_t h = sourceBottom - sourceTop;
    if (sourceRight > source.width) {
        LogBadRect(kBadSourceRect, sourceName);
        // A rectangle that starts beyond the source makes this negative, and the loops then copy
        // nothing.
        w = source.width - sourceLeft;
    }
    if (sourceBottom > source.height) {
        LogBadRect(kBadSourceRect, sourceName);
        h = source.height - sourceTop;
    }
    // Unlike the other cases, a negative position is not cut: the whole copy is abandoned.
    if (placement.left < 0 || placement.top < 0) {
        LogBadRect(kBadDestRect, sourceName);
        return;
    }
    // After the turn the source's width runs down the page and its height runs across, so w is
    // checked against the page's height and h against its width.
    if (placement.top + w > page.height) {
        LogBadRect(kBadDestRect, sourceName);
        w = page.height - placement.top;
    }
    if (placement.left + h > page.width) {
        LogBadRect(kBadDestRect, sourceName);
        h = page.width - placement.left;
    }
    for (int32_t i = 0; i < h; ++i) {
        const TColor32* from =
            source.pixels + static_cast<ptrdiff_t>(sourceTop + i) * source.pitch + sourceLeft;
        TColor32* column = page.pixels + placement.left + i;
        for (int32_t j = 0; j < w; ++j) {
            // With w = 3 and placement.top = 10, the first pixel goes to row 12 and the last to
            // row 10: a quarter turn counter-clockwise.
            column[static_cast<ptrdiff_t>(placement.top + w - 1 - j) * page.pitch] = from[j];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TTextureAtlasData: the page itself

namespace {

// A page that cannot be made is retried every millisecond for about a second before the build
// gives up: a missing device does not fail here (its texture is made on restore), so a lasting
// failure would otherwise keep the loader thread spinning for ever.
constexpr int kPageCreationTries = 1000;

// Without a loader there is no stop request, and the build runs to its end.
bool StopRequested() {
    TLoader* loader = TLoader::Get();
    return loader != nullptr && loader->IsStopRequested();
}

TTextureImageInfo* AsTextureImage(TImageInfo* image) {
    return static_cast<TTextureImageInfo*>(image);
}

// The images' sources are dropped on the loader thread; their destruction belongs to the main
// thread.
void DeleteImage(TImageInfo* image) {
    TTextureImageInfo* info = AsTextureImage(image);
    if (info != nullptr && info->source) {
        // The source must be handed over before the delete below gives up this image's reference
        // to it.
        if (TAssetManager* manager = TAssetManager::Get()) {
            manager->ReleaseLater(info->source);
        }
    }
    delete info;
}

}  // namespace

// The image is logged and compared with the aliases before it is deleted. Erasing it moves all
// later images down by one index.
void TTextureAtlasData::DropImage(size_t index, const char* why) {
    TTextureImageInfo* info = AsTextureImage(images[index]);
    Log(Format("TTextureAtlasData::BuildPage: [%s] (%dx%d) %s and is skipped", info->name,
               info->Width(), info->Height(), why));
    // Its frames that shared the placement go with it.
    for (auto it = aliases.begin(); it != aliases.end();) {
        if (it->second == info) {
            DeleteImage(it->first);
            it = aliases.erase(it);
        } else {
            ++it;
        }
    }
    DeleteImage(info);
    images.erase(images.begin() + static_cast<std::ptrdiff_t>(index));
}

void TTextureAtlasData::DropUnplaceableImages() {
    // Such images would stay waiting for ever and the build would never end.
    for (size_t i = images.size(); i-- > 0;) {
        const TImageInfo& image = *images[i];
        if (image.Width() <= 0 || image.Height() <= 0) {
            DropImage(i, "has no pixels");
        } else if (!FitsAtlasPage(image)) {
            DropImage(i, "fits no page");
        }
    }
}

// Returns false when stopped or when the page could not be created. True does not promise a new
// page: there may have been no images left, or one was dropped instead.
bool TTextureAtlasData::BuildPage() {
    DropUnplaceableImages();
    if (images.empty()) {
        return true;
    }
    const TAtlasPagePlan plan = PlanAtlasPage(images, &StopRequested);
    // Must come before the test for no placed images: a stopped plan also has placed = 0, and its
    // first image would be dropped for no reason.
    if (plan.stopped) {
        return false;
    }
    if (plan.placed == 0) {
        // Never expected of images that fit a page; the build still ends.
        DropImage(0, "was not placed");
        return true;
    }
    StepDone(1, 2);

    std::shared_ptr<TTexture> page;
    for (int attempt = 0; !page; ++attempt) {
        page =
            TSurfaceTexture::CreateEmpty(plan.width, plan.height, true, kEmptyManaged, true, true);
        if (page) {
            break;
        }
        if (attempt + 1 >= kPageCreationTries) {
            Log(Format("TTextureAtlasData::BuildPage: no page of %dx%d could be made", plan.width,
                       plan.height));
            return false;
        }
        port::SleepMilliseconds(1);
        if (StopRequested()) {
            return false;
        }
    }
    // Added before any image is copied, so a stop during PlaceImages leaves the page in pages
    // without a matching entry in pageCopies.
    pages.push_back(page);
    page->Clear();

    const bool complete = PlaceImages(plan.placed, page);
    // Placed images left empty slots behind them.
    images.erase(std::remove(images.begin(), images.end(), nullptr), images.end());
    if (!complete) {
        return false;
    }
    KeepPageCopy(page);
    return true;
}

bool TTextureAtlasData::PlaceImages(int count, const std::shared_ptr<TTexture>& page) {
    for (int i = 0; i < count; ++i) {
        TTextureImageInfo* image = AsTextureImage(images[static_cast<size_t>(i)]);
        image->CheckSourceRect();
        const TRect placement(image->left, image->top, image->right, image->bottom);
        TRect source = image->sourceRect;
        if (image->rotated) {
            // A right edge of 0 stands for the whole image. The placement is already turned, so
            // its sides are exchanged: a placement 32 wide and 64 high reads a source 64 wide and
            // 32 high.
            if (source.right == 0) {
                source = TRect(0, 0, placement.Height(), placement.Width());
            }
            // Held until the end of this branch, so it spans the locking, copying and unlocking of
            // both textures.
            TLock hold(GetRendererMutex());
            CopyPixelsRotated(placement, page, source, image->source);
        } else {
            if (source.right == 0) {
                source = TRect(0, 0, placement.Width(), placement.Height());
            }
            image->source->CopyPixels(placement.left, placement.top, &source, page);
        }
        AddProxy(image->name, page, *image);
        // Aliases get proxies under their own names but with this image's rectangle and turn; no
        // pixels are copied again. This has to happen before the image is deleted.
        for (auto it = aliases.begin(); it != aliases.end();) {
            if (it->second == image) {
                AddProxy(it->first->name, page, *image);
                DeleteImage(it->first);
                it = aliases.erase(it);
            } else {
                ++it;
            }
        }
        DeleteImage(image);
        // Clearing the slot instead of erasing it keeps the index i in step with the placed
        // images.
        images[static_cast<size_t>(i)] = nullptr;
        StepDone(1, 1);
        // Asked only once an image is completely dealt with, so a stop never leaves one half
        // handled.
        if (StopRequested()) {
            return false;
        }
    }
    return true;
}

void TTextureAtlasData::AddProxy(const TString& imageName, const std::shared_ptr<TTexture>& page,
                                 const TImageInfo& placement) {
    std::shared_ptr<TProxyTexture> proxy = TProxyTexture::Create(
        RemoveAssetOptions(imageName, "slow,proxyload"),
        TRect(placement.left, placement.top, placement.right, placement.bottom), page,
        placement.rotated);
    // Without a proxy the name is skipped and the build goes on.
    if (proxy) {
        proxies.push_back(proxy);
    }
}

void TTextureAtlasData::KeepPageCopy(const std::shared_ptr<TTexture>& page) {
    const int width = page->GetWidth();
    const int height = page->GetHeight();
    // Added before the lock, so a page that cannot be locked still has an entry, filled with
    // zeros.
    pageCopies.emplace_back(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    std::vector<uint32_t>& copy = pageCopies.back();
    uint32_t* bits = nullptr;
    int pitch = 0;
    if (!page->Lock(&bits, &pitch, kLockReadOnly)) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        // The copy has no gaps between rows while the texture may have them, so each row is copied
        // separately.
        std::copy_n(bits + static_cast<std::ptrdiff_t>(y) * pitch, width,
                    &copy[static_cast<size_t>(y) * width]);
    }
    page->Unlock();
}

void TTextureAtlasData::CopyPixelsRotated(const TRect& placement,
                                          const std::shared_ptr<TTexture>& page,
                                          const TRect& sourceRect,
                                          const std::shared_ptr<TTexture>& source) {
    uint32_t* sourceBits = nullptr;
    int sourcePitch = 0;
    if (!source || !page || !source->Lock(&sourceBits, &sourcePitch, kLockReadOnly)) {
        return;
    }
    uint32_t* pageBits = nullptr;
    int pagePitch = 0;
    // If this lock fails, nothing is copied, but the source is still unlocked below.
    if (page->Lock(&pageBits, &pagePitch, kLockReadWrite)) {
        // The casts rely on TColor32 consisting of a single uint32_t.
        const TPagePixels to{reinterpret_cast<TColor32*>(pageBits), page->GetWidth(),
                             page->GetHeight(), pagePitch};
        const TSourcePixels from{reinterpret_cast<const TColor32*>(sourceBits), source->GetWidth(),
                                 source->GetHeight(), sourcePitch};
        // The qualification is needed: inside the class, the member of the same name hides the
        // free function.
        KS50::CopyPixelsRotated(placement, to, sourceRect, from, source->GetName());
        page->Unlock();
    }
    source->Unlock();
}

}  // namespace KS50
