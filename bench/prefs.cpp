// Committed preference writes per second: each write of one value is its own commit, as the
// game saves progress. The target is at least 1,000 a second with every commit synced.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/prefs/prefs_db.h"
#include "core/prefs/prefs_db_data.h"
#include "core/settings/settings.h"

namespace {

constexpr int kCommitsPerRun = 1000;

// A fresh folder for one run; empty when none could be made.
std::string MakeFolder() {
    std::string folder = (std::filesystem::temp_directory_path() / "ks50_bench_XXXXXX").string();
    return mkdtemp(folder.data()) != nullptr ? folder : std::string();
}

void BM_SingleValueCommits(benchmark::State& state) {
    const std::string folder = MakeFolder();
    if (folder.empty()) {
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

// The same through the game's interface: each value enciphered, then committed.
void BM_PrefsDBSetStringCommits(benchmark::State& state) {
    const std::string folder = MakeFolder();
    if (folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    KS50::TFileSystemRoots roots;
    roots.user = folder.c_str();
    roots.working = folder.c_str();
    KS50::SetFileSystemRoots(roots);
    KS50::TSettings::Set("encryptionkey", "QmVuY2hLZXkx");
    {
        KS50::TPrefsDB db(true);
        int serial = 0;
        for (auto _ : state) {
            for (int i = 0; i < kCommitsPerRun; ++i) {
                const std::string value = "progress " + std::to_string(++serial);
                db.SetString(("key" + std::to_string(i % 20)).c_str(), value.c_str(), 0, true);
            }
        }
        state.counters["commits/s"] = benchmark::Counter(
            double(state.iterations()) * kCommitsPerRun, benchmark::Counter::kIsRate);
    }
    KS50::SetFileSystemRoots(KS50::TFileSystemRoots());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PrefsDBSetStringCommits)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
