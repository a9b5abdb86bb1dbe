// The output stage of TLhMiniVecDraw: spans become line primitives (two pre-transformed
// vertices each) batched for the renderer, or are blended straight into a locked texture's
// pixels; and the calibration that finds the sub-pixel line offsets that make a line light
// exactly its span's pixels on this graphics device.
#include <algorithm>
#include <cmath>

#include "core/debug/log.h"
#include "core/model3d/effect_2d.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/render/texture_data.h"
#include "core/render/renderer.h"
#include "core/settings/settings.h"
#include "core/text/format.h"
#include "core/text/mini_vec_draw.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"

namespace KS50 {

namespace {

constexpr int kSmallBatch = 64;
constexpr int kBlankCandidatesForRetry = 75;

}  // namespace

void TLhMiniVecDraw::SetLineOffsets(int a, int b, int c) {
    xStartOffset_ = static_cast<float>(a) / 4 - 1;
    xEndOffset_ = static_cast<float>(b) / 4 - 1;
    yOffset_ = static_cast<float>(c) / 4;
}

bool TLhMiniVecDraw::BeginText(float x, float y, const std::shared_ptr<TTexture>& target) {
    TRenderer* renderer = TRenderer::Get();
    if (!target && renderer) {
        // Lines draw untextured.
        std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
        if (effect)
            effect->SetTexture(nullptr);
    }
    originX_ = static_cast<int>(x);
    originY_ = static_cast<int>(y);
    // The remainder keeps the sign of a negative position: -3..3.
    phaseX_ = static_cast<int>(4 * x) % 4;
    phaseY_ = static_cast<int>(4 * y) % 4;
    if (target != target_) {
        ReleaseTarget();
        target_ = target;
        uint32_t* bits = nullptr;
        int pitch = 0;
        if (target_) {
            targetWidth_ = target_->GetWidth();
            targetHeight_ = target_->GetHeight();
            if (target_->Lock(&bits, &pitch, kLockReadWrite) && bits) {
                targetLocked_ = true;
                pixels_ = bits;
                targetPitch_ = pitch * 4;
            } else {
                // A render target cannot be locked for writing: its spans are dropped.
                targetWidth_ = targetHeight_ = 0;
            }
        }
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
    if (targetLocked_ && target_)
        target_->Unlock();
    targetLocked_ = false;
    pixels_ = nullptr;
    targetWidth_ = targetHeight_ = targetPitch_ = 0;
    target_.reset();
}

void TLhMiniVecDraw::PutBlock(int xStart, int xEnd, int row, int rows, TColor32 color) {
    if (spanListener_) {
        for (int k = 0; k < rows; ++k)
            spanListener_(xStart, xEnd, row + k, color);
    }
    if (lineOutput_) {
        for (int k = 0; k < rows; ++k)
            PutLine(xStart, xEnd, row + k, color);
        return;
    }
    pending_.push_back(TPendingSpan{xStart, xEnd, row, rows, color});
    if (pending_.size() >= kSpansPerDraw)
        Flush();
}

void TLhMiniVecDraw::PutLine(int xStart, int xEnd, int row, TColor32 color) {
    const float y = static_cast<float>(row) + yOffset_;
    TVertexTransformed& a = vertices_[vertexCount_++];
    a.x = static_cast<float>(xStart) + xStartOffset_;
    a.y = y;
    a.color = color;
    TVertexTransformed& b = vertices_[vertexCount_++];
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
    TVertexTransformed& a = vertices_[vertexCount_++];
    a.x = static_cast<float>(f) + xStartOffset_;
    a.y = row;
    a.color = color;
    TVertexTransformed& b = vertices_[vertexCount_++];
    b.x = static_cast<float>(f + 1) + xEndOffset_;
    b.y = row;
    b.color = color;
    if (vertexCount_ >= batchCapacity_)
        Flush();
}

void TLhMiniVecDraw::Flush() {
    if (vertexCount_ == 0 && pending_.empty())
        return;
    if (target_ || pixels_) {
        WriteSpansToPixels();
    } else {
        DrawBatch();
        DrawSpanRectangles();
    }
    vertexCount_ = 0;
    pending_.clear();
}

void TLhMiniVecDraw::WriteSpansToPixels() {
    if (!pixels_)
        return;
    for (int v = 0; v + 1 < vertexCount_; v += 2) {
        const TVertexTransformed& first = vertices_[v];
        const TVertexTransformed& second = vertices_[v + 1];
        BlendIntoPixels(static_cast<int>(first.x - xStartOffset_),
                        static_cast<int>(second.x - xEndOffset_),
                        static_cast<int>(first.y - yOffset_), first.color);
    }
    for (const TPendingSpan& s : pending_) {
        for (int k = 0; k < s.rows; ++k)
            BlendIntoPixels(s.xStart, s.xEnd, s.row + k, s.color);
    }
}

void TLhMiniVecDraw::BlendIntoPixels(int xStart, int xEnd, int row, TColor32 color) {
    if (row < 0 || row >= targetHeight_ || xStart >= targetWidth_)
        return;
    xStart = std::max(xStart, 0);
    xEnd = std::min(xEnd, targetWidth_);
    const unsigned a = color.GetAlpha();
    const unsigned channel[3] = {color.GetBlue(), color.GetGreen(), color.GetRed()};
    uint8_t* pixel = reinterpret_cast<uint8_t*>(pixels_) +
                     static_cast<ptrdiff_t>(row) * targetPitch_ + 4 * xStart;
    for (int x = xStart; x < xEnd; ++x, pixel += 4) {
        for (int k = 0; k < 3; ++k) {
            pixel[k] = static_cast<uint8_t>((channel[k] * a + pixel[k] * (255 - a)) / 255);
        }
    }
}

}  // namespace KS50

namespace KS50 {

void TLhMiniVecDraw::DrawBatch() {
    TRenderer* renderer = TRenderer::Get();
    if (vertexCount_ == 0 || !renderer || !renderer->IsIn2d())
        return;
    TVertexSet set(vertices_.data(), vertexCount_);
    renderer->DrawVertices(kPrimLineList, &set);
}

// Each span becomes a rectangle whose edges lie on pixel boundaries (pixel centres are at whole
// coordinates), so it lights exactly the span's pixels in the span's colour, as the calibrated
// line did; spans go out in the order they came, so overlapping ones blend as before.
void TLhMiniVecDraw::DrawSpanRectangles() {
    TRenderer* renderer = TRenderer::Get();
    if (pending_.empty() || !renderer || !renderer->IsIn2d())
        return;
    rectangles_.resize(pending_.size() * 6);
    TVertexTransformed* v = rectangles_.data();
    for (const TPendingSpan& s : pending_) {
        const float left = static_cast<float>(s.xStart) - 0.5f;
        const float right = static_cast<float>(s.xEnd) - 0.5f;
        const float top = static_cast<float>(s.row) - 0.5f;
        const float bottom = top + static_cast<float>(s.rows);
        const TVertexTransformed corner[4] = {{left, top, 0.1f, 0.5f, s.color, 0, 0},
                                              {right, top, 0.1f, 0.5f, s.color, 0, 0},
                                              {right, bottom, 0.1f, 0.5f, s.color, 0, 0},
                                              {left, bottom, 0.1f, 0.5f, s.color, 0, 0}};
        v[0] = corner[0];
        v[1] = corner[1];
        v[2] = corner[2];
        v[3] = corner[0];
        v[4] = corner[2];
        v[5] = corner[3];
        v += 6;
    }
    // The set describing the rectangles is kept while their storage stays where it is.
    if (!rectangleSet_ || rectangleSet_->GetVertices() != rectangles_.data())
        rectangleSet_ = std::make_unique<TVertexSet>(rectangles_.data(), 0);
    rectangleSet_->SetCount(static_cast<int32_t>(rectangles_.size()));
    renderer->DrawVertices(kPrimTriangleList, rectangleSet_.get());
    // A triangle list waits in the draw cache; what the drawer flushes is on the device
    // afterwards, as the lines were, for read-back and for targets switched behind it.
    if (TRendererData* data = TRendererData::Get())
        data->FlushDrawCache();
}

void TLhMiniVecDraw::DrawCalibrationLines() {
    calibrating_ = true;
    SetColor(0, TColor(1, 1, 1, 1), 1);
    currentColor_ = 0;
    currentSlot_ = slotOf_[0];
    BeginText(0, 0, nullptr);
    for (int m = 0; m < kCalibrationCandidates; ++m) {
        SetLineOffsets((m >> 3) & 3, m & 7, m / 32);
        // Whole pixels 1 + 4m on row 1 and 2 + 4m on row 2, in quarter pixels.
        PutTestSpan(4 + 16 * m, 7 + 16 * m, 4);
        PutTestSpan(8 + 16 * m, 11 + 16 * m, 8);
    }
    EndText();
}

bool TLhMiniVecDraw::ChooseLineOffsets(const uint32_t* pixels, int width, int height, int pitch,
                                       int& blank) {
    const bool debug = TSettings::Get("debugtextcalibration", "0").ToInt() != 0;
    auto at = [&](int x, int y) -> uint32_t {
        if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return pixels[static_cast<size_t>(y) * pitch + x] & 0xFFFFFFu;
    };
    blank = 0;
    bool matches[kCalibrationCandidates] = {};
    uint64_t sums[kCalibrationCandidates] = {};
    for (int v = 0; v < kCalibrationCandidates; ++v) {
        const int o = 1 + 4 * v;
        SetLineOffsets((v >> 3) & 3, v & 7, v / 32);
        const uint32_t p[8] = {at(o - 1, 1), at(o, 1),     at(o + 1, 1), at(o, 0),
                               at(o, 2),     at(o + 1, 2), at(o + 2, 2), at(o + 1, 3)};
        if (debug) {
            Log(
                Format("TEXT CALIBRATION PIXELS x1: %f x2: %f y: %f: %08x %08x %08x %08x %08x "
                       "%08x %08x %08x",
                       xStartOffset_, xEndOffset_, yOffset_, p[0], p[1], p[2], p[3], p[4], p[5],
                       p[6], p[7]));
        }
        if ((p[0] | p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7]) == 0)
            ++blank;
        matches[v] = p[1] != 0 && p[5] != 0 && (p[0] | p[2] | p[3] | p[4] | p[6] | p[7]) == 0;
        if (!matches[v])
            continue;
        if (debug) {
            Log(Format("TEXT CALIBRATION SUCCESS: %f %f %f", xStartOffset_, xEndOffset_, yOffset_));
        }
        sums[v] = uint64_t(p[1]) + p[5];
    }

    // A candidate on the edge of the matching region puts line ends exactly on a pixel
    // boundary, where the rasterizer's rounding can go either way at other positions than the
    // two tested; so the candidate with the most matching neighbours (a quarter pixel away in
    // any of the three offsets) wins, then the brighter, then the first.
    auto index = [](int a, int b, int c) { return (c << 5) | (a << 3) | b; };
    auto matchAt = [&](int a, int b, int c) {
        return a >= 0 && a < 4 && b >= 0 && b < 8 && c >= 0 && c < 4 && matches[index(a, b, c)];
    };
    int best = -1;
    int bestNeighbours = -1;
    for (int v = 0; v < kCalibrationCandidates; ++v) {
        if (!matches[v])
            continue;
        const int a = (v >> 3) & 3, b = v & 7, c = v / 32;
        const int neighbours = matchAt(a - 1, b, c) + matchAt(a + 1, b, c) + matchAt(a, b - 1, c) +
                               matchAt(a, b + 1, c) + matchAt(a, b, c - 1) + matchAt(a, b, c + 1);
        if (neighbours > bestNeighbours || (neighbours == bestNeighbours && sums[v] > sums[best])) {
            best = v;
            bestNeighbours = neighbours;
        }
    }
    if (best < 0) {
        SetLineOffsets(1, 1, 1);
        return false;
    }
    SetLineOffsets((best >> 3) & 3, best & 7, best / 32);
    return true;
}

void TLhMiniVecDraw::CalibrateText() {
    while (RunCalibration()) {
    }
    calibrating_ = false;
}

// One calibration pass; true when it asks to be run again with smaller batches.
bool TLhMiniVecDraw::RunCalibration() {
    calibrating_ = true;
    std::shared_ptr<TTexture> surface =
        TTexture::CreateEmpty(kCalibrationWidth, kCalibrationHeight, true, kEmptyRenderTarget);
    if (!surface) {
        // No device to measure: the offsets stay as they are.
        calibrating_ = false;
        return false;
    }
    bool matched = false;
    int blank = 0;
    TRenderer* renderer = TRenderer::Get();
    if (renderer && renderer->BeginRenderTarget(surface)) {
        renderer->FillRect(TRect(0, 0, kCalibrationWidth, 4), TColor(0, 0, 0, 0), nullptr);
        const bool began2d = renderer->Begin2d();
        DrawCalibrationLines();
        if (began2d)
            renderer->End2d();
        renderer->EndRenderTarget();
        if (TSettings::Get("debugtextcalibration", "0").ToInt() != 0) {
            Log("TEXT CALIBRATION pass 1");
        }
        uint32_t* bits = nullptr;
        int pitch = 0;
        if (surface->Lock(&bits, &pitch, kLockReadOnly)) {
            matched =
                ChooseLineOffsets(bits, surface->GetWidth(), surface->GetHeight(), pitch, blank);
            surface->Unlock();
        }
    }
    // The test lines leave nothing behind on the screen.
    TWindowManager* windows = TWindowManager::Get();
    if (renderer && windows && windows->GetRootWindow()) {
        renderer->FillRect(windows->GetRootWindow()->GetRect(), TColor(0, 0, 0, 0), nullptr);
    }
    if (!matched) {
        SetLineOffsets(1, 1, 1);
        // A display that draws almost nothing with full batches gets one more try with small
        // ones.
        if (blank > kBlankCandidatesForRetry && batchCapacity_ != kSmallBatch) {
            calibrating_ = false;
            batchCapacity_ = kSmallBatch;
            return true;
        }
    }
    return false;
}

}  // namespace KS50
