/*
 * Keeps the renderer's frame timing and texture thrash figures and shows them, on request, over
 * the finished frame. EndFrameStats runs once per frame: it files the time and thrash into rings
 * in TRendererData, then, if the overlay is on, turns the figures into rich text and draws it. The
 * frame rate and thrash summaries change only when the ring index comes back to 0, while the last
 * frame's time changes on each call. The resource query at the end is separate: it has to be
 * switched on before its figures can be logged.
 */
#include "core/render/frame_stats.h"

#include <algorithm>
#include <atomic>

#include "core/debug/log.h"
#include "core/debug/memory_stats.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"
#include "core/render/texture_tracker.h"
#include "core/settings/settings.h"
#include "core/settings/settings_flag.h"
#include "core/text/format.h"
#include "core/text/text_graphic.h"
#include "core/time/app_time.h"

namespace KS50 {

namespace {

constexpr uint32_t kThrashSummaryInterval = 1000;  // ms

// BuildDebugOverlayText fills the placeholders strictly in this order, so a figure moved or added
// here must move in its argument list too.
constexpr const char* kOverlayFormat =
    "Kelpstone Version %d.%d.%d.%d %s<br>%4.1f FPS<tab pos='75'>%dms<tab pos='140'>Sprites: "
    "%d<br>Mem: %dkB<tab pos='140'>AvgTexThrash: %dkB<br>MaxMem: %dkB<tab "
    "pos='140'>MaxTexThrash: %dkB<br>";

constexpr int kOverlayGraphicSide = 512;
constexpr int kOverlayFontSize = 16;
const TRect kOverlayBackground(0, 0, 320, 64);

// Kept outside TRendererData, so a summary made for one data block also delays the next one for
// any other.
std::atomic<uint32_t> g_lastThrashSummary{0};

}  // namespace

uint32_t GetLastThrashSummaryTime() {
    return g_lastThrashSummary.load();
}

void SetLastThrashSummaryTime(uint32_t now) {
    g_lastThrashSummary.store(now);
}

void UpdateFrameStats(TRendererData& data, uint32_t now, uint32_t frameThrash) {
    constexpr int kFrames = TRendererData::kStatFrames;
    // Unsigned differences stay right across a wrap of the millisecond timer.
    const uint32_t previous = data.frameStamps[(data.statIndex + kFrames - 1) % kFrames];
    data.lastFrameMs = static_cast<int>(now - previous);
    // The previous stamp has been read by now. It sits one slot back, and at index 0 that is the
    // last slot of the ring.
    data.frameStamps[data.statIndex] = now;
    data.thrash[data.statIndex] = frameThrash;
    data.statIndex = (data.statIndex + 1) % kFrames;
    // Past this point the ring has just been filled: slot 0 holds the oldest stamp and the last
    // slot holds `now`.
    if (data.statIndex != 0) {
        return;
    }
    // The ring spans 59 frame intervals, so 60 frames in one second read slightly above 60.
    const uint32_t span = now - data.frameStamps[0];
    // With no time elapsed the old figure stays, which avoids a division by 0. Frames 16 ms apart
    // give a span of 59 x 16 = 944 ms and a reading of about 63.6.
    if (span != 0) {
        data.framesPerSecond = 60000.0f / static_cast<float>(span);
    }
    // Tested only when the ring is full, so the real interval is a whole number of rounds. At 16
    // ms a frame a round takes 960 ms, which is too short, so the summary comes every second
    // round, after 1920 ms.
    if (now - g_lastThrashSummary.load() > kThrashSummaryInterval) {
        // 64 bits wide, because a full ring of 32-bit byte counts can exceed 32 bits.
        uint64_t sum = 0;
        uint32_t largest = 0;
        for (uint32_t value : data.thrash) {
            sum += value;
            largest = std::max(largest, value);
        }
        data.averageThrash = static_cast<float>(sum) / static_cast<float>(kFrames);
        data.maxThrash = largest;
        g_lastThrashSummary.store(now);
    }
}

TString BuildDebugOverlayText(const TRendererData& data, uint64_t memoryInUse,
                              uint64_t peakMemory) {
    const TString cheat = settings_flag(TString("cheatmode")) ? TString("CHEAT") : TString();
    const int sprites = TSettings::Get(TString("current_sprite_count"), TString()).ToInt();
    // Byte counts are divided before the cast to int, so 3 GB arrives as 3145728 kB instead of
    // overflowing.
    return Format(kOverlayFormat, kFrameworkVersion[0], kFrameworkVersion[1], kFrameworkVersion[2],
                  kFrameworkVersion[3], cheat, data.framesPerSecond, data.lastFrameMs, sprites,
                  static_cast<int>(memoryInUse / 1024), data.averageThrash * (1.0f / 1024.0f),
                  static_cast<int>(peakMemory / 1024), data.maxThrash >> 10);
}

void EndFrameStats(TRenderer& renderer) {
    TRendererData& data = *renderer.GetData();
    // Runs before the overlay test, so the figures are already current when the overlay is
    // switched on.
    UpdateFrameStats(data, static_cast<uint32_t>(GetAppTime()),
                     static_cast<uint32_t>(TTextureTracker::Instance()->GetThrash()));
    if (!data.overlay) {
        return;
    }
    NoteMemoryInUse(renderer.GetImpl()->GetTextureMemoryInUse());
    // Made on the first frame that shows the overlay and then reused, with only its text replaced,
    // until DestroyDebugOverlay frees it.
    if (!data.overlayGraphic) {
        data.overlayGraphic =
            TTextGraphic::Create(TString(), kOverlayGraphicSide, kOverlayGraphicSide, 0, TString(),
                                 kOverlayFontSize, TColor(1, 0, 0, 1));
    }
    const TString text = BuildDebugOverlayText(data, GetMemoryInUseBytes(), GetPeakMemoryBytes());
    // Inside a 2D section already, the overlay draws in it and leaves it open.
    T2dScope section(renderer.Begin2d());
    // The background goes first, since the text is drawn over the same corner.
    renderer.FillRect(kOverlayBackground, TColor(0, 0, 0, 0), nullptr);
    data.overlayGraphic->SetText(text);
    data.overlayGraphic->Draw(TVec2(0, 0), kOverlayGraphicSide, 1.0f, 1.0f, nullptr);
    section.End();
}

void DestroyDebugOverlay(TRendererData& data) {
    delete data.overlayGraphic;
    // Clearing the pointer makes a second call harmless and lets EndFrameStats create the graphic
    // again.
    data.overlayGraphic = nullptr;
}

// Labels are padded to one length and values right-aligned in nine places, so the figures form a
// column in a fixed-width log.
TString FormatResourceStats(const TResourceStats& stats) {
    TString text("This frame:\n");
    text += Format("Thrashing                           %9s\n", stats.thrashing ? "true" : "false");
    text += Format("Approx bytes downloaded by DX       %9d\n", stats.approxBytesDownloaded);
    text += Format("Number of objects evicted           %9d\n", stats.numEvicts);
    text += Format("Number of objects created in VRAM   %9d\n", stats.numVidCreates);
    text += Format("Priority of last object evicted     %9d\n", stats.lastPri);
    text += Format("Number of objects on device         %9d\n", stats.numUsed);
    text += Format("Number of objects on device in VRAM %9d\n", stats.numUsedInVidMem);
    text += "Persistent data:\n";
    text += Format("Number of objects in video memory   %9d\n", stats.workingSet);
    text += Format("Number of bytes in video memory     %9d\n", stats.workingSetBytes);
    text += Format("Total managed objects               %9d\n", stats.totalManaged);
    text += Format("Total bytes of managed objects      %9d\n", stats.totalBytes);
    return text;
}

// Returns whether the query is open afterwards. Asking again while it is open does not reopen it,
// and a failed attempt leaves the flag false, so the next call tries again.
bool TRendererImpl::CreateResourceQuery(bool on) {
    if (!on) {
        resourceQuery_ = false;
        return false;
    }
    if (!resourceQuery_) {
        resourceQuery_ = OpenResourceQuery();
        if (!resourceQuery_) {
            Log("Error creating D3DQUERYTYPE_RESOURCEMANAGER query: This requires that you're "
                "running the debug DX libs.");
        }
    }
    return resourceQuery_;
}

// Logs nothing unless the query was opened by CreateResourceQuery and the device delivers its
// figures.
void TRendererImpl::ReadResourceStats() {
    TResourceStats stats;
    if (resourceQuery_ && QueryResourceStats(stats)) {
        Log(FormatResourceStats(stats));
    }
}

}  // namespace KS50
