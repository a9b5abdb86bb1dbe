#include "core/render/atlas_page.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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

bool FirstAtlasPageSize(const std::vector<TImageInfo*>& images, TAtlasPageSize& size) {
    // The total is kept in 64 bits: a few hundred large images add up past 2^32, and a
    // wrapped total would start from an absurdly small page.
    uint64_t area = 0;
    int32_t longest = 0;
    for (const TImageInfo* image : images) {
        const int32_t w = std::max(image->Width(), 0);
        const int32_t h = std::max(image->Height(), 0);
        area += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        longest = std::max({longest, w, h});
    }
    if (area == 0) {
        return false;
    }
    const uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<double>(area)) + 0.5);
    uint64_t width = std::max<uint64_t>(static_cast<uint64_t>(longest), root);
    if ((width & (width - 1)) != 0) {
        uint64_t p = 2;
        while (p < width) {
            p *= 2;
        }
        width = p;
    }
    uint64_t height = area / width;
    if (width > static_cast<uint64_t>(kAtlasMaxPageSide)) {
        width = kAtlasMaxPageSide;
        height = kAtlasMaxPageSide;
    }
    size.width = std::max(static_cast<int32_t>(width), kAtlasMinPageSide);
    size.height = std::max(static_cast<int32_t>(height), kAtlasMinPageSide);
    return true;
}

TAtlasPageSize GrowAtlasPage(TAtlasPageSize size) {
    int32_t& side = size.width > size.height ? size.height : size.width;
    const auto grown = static_cast<int32_t>(side * kAtlasPageGrowth + 0.5);
    side = std::min(grown, kAtlasMaxPageSide);
    return size;
}

void UndoAtlasTurns(const std::vector<TImageInfo*>& images) {
    for (TImageInfo* image : images) {
        if (image->rotated) {
            std::swap(image->left, image->top);
            std::swap(image->right, image->bottom);
            image->rotated = false;
        }
    }
}

bool FitsAtlasPage(const TImageInfo& image) {
    const int32_t w = image.Width();
    const int32_t h = image.Height();
    if (w <= 0 || h <= 0) {
        return false;
    }
    // The page is square, so a turn never helps an image that is too long either way.
    return w <= kAtlasMaxPageSide && h <= kAtlasMaxPageSide;
}

int PackAtlasPage(std::vector<TImageInfo*>& images, TAtlasPageSize& size,
                  const std::function<bool()>& stopRequested) {
    const int count = static_cast<int>(images.size());
    for (;;) {
        const int placed = PackRectangles(0, 0, size.width, size.height, images);
        if (placed == count || size.height >= kAtlasMaxPageSide) {
            return placed;
        }
        size = GrowAtlasPage(size);
        UndoAtlasTurns(images);
        if (stopRequested && stopRequested()) {
            return -1;
        }
    }
}

void CopyPixelsTurned(const uint32_t* source, int sourcePitch, int width, int height,
                      uint32_t* destination, int destinationPitch) {
    for (int i = 0; i < height; ++i) {
        const uint32_t* row = source + static_cast<std::ptrdiff_t>(i) * sourcePitch;
        for (int j = 0; j < width; ++j) {
            destination[static_cast<std::ptrdiff_t>(width - 1 - j) * destinationPitch + i] = row[j];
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
        if (TAssetManager* manager = TAssetManager::Get()) {
            manager->ReleaseLater(info->source);
        }
    }
    delete info;
}

}  // namespace

void TTextureAtlasData::DropUnplaceableImages() {
    auto end = std::remove_if(images.begin(), images.end(), [this](TImageInfo* image) {
        if (FitsAtlasPage(*image)) {
            return false;
        }
        TTextureImageInfo* info = AsTextureImage(image);
        Log(Format("TTextureAtlasData::BuildPage: [%s] (%dx%d) fits no page and is skipped",
                   info->name, image->Width(), image->Height()));
        // Its frames that shared the placement go with it.
        for (auto it = aliases.begin(); it != aliases.end();) {
            if (it->second == info) {
                DeleteImage(it->first);
                it = aliases.erase(it);
            } else {
                ++it;
            }
        }
        DeleteImage(image);
        return true;
    });
    images.erase(end, images.end());
}

bool TTextureAtlasData::BuildPage() {
    DropUnplaceableImages();
    TAtlasPageSize size;
    if (!FirstAtlasPageSize(images, size)) {
        return true;  // nothing with pixels was left
    }
    if (StopRequested()) {
        return false;
    }
    const int placed = PackAtlasPage(images, size, &StopRequested);
    if (placed < 0) {
        return false;
    }
    StepDone(1, 2);

    std::shared_ptr<TTexture> page;
    for (int attempt = 0; !page; ++attempt) {
        page =
            TSurfaceTexture::CreateEmpty(size.width, size.height, true, kEmptyManaged, true, true);
        if (page) {
            break;
        }
        if (attempt + 1 >= kPageCreationTries) {
            Log(Format("TTextureAtlasData::BuildPage: no page of %dx%d could be made", size.width,
                       size.height));
            return false;
        }
        port::SleepMilliseconds(1);
        if (StopRequested()) {
            return false;
        }
    }
    pages.push_back(page);
    page->Clear();

    const bool complete = PlaceImages(placed, page);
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
            if (source.right == 0) {
                source = TRect(0, 0, placement.Height(), placement.Width());
            }
            TLock hold(GetRendererMutex());
            CopyPixelsRotated(placement, page, source, image->source);
        } else {
            if (source.right == 0) {
                source = TRect(0, 0, placement.Width(), placement.Height());
            }
            image->source->CopyPixels(placement.left, placement.top, &source, page);
        }
        AddProxy(image->name, page, *image);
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
        images[static_cast<size_t>(i)] = nullptr;
        StepDone(1, 1);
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
    if (proxy) {
        proxies.push_back(proxy);
    }
}

void TTextureAtlasData::KeepPageCopy(const std::shared_ptr<TTexture>& page) {
    const int width = page->GetWidth();
    const int height = page->GetHeight();
    pageCopies.emplace_back(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    std::vector<uint32_t>& copy = pageCopies.back();
    uint32_t* bits = nullptr;
    int pitch = 0;
    if (!page->Lock(&bits, &pitch, kLockReadOnly)) {
        return;
    }
    for (int y = 0; y < height; ++y) {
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
    int w = sourceRect.Width();
    int h = sourceRect.Height();
    const TString badSource = Format(
        "TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]", source->GetName());
    if (sourceRect.right > source->GetWidth()) {
        Log(badSource);
        w = source->GetWidth() - sourceRect.left;
    }
    if (sourceRect.bottom > source->GetHeight()) {
        Log(badSource);
        h = source->GetHeight() - sourceRect.top;
    }
    const TString badDestination =
        Format("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]", source->GetName());
    if (placement.top + w > page->GetHeight()) {
        Log(badDestination);
        w = page->GetHeight() - placement.top;
    }
    if (placement.left + h > page->GetWidth()) {
        Log(badDestination);
        h = page->GetWidth() - placement.left;
    }
    uint32_t* pageBits = nullptr;
    int pagePitch = 0;
    // A source or placement starting outside its texture leaves nothing to copy.
    if (w > 0 && h > 0 && sourceRect.left >= 0 && sourceRect.top >= 0 && placement.left >= 0 &&
        placement.top >= 0 && page->Lock(&pageBits, &pagePitch, kLockReadWrite)) {
        CopyPixelsTurned(
            sourceBits + static_cast<std::ptrdiff_t>(sourceRect.top) * sourcePitch +
                sourceRect.left,
            sourcePitch, w, h,
            pageBits + static_cast<std::ptrdiff_t>(placement.top) * pagePitch + placement.left,
            pagePitch);
        page->Unlock();
    }
    source->Unlock();
}

}  // namespace KS50
