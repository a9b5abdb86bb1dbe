#include "game/flow/theora_manager.h"

#include "game/model/math_functions.h"

void theora_manager::request(const KS50::TString& name) {
    video_name = name;
    video_pending = true;
}

void theora_manager::start_pending() {
    if (!video_pending) {
        return;
    }
    video_pending = false;
    play_video(video_name);
}
