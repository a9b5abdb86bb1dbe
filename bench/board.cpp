// Board figures: one frame of the flow state machine carrying 100 queued requests (the board's
// own six states, alternating "menu" and "game", each request leaving one and entering the
// other), target under 50 us; the same frame on a machine of plain states, for the cost of the
// states themselves.
// Run: scripts/bench bench_board
#include <benchmark/benchmark.h>

#include <memory>

#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/flow/state_manager.h"
#include "game/objects/message_mngr_realm.h"

namespace {

constexpr int kRequests = 100;

void QueueAndRun(state_manager& machine) {
    for (int i = 0; i < kRequests; ++i) {
        machine.request_state(state_manager::kTopLevel, i % 2, false, 0);
    }
    machine.update();
}

void BM_BoardStateFrame100Requests(benchmark::State& bench) {
    KS50::TScript script;
    board game;
    game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
    for (auto _ : bench) {
        QueueAndRun(game.states);
    }
    bench.SetItemsProcessed(bench.iterations() * kRequests);
}
BENCHMARK(BM_BoardStateFrame100Requests)->Unit(benchmark::kMicrosecond);

void BM_PlainStateFrame100Requests(benchmark::State& bench) {
    state_manager machine;
    machine.add_state(std::make_unique<state>(), "menu", 0);
    machine.add_state(std::make_unique<state>(), "game", 1);
    for (auto _ : bench) {
        QueueAndRun(machine);
    }
    bench.SetItemsProcessed(bench.iterations() * kRequests);
}
BENCHMARK(BM_PlainStateFrame100Requests)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
