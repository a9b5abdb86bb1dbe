// The output stage of TLhMiniVecDraw: spans become line primitives (two pre-transformed
// vertices each) batched for the renderer, or are blended straight into a locked texture's
// pixels; and the calibration that finds the sub-pixel line offsets that make a line light
// exactly its span's pixels on this graphics device.
#include <algorithm>
#include <climits>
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
    constexpr float kTexel = 1.0f / kPageSide;
    for (const TPendingSpan& s : pending_) {
        const float left = static_cast<float>(s.xStart) - 0.5f;
        const float right = static_cast<float>(s.xEnd) - 0.5f;
        const float top = static_cast<float>(s.row) - 0.5f;
        const float bottom = top + static_cast<float>(s.rows);
        // Plain spans sample the white texel's middle; blocks from the page map texel to pixel.
        float u0 = 0.5f * kTexel, v0 = 0.5f * kTexel, u1 = u0, v1 = v0;
        if (s.pageX >= 0) {
            u0 = static_cast<float>(s.pageX) * kTexel;
            v0 = static_cast<float>(s.pageY) * kTexel;
            u1 = static_cast<float>(s.pageX + s.xEnd - s.xStart) * kTexel;
            v1 = static_cast<float>(s.pageY + s.rows) * kTexel;
        }
        const TVertexTransformed corner[4] = {{left, top, 0.1f, 0.5f, s.color, u0, v0},
                                              {right, top, 0.1f, 0.5f, s.color, u1, v0},
                                              {right, bottom, 0.1f, 0.5f, s.color, u1, v1},
                                              {left, bottom, 0.1f, 0.5f, s.color, u0, v1}};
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
    // With a page, plain spans and page blocks go out together, in their order, through the
    // page sampled texel for texel.
    std::shared_ptr<T2dEffect> effect = page_ ? renderer->GetDefault2dEffect() : nullptr;
    const int filter = effect ? effect->GetTextureFilter() : 0;
    if (effect) {
        UploadPage();
        effect->SetTexture(page_);
        effect->SetTextureFilter(0);
    }
    renderer->DrawVertices(kPrimTriangleList, rectangleSet_.get());
    // A triangle list waits in the draw cache; what the drawer flushes is on the device
    // afterwards, as the lines were, for read-back and for targets switched behind it.
    if (TRendererData* data = TRendererData::Get())
        data->FlushDrawCache();
    if (effect) {
        effect->SetTexture(nullptr);
        effect->SetTextureFilter(filter);
    }
}

// A glyph replayed from the cache goes out as one quad per colour slot it uses, textured from
// the page and tinted with the slot's colour made opaque: the texel is white with the span's
// alpha, so the tinted texel is exactly the colour the span would have had. Only where that
// colour meets the device's ordinary alpha blending (and its alpha test, which drops the
// page's empty texels as the span path never drew them).
bool TLhMiniVecDraw::ReplayFromPage(size_t entryIndex, int baseX, int baseY) {
    if (!pageOutput_ || lineOutput_ || calibrating_ || target_ || pixels_ || pageFailed_)
        return false;
    TRenderer* renderer = TRenderer::Get();
    if (!renderer || !renderer->IsIn2d())
        return false;
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    if (!effect || effect->GetBlendMode() != 0)
        return false;
    if (page_ && pageRenderer_ != renderer->GetGeneration()) {
        // The page's device texture went with the renderer it was made under.
        Flush();
        page_.reset();
        pagedGlyphs_.clear();
    }
    // The page holds coverage times each slot's alpha: a partly transparent colour, which a
    // fading text changes every frame, would place a new copy of every glyph per alpha. Such
    // glyphs go out as spans.
    constexpr unsigned kOpaqueTop = 255 * 255 / 256;  // an opaque colour's full-coverage alpha
    for (int slot = 0; slot < 4; ++slot) {
        const unsigned alpha = ramp_[slot][31].GetAlpha();
        if (alpha != 0 && alpha != kOpaqueTop)
            return false;
    }
    const TPagedGlyph* paged = FindOrPlaceOnPage(entryIndex);
    if (!paged || !paged->onPage)
        return false;
    if (spanListener_) {
        for (size_t i = entries_[entryIndex].firstSpan;
             i < spans_.size() && spans_[i].level != kEndOfGlyph; ++i) {
            const TSpanRecord& s = spans_[i];
            for (int k = 0; k < s.rows; ++k) {
                spanListener_(s.xStart + baseX, s.xEnd + baseX, s.y + baseY + k,
                              ramp_[s.slot][s.level]);
            }
        }
    }
    for (int slot = 0; slot < 4; ++slot) {
        const TPagedGlyph::TSlot& p = paged->slots[slot];
        if (p.width == 0)
            continue;
        const TColor32 opaque(ramp_[slot][0].value | 0xFF000000u);
        const int left = baseX + p.left;
        pending_.push_back(
            TPendingSpan{left, left + p.width, baseY + p.top, p.height, opaque, p.pageX, p.pageY});
        if (pending_.size() >= kSpansPerDraw)
            Flush();
    }
    return true;
}

const TPagedGlyph* TLhMiniVecDraw::FindOrPlaceOnPage(size_t entryIndex) {
    uint64_t key = static_cast<uint64_t>(entryIndex) << 32;
    for (int slot = 0; slot < 4; ++slot)
        key |= static_cast<uint64_t>(ramp_[slot][31].GetAlpha()) << (8 * slot);
    auto found = pagedGlyphs_.find(key);
    if (found != pagedGlyphs_.end())
        return &found->second;

    if (!page_) {
        // What waits was put out for drawing without a page.
        Flush();
        page_ = TTexture::CreateEmpty(kPageSide, kPageSide, true, kEmptyManaged);
        if (!page_ || page_->GetWidth() != kPageSide || page_->GetHeight() != kPageSide) {
            page_.reset();
            pageFailed_ = true;
            return nullptr;
        }
        pageRenderer_ = TRenderer::Get()->GetGeneration();
        pagePixels_.assign(static_cast<size_t>(kPageSide) * kPageSide, 0);
        ClearPage();
    }

    // Each slot's bounds within the glyph.
    struct TBounds {
        int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    } bounds[4];
    const size_t first = entries_[entryIndex].firstSpan;
    size_t end = first;
    for (; end < spans_.size() && spans_[end].level != kEndOfGlyph; ++end) {
        const TSpanRecord& s = spans_[end];
        TBounds& b = bounds[s.slot];
        b.left = std::min<int>(b.left, s.xStart);
        b.right = std::max<int>(b.right, s.xEnd);
        b.top = std::min<int>(b.top, s.y);
        b.bottom = std::max<int>(b.bottom, s.y + s.rows);
    }
    TPagedGlyph paged{};
    paged.onPage = true;
    for (int slot = 0; slot < 4 && paged.onPage; ++slot) {
        const TBounds& b = bounds[slot];
        if (b.right <= b.left)
            continue;
        const int width = b.right - b.left, height = b.bottom - b.top;
        int x = 0, y = 0;
        if (width > kMaxPagedSide || height > kMaxPagedSide || !PlaceOnPage(width, height, x, y)) {
            paged.onPage = false;
            break;
        }
        paged.slots[slot] = TPagedGlyph::TSlot{
            static_cast<int16_t>(x),     static_cast<int16_t>(y),     static_cast<int16_t>(b.left),
            static_cast<int16_t>(b.top), static_cast<int16_t>(width), static_cast<int16_t>(height)};
    }
    if (paged.onPage) {
        for (size_t i = first; i < end; ++i) {
            const TSpanRecord& s = spans_[i];
            const TPagedGlyph::TSlot& p = paged.slots[s.slot];
            const uint32_t texel = (uint32_t(ramp_[s.slot][s.level].GetAlpha()) << 24) | 0xFFFFFFu;
            for (int k = 0; k < s.rows; ++k) {
                uint32_t* row = pagePixels_.data() +
                                static_cast<size_t>(p.pageY + s.y - p.top + k) * kPageSide +
                                (p.pageX + s.xStart - p.left);
                std::fill(row, row + (s.xEnd - s.xStart), texel);
            }
        }
        pageDirty_ = true;
    }
    return &pagedGlyphs_.emplace(key, paged).first->second;
}

// Shelves of blocks, left to right and top to bottom, a texel apart; texel (0, 0) stays white.
bool TLhMiniVecDraw::PlaceOnPage(int width, int height, int& x, int& y) {
    if (shelfX_ + width > kPageSide) {
        shelfX_ = 0;
        shelfY_ += shelfHeight_ + 1;
        shelfHeight_ = 0;
    }
    if (shelfY_ + height > kPageSide)
        return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += width + 1;
    shelfHeight_ = std::max(shelfHeight_, height);
    return true;
}

void TLhMiniVecDraw::ClearPage() {
    if (!page_)
        return;
    // What is waiting to be drawn still refers to the page as it is.
    Flush();
    pagedGlyphs_.clear();
    std::fill(pagePixels_.begin(), pagePixels_.end(), 0);
    pagePixels_[0] = 0xFFFFFFFFu;
    shelfX_ = 2;
    shelfY_ = 0;
    shelfHeight_ = 1;
    pageDirty_ = true;
}

void TLhMiniVecDraw::UploadPage() {
    if (!page_)
        return;
    // A device reset or a lost device gives the page a new device texture, cleared: the glyphs
    // already placed would draw as nothing until something new was placed.
    const uint32_t deviceTexture = page_->GetDeviceTextureCount();
    if (deviceTexture != pageDeviceTexture_)
        pageDirty_ = true;
    if (!pageDirty_)
        return;
    uint32_t* bits = nullptr;
    int pitch = 0;
    if (!page_->Lock(&bits, &pitch, kLockDiscard) || !bits) {
        // Blocks drawn from a page that cannot be written would show stale texels: the page is
        // given up and replayed glyphs go out as spans.
        Log("Text: the glyph page cannot be written; glyphs are drawn as spans");
        page_.reset();
        pagedGlyphs_.clear();
        pageFailed_ = true;
        return;
    }
    for (int row = 0; row < kPageSide; ++row) {
        std::copy_n(pagePixels_.data() + static_cast<size_t>(row) * kPageSide, kPageSide,
                    bits + static_cast<size_t>(row) * pitch);
    }
    page_->Unlock();
    pageDirty_ = false;
    pageDeviceTexture_ = deviceTexture;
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

void TLhMiniVecDraw::RequestCalibration() {
    calibrationPending_ = true;
    if (lineOutput_)
        SetLineOutput(true);
}

void TLhMiniVecDraw::SetLineOutput(bool on) {
    Flush();
    lineOutput_ = on;
    TRenderer* renderer = TRenderer::Get();
    if (on && calibrationPending_ && !(renderer && renderer->IsDrawing()))
        CalibrateText();
}

void TLhMiniVecDraw::CalibrateText() {
    calibrationPending_ = false;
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
