// Numbers from scripts and data files arrive as doubles and can be anything: NaN, infinities,
// values far beyond what their use can hold. Converting such a value straight to an int is
// undefined, and a huge count allocates without end. Every place where such a number becomes
// an integer, a count or a bounded float converts it here, with the range its use can take:
// NaN gives the fallback, any other value outside the range the nearest end of it, each with
// one log line that names the use; a value inside is kept (an integer truncated toward zero,
// as the script binding converts numbers).
#pragma once

#include <cstdint>

namespace KS50 {

int ScriptInt(double value, int low, int high, int fallback, const char* use);

// The whole int range: for numbers that only must not be undefined to convert.
int ScriptInt(double value, int fallback, const char* use);

float ScriptFloat(double value, float low, float high, float fallback, const char* use);

// The whole finite float range: NaN gives the fallback, infinities the largest float.
float ScriptFloat(double value, float fallback, const char* use);

// A packed colour (0xRRGGBB, or 0xAARRGGBB with an alpha byte in front): the numbers from 0 to
// 0xffffffff keep their bits, and so do negative ones down to -2^31, the same colours as a
// script's bit functions give them (0xff000000 comes back from `bitwise_or` as a negative
// int). NaN and anything else outside gives the fallback.
std::uint32_t ScriptColor(double value, std::uint32_t fallback, const char* use);

}  // namespace KS50
