// Random numbers for the game, all drawn from the game's own process-wide generator
// `game_random`. Start-up seeds it once from the platform's generator; tests seed it to get a
// known sequence.
#pragma once

#include <cstdint>
#include <vector>

namespace KS50 {
class TRandom;
}

KS50::TRandom& game_random();
// The next output of `game_random`.
std::uint32_t random_next();
// The next output times 2^-32 (rounded to a float): [0, 1).
float random_unit();
float random_float(float x);
// Uniform in [-x / 2, x / 2).
float random_centered(float x);
// Uniform in [centre - width / 2, centre + width / 2).
float random_around(float centre, float width);
// The next output modulo n; 0 for n below 1, which has no valid answer.
int random_below(int n);
// From b (included) towards a (excluded): b + random_unit() x (a - b).
float random_between(float a, float b);
float ceil_float(float x);
// Shuffles the list in place from the back (Fisher-Yates), each pick by `random_below`.
void shuffle_indices(std::vector<int>& list);
