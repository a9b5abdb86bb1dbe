#include "game/model/countdown.h"

#include "core/math/random.h"

namespace {

// Uniform in [-width / 2, width / 2).
float centered_draw(float width) {
    static KS50::TRandom generator;
    return generator.RandomFloat() * width - width / 2;
}

}  // namespace

void countdown::reset() {
    remaining = 0;
    expired = false;
}

void countdown::range_set(float base_seconds, float extra_seconds) {
    base = base_seconds;
    extra = extra_seconds;
}

void countdown::start() {
    total = remaining = base + centered_draw(extra);
    expired = false;
}

void countdown::tick(float frame_time) {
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
