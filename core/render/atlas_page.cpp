#include "core/render/atlas_page.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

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

}  // namespace KS50
