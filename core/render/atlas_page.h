// The pure parts of building one atlas page: choosing its size around the packer, and copying
// an image into it turned by 90 degrees.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/render/color.h"
#include "core/render/rect.h"
#include "core/render/rect_packer.h"

namespace KS50 {

class TString;

constexpr int32_t kAtlasMaxPageSide = 2048;
constexpr int32_t kAtlasMinPageSide = 32;
// The twelfth root of 2: a page that was too small is retried slightly larger rather than
// doubled, so pages stay close to what their images need.
constexpr double kAtlasPageGrowth = 1.0594630943592953;

// The first size tried for a page holding the waiting images: the smallest power-of-two width
// that holds the longest side and the square root of the total area, and the height that
// completes the area, each side between kAtlasMinPageSide and kAtlasMaxPageSide. Both 0 when
// the total area is 0: such images need no page.
void FirstAtlasPageSize(const std::vector<TImageInfo*>& images, int32_t& width, int32_t& height);

// The next size of a page side that was too small (never beyond kAtlasMaxPageSide).
int32_t GrowAtlasPageSide(int32_t side);

// Whether the image can be placed on some page at all, in an orientation it allows.
bool FitsAtlasPage(const TImageInfo& image);

struct TAtlasPagePlan {
    int32_t width = 0;
    int32_t height = 0;
    int placed = 0;        // the images at the front of the vector, placed on the page
    bool stopped = false;  // the caller's stop request ended the planning early
};

// Sizes a page for the waiting images and packs them onto it, growing the shorter side (the
// width on a tie) and packing again until all fit or the height has reached kAtlasMaxPageSide;
// the placements of the last attempt stand. `stopRequested`, when given, is asked before the
// first attempt and after every failed one. Images that fit no page (FitsAtlasPage) are never
// placed; a plan with no placed images and a size of 0 means the images need no page.
TAtlasPagePlan PlanAtlasPage(std::vector<TImageInfo*>& images,
                             const std::function<bool()>& stopRequested = nullptr);

// Pixels in rows from top to bottom, as a texture lock gives them; the pitch is in pixels.
struct TPagePixels {
    TColor32* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;
};

struct TSourcePixels {
    const TColor32* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;
};

// Copies the source rectangle into the page at the placement's left and top, turned by 90
// degrees: the source's row i becomes the
// page's column placement.left + i, its first pixel at the bottom of the placement and its last
// at the top. A rectangle reaching outside the source or the page is logged with the source's
// name and cut to fit; nothing is read or written outside either buffer.
void CopyPixelsRotated(const TRect& placement, const TPagePixels& page, const TRect& sourceRect,
                       const TSourcePixels& source, const TString& sourceName);

}  // namespace KS50
