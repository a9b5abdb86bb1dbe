/*
 * Counts a randomly drawn duration down by frame time and latches the moment it reaches zero until
 * a caller collects it.
 */
#include "game/model/countdown.h"

#include "game/model/frame_time.h"
#include "game/model/random_helpers.h"

void countdown::reset() {
    remaining = 0;
    expired = false;
}

void countdown::range_set(float base_seconds, float extra_seconds) {
    base = base_seconds;
    extra = extra_seconds;
}

void countdown::start() {
    total = remaining = base + random_centered(extra);
    expired = false;
}

void countdown::tick() {
    tick(game_frame_time());
}

void countdown::tick(float frame_time) {
    // A stopped timer returns here, so an expiry that was already collected is not raised again by
    // later ticks.
    if (remaining <= 0) {
        return;
    }
    remaining -= frame_time;
    if (remaining <= 0) {
        expired = true;
    }
}

bool countdown::take_expired() {
    if (!expired) {
        return false;
    }
    expired = false;
    return true;
}

float countdown::fraction_left() const {
    return total > 0 ? remaining / total : 0;
}
