#pragma once

#include <cstdint>

namespace KS50 {

// Base64 with the standard alphabet and "=" padding. The caller sizes the output with the
// matching size function; nothing here allocates.

// 4 x ceil(n / 3).
int Base64EncodedSize(int n);
// Writes exactly Base64EncodedSize(n) characters and no terminator; returns their number.
int Base64Encode(char* out, const uint8_t* data, int n);
// 3 x ceil(n / 4): an upper bound of what Base64Decode writes for n characters.
int Base64DecodedSize(int n);
// A text whose length is not a multiple of 4 reads as if "=" filled it up. Characters
// outside the alphabet are not rejected; they read as zero bits. Returns the bytes written.
int Base64Decode(uint8_t* out, const char* text, int n);

}  // namespace KS50
