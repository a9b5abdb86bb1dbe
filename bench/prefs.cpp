// Committed preference writes per second: each write of one value is its own commit, as the
// game saves progress. The target is at least 1,000 a second with every commit synced.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/prefs/prefs_db_data.h"

namespace {

constexpr int kCommitsPerRun = 1000;

void BM_SingleValueCommits(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "ks50_bench_XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        KS50::TPrefsDBData data(folder + "/prefsdb.dat", true);
        data.SelectInstall("bench");
        std::vector<uint8_t> value(16, 7);
        int serial = 0;
        for (auto _ : state) {
            for (int i = 0; i < kCommitsPerRun; ++i) {
                value[0] = uint8_t(++serial);
                data.Write(0, "key" + std::to_string(i % 20), value.data(), int(value.size()));
                data.Commit();
            }
        }
        state.counters["commits/s"] = benchmark::Counter(
            double(state.iterations()) * kCommitsPerRun, benchmark::Counter::kIsRate);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SingleValueCommits)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
