// Random numbers for the game, all drawn from the process-wide generator (the platform's, or
// a generator of our own while there is no platform, as in tools and tests).
#pragma once

#include <cstdint>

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
