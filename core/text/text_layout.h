// The result of laying out a text graphic: lines of runs, each run a stretch of characters with
// one style. Positions along a line are quarter pixels; line heights and run edges are pixels.
#pragma once

#include <vector>

#include "core/render/color.h"
#include "core/text/string.h"

namespace KS50 {

class TTextGraphic;
class TVectorFont;

struct TTextRun {
    TVectorFont* font = nullptr;
    // Set when the run draws with the default font because its own lacks the characters.
    TVectorFont* ownFont = nullptr;
    float scale = 0;   // quarter pixels per font unit; 0 for a font without metrics
    int size = 0;      // pixels
    int baseline = 0;  // quarter pixels below the line's top
    TColor color;
    bool bold = false, italic = false, underline = false, cursor = false;
    static constexpr int kOpen = -2;
    int first = 0;  // character indexes in the text; a run may end on a character it skips
    int last = kOpen;
    int startX = 0, endX = 0;  // pixels from the line start
    TString linkId;
    TColor linkColor;
    float outlineSize = 0;  // pixels
    TColor outlineColor;
    int outlineTrack = 0;  // 1 wide
    int tabPosition = 0;   // quarter pixels; 0 = none
    int fontIndex = 0;     // the markup's font-stack index at the run's start
};

struct TTextLine {
    int height = 0;  // pixels
    float largestWideOutline = 0;
    int baseline = 0;   // quarter pixels below the line's top
    int xAnchor = 0;    // pixels
    float xOffset = 0;  // pixels
    std::vector<TTextRun> runs;
};

// A path has no spaces to break at: left alone, a long one breaks wherever a letter overflows
// the line. Each line of the graphic's text that would end inside `path` (its first occurrence)
// ends after the path's last "/" on that line instead (a line with none keeps its break): a
// line break goes into the text there, and the graphic is laid out again. True when a break
// was put in.
bool BreakPathAtSlashes(TTextGraphic& graphic, const TString& path);

// Rounds half away from zero and truncates, as every layout position is rounded. A position
// past the int range (a pen pushed along by a very long unbroken line) stops at its end.
inline int RoundHalfAway(float v) {
    return SaturateToInt(v < 0 ? v - 0.5f : v + 0.5f);
}

}  // namespace KS50
