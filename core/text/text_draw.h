// Drawing a laid-out text graphic: the per-call context that walks lines and runs and drives the
// mini vector drawer, and where the platform tells text how the game picture sits on the screen.
#pragma once

#include <cstdint>
#include <memory>

#include "core/math/vector.h"
#include "core/text/markup.h"

namespace KS50 {

class TTextGraphic;
class TLhMiniVecDraw;
class TTexture;
struct TTextLine;
struct TTextRun;

// How the game picture sits in the back buffer, from the platform record: the letterbox offset
// and, in a hosted page, the viewport scale. Without a source text draws as if at 1:1 with no
// letterbox.
struct TTextScreenPlacement {
    int letterboxX = 0;
    int letterboxY = 0;
    bool hosted = false;
    float viewportScale = 1.0f;
};
using TTextScreenPlacementSource = TTextScreenPlacement (*)();
void SetTextScreenPlacementSource(TTextScreenPlacementSource source);

class TTextDrawContext {
public:
    TTextDrawContext(const TTextGraphic& graphic, unsigned maxHeight, float alpha, float scale,
                     const std::shared_ptr<TTexture>& target, TLhMiniVecDraw& drawer);

    void DrawLine(const TTextLine& line);
    void DrawRun(const TTextRun& run, int pass);

    float lineTop = 0;  // in the graphic's unscaled pixels
    TVec2 position;     // where the graphic's origin is drawn
    bool hosted = false;
    float viewportScale = 0;
    float effectiveScale = 0;

private:
    const TTextGraphic& graphic_;
    const TTextChars& chars_;
    unsigned maxHeight_;
    float alpha_;
    float scale_;
    const std::shared_ptr<TTexture>& target_;
    TLhMiniVecDraw& drawer_;
    const TTextLine* line_ = nullptr;
    bool previousItalic_ = false;
    TVec2 pen_;
};

}  // namespace KS50
