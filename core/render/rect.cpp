/*
 * Computes the overlap of two rectangles, one edge at a time.
 */
#include "core/render/rect.h"

#include <algorithm>

namespace KS50 {

// Each edge depends only on its own counterparts, so a or b may be this rectangle itself.
void TRect::Intersect(const TRect& a, const TRect& b) {
    left = std::max(a.left, b.left);
    top = std::max(a.top, b.top);
    right = std::min(a.right, b.right);
    bottom = std::min(a.bottom, b.bottom);
}

}  // namespace KS50
