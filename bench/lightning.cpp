// The lightning effect: regenerating a bolt of about 200 steps with 8 branches, as every
// activation of a recalculating bolt does, from the game's seeded generator. The target is
// under 50 microseconds a bolt. A second case regenerates the same bolt three times at once
// (`variations` 3), the heaviest a scene is likely to ask for.
#include <benchmark/benchmark.h>

#include "game/model/random_helpers.h"
#include "game/objects/obj_lightning.h"
#include "core/math/random.h"

namespace {

// From (0, 0) to (2000, 0) in steps of exactly 10 pixels: about 200 steps and the closing
// segment, with branches of 60 to 120 pixels.
lightning_bolt::params Bolt(int variations) {
    lightning_bolt::params p;
    p.end_x = 2000;
    p.jag = 0.2f;
    p.min_step = 10;
    p.max_step = 10;
    p.n_branches = 8;
    p.min_radius = 60;
    p.max_radius = 120;
    p.variations = variations;
    return p;
}

void regenerate(benchmark::State& state) {
    const int variations = static_cast<int>(state.range(0));
    game_random().Seed(43);
    lightning_bolt bolt;
    bolt.setup(Bolt(variations));
    // No picture is drawn here, but a bolt is only made along a picture with a width.
    bolt.step.width = 16;
    size_t segments = 0;
    for (auto _ : state) {
        bolt.generate(variations);
        segments = bolt.segments.size();
        benchmark::DoNotOptimize(bolt.segments.data());
    }
    state.counters["segments"] = static_cast<double>(segments);
    if (segments < 200) {
        state.SkipWithError("the bolt should have about 200 steps");
    }
}

}  // namespace

BENCHMARK(regenerate)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
