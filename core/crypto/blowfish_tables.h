/*
 * Declares the Blowfish round count and the starting tables of the key schedule.
 */
#pragma once

#include <cstdint>

namespace KS50 {

constexpr int kBlowfishRounds = 16;

extern const uint32_t kBlowfishInitialP[kBlowfishRounds + 2];
extern const uint32_t kBlowfishInitialS[4][256];

}  // namespace KS50
