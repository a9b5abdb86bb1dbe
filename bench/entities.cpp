// Entity pointer figures: one frame of the entity container's pick over 5,000 turned, scaled
// clickable entities in 4 layers with the pointer over the first one added, so the walk tests
// every entity before it finds its target (target: under 0.3 ms); and one hit test of a masked
// sprite with a 32-point polygon (target: under 100 ns).
// Run: scripts/bench bench_entities
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/model/ent_container.h"
#include "game/model/ent_masked_sprite.h"
#include "game/model/entity.h"
#include "game/model/mouse_state.h"

namespace {

constexpr int kEntities = 5000;
constexpr int kLayers = 4;

// Entities spread over the 1024 x 768 game area away from the pointer's corner, each turned
// and scaled; the first one added sits under the pointer.
std::vector<std::unique_ptr<ent_2d>> MakeEntities() {
    std::vector<std::unique_ptr<ent_2d>> entities;
    for (int i = 0; i < kEntities; ++i) {
        auto e = std::make_unique<ent_2d>();
        e->clickable = true;
        e->size_set(40 + i % 17, 30 + i % 13);
        e->rotation_set(0.1f + 0.37f * static_cast<float>(i % 11));
        e->scale_xy_set(0.8f + 0.05f * static_cast<float>(i % 7),
                        1.2f - 0.04f * static_cast<float>(i % 5));
        if (i == 0) {
            e->pos_set(20, 20);
        } else {
            e->pos_set(200.0f + static_cast<float>((i * 37) % 800),
                       200.0f + static_cast<float>((i * 53) % 550));
        }
        entities.push_back(std::move(e));
    }
    return entities;
}

void BM_ContainerPick(benchmark::State& state) {
    std::vector<std::unique_ptr<ent_2d>> entities = MakeEntities();
    ent_container container;
    for (int layer = 0; layer < kLayers; ++layer) {
        container.layer_add(nullptr);
    }
    // Layer by layer in order, so the first entity is the first added of the first layer,
    // the last the pick reaches.
    for (int i = 0; i < kEntities; ++i) {
        container.entity_add(i * kLayers / kEntities, entities[i].get());
    }
    mouse_state::get().move(22, 21);
    for (auto _ : state) {
        container.update();
        benchmark::DoNotOptimize(container.hovered_get());
    }
    if (container.hovered_get() != entities[0].get()) {
        state.SkipWithError("the pick missed the first entity");
    }
    mouse_state::get().reset();
}
BENCHMARK(BM_ContainerPick)->Unit(benchmark::kMicrosecond);

void BM_MaskedHitTest32(benchmark::State& state) {
    ent_masked_sprite sprite;
    sprite.size_set(200, 200);
    sprite.pos_set(300, 300);
    sprite.rotation_set(0.4f);
    sprite.scale_set(1.5f);
    // A 32-pointed star: alternating outer and inner radii.
    for (int i = 0; i < 32; ++i) {
        const float angle = static_cast<float>(i) * 6.2831853f / 32.0f;
        const float radius = i % 2 == 0 ? 95.0f : 60.0f;
        sprite.poly.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    // Points in turn inside and outside, so neither answer is learnt by the branch predictor.
    const float points[][2] = {{300, 300}, {420, 300}, {330, 340}, {160, 160}, {300, 215}};
    size_t n = 0;
    for (auto _ : state) {
        const float* p = points[n++ % 5];
        benchmark::DoNotOptimize(sprite.hit_test(p[0], p[1]));
    }
}
BENCHMARK(BM_MaskedHitTest32);

}  // namespace

BENCHMARK_MAIN();
