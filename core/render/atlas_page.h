// Atlas page building, the parts that need no texture: how large a page to try for the images
// still waiting, how it grows when the packer cannot place them all, and the pixel copy that
// turns an image by 90 degrees. TTextureAtlasData::BuildPage drives them (texture_atlas.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/render/rect_packer.h"

namespace KS50 {

// Pages are square-ish and never larger than the largest texture the framework makes.
constexpr int32_t kAtlasMaxPageSide = 2048;
constexpr int32_t kAtlasMinPageSide = 32;
// The twelfth root of 2: a failed attempt is retried on a slightly larger page rather than on
// one twice as large.
constexpr double kAtlasPageGrowth = 1.0594630943592953;

struct TAtlasPageSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The first size tried for the waiting images: the smallest power-of-two width that holds
// their longest side and the square root of their total area, and the height that total area
// gives, both between the smallest and the largest page side. False when the total area is 0:
// there is nothing to make a page of.
bool FirstAtlasPageSize(const std::vector<TImageInfo*>& images, TAtlasPageSize& size);

// One growth step: the height when the page is wider than tall, else the width, grows by the
// twelfth root of 2, rounded, up to the largest page side.
TAtlasPageSize GrowAtlasPage(TAtlasPageSize size);

// Takes back the turns of a failed packing attempt, so the next attempt starts from each
// image's own size.
void UndoAtlasTurns(const std::vector<TImageInfo*>& images);

// Whether the image can be placed on a page at all: on the largest page, turned if it may be.
// An image with no pixels has nothing to place.
bool FitsAtlasPage(const TImageInfo& image);

// Packs the images on pages growing from the first size until all of them fit or the page has
// reached the largest height; `size` ends as the page packed last. Returns the number placed,
// which `PackRectangles` moved to the front of the vector, or -1 when `stopRequested` said so
// between attempts. The images must have a total area above 0.
int PackAtlasPage(std::vector<TImageInfo*>& images, TAtlasPageSize& size,
                  const std::function<bool()>& stopRequested);

// Copies a block of `width` x `height` pixels turned by 90 degrees: the block's row i becomes
// column i of the destination, its first pixel at the bottom (row width - 1) and its last at
// the top, so the destination block is `height` wide and `width` tall. Pitches are in pixels;
// both pointers are at the blocks' top-left pixels.
void CopyPixelsTurned(const uint32_t* source, int sourcePitch, int width, int height,
                      uint32_t* destination, int destinationPitch);

}  // namespace KS50
