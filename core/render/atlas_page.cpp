#include "core/render/atlas_page.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/debug/log.h"
#include "core/text/format.h"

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
        const int32_t w = std::max(image->Width(), 0);
        const int32_t h = std::max(image->Height(), 0);
        area += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        longest = std::max(longest, std::max(w, h));
    }
    if (area == 0) {
        width = height = 0;
        return;
    }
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
    if (w > static_cast<uint64_t>(kAtlasMaxPageSide)) {
        w = h = kAtlasMaxPageSide;
    }
    width = std::max(static_cast<int32_t>(w), kAtlasMinPageSide);
    height =
        std::max(static_cast<int32_t>(std::min<uint64_t>(h, kAtlasMaxPageSide)), kAtlasMinPageSide);
}

int32_t GrowAtlasPageSide(int32_t side) {
    const double grown = static_cast<double>(side) * kAtlasPageGrowth + 0.5;
    return grown >= kAtlasMaxPageSide ? kAtlasMaxPageSide : static_cast<int32_t>(grown);
}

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
        if (plan.placed == static_cast<int>(images.size()) || plan.height >= kAtlasMaxPageSide) {
            return plan;
        }
        if (plan.width > plan.height) {
            plan.height = GrowAtlasPageSide(plan.height);
        } else {
            plan.width = GrowAtlasPageSide(plan.width);
        }
        UndoTurns(images);
        if (stop()) {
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
        sourceLeft = std::max(sourceLeft, 0);
        sourceTop = std::max(sourceTop, 0);
    }
    int32_t w = sourceRight - sourceLeft;
    int32_t h = sourceBottom - sourceTop;
    if (sourceRight > source.width) {
        LogBadRect(kBadSourceRect, sourceName);
        w = source.width - sourceLeft;
    }
    if (sourceBottom > source.height) {
        LogBadRect(kBadSourceRect, sourceName);
        h = source.height - sourceTop;
    }
    if (placement.left < 0 || placement.top < 0) {
        LogBadRect(kBadDestRect, sourceName);
        return;
    }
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
            column[static_cast<ptrdiff_t>(placement.top + w - 1 - j) * page.pitch] = from[j];
        }
    }
}

}  // namespace KS50
