#include "game/windows/frame_clock.h"

namespace {

float frame_seconds = 0;
float raw_frame_seconds = 0;

}  // namespace

void frame_clock_step(uint32_t& last, uint32_t now, bool paused) {
    // Unsigned difference: a tick counter that wrapped still gives the elapsed time.
    const float seconds = paused ? 0.0f : static_cast<float>(now - last) / 1000.0f;
    last = now;
    raw_frame_seconds = seconds;
    frame_seconds = seconds < kMaxFrameSeconds ? seconds : kMaxFrameSeconds;
}

float game_frame_time() {
    return frame_seconds;
}

float game_frame_time_raw() {
    return raw_frame_seconds;
}
