#include "game/flow/theora_manager.h"

#include "game/model/math_functions.h"

void theora_manager::request(const KS50::TString& name) {
    movie = name;
    start = true;
}

void theora_manager::update() {
    if (!start) {
        return;
    }
    start = false;
    play_video(movie);
}
