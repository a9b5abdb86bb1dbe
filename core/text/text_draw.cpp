// Drawing a laid-out text graphic through the mini vector drawer, its extents and the link under
// a point.
#include <algorithm>
#include <climits>

#include "core/text/text_graphic.h"

namespace KS50 {

void TTextGraphic::Draw(const TVec2&, unsigned, float, float, const std::shared_ptr<TTexture>&) {}

TRect TTextGraphic::GetExtents(float scale) const {
    TRect r;
    r.left = INT_MAX;
    r.right = 0;
    r.top = topAnchor_ + static_cast<int>(scale * verticalOffset_);
    r.bottom =
        static_cast<int>(scale * static_cast<float>(totalHeight_) + static_cast<float>(r.top));
    bool any = false;
    for (size_t k = static_cast<size_t>(scroll_); k < lines_.size(); ++k) {
        const TTextLine& line = *lines_[k];
        if (line.runs.empty())
            continue;
        any = true;
        float anchor = static_cast<float>(line.xAnchor) + scale * line.xOffset;
        int left = static_cast<int>(scale * line.runs.front().startX + anchor);
        int right = static_cast<int>(scale * line.runs.back().endX + anchor);
        r.left = std::min(r.left, left);
        r.right = std::max(r.right, right);
    }
    if (!any)
        r.left = 0;
    return r;
}

TString TTextGraphic::GetLinkAt(int x, int y) const {
    float px = static_cast<float>(x);
    float py = static_cast<float>(y);
    float y0 = static_cast<float>(topAnchor_) + verticalOffset_;
    for (size_t k = static_cast<size_t>(scroll_); k < lines_.size(); ++k) {
        const TTextLine& line = *lines_[k];
        if (y0 - static_cast<float>(lineSpacing_) <= py &&
            py < y0 + static_cast<float>(line.height)) {
            for (const TTextRun& run : line.runs) {
                float left = static_cast<float>(line.xAnchor + run.startX) + line.xOffset;
                float right = static_cast<float>(line.xAnchor + run.endX) + line.xOffset;
                if (left <= px && px < right)
                    return run.linkId;
            }
        }
        y0 += static_cast<float>(lineSpacing_ + line.height);
    }
    return TString();
}

bool TTextGraphic::SetHoverPoint(const TVec2* point) {
    TString id =
        point ? GetLinkAt(static_cast<int>(point->x), static_cast<int>(point->y)) : TString();
    if (id.Compare(hoveredLink_, 0) == 0)
        return false;
    hoveredLink_ = id;
    return true;
}

}  // namespace KS50
