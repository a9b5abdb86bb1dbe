#include "game/model/frame_time.h"

namespace {
float gFrameTime = 0;
}

float game_frame_time() {
    return gFrameTime;
}

void game_frame_time_set(float seconds, bool paused) {
    if (paused || !(seconds > 0)) {
        gFrameTime = 0;
    } else {
        gFrameTime = seconds < kMaxFrameTime ? seconds : kMaxFrameTime;
    }
}
