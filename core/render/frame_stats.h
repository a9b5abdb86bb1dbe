// The renderer's frame statistics (frames per second, last frame time, texture thrash) and the
// developers' debug overlay that shows them in the top-left corner (Alt+F1). Nothing in the
// game depends on either.
#pragma once

#include <cstdint>

#include "core/text/string.h"

namespace KS50 {

class TRenderer;
class TRendererData;

// The framework's version as the overlay shows it.
constexpr int kFrameworkVersion[4] = {5, 0, 11, 0};

// Files one frame into the rings: `now` is the application time in milliseconds, `frameThrash`
// the bytes the texture tracker counted this frame. Every 60 frames the frames-per-second
// figure is worked out again, and the thrash summary too when more than a second has passed
// since the last one.
void UpdateFrameStats(TRendererData& data, uint32_t now, uint32_t frameThrash);

// The process-wide time of the last thrash summary (0 at start); tests set it.
uint32_t GetLastThrashSummaryTime();
void SetLastThrashSummaryTime(uint32_t now);

// The overlay's text, rich-text tags included, from the statistics, the settings `cheatmode`
// and `current_sprite_count`, and the memory counters (bytes).
TString BuildDebugOverlayText(const TRendererData& data, uint64_t memoryInUse, uint64_t peakMemory);

// What TRenderer::EndDraw does between flushing the draw cache and ending the device frame:
// updates the statistics and, with the overlay on, draws it on top of the frame.
void EndFrameStats(TRenderer& renderer);

// Frees the overlay's text graphic (with the renderer's data).
void DestroyDebugOverlay(TRendererData& data);

// The device's resource statistics for textures, in the order they are logged: this frame's
// figures, then those that persist.
struct TResourceStats {
    bool thrashing = false;
    uint32_t approxBytesDownloaded = 0;
    uint32_t numEvicts = 0;
    uint32_t numVidCreates = 0;
    uint32_t lastPri = 0;
    uint32_t numUsed = 0;
    uint32_t numUsedInVidMem = 0;
    uint32_t workingSet = 0;
    uint32_t workingSetBytes = 0;
    uint32_t totalManaged = 0;
    uint32_t totalBytes = 0;
};

// The logged text of the statistics: one line per figure, each ending with a line feed.
TString FormatResourceStats(const TResourceStats& stats);

}  // namespace KS50
