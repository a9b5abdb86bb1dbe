/*
 * Turns the outputs of one shared generator into ranges, picks and shuffles. Every number drawn
 * uses up one output, so with a known seed the order of the calls decides the results.
 */
#include "game/model/random_helpers.h"

#include <cmath>
#include <utility>

#include "core/math/random.h"

KS50::TRandom& game_random() {
    static KS50::TRandom generator;
    return generator;
}

std::uint32_t random_next() {
    return game_random().Next();
}

float random_unit() {
    return KS50::TRandom::UnitFloat(random_next());
}

float random_float(float x) {
    return random_unit() * x;
}

float random_centered(float x) {
    return random_float(x) - x / 2;
}

float random_around(float centre, float width) {
    // One rounding at the end: [centre - width / 2, centre + width / 2) holds exactly.
    const double value = static_cast<double>(random_float(width)) + centre - width / 2.0;
    float result = static_cast<float>(value);
    // Narrowing to float can round a value just under the upper end onto it; the step back to the
    // neighbouring float keeps that end excluded.
    if (width > 0 && result >= centre + width / 2.0f) {
        result = std::nextafter(centre + width / 2.0f, centre);
    }
    return result;
}

int random_below(int n) {
    if (n < 1) {
        return 0;
    }
    return static_cast<int>(random_next() % static_cast<std::uint32_t>(n));
}

// For a = 10 and b = 4, a unit of 0 gives 4 and 0.5 gives 7.
float random_between(float a, float b) {
    return b + random_unit() * (a - b);
}

float ceil_float(float x) {
    return std::ceil(x);
}

void shuffle_indices(std::vector<int>& list) {
    // With four entries, index 3 swaps with one of 0 to 3, then index 2 with one of 0 to 2, then
    // index 1. An entry may swap with itself; an empty or single-entry list draws nothing.
    for (int n = static_cast<int>(list.size()); n > 1;) {
        const int j = random_below(n);
        --n;
        std::swap(list[n], list[j]);
    }
}
