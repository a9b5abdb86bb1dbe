// The bodies of the few nodes the program runner also runs itself (without the virtual call),
// written once for both.
#pragma once

#include <cstring>

#include "core/particles/particle_function.h"

namespace KS50::particle_kernels {

inline float Elapsed(const TParticleView& view) {
    return static_cast<float>(view.elapsed);
}

// a op b componentwise over the first argument's size; b at least as long.
template <typename Op>
bool Componentwise(TParticleEvalContext& c, Op op) {
    if (c.argumentCount != 2 || c.Size(1) < c.Size(0)) {
        return false;
    }
    float out[TParticleStack::kMaxComponents];
    const float* a = c.Arg(0);
    const float* b = c.Arg(1);
    for (int j = 0; j < c.Size(0); ++j) {
        out[j] = op(a[j], b[j]);
    }
    return c.Push(out, c.Size(0));
}

inline bool Add(TParticleEvalContext& c) {
    return Componentwise(c, [](float a, float b) { return a + b; });
}

// The one argument written into the particle's values from `base`.
inline bool AssignAt(TParticleView& view, TParticleEvalContext& c, int base) {
    if (c.argumentCount != 1 || base + c.Size(0) > view.GetTotal()) {
        return false;
    }
    std::memcpy(view.values + base, c.Arg(0), sizeof(float) * size_t(c.Size(0)));
    return true;
}

// The argument (a rate per second) times this step's milliseconds.
inline bool TimeScale(const TParticleView& view, TParticleEvalContext& c) {
    if (c.argumentCount != 1) {
        return false;
    }
    float out[TParticleStack::kMaxComponents];
    const float dt = Elapsed(view);
    for (int j = 0; j < c.Size(0); ++j) {
        out[j] = c.Arg(0)[j] * dt / 1000.0f;
    }
    return c.Push(out, c.Size(0));
}

// This step's milliseconds.
inline bool Age(const TParticleView& view, TParticleEvalContext& c) {
    const float elapsed = Elapsed(view);
    return c.argumentCount == 0 && c.Push(&elapsed, 1);
}

}  // namespace KS50::particle_kernels
