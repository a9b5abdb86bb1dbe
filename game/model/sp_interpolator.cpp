/*
 * Turns a time into a value by finding the segment the time lies in, then letting the subclass
 * blend the segment's two keys. The segment is remembered between calls, so steady playback tests
 * just two segments, while a jump or a rewind scans all keys.
 */
#include "game/model/sp_interpolator.h"

#include "game/model/fx_curves.h"

float sp_int_spin::interpolate(const key& a, const key&, float x) const {
    // A key value of 0.5 reaches pi, half a turn, at x = 1.
    return x * a.value * 2 * kFxPi;
}

bool sp_interpolator::in_segment(size_t i, float t) const {
    return i < keys.size() && keys[i].time <= t && (i + 1 == keys.size() || t < keys[i + 1].time);
}

float sp_interpolator::eval(float t) {
    if (keys.empty()) {
        return 0;
    }
    if (!in_segment(current, t) && !in_segment(current + 1, t)) {
        // The last key at or before t; keys out of order only give an odd pick, never a loop.
        size_t found = keys.size();
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].time <= t) {
                found = i;
            }
        }
        if (found == keys.size()) {
            current = 0;
            value = key_value(keys[0]);
            return value;
        }
        current = found;
    } else if (!in_segment(current, t)) {
        ++current;
    }
    const key& from = keys[current];
    // Equal or unordered key times end here, so the span divided by below is above zero.
    if (current + 1 == keys.size() || !(t < keys[current + 1].time)) {
        value = key_value(from);
        return value;
    }
    const key& to = keys[current + 1];
    value = interpolate(from, to, (t - from.time) / (to.time - from.time));
    return value;
}
