// The scan converter and glyph cache of TLhMiniVecDraw; the output stage and the calibration
// are in mini_vec_output.cpp.
#include "core/text/mini_vec_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/text/vector_font.h"

namespace KS50 {

namespace {

constexpr int kInitialEdges = 512;
// A power of two that doubles exactly onto kMaxBuckets (4096 * 16 = 65536), so DrawGlyph's growth
// loop cannot overshoot the limit.
constexpr int kInitialBuckets = 4096;
constexpr int kRowsPerScaleUnit = 1024;
// Rows beyond this many quarter pixels from the glyph origin are never scanned; edges reaching
// past them are clamped into range, which keeps every row inside it exact.
constexpr int kMaxBuckets = 1 << 16;
// Half of kCells: cell 1600 is the glyph's own pixel column, leaving cells for columns -1600 to
// 1599 around it. Spans beyond that are clipped in AddSpan.
constexpr int kCellBias = 1600;
constexpr int kQuarterCellBias = 4 * kCellBias;
// Lies outside the possible bucket indexes, so a glyph without edges leaves firstBucket_ above
// lastBucket_ and the scan loop does not run.
constexpr int kNoBucket = 99999;
constexpr int kMaxKind = 3;
// Keeps 254 and 255 free for the strokes.
constexpr int kMaxFillColor = 253;
// A stroke outline has 2 * (steps + 1) points, 14 for the largest value here; the point arrays in
// StrokeSegment have exactly that size and must grow with it.
constexpr int kStrokeSegmentsSmall = 2, kStrokeSegmentsMedium = 4, kStrokeSegmentsLarge = 6;
constexpr int kPartialAlpha[4] = {17, 40, 73, 128};

TLhMiniVecDraw*& InstanceSlot() {
    static TLhMiniVecDraw* instance = nullptr;
    return instance;
}

// Little-endian and signed. Reading byte by byte lets the operand sit at an odd address, as it
// does after a one-byte command.
int16_t Read16(const uint8_t* p) {
    return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}

// Truncation towards zero after stepping down by one for negative values: the row a
// quarter-pixel y lies in.
int RowOf(float y) {
    // 0.5 gives 0 and -0.5 gives -1, where a plain cast would put both in row 0.
    return static_cast<int>(y < 0 ? y - 1 : y);
}

// Halves move away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int RoundAway(float v) {
    return static_cast<int>(v < 0 ? v - 0.5f : v + 0.5f);
}

}  // namespace

// Creates the drawer on first use. The result is null when the object cannot be allocated, and the
// next call tries again. The slot is filled before calibration is requested, so Get() already
// finds the drawer during that request.
TLhMiniVecDraw* TLhMiniVecDraw::Instance() {
    TLhMiniVecDraw*& slot = InstanceSlot();
    if (!slot) {
        slot = new (std::nothrow) TLhMiniVecDraw();
        if (slot)
            slot->RequestCalibration();
    }
    return slot;
}

TLhMiniVecDraw* TLhMiniVecDraw::Get() {
    return InstanceSlot();
}

// Leaves the slot null, so a later Instance() builds a new drawer with an empty cache.
void TLhMiniVecDraw::DestroyInstance() {
    delete InstanceSlot();
    InstanceSlot() = nullptr;
}

TLhMiniVecDraw::TLhMiniVecDraw() {
    edges_.reserve(kInitialEdges);
    buckets_.assign(kInitialBuckets, -1);
    cacheHeads_.assign(kCacheBuckets, -1);
    for (int n = 0; n < 256; ++n) {
        // Slots are painted in ascending order, so this mapping is also the stacking: first
        // stroke, second stroke, other fills, glyph colour on top. Number 0 and numbers 2 to 253
        // share slot 2 and therefore one ramp.
        slotOf_[n] = n == 255 ? 0 : n == 254 ? 1 : n == 1 ? 3 : 2;
    }
    std::memset(partial_, 0, sizeof(partial_));
    std::memset(ramp_, 0, sizeof(ramp_));
    TVertexTransformed blank{0, 0, 0.1f, 0.5f, TColor32(), 0, 0};
    vertices_.assign(256, blank);
    pending_.reserve(kSpansPerDraw);
}

TLhMiniVecDraw::~TLhMiniVecDraw() {
    ReleaseTarget();
}

// Prepares the alphas for one colour number so that drawing a span is a table lookup. Since the
// ramp belongs to the slot, setting a number also changes the ramp of the others that share its
// slot.
void TLhMiniVecDraw::SetColor(int number, const TColor& color, float factor) {
    number &= 0xff;
    TColor32 packed;
    packed.FromColor(color);
    // The product has to stay within 0 to 255: the mask keeps the low eight bits, so 300 would
    // become 44.
    int alpha = static_cast<int>(static_cast<float>(packed.GetAlpha()) * factor) & 0xff;
    unsigned r = packed.GetRed(), g = packed.GetGreen(), b = packed.GetBlue();
    for (int k = 0; k < 4; ++k) {
        partial_[number][k] = TColor32(r, g, b, unsigned(alpha * kPartialAlpha[k] / 256));
    }
    TColor32* ramp = ramp_[slotOf_[number]];
    for (int k = 0; k < 32; ++k) {
        // Index k means k + 1 covered sub-cells of the 16 in a pixel. With alpha 200, k = 7 gives
        // 200 * 128 / 256 = 100 and k = 15 gives the full 200. Indexes from 16 up arise when spans
        // of one slot overlap, as their ends share a quarter cell.
        int level = k <= 15 ? 16 * (k + 1) : 255;
        ramp[k] = TColor32(r, g, b, unsigned(alpha * level / 256));
    }
}

void TLhMiniVecDraw::ClearCache() {
    // Paged glyphs are keyed by cache entry, and entry indexes start again from 0 below, so the
    // page has to be emptied too or a new glyph could pick up an old one's coverage.
    ClearPage();
    std::fill(cacheHeads_.begin(), cacheHeads_.end(), -1);
    entries_.clear();
    spans_.clear();
    cacheFull_ = false;
    ++cacheFlushes_;
}

// Splits the position into whole pixels and a quarter-pixel phase, looks the glyph up under that
// phase, and on a miss scan-converts it, drawing and recording in the same pass. Colours are not
// in the key because records hold a slot and a level; the outline counts by its address, so its
// bytes must stay unchanged while it is cached.
void TLhMiniVecDraw::DrawGlyph(const uint8_t* outline, int x, int y) {
    if (!outline)
        return;
    x += phaseX_;
    y += phaseY_;
    // The shift rounds down and the mask stays positive, so they agree for negative x: -1 is pixel
    // -1 with phase 3.
    glyphPixelX_ = x >> 2;
    glyphXPhase_ = x & 3;
    glyphY_ = y;

    TCacheKey key;
    std::memset(&key, 0, sizeof(key));
    key.outline = outline;
    key.xPhase = static_cast<uint8_t>(x & 3);
    key.yPhase = static_cast<uint8_t>(y & 3);
    key.italic = italic_ ? 1 : 0;
    key.xScale = xScale_;
    key.yScale = yScale_;
    key.stroke0 = stroke_[0];
    key.stroke1 = stroke_[1];
    key.cosine = cos_;
    key.sine = sin_;

    // An overflow while recording only sets the flag; the emptying waits until here, when no glyph
    // is half recorded.
    if (cacheFull_)
        ClearCache();
    // The prime bucket count spreads aligned addresses over the chains. Variants of one outline,
    // such as other phases or scales, share a chain and are told apart by the full key.
    size_t bucket = reinterpret_cast<uintptr_t>(outline) % kCacheBuckets;
    for (int e = cacheHeads_[bucket]; e >= 0; e = entries_[e].next) {
        if (std::memcmp(&entries_[e].key, &key, sizeof(key)) == 0) {
            ++cacheHits_;
            Replay(entries_[e], y);
            return;
        }
    }
    if (entries_.size() >= maxEntries_) {
        ClearCache();
    }
    // The entry is linked before its spans exist. Until recording ends it has to remain the last
    // entry, because RecordSpan and the merge below reach it through entries_.back().
    entries_.push_back(TCacheEntry{key, spans_.size(), cacheHeads_[bucket]});
    cacheHeads_[bucket] = static_cast<int>(entries_.size()) - 1;
    recording_ = true;

    // Room for every row the glyph can reach, italic slant, rotation and strokes included.
    float reach = std::max(std::fabs(xScale_), std::fabs(yScale_)) * 2 + 1;
    // At scale 1.5 the reach is 4, giving 4096 rows with row 0 at bucket 2048. The buckets grow
    // but do not shrink, and outside a scan they hold -1, so reassigning them here loses nothing.
    long rows = static_cast<long>(reach) * kRowsPerScaleUnit;
    rows = std::min<long>(std::max<long>(rows, kRowsPerScaleUnit), kMaxBuckets);
    if (static_cast<long>(buckets_.size()) < rows) {
        size_t size = buckets_.size();
        while (static_cast<long>(size) < rows)
            size *= 2;
        buckets_.assign(size, -1);
    }
    rowBias_ = static_cast<int>(rows / 2);

    Interpret(outline);
    ScanConvert();
    if (recording_) {
        // The merge rewrites the tail of the span store, so the end marker has to follow it. A
        // glyph without pixels stores the marker alone and replays as nothing. RecordSpan may
        // still find the store full here and drop the entry.
        MergeRecordedRows(entries_.back().firstSpan);
        RecordSpan(0, 0, 0, kEndOfGlyph, 0);
    }
    recording_ = false;
}

// Walks the outline's commands once, turning lines and curves into edges for ScanConvert. Edges
// are placed by the transform, strokes and row bias in force now, so DrawGlyph settles those
// first.
void TLhMiniVecDraw::Interpret(const uint8_t* outline) {
    // Number 0 lies in slot 2, so this makes the shared fill ramp transparent until the outline
    // defines a colour there.
    SetColor(0, TColor(0, 0, 0, 0), 1);
    layerKind_ = 2;
    int coloursDefined = 0;
    int base = 0;
    int leftFill = 0, rightFill = 0;
    edges_.clear();
    firstBucket_ = kNoBucket;
    lastBucket_ = -kNoBucket;
    float penX = 0, penY = 0;
    // Fill numbers count from the colours defined before the current layer: with base 2, fill 1 is
    // colour 3. Zero stays zero, meaning no fill.
    auto fillNumber = [&](int f) { return f ? std::min(f + base, kMaxFillColor) : 0; };
    const uint8_t* p = outline;
    // Operand sizes differ by command, so each case moves p past its own bytes; one that did not
    // would be read again without end.
    for (;;) {
        uint8_t command = *p;
        switch (command) {
            case kOutlineLayer:
                base = coloursDefined;
                // Layers past the highest kind share it, and with it one fill state in
                // ScanConvert.
                layerKind_ = std::min(layerKind_ + 1, kMaxKind);
                leftFill = rightFill = 0;
                p += 1;
                break;
            case kOutlineLeftFill:
                leftFill = fillNumber(p[1]);
                p += 2;
                break;
            case kOutlineRightFill:
                rightFill = fillNumber(p[1]);
                p += 2;
                break;
            // Moving closes nothing: the outline's own segments have to return to the start, or
            // rows would meet an odd number of crossings.
            case kOutlineMove:
                penX = Read16(p + 1) * TVectorFont::kUnitScale;
                penY = Read16(p + 3) * TVectorFont::kUnitScale;
                p += 5;
                break;
            case kOutlineLine: {
                float x = Read16(p + 1) * TVectorFont::kUnitScale;
                float y = Read16(p + 3) * TVectorFont::kUnitScale;
                Segment(penX, penY, x, y);
                AddEdge(penX, penY, x, y, uint8_t(leftFill), uint8_t(rightFill), layerKind_);
                penX = x;
                penY = y;
                p += 5;
                break;
            }
            case kOutlineQuad: {
                float cx = Read16(p + 1) * TVectorFont::kUnitScale;
                float cy = Read16(p + 3) * TVectorFont::kUnitScale;
                float x = Read16(p + 5) * TVectorFont::kUnitScale;
                float y = Read16(p + 7) * TVectorFont::kUnitScale;
                float prevX = penX, prevY = penY;
                // The curve becomes three chords at t = 1/3, 2/3 and 1. From 0 to 0 with control
                // 3, the two inner points both lie at 2 - 6/9 = 1.33.
                for (int step = 1; step <= 3; ++step) {
                    float t = step / 3.0f;
                    float px = penX + 2 * t * (cx - penX) + t * t * (penX - 2 * cx + x);
                    float py = penY + 2 * t * (cy - penY) + t * t * (penY - 2 * cy + y);
                    // The last point is taken from the outline instead of the formula, so rounding
                    // cannot leave a gap before the next segment.
                    if (step == 3) {
                        px = x;
                        py = y;
                    }
                    Segment(prevX, prevY, px, py);
                    AddEdge(prevX, prevY, px, py, uint8_t(leftFill), uint8_t(rightFill),
                            layerKind_);
                    prevX = px;
                    prevY = py;
                }
                penX = x;
                penY = y;
                p += 9;
                break;
            }
            case kOutlineColor:
                // The first colour defined is number 1, the glyph colour, and so replaces the ramp
                // in slot 3. Past the limit, further colours overwrite the last number.
                if (coloursDefined < kMaxFillColor)
                    ++coloursDefined;
                {
                    TColor c;
                    c.SetBytes(p[1], p[2], p[3], 255);
                    SetColor(coloursDefined, c, 1);
                }
                p += 4;
                break;
            default:  // the end command, or a byte that is no command: the outline ends
                return;
        }
    }
}

// The strokes of one outline segment, in order, stopping at the first without width.
void TLhMiniVecDraw::Segment(float x0, float y0, float x1, float y1) {
    // The stroke's index doubles as the edge kind, which selects its winding counter and colour in
    // ScanConvert.
    for (int s = 0; s < 2 && stroke_[s] != 0; ++s)
        StrokeSegment(x0, y0, x1, y1, stroke_[s], s);
}

void TLhMiniVecDraw::AddEdge(float x0, float y0, float x1, float y1, uint8_t leftFill,
                             uint8_t rightFill, int kind) {
    // The slant comes before scaling and rotation, so it follows the glyph's own axes: a point at
    // y = -3, above the origin, moves right by 1.
    if (italic_) {
        x0 -= y0 / 3;
        x1 -= y1 / 3;
    }
    x0 *= xScale_;
    x1 *= xScale_;
    y0 *= yScale_;
    y1 *= yScale_;
    if (sin_ != 0) {
        float rx0 = x0 * cos_ - y0 * sin_, ry0 = x0 * sin_ + y0 * cos_;
        float rx1 = x1 * cos_ - y1 * sin_, ry1 = x1 * sin_ + y1 * cos_;
        x0 = rx0;
        y0 = ry0;
        x1 = rx1;
        y1 = ry1;
    }
    bool flipped = false;
    // Edges are stored top to bottom. The swap loses their direction, which strokes need for
    // winding, so it is kept in `flipped`.
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        flipped = true;
    }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) {
        return;
    }
    // An edge carries one colour, the right fill counting only when the left is 0. For strokes the
    // value is merely a direction: 1 if the edge ran upwards, 0 if downwards.
    uint8_t fill = leftFill ? leftFill : rightFill;
    if (kind < 2 && !flipped)
        fill = 0;
    int topRow = RowOf(y0);
    int bottomRow = RowOf(y1);
    // Horizontal edges end here, so the slope division in ScanConvert does not meet a zero height.
    if (topRow == bottomRow)
        return;

    const int size = static_cast<int>(buckets_.size());
    int top = topRow + rowBias_;
    int bottom = bottomRow + rowBias_;
    if (bottom < 0 || top >= size)
        return;  // entirely outside the rows scanned
    top = std::max(top, 0);
    bottom = std::min(bottom, size - 1);

    TEdge edge;
    edge.topX = x0;
    edge.topY = y0;
    edge.bottomX = x1;
    edge.bottomY = y1;
    // Buckets are linked lists threaded through edge indexes; pointers would break when edges_
    // reallocates.
    edge.nextInBucket = buckets_[top];
    edge.x = 0;
    edge.slope = 0;
    edge.fill = fill;
    edge.kind = static_cast<uint8_t>(kind);
    edges_.push_back(edge);
    buckets_[top] = static_cast<int>(edges_.size()) - 1;
    firstBucket_ = std::min(firstBucket_, top);
    lastBucket_ = std::max(lastBucket_, bottom);
}

// Surrounds one segment with a closed, round-ended shape reaching `width` pixels to every side,
// and adds it as edges of the stroke's kind. Neighbouring shapes overlap at the joints, where the
// winding count unites them.
void TLhMiniVecDraw::StrokeSegment(float x0, float y0, float x1, float y1, float width,
                                   int stroke) {
    float dx = x1 - x0, dy = y1 - y0;
    float len = std::sqrt(dx * dx + dy * dy);
    // Guards the divisions below; a segment without length gets no stroke.
    if (len == 0 || xScale_ == 0 || yScale_ == 0)
        return;
    // Converts pixels to font units, since AddEdge scales again: width 2 at scale 16 gives 8 / 16
    // = 0.5 units, which becomes 8 quarter pixels.
    float t = (4 * width / xScale_) * dx / len;
    float u = (4 * width / yScale_) * dy / len;
    int steps = width <= 2   ? kStrokeSegmentsSmall
                : width <= 4 ? kStrokeSegmentsMedium
                             : kStrokeSegmentsLarge;
    // Two half circles: around the start from (0, 1) through (-1, 0) to (0, -1), around the
    // end from (0, -1) through (1, 0) to (0, 1).
    float px[14], py[14];
    int count = 0;
    const float kPi = 3.14159265358979f;
    for (int half = 0; half < 2; ++half) {
        for (int k = 0; k <= steps; ++k) {
            float angle = kPi / 2 + kPi * half + kPi * k / steps;
            float cx = std::cos(angle), cy = std::sin(angle);
            // Cosines of right angles come out as tiny non-zero floats; snapping them keeps the
            // points beside the segment exactly perpendicular to it.
            px[count] = std::fabs(cx) < 1e-6f ? 0 : cx;
            py[count] = std::fabs(cy) < 1e-6f ? 0 : cy;
            ++count;
        }
    }
    float xs[14], ys[14];
    for (int k = 0; k < count; ++k) {
        float bx = k < count / 2 ? x0 : x1;
        float by = k < count / 2 ? y0 : y1;
        xs[k] = bx + t * px[k] + u * py[k];
        ys[k] = by - t * py[k] + u * px[k];
    }
    for (int k = 0; k < count; ++k) {
        int next = (k + 1) % count;
        AddEdge(xs[k], ys[k], xs[next], ys[next], 1, 0, stroke);
    }
}

// Sweeps the quarter-pixel rows downwards with a list of active edges, resolves overlapping layers
// into one colour per stretch, and gathers coverage until a pixel row is complete. Buckets are
// emptied on the way, which the next glyph relies on.
void TLhMiniVecDraw::ScanConvert() {
    active_.clear();
    const float xPhase = static_cast<float>(glyphXPhase_);
    for (int b = firstBucket_; b <= lastBucket_; ++b) {
        const int y = b - rowBias_;
        const float fy = static_cast<float>(y);
        currentRow_ = ((y + glyphY_) >> 2) + originY_;

        // Drop finished edges, step the others, keep the list sorted by x (it stays nearly
        // sorted from row to row, so an insertion pass is cheap).
        size_t kept = 0;
        for (int n : active_) {
            TEdge& e = edges_[n];
            if (e.bottomY < fy)
                continue;
            e.x += e.slope;
            active_[kept++] = n;
        }
        active_.resize(kept);
        for (size_t i = 1; i < active_.size(); ++i) {
            int n = active_[i];
            size_t j = i;
            for (; j > 0 && edges_[n].x < edges_[active_[j - 1]].x; --j)
                active_[j] = active_[j - 1];
            active_[j] = n;
        }
        // New edges join after the stepping because their x is computed for this very row. With
        // top (10, 0.5) and slope 2, row 0 gets x = 9, which is not used yet, and the step to row
        // 1 gives the correct 11.
        for (int n = buckets_[b]; n >= 0;) {
            TEdge& e = edges_[n];
            int next = e.nextInBucket;
            e.slope = (e.bottomX - e.topX) / (e.bottomY - e.topY);
            e.x = e.slope * (fy - e.topY) + e.topX + xPhase;
            auto at = std::find_if(active_.begin(), active_.end(),
                                   [&](int a) { return !(edges_[a].x < e.x); });
            active_.insert(at, n);
            n = next;
        }
        buckets_[b] = -1;

        int fill[4] = {0, 0, 0, 0};
        int winding[2] = {0, 0};
        int spanStart = 0, spanEnd = 0;
        for (int n : active_) {
            const TEdge& e = edges_[n];
            // An edge counts on rows below its top down to and including its bottom, so where one
            // edge ends and the next begins at y = 8, row 8 is crossed once.
            if (!(e.topY < fy))
                continue;
            int colour = 0;
            // The colour left of this edge is that of the highest kind currently filled, so glyph
            // layers hide strokes and the second stroke hides the first.
            for (int k = layerKind_; k >= 0; --k) {
                if (fill[k] != 0) {
                    colour = fill[k];
                    break;
                }
            }
            int xi = RoundAway(e.x);
            if (colour == 0) {
                if (spanStart != spanEnd)
                    AddSpan(spanStart, spanEnd);
                spanStart = spanEnd = xi;
            } else {
                // The finished stretch has to go out before the colour changes, because AddSpan
                // writes to currentSlot_. With the same colour the stretch simply grows across the
                // edge, joining overlapping shapes.
                if (colour != currentColor_) {
                    if (spanStart != spanEnd)
                        AddSpan(spanStart, spanEnd);
                    spanStart = spanEnd;
                    currentColor_ = colour;
                    currentSlot_ = slotOf_[colour];
                }
                spanEnd = xi;
            }
            int k = e.kind;
            // Strokes fill wherever their winding is not zero, giving 255 for kind 0 and 254 for
            // kind 1. Glyph layers instead switch: the same colour again ends the fill, another
            // one replaces it.
            if (k < 2) {
                winding[k] += e.fill ? 1 : -1;
                fill[k] = winding[k] != 0 ? 255 - k : 0;
            } else {
                fill[k] = fill[k] == e.fill ? 0 : e.fill;
            }
        }
        if (spanStart != spanEnd)
            AddSpan(spanStart, spanEnd);
        // The fourth sub-row completes a pixel row: with glyphY_ = 6, row y = 1 gives 7, whose low
        // bits are 3.
        if (((y + glyphY_) & 3) == 3)
            EmitRow(currentRow_);
    }
    // Puts out a last pixel row that ended before its fourth sub-row; if it has already gone out,
    // EmitRow finds no cells and returns.
    EmitRow(currentRow_);
}

// Adds quarter cells s to e, both included, as differences between neighbouring cells, so the cost
// does not depend on length. For 1 to 6, cells 1600, 1601 and 1602 receive +3, 0 and -3, which sum
// to 3, 3 and 0 covered quarters.
void TLhMiniVecDraw::AddSpan(int s, int e) {
    int a = s + kQuarterCellBias;
    int c = e + kQuarterCellBias + 1;
    int first = std::max(a >> 2, 0);
    int last = std::min(c >> 2, kCells - 1);
    if (last < 0 || first >= kCells)
        return;
    int16_t* cells = cells_[currentSlot_];
    cells[first] += static_cast<int16_t>(4 - (a & 3));
    cells[first + 1] += static_cast<int16_t>(a & 3);
    cells[last] += static_cast<int16_t>((c & 3) - 4);
    cells[last + 1] -= static_cast<int16_t>(c & 3);
    firstCell_ = std::min(firstCell_, first);
    lastCell_ = std::max(lastCell_, last + 1);
    dirty_[currentSlot_] = true;
}

// Sums the differences back into coverage and puts out runs of equal coverage, clearing the cells
// for the next row as it reads them. Slots go in ascending order so that later ones blend over
// earlier ones.
void TLhMiniVecDraw::EmitRow(int row) {
    if (lastCell_ < firstCell_)
        return;
    int end = std::min(lastCell_ + 1, kCells + 1);
    const int rowFromGlyph = row - originY_ - (glyphY_ >> 2);
    for (int slot = 0; slot < 4; ++slot) {
        if (!dirty_[slot])
            continue;
        dirty_[slot] = false;
        int16_t* cells = cells_[slot];
        // Starting at -1 makes the sum a ramp index directly, with -1 for uncovered. The
        // differences +3, 0, -3 give level 2 over two pixels, which is 3/16 of the alpha.
        int sum = -1;
        int runStart = firstCell_;
        for (int i = firstCell_; i <= end; ++i) {
            int next = sum + cells[i];
            cells[i] = 0;
            if (next != sum) {
                if (sum != -1) {
                    int level = std::min(sum, 31);
                    if (level >= 0) {
                        if (recording_) {
                            // Records are relative to the glyph's pixel, so they hold wherever it
                            // is drawn again at the same phase.
                            RecordSpan(runStart - kCellBias, i - kCellBias, rowFromGlyph, level,
                                       slot);
                        }
                        int base = glyphPixelX_ + originX_ - kCellBias;
                        PutSpan(runStart + base, i + base, row, ramp_[slot][level]);
                    }
                }
                runStart = i;
                sum = next;
            }
        }
    }
    // First above last marks the row as empty, the state tested on entry.
    firstCell_ = kCells - 1;
    lastCell_ = 0;
}

void TLhMiniVecDraw::RecordSpan(int xStart, int xEnd, int y, int level, int slot) {
    if (spans_.size() >= maxSpans_) {
        // The store is full: this glyph is not cached (its entry is dropped) and the cache is
        // emptied before the next glyph.
        TCacheEntry& entry = entries_.back();
        size_t bucket = reinterpret_cast<uintptr_t>(entry.key.outline) % kCacheBuckets;
        // Being the newest entry, it heads its chain, so restoring the old head unlinks it.
        // Drawing goes on, since EmitRow puts spans out whether or not they are recorded.
        cacheHeads_[bucket] = entry.next;
        entries_.pop_back();
        recording_ = false;
        cacheFull_ = true;
        return;
    }
    spans_.push_back(TSpanRecord{static_cast<int16_t>(xStart), static_cast<int16_t>(xEnd),
                                 static_cast<int16_t>(y), static_cast<uint8_t>(level),
                                 static_cast<uint8_t>(slot), 1});
}

// Spans with the same ends and level on consecutive rows become one block: 2 to 5 on rows 3, 4 and
// 5 is stored as y = 3 with 3 rows. A span yields at most one record, so the store does not grow
// past its limit.
void TLhMiniVecDraw::MergeRecordedRows(size_t first) {
    merged_.clear();
    for (uint8_t slot = 0; slot < 4; ++slot) {
        openAbove_.clear();
        openHere_.clear();
        int here = 0;
        bool started = false;
        for (size_t i = first; i < spans_.size(); ++i) {
            const TSpanRecord& s = spans_[i];
            if (s.slot != slot)
                continue;
            if (!started || s.y != here) {
                // Blocks stay open only into the row right below their last one.
                if (started && s.y == here + 1) {
                    // Blocks that reached the previous row become the candidates for this one;
                    // after a gap in the rows there are none.
                    openAbove_.swap(openHere_);
                } else {
                    openAbove_.clear();
                }
                openHere_.clear();
                here = s.y;
                started = true;
            }
            bool extended = false;
            for (size_t& open : openAbove_) {
                TSpanRecord& block = merged_[open];
                if (block.xStart == s.xStart && block.xEnd == s.xEnd && block.level == s.level &&
                    block.y + block.rows == s.y && block.rows < INT16_MAX) {
                    ++block.rows;
                    openHere_.push_back(open);
                    // Removes the block from the candidates by moving the last one into its place.
                    // This invalidates the loop's iterators, so the break must follow.
                    open = openAbove_.back();
                    openAbove_.pop_back();
                    extended = true;
                    break;
                }
            }
            if (!extended) {
                merged_.push_back(s);
                openHere_.push_back(merged_.size() - 1);
            }
        }
    }
    spans_.resize(first);
    spans_.insert(spans_.end(), merged_.begin(), merged_.end());
}

// Draws a cached glyph in the colours set now, from the page if possible and otherwise block by
// block. The entry must be an element of entries_, because its index is taken from its address.
void TLhMiniVecDraw::Replay(const TCacheEntry& entry, int glyphY) {
    const int baseX = glyphPixelX_ + originX_;
    const int baseY = originY_ + (glyphY >> 2);
    if (ReplayFromPage(static_cast<size_t>(&entry - entries_.data()), baseX, baseY))
        return;
    for (size_t i = entry.firstSpan; i < spans_.size() && spans_[i].level != kEndOfGlyph; ++i) {
        const TSpanRecord& s = spans_[i];
        PutBlock(s.xStart + baseX, s.xEnd + baseX, s.y + baseY, s.rows, ramp_[s.slot][s.level]);
    }
}

}  // namespace KS50
