// Tooltip figures: the tooltip's per-frame step over 1,000 frames in which the entity under
// the pointer changes every frame (three tipped entities and empty space in turn), with no
// wait and no fade, so tips start, fade in and out (target: the 1,000 steps under
// 1 ms).
// Run: scripts/bench bench_tooltips
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/model/ent_container.h"
#include "game/model/entity.h"
#include "game/model/frame_time.h"
#include "game/model/mouse_state.h"
#include "game/windows/tooltip_manager.h"

namespace {

constexpr int kHoverChanges = 1000;
// Three entities in a row and the gap after them.
constexpr float kStops[] = {50, 150, 250, 350};

void BM_TooltipStepOverHoverChanges(benchmark::State& state) {
    std::vector<std::unique_ptr<ent_2d>> entities;
    ent_container container;
    const int layer = container.layer_add(nullptr);
    const char* const texts[] = {"Open the door", "Light the lamp", "Climb down"};
    for (int i = 0; i < 3; ++i) {
        auto e = std::make_unique<ent_2d>();
        e->clickable = true;
        e->size_set(80, 80);
        e->pos_set(kStops[i], 100);
        e->tooltip = texts[i];
        container.entity_add(layer, e.get());
        entities.push_back(std::move(e));
    }
    tooltip_manager_entity tip(&container);
    game_frame_time_set(1.0f / 60);
    mouse_state& mouse = mouse_state::get();
    int visible = 0;
    for (auto _ : state) {
        for (int i = 0; i < kHoverChanges; ++i) {
            mouse.move(kStops[i % 4], 100);
            container.update();
            tip.update();
            visible += tip.state() != tooltip_manager::kHidden ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(visible);
    if (visible == 0) {
        state.SkipWithError("no tip ever left the hidden state");
    }
    container.layer_clear(layer);
    mouse.reset();
    game_frame_time_set(0);
}
BENCHMARK(BM_TooltipStepOverHoverChanges)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
