// TLhMiniVecDraw: the process-wide drawer that turns glyph outlines into anti-aliased pixels.
//
// It scan-converts outlines itself, at four sub-rows and four sub-columns per pixel, adds
// optional round-capped strokes along every edge (outlines and bold text), and produces
// horizontal spans one pixel high whose alpha matches their coverage. The spans are drawn
// through the renderer as rectangles (two triangles each, edges on pixel boundaries, so each
// lights exactly its span's pixels), many thousands to a draw, or written into a locked
// texture. Every scan-converted
// glyph is remembered as its list of spans, keyed by everything that changes its pixels, so a
// glyph drawn again at the same sub-pixel phase is replayed from the list.
//
// Coordinates: outlines are in 1/128 font units; the x and y scales turn font units into
// quarter pixels; scan conversion works in quarter pixels with y growing downwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/model3d/vertex_set.h"
#include "core/render/color.h"

namespace KS50 {

class TTexture;

// Where a cached glyph's coverage lies on the glyph page: per colour slot, the block's texel
// on the page and its place relative to the glyph (width 0: the slot is not used). A glyph
// that does not fit the page is remembered with `onPage` false and drawn as spans.
struct TPagedGlyph {
    struct TSlot {
        int16_t pageX, pageY, left, top, width, height;
    };
    TSlot slots[4];
    bool onPage;
};

class TLhMiniVecDraw {
public:
    // Colour numbers: the glyph colour, and the two strokes.
    static constexpr int kGlyphColor = 1;
    static constexpr int kSecondStrokeColor = 254;
    static constexpr int kFirstStrokeColor = 255;

    // Bounds that keep text animated in scale or rotation from growing memory without end: the
    // cache is only a cache, so it is emptied when either is reached.
    static constexpr size_t kMaxCacheEntries = 16384;
    static constexpr size_t kMaxCachedSpans = size_t(1) << 19;
    static constexpr int kCacheBuckets = 2039;
    static constexpr int kCells = 3200;

    static TLhMiniVecDraw* Instance();
    static void DestroyInstance();
    // Null while no drawer exists.
    static TLhMiniVecDraw* Get();

    TLhMiniVecDraw();
    TLhMiniVecDraw(const TLhMiniVecDraw&) = delete;
    TLhMiniVecDraw& operator=(const TLhMiniVecDraw&) = delete;
    virtual ~TLhMiniVecDraw();

    // --- Transform for the next glyphs ---
    void SetScale(float x, float y) {
        xScale_ = x;
        yScale_ = y;
    }
    void SetRotation(float cosine, float sine) {
        cos_ = cosine;
        sin_ = sine;
    }
    // Pixels; 0 = none. The second is drawn only when the first is.
    void SetStrokes(float first, float second) {
        stroke_[0] = first;
        stroke_[1] = second;
    }
    void SetItalic(bool italic) { italic_ = italic; }

    void SetColor(int number, const TColor& color, float factor);
    // Draws a glyph at x, y (quarter pixels from the text origin).
    void DrawGlyph(const uint8_t* outline, int x, int y);

    // --- Output (drawing spans) ---
    bool BeginText(float x, float y, const std::shared_ptr<TTexture>& target);
    void EndText();
    void Flush();
    // Measures the device's line rules: the offsets that make a line light exactly a span's
    // pixels.
    void CalibrateText();
    // A new or reset device: measured at once when spans go out as lines; otherwise the
    // measurement waits until lines are switched on, since rectangles and the glyph page light
    // whole pixels on any rasterizer and the offsets would serve nothing.
    void RequestCalibration();
    bool IsCalibrationPending() const { return calibrationPending_; }
    // The two halves of the calibration, for a caller that supplies its own surface: the test
    // lines of all 128 candidates (drawn inside the renderer's 2D drawing at the origin), and
    // the choice among them from the surface's pixels read back (pitch in pixels). The choice
    // sets the offsets (the fixed fallback when nothing matched) and counts blank candidates.
    void DrawCalibrationLines();
    bool ChooseLineOffsets(const uint32_t* pixels, int width, int height, int pitch, int& blank);
    static constexpr int kCalibrationCandidates = 128;
    static constexpr int kCalibrationWidth = 800;
    static constexpr int kCalibrationHeight = 512;
    // The line offsets before any calibration: right for OpenGL's line rules (a quarter pixel
    // of margin at both ends of a span and on its row).
    static constexpr float kDefaultXStartOffset = -0.5f;
    static constexpr float kDefaultXEndOffset = -0.5f;
    static constexpr float kDefaultYOffset = 0.25f;
    void SetLineOffsets(int a, int b, int c);
    float GetXStartOffset() const { return xStartOffset_; }
    float GetXEndOffset() const { return xEndOffset_; }
    float GetYOffset() const { return yOffset_; }
    int GetBatchCapacity() const { return batchCapacity_; }
    // Spans drawn as calibrated line primitives, one vertex pair each, in batches of the batch
    // capacity: the picture is the same as with rectangles, at many times the cost in the
    // driver. For comparing the two. A measurement still owed runs as lines are switched on,
    // when that is outside a frame (a render target cannot be drawn inside one).
    void SetLineOutput(bool on);
    // Spans gathered before they are drawn as rectangles.
    static constexpr size_t kSpansPerDraw = 8192;
    // The glyph page's side, and the largest block of one colour slot put on it.
    static constexpr int kPageSide = 1024;
    static constexpr int kMaxPagedSide = 128;
    // Replayed glyphs drawn as quads from the glyph page (on by default); off, every cached span
    // is drawn as a rectangle. For comparing the two.
    void SetPageOutput(bool on) {
        Flush();
        pageOutput_ = on;
    }
    bool HasPage() const { return page_ != nullptr; }
    // Glyph-and-alpha combinations placed on the page so far.
    size_t PagedGlyphCount() const { return pagedGlyphs_.size(); }
    // Spans drawn into plain pixel memory (32-bit, bytes blue, green, red, alpha) instead of the
    // device: what a texture target gets while it is locked.
    void SetTargetPixels(uint32_t* pixels, int width, int height, int pitchBytes);

    // Sees every span put out, as (x start, x end exclusive, pixel row, colour); for tests and
    // tools that compare what was drawn with what the rasterizer produced.
    using TSpanListener = std::function<void(int xStart, int xEnd, int row, TColor32 color)>;
    void SetSpanListener(TSpanListener listener) { spanListener_ = std::move(listener); }

    // --- Cache figures ---
    size_t GetCacheEntryCount() const { return entries_.size(); }
    size_t GetCachedSpanCount() const { return spans_.size(); }
    size_t GetCacheHits() const { return cacheHits_; }
    size_t GetCacheFlushes() const { return cacheFlushes_; }
    void ClearCache();
    // Lower bounds for tests and memory-tight hosts; the defaults are the constants above.
    void SetCacheLimits(size_t entries, size_t spans) {
        maxEntries_ = entries;
        maxSpans_ = spans;
    }

private:
    struct TEdge {
        float topX, topY, bottomX, bottomY;
        int nextInBucket;
        float x, slope;
        uint8_t fill;  // a colour number for glyph layers, a direction for strokes
        uint8_t kind;  // 0 and 1 strokes, 2 and 3 glyph layers
    };
    // Everything that changes a glyph's pixels. Zero-initialised as a whole, padding included,
    // because keys compare bytewise.
    struct TCacheKey {
        const uint8_t* outline;
        uint8_t xPhase, yPhase, italic, pad0;
        float xScale, yScale, stroke0, stroke1, cosine, sine;
    };
    struct TCacheEntry {
        TCacheKey key;
        size_t firstSpan;
        int next;
    };
    struct TSpanRecord {
        int16_t xStart, xEnd, y;
        uint8_t level;  // coverage - 1; kEndOfGlyph ends a glyph's spans
        uint8_t slot;
        int16_t rows;  // the same span on this many rows from y down
    };
    static constexpr uint8_t kEndOfGlyph = 0xff;

    // Rasterizer.
    void Interpret(const uint8_t* outline);
    void AddEdge(float x0, float y0, float x1, float y1, uint8_t leftFill, uint8_t rightFill,
                 int kind);
    void StrokeSegment(float x0, float y0, float x1, float y1, float width, int stroke);
    void Segment(float x0, float y0, float x1, float y1);
    void ScanConvert();
    void AddSpan(int s, int e);
    void EmitRow(int row);
    void Replay(const TCacheEntry& entry, int glyphY);
    void RecordSpan(int xStart, int xEnd, int y, int level, int slot);
    // Rewrites a glyph's recorded spans (from `first`) as blocks: a span repeated on the rows
    // below becomes one record of several rows. Spans of one glyph and colour slot never share
    // a pixel, so only the slots' order matters to the picture, and the blocks keep it.
    void MergeRecordedRows(size_t first);

    // Output.
    void PutSpan(int xStart, int xEnd, int row, TColor32 color) {
        PutBlock(xStart, xEnd, row, 1, color);
    }
    // The same span on `rows` rows from `row` down.
    void PutBlock(int xStart, int xEnd, int row, int rows, TColor32 color);
    void PutTestSpan(int x1, int x2, int y);
    void PutLine(int xStart, int xEnd, int row, TColor32 color);
    // Glyph page: a replayed glyph drawn as one textured quad per colour slot.
    bool ReplayFromPage(size_t entryIndex, int baseX, int baseY);
    const struct TPagedGlyph* FindOrPlaceOnPage(size_t entryIndex);
    bool PlaceOnPage(int width, int height, int& x, int& y);
    void ClearPage();
    void UploadPage();
    void WriteSpansToPixels();
    void BlendIntoPixels(int xStart, int xEnd, int row, TColor32 color);
    void DrawBatch();
    void DrawSpanRectangles();
    void ReleaseTarget();
    bool RunCalibration();

    // Transform.
    float xScale_ = 1, yScale_ = 1, cos_ = 1, sin_ = 0;
    float stroke_[2] = {0, 0};
    bool italic_ = false;

    // Text origin.
    int originX_ = 0, originY_ = 0, phaseX_ = 0, phaseY_ = 0;
    int glyphPixelX_ = 0, glyphY_ = 0, glyphXPhase_ = 0;

    // Edges and row buckets.
    std::vector<TEdge> edges_;
    std::vector<int> buckets_;
    int rowBias_ = 0, firstBucket_ = 0, lastBucket_ = 0;
    int layerKind_ = 2;
    std::vector<int> active_;  // edges crossing the current row, sorted by x

    // Colours.
    TColor32 partial_[256][4];
    uint8_t slotOf_[256];
    TColor32 ramp_[4][32];

    // Coverage: one buffer per slot, with room for the cell past the last that a span's end
    // writes and the one more that emitting a row reads.
    int16_t cells_[4][kCells + 2] = {};
    int firstCell_ = kCells - 1, lastCell_ = 0;
    int currentRow_ = 0;
    int currentColor_ = 0;
    int currentSlot_ = 0;
    bool dirty_[4] = {};

    // Glyph cache.
    std::vector<int> cacheHeads_;
    std::vector<TCacheEntry> entries_;
    std::vector<TSpanRecord> spans_;
    bool recording_ = false;
    bool cacheFull_ = false;
    size_t maxEntries_ = kMaxCacheEntries;
    size_t maxSpans_ = kMaxCachedSpans;
    size_t cacheHits_ = 0;
    size_t cacheFlushes_ = 0;

    // Output stage.
    struct TPendingSpan {
        int xStart, xEnd, row, rows;
        TColor32 color;
        // The block's top-left texel on the glyph page; -1: the page's white texel, which lets
        // plain spans share the page's draws.
        int pageX = -1, pageY = -1;
    };
    std::vector<TSpanRecord> merged_;  // reused by MergeRecordedRows
    std::vector<size_t> openAbove_, openHere_;
    std::vector<TPendingSpan> pending_;
    std::vector<TVertexTransformed> rectangles_;  // reused: two triangles per span
    std::unique_ptr<TVertexSet> rectangleSet_;
    bool lineOutput_ = false;
    bool pageOutput_ = true;
    int batchCapacity_ = 256;
    std::vector<TVertexTransformed> vertices_;
    int vertexCount_ = 0;
    // Until a calibration runs (it cannot inside a frame, where the drawer is often first used),
    // the offsets are those our OpenGL device's line rules call for: the middle of the region
    // the calibration finds there, so text is placed right from the first frame.
    float xStartOffset_ = kDefaultXStartOffset, xEndOffset_ = kDefaultXEndOffset,
          yOffset_ = kDefaultYOffset;
    std::shared_ptr<TTexture> target_;
    uint32_t* pixels_ = nullptr;
    bool targetLocked_ = false;  // pixels_ belong to target_ until it is unlocked
    int targetWidth_ = 0, targetHeight_ = 0, targetPitch_ = 0;
    bool calibrating_ = false;
    bool calibrationPending_ = false;
    TSpanListener spanListener_;

    // Glyph page: coverage of replayed glyphs, white with the span's alpha in every texel, so a
    // quad tinted with the slot's opaque colour gives each pixel exactly the colour its span
    // had. Keyed by cache entry and the alphas of the four slots' colours (the texels hold
    // alphas already scaled by them). Placed glyphs are never moved; the page is emptied with
    // the glyph cache.
    std::shared_ptr<TTexture> page_;
    std::vector<uint32_t> pagePixels_;
    bool pageDirty_ = false;
    // The device texture the page's pixels were last written into (its data's count of device
    // textures made): a device reset makes a new, cleared one in its place.
    uint32_t pageDeviceTexture_ = 0;
    bool pageFailed_ = false;
    uint64_t pageRenderer_ = 0;  // the generation of the renderer the page was made under
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::unordered_map<uint64_t, TPagedGlyph> pagedGlyphs_;
};

}  // namespace KS50
