// New globally unique identifiers, from the kernel's random source.
#pragma once

#include <cstdint>

#include "core/text/string.h"

namespace KS50 {

// Fills four words with a new GUID, in the order its 16 bytes lie in memory, each word read
// little-endian: the first field; the second and third fields (the second in the low half);
// the eight final bytes as two words. False, with all words zero, when the host gave no
// randomness.
bool MakeGuid(std::uint32_t words[4]);

// A new GUID as 32 lower-case hexadecimal digits (the four words in order), or the empty text
// when none could be made: an all-zero identifier would not be unique.
TString MakeGuidString();

}  // namespace KS50
