// The particle script library every new particle script state runs first ("particles.lua"):
// the vocabulary that turns Lua arithmetic on members and values into expression trees, the
// member methods that compile them, constructors, blend-mode constants and spawning helpers.
#pragma once

#include <cstddef>

namespace KS50 {

const char* ParticleLibrarySource();
size_t ParticleLibrarySize();

}  // namespace KS50
