// Drawing a laid-out text graphic through the mini vector drawer, its extents and the link under
// a point.
#include "core/text/text_draw.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

#include "core/render/renderer.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/text_graphic.h"
#include "core/text/vector_font.h"

namespace KS50 {

namespace {

// Runs on this outline track get extra room for the outline: DrawRun lowers their baseline and
// widens the pen step on both sides of each glyph.
constexpr int kTrackWide = 1;
constexpr float kBoldStrokePerPixel = 0.0125f;

// While this is null, Draw works with a default-constructed placement.
TTextScreenPlacementSource g_placementSource = nullptr;

// Rectangles (cursor, underline) as outline streams: left fill 1, a closed contour, end.
// The drawer's cache knows an outline by its address, so each distinct rectangle keeps one
// stream for the life of the program instead of being rebuilt at a reused address.
const uint8_t* RectangleStream(int left, int top, int right, int bottom) {
    // Map nodes never move and a filled vector is not touched again, so the returned pointer stays
    // valid and unique to its rectangle.
    static std::map<std::array<int, 4>, std::vector<uint8_t>> streams;
    std::vector<uint8_t>& s = streams[{left, top, right, bottom}];
    if (s.empty()) {
        auto put = [&s](uint8_t command, int x, int y) {
            s.push_back(command);
            // Coordinates are stored in 1/128 units as 16 bits, low byte first: 3 becomes 384 and
            // is written as 0x80, 0x01.
            for (int v : {x * 128, y * 128}) {
                s.push_back(static_cast<uint8_t>(v & 0xff));
                s.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
            }
        };
        s = {kOutlineLeftFill, 1};
        put(kOutlineMove, left, top);
        put(kOutlineLine, right, top);
        put(kOutlineLine, right, bottom);
        put(kOutlineLine, left, bottom);
        put(kOutlineLine, left, top);
        s.push_back(kOutlineEnd);
    }
    return s.data();
}

}  // namespace

void SetTextScreenPlacementSource(TTextScreenPlacementSource source) {
    g_placementSource = source;
}

// The constructor leaves the placement fields to the caller: Draw sets hosted, viewportScale,
// effectiveScale, lineTop and position before the first DrawLine.
TTextDrawContext::TTextDrawContext(const TTextGraphic& graphic, unsigned maxHeight, float alpha,
                                   float scale, const std::shared_ptr<TTexture>& target,
                                   TLhMiniVecDraw& drawer)
    : graphic_(graphic),
      chars_(graphic.GetChars()),
      maxHeight_(maxHeight),
      alpha_(alpha),
      scale_(scale),
      target_(target),
      drawer_(drawer) {}

// Draws one line, or skips it when it falls outside the height limit. The test is made before
// position is added: with font size 20, scale 1 and a limit of 100, a lineTop of 90 gives 110 and
// the line is skipped.
void TTextDrawContext::DrawLine(const TTextLine& line) {
    line_ = &line;
    pen_ = TVec2(0, 0);
    previousItalic_ = false;
    const float top = (static_cast<float>(graphic_.GetFontSize()) + lineTop) * scale_;
    if (top <= static_cast<float>(maxHeight_) && top >= 0) {
        for (const TTextRun& run : line.runs) {
            // Both passes start from the same pen and italic state, so the outline lies
            // exactly under the glyphs.
            TVec2 pen = pen_;
            bool italic = previousItalic_;
            DrawRun(run, 0);
            pen_ = pen;
            previousItalic_ = italic;
            DrawRun(run, 1);
        }
    }
    // This advance also happens for skipped lines, otherwise every later line would be placed too
    // high.
    lineTop += static_cast<float>(graphic_.GetLineSpacing() + line.height);
}

// Pass 0 draws the outline with transparent glyphs, pass 1 the glyphs without an outline. Both
// must move the pen alike, so spacing below depends on the run's own outlineSize and not on the
// pass's outlineWidth.
void TTextDrawContext::DrawRun(const TTextRun& run, int pass) {
    float glyphAlpha = alpha_;
    float outlineAlpha = alpha_;
    float outlineWidth = run.outlineSize;
    if (pass == 0) {
        if (run.outlineSize == 0)
            return;
        glyphAlpha = 0;
    } else {
        outlineAlpha = 0;
        outlineWidth = 0;
    }
    if (!run.font || run.scale <= 0)
        return;
    const TTextLine& line = *line_;
    const float cosine = graphic_.GetRotationCos();
    const float sine = graphic_.GetRotationSin();

    drawer_.SetItalic(run.italic);
    // The baseline is in quarter units, hence the factor 4 here and the integer division by 4
    // below: 83 with a widest outline of 2 becomes 91, which gives 22.
    int baseline = line.baseline;
    if (run.outlineTrack == kTrackWide)
        baseline += static_cast<int>(line.largestWideOutline * 4);

    // The check for a non-empty hovered link keeps runs without a link from lighting up while
    // nothing is hovered. All runs that share the hovered id change colour together.
    const bool hovered = graphic_.GetHoveredLink().IsNotEmpty() &&
                         graphic_.GetHoveredLink().Compare(run.linkId, 0) == 0;
    const TColor& drawColor = hovered ? run.linkColor : run.color;

    float strokes[2] = {0, 0};
    int used = 0;
    if (outlineWidth != 0) {
        strokes[used++] = outlineWidth;
        drawer_.SetColor(TLhMiniVecDraw::kFirstStrokeColor, run.outlineColor, outlineAlpha);
    }
    // The bold stroke takes the first free slot, and its colour index must follow the same choice.
    // At size 20 and scale 1 it is 0.25 wide, so an outline of 2 gives strokes of 2.25 and 0.25 in
    // pass 0 and just 0.25 in pass 1.
    if (run.bold) {
        float bold = static_cast<float>(run.size) * scale_ * kBoldStrokePerPixel;
        strokes[used] = bold;
        drawer_.SetColor(outlineWidth != 0 ? TLhMiniVecDraw::kSecondStrokeColor
                                           : TLhMiniVecDraw::kFirstStrokeColor,
                         drawColor, glyphAlpha);
        // The outline surrounds the emboldened glyph.
        if (outlineWidth != 0)
            strokes[0] += bold;
    }
    if (hosted) {
        strokes[0] *= viewportScale;
        strokes[1] *= viewportScale;
    }

    // The anchor is already in final pixels and is not scaled, unlike the offset; GetExtents
    // follows the same rule.
    float x = static_cast<float>(line.xAnchor) + scale_ * line.xOffset;
    float y = scale_ * static_cast<float>(baseline / 4 + lineTop);
    if (sine != 0) {
        const float a = static_cast<float>(graphic_.GetRotationOriginX());
        const float b = static_cast<float>(graphic_.GetRotationOriginY());
        // Both results need the unrotated x and y, so they go through temporaries. A quarter turn
        // (cosine 0, sine 1) about (0, 0) takes (10, 0) to (0, 10).
        float rx = a + (x - a) * cosine - (y - b) * sine;
        float ry = b + (y - b) * cosine + (x - a) * sine;
        x = rx;
        y = ry;
    }
    TVec2 origin;
    if (hosted) {
        // Only the text's position is rounded to a whole pixel; the line's own offset keeps its
        // fraction. A position of 11 at viewport scale 1.5 gives 16.5 and lands on 17.
        origin.x = static_cast<float>(static_cast<int>(viewportScale * position.x + 0.5f)) +
                   viewportScale * x;
        origin.y = static_cast<float>(static_cast<int>(viewportScale * position.y + 0.5f)) +
                   viewportScale * y;
    } else {
        origin = position + TVec2(x, y);
    }
    drawer_.BeginText(origin.x, origin.y, target_);
    drawer_.SetColor(TLhMiniVecDraw::kGlyphColor, drawColor, glyphAlpha);

    const TVectorFont& font = *run.font;
    // Where the slant changes, the pen moves along the baseline by a third of the ascent when
    // leaving italic, or of the descent when entering it, in this run's font.
    if (run.italic != previousItalic_) {
        float step =
            run.scale * scale_ / 3 * (previousItalic_ ? font.GetAscent() : font.GetDescent());
        pen_ += TVec2(cosine, sine) * step;
    }
    previousItalic_ = run.italic;

    // Taken after the italic step, so the underline starts where the first glyph does.
    const TVec2 runStart = pen_;
    float widthUnits = 0;
    const float xScale = run.scale * effectiveScale;
    const bool wideOutline = run.outlineTrack == kTrackWide && run.outlineSize > 0;
    const int length = static_cast<int>(chars_.size());
    for (int i = std::max(run.first, 0); i <= run.last && i < length; ++i) {
        char32_t c = chars_[i];
        // A backslash is dropped and the character after it is drawn as it stands, so two
        // backslashes draw one. A backslash that ends the whole text draws itself.
        if (c == '\\' && i + 1 < length)
            c = chars_[++i];
        // A character the font lacks is left out and takes no width.
        int glyph = font.FindGlyph(c);
        if (glyph < 0)
            continue;
        drawer_.SetStrokes(strokes[0], strokes[1]);
        drawer_.SetScale(xScale, font.GetGlyphScale(glyph) * xScale);
        float extra = 0;
        if (wideOutline) {
            extra = 4 * run.outlineSize * effectiveScale;
            pen_ += TVec2(cosine, sine) * extra;
        }
        drawer_.DrawGlyph(font.GetGlyphOutline(glyph), RoundHalfAway(pen_.x),
                          static_cast<int>(pen_.y));
        pen_ += TVec2(cosine, sine) * (font.GetGlyphAdvance(glyph) * xScale + extra);
        widthUnits += font.GetGlyphAdvance(glyph);
        // The underline later multiplies this sum by run.scale, so the outline's share is divided
        // by it first. An outline of 2 at run scale 0.5 adds 32 units, which come back as 16, the
        // same as the two extra steps of the pen.
        if (run.outlineTrack == kTrackWide)
            widthUnits += run.outlineSize * 2 * 4 / run.scale;
    }

    // A tab sets the pen to a distance from the line's origin instead of adding to it; 0 means no
    // tab.
    if (run.tabPosition != 0)
        pen_ = TVec2(cosine, sine) * static_cast<float>(run.tabPosition);

    if (run.cursor) {
        drawer_.SetStrokes(strokes[0], strokes[1]);
        // Only the height follows the font scale; the cursor stays 3 wide at every text size.
        drawer_.SetScale(1, run.scale * effectiveScale);
        drawer_.DrawGlyph(RectangleStream(0, -RoundHalfAway(font.GetAscent()), 3,
                                          RoundHalfAway(font.GetDescent())),
                          RoundHalfAway(pen_.x), static_cast<int>(pen_.y));
    }
    if (run.underline) {
        // The rectangle is one unit wide and the scale stretches it to the run's width, so all
        // underlines share one cached stream. A tab jump is not in widthUnits and is not
        // underlined.
        drawer_.SetScale(run.scale * effectiveScale * widthUnits, 1);
        drawer_.SetStrokes(0, 0);
        drawer_.SetItalic(false);
        drawer_.DrawGlyph(RectangleStream(0, 8, 1, 11), RoundHalfAway(runStart.x),
                          static_cast<int>(runStart.y));
    }
}

// Draws the lines from the scroll position on, to the screen or into target. Letterbox, viewport
// and hosted placement apply only to the screen. A NaN scale is turned away along with zero and
// negative ones.
void TTextGraphic::Draw(const TVec2& where, unsigned maxHeight, float scale, float alpha,
                        const std::shared_ptr<TTexture>& target) {
    // A scale of 0 would divide the top anchor by zero; nothing can be seen at it anyway.
    if (!(scale > 0))
        return;
    TVec2 position = where;
    TTextScreenPlacement placement;
    if (!target && g_placementSource)
        placement = g_placementSource();
    if (!target) {
        TRenderer* renderer = TRenderer::Get();
        if (!renderer || renderer->IsNotInRenderTarget()) {
            position += TVec2(static_cast<float>(placement.letterboxX),
                              static_cast<float>(placement.letterboxY));
        }
        if (renderer) {
            TRect viewport = renderer->GetViewport();
            position += TVec2(static_cast<float>(viewport.left), static_cast<float>(viewport.top));
        }
    }
    TLhMiniVecDraw* drawer = TLhMiniVecDraw::Instance();
    if (!drawer)
        return;
    TTextDrawContext context(*this, maxHeight, alpha, scale, target, *drawer);
    if (!target) {
        context.hosted = placement.hosted;
        context.viewportScale = placement.viewportScale;
    }
    // Must follow the two assignments above, because it combines them into the factor for glyph
    // sizes and pen steps.
    context.effectiveScale = scale * (context.hosted ? context.viewportScale : 1.0f);
    drawer->SetRotation(cos_, sin_);

    // DrawRun multiplies lineTop by the scale, so the unscaled anchor is divided by it here: 30 at
    // scale 1.5 is stored as 20 and comes out as 30 again.
    context.lineTop = static_cast<float>(topAnchor_) / scale + verticalOffset_;
    const int firstLine = static_cast<int>(scroll_);
    position.y -= (scroll_ - static_cast<float>(firstLine)) * static_cast<float>(fontSize_) * scale;
    context.position = position;
    for (size_t k = static_cast<size_t>(firstLine); k < lines_.size(); ++k) {
        context.DrawLine(*lines_[k]);
    }
    drawer->EndText();
}

// Gives the box without rotation. Left and right come from a line's first and last run, which
// relies on runs being stored from left to right. With anchor 100, offset -20, scale 2 and a run
// from 0 to 40, the box spans 60 to 140.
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
    // Without any run, left would still hold its INT_MAX starting value.
    if (!any)
        r.left = 0;
    return r;
}

// Takes a point in the graphic's own coordinates, at scale 1 and unrotated. The result is empty
// when no run is hit or the run has no link.
TString TTextGraphic::GetLinkAt(int x, int y) const {
    float px = static_cast<float>(x);
    float py = static_cast<float>(y);
    float y0 = static_cast<float>(topAnchor_) + verticalOffset_;
    for (size_t k = static_cast<size_t>(scroll_); k < lines_.size(); ++k) {
        const TTextLine& line = *lines_[k];
        // Each line also owns the spacing above it, so the bands meet without gaps: with spacing 4
        // and height 20, a line at 100 covers 96 up to 120 and the next starts at 120.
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

// A null point clears the hover. The result is true only when the hovered link changes, so moving
// within one link reports false. DrawRun reads the stored id to choose the link colour.
bool TTextGraphic::SetHoverPoint(const TVec2* point) {
    TString id =
        point ? GetLinkAt(static_cast<int>(point->x), static_cast<int>(point->y)) : TString();
    if (id.Compare(hoveredLink_, 0) == 0)
        return false;
    hoveredLink_ = id;
    return true;
}

}  // namespace KS50
