/*
 * Keeps two frame times, one clamped and one stored as given, each replaced by its setter and
 * returned by its getter.
 */
#include "game/model/frame_time.h"

namespace {
float gFrameTime = 0;
float gRawFrameTime = 0;
}  // namespace

float game_frame_time() {
    return gFrameTime;
}

float game_glide_share(float force) {
    const float share = force * gFrameTime;
    return share < 1.0f ? share : 1.0f;
}

float game_frame_time_of(float seconds, bool paused) {
    // The negated test also catches NaN, which, like zero or negative seconds, counts as 0.
    if (paused || !(seconds > 0)) {
        return 0;
    }
    return seconds < kMaxFrameTime ? seconds : kMaxFrameTime;
}

void game_frame_time_set(float seconds, bool paused) {
    gFrameTime = game_frame_time_of(seconds, paused);
}

float game_raw_frame_time() {
    return gRawFrameTime;
}

void game_raw_frame_time_set(float seconds) {
    gRawFrameTime = seconds;
}
