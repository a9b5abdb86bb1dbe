#include "game/model/generic_animation.h"

void generic_animation::play_set(bool play) {
    playing = play;
    if (play) {
        completed = false;
    }
}

void generic_animation::rewind() {
    playing = false;
    position = backward && frames > 0 ? static_cast<float>(frames - 1) : 0.0f;
}
