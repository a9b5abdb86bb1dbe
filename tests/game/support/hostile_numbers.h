// The numbers a game maker's typo or an edited saved game may put where the game wants an
// integer, a colour, a count or a size: each as Lua source, so a test writes it into a scene
// entry, a configuration table or a saved table. Tests pair each row with what its use must
// make of it.
#pragma once

#include <cstddef>

namespace game_test {

struct hostile_number {
    const char* lua;
};

inline constexpr hostile_number kHostileNumbers[] = {
    {"0/0"}, {"1/0"}, {"-1/0"}, {"1e300"}, {"-1"}, {"2^31"}, {"2^63"},
};
inline constexpr std::size_t kHostileCount = sizeof(kHostileNumbers) / sizeof(kHostileNumbers[0]);

}  // namespace game_test
