// Places atlas images inside one page rectangle: largest first, by cutting the page into a
// binary tree of free rectangles, turning images by 90 degrees where that helps and they allow
// it, and always leaving at least one unused row or column of pixels between neighbours.
#pragma once

#include <cstdint>
#include <vector>

#include "core/render/rect.h"

namespace KS50 {

// One image to place on an atlas page. Before packing the placement is (0, 0, width, height);
// the packer moves it into page coordinates (right and bottom exclusive) and, when it turned
// the image, exchanges width and height and sets `rotated`.
struct TImageInfo {
    virtual ~TImageInfo() = default;

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool rotated = false;
    bool noRotate = false;  // must be placed unturned

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    TRect Placement() const { return TRect(left, top, right, bottom); }
};

// Places as many images as fit inside the page rectangle. On return
// the vector holds the placed images first, in the tree's order (each node's image, then its
// first and then its second subtree), then those that did not fit, in the order they failed;
// images that did not fit are unchanged. Returns the number placed. Images of equal size
// are tried in the order given; an image of negative width or height never fits.
int PackRectangles(const TRect& page, std::vector<TImageInfo*>& images);

}  // namespace KS50
