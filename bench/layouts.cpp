// Layout figures: a file of 1,000 "dummy" entries (placeholders that load no files; every
// second one clickable) run, made into entities, bound, offered to an entity container and
// initialised; beside it the run of the same file alone, to show what the binding adds.
// Target: the whole load under 15 ms.
// Run: scripts/bench bench_layouts
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/file_index.h"
#include "core/script/script.h"
#include "game/model/ent_container.h"
#include "game/model/entity_layout.h"

namespace {

constexpr int kEntries = 1000;

struct layout_file {
    std::string folder;
    layout_file() {
        char pattern[] = "/tmp/ks50_bench_layouts_XXXXXX";
        folder = mkdtemp(pattern);
        KS50::TFileSystemRoots roots;
        roots.working = folder.c_str();
        roots.user = folder.c_str();
        KS50::SetFileSystemRoots(roots);
        std::string text = "layout = {\n";
        for (int i = 0; i < kEntries; ++i) {
            text += "  {kind = \"dummy\", name = \"slot" + std::to_string(i) +
                    "\", x_rational = " + std::to_string(i % 32 * 32) +
                    ", y_rational = " + std::to_string(i / 32 * 24) +
                    ", dx = 30, dy = 20, pointer_id = 2, clickable = " +
                    (i % 2 == 0 ? "true" : "false") + ", tooltip_str_id = \"\"},\n";
        }
        text += "}\n";
        std::ofstream(folder + "/layout.lua") << text;
    }
    ~layout_file() { std::filesystem::remove_all(folder); }
};

layout_file& File() {
    static layout_file file;
    return file;
}

void BM_LoadDummyLayout(benchmark::State& state) {
    File();
    KS50::TScript script;
    for (auto _ : state) {
        ent_container container;
        entity_layout layout;
        layout.container = &container;
        layout.layer = container.layer_add(nullptr);
        if (!layout.load(script, "user:layout.lua") ||
            layout.entities_get().size() != static_cast<size_t>(kEntries)) {
            state.SkipWithError("the layout did not load");
            break;
        }
        benchmark::DoNotOptimize(layout.find("slot999"));
        state.PauseTiming();
        layout.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LoadDummyLayout)->Unit(benchmark::kMillisecond);

void BM_RunLayoutFileAlone(benchmark::State& state) {
    File();
    KS50::TScript script;
    for (auto _ : state) {
        if (!script.DoFile("user:layout.lua")) {
            state.SkipWithError("the file did not run");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_RunLayoutFileAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
