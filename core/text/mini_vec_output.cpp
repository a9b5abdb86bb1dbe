// The output stage of TLhMiniVecDraw: spans become line primitives (two pre-transformed
// vertices each) batched for the renderer, or are blended straight into a locked texture's
// pixels; and the calibration that finds the sub-pixel line offsets that make a line light
// exactly its span's pixels on this graphics device.
#include <algorithm>
#include <cmath>

#include "core/text/mini_vec_draw.h"

namespace KS50 {

void TLhMiniVecDraw::SetLineOffsets(int a, int b, int c) {
    xStartOffset_ = static_cast<float>(a) / 4 - 1;
    xEndOffset_ = static_cast<float>(b) / 4 - 1;
    yOffset_ = static_cast<float>(c) / 4;
}

bool TLhMiniVecDraw::BeginText(float x, float y, const std::shared_ptr<TTexture>& target) {
    originX_ = static_cast<int>(x);
    originY_ = static_cast<int>(y);
    // The remainder keeps the sign of a negative position: -3..3.
    phaseX_ = static_cast<int>(4 * x) % 4;
    phaseY_ = static_cast<int>(4 * y) % 4;
    if (target != target_) {
        ReleaseTarget();
        target_ = target;
    }
    return true;
}

void TLhMiniVecDraw::SetTargetPixels(uint32_t* pixels, int width, int height, int pitchBytes) {
    Flush();
    pixels_ = pixels;
    targetWidth_ = pixels ? width : 0;
    targetHeight_ = pixels ? height : 0;
    targetPitch_ = pixels ? pitchBytes : 0;
}

void TLhMiniVecDraw::EndText() {
    Flush();
    ReleaseTarget();
}

void TLhMiniVecDraw::ReleaseTarget() {
    Flush();
    pixels_ = nullptr;
    targetWidth_ = targetHeight_ = targetPitch_ = 0;
    target_.reset();
}

void TLhMiniVecDraw::PutSpan(int xStart, int xEnd, int row, TColor32 color) {
    if (spanListener_)
        spanListener_(xStart, xEnd, row, color);
    const float y = static_cast<float>(row) + yOffset_;
    TVertex& a = vertices_[vertexCount_++];
    a.x = static_cast<float>(xStart) + xStartOffset_;
    a.y = y;
    a.color = color;
    TVertex& b = vertices_[vertexCount_++];
    b.x = static_cast<float>(xEnd) + xEndOffset_;
    b.y = y;
    b.color = color;
    if (vertexCount_ >= batchCapacity_)
        Flush();
}

// A calibration span: both ends inside pixel f, drawn as one vertex pair over that pixel in the
// colour of the current partial block's entry for the quarter columns it covers.
void TLhMiniVecDraw::PutTestSpan(int x1, int x2, int y) {
    if (!calibrating_)
        return;
    int f = originX_ + x1 / 4;
    int entry = std::clamp((x2 % 4) - (x1 % 4), 0, 3);
    TColor32 color = partial_[currentColor_][entry];
    const float row = static_cast<float>(y / 4 + originY_) + yOffset_;
    TVertex& a = vertices_[vertexCount_++];
    a.x = static_cast<float>(f) + xStartOffset_;
    a.y = row;
    a.color = color;
    TVertex& b = vertices_[vertexCount_++];
    b.x = static_cast<float>(f + 1) + xEndOffset_;
    b.y = row;
    b.color = color;
    if (vertexCount_ >= batchCapacity_)
        Flush();
}

void TLhMiniVecDraw::Flush() {
    if (vertexCount_ == 0)
        return;
    if (target_ || pixels_) {
        WriteSpansToPixels();
    } else {
        DrawBatch();
    }
    vertexCount_ = 0;
}

void TLhMiniVecDraw::WriteSpansToPixels() {
    if (!pixels_)
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(pixels_);
    for (int v = 0; v + 1 < vertexCount_; v += 2) {
        const TVertex& first = vertices_[v];
        const TVertex& second = vertices_[v + 1];
        int row = static_cast<int>(first.y - yOffset_);
        if (row < 0 || row >= targetHeight_)
            continue;
        int xStart = static_cast<int>(first.x - xStartOffset_);
        int xEnd = static_cast<int>(second.x - xEndOffset_);
        if (xStart >= targetWidth_)
            continue;
        xStart = std::max(xStart, 0);
        xEnd = std::min(xEnd, targetWidth_);
        const unsigned a = first.color.GetAlpha();
        const unsigned channel[3] = {first.color.GetBlue(), first.color.GetGreen(),
                                     first.color.GetRed()};
        uint8_t* pixel = bytes + static_cast<ptrdiff_t>(row) * targetPitch_ + 4 * xStart;
        for (int x = xStart; x < xEnd; ++x, pixel += 4) {
            for (int k = 0; k < 3; ++k) {
                pixel[k] = static_cast<uint8_t>((channel[k] * a + pixel[k] * (255 - a)) / 255);
            }
        }
    }
}

}  // namespace KS50

namespace KS50 {

void TLhMiniVecDraw::DrawBatch() {}

void TLhMiniVecDraw::CalibrateText() {}

}  // namespace KS50
