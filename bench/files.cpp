// File layer figures: walking an assets tree into the index, resolving names, reading a large
// pack member. Run: build/release/bench/bench_files
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/files/pack_file.h"
#include "core/files/pack_writer.h"

namespace {

using namespace KS50;

// Measures the file layer against a generated tree of small files and one large pack. The tree is
// built on first use and shared by the benchmarks that need it, so any of them can run alone. The
// file index is global state, so each benchmark that uses it clears it first and then fills it
// with what it needs, either the loose files or the mounted pack.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;  // 10,000 files
constexpr int kLookups = 100000;
constexpr int kMemberBytes = 50 * 1024 * 1024;

// One temporary tree for the whole run, removed at exit.
class TBenchTree {
public:
    TBenchTree() {
        char pattern[] = "/tmp/ks50_bench_files_XXXXXX";
        root_ = mkdtemp(pattern);
        for (int f = 0; f < kFolders; ++f) {
            std::string folder = root_ + "/assets/Folder" + std::to_string(f);
            std::filesystem::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                // The temporary stream closes at the end of the statement, so only one file is
                // open at a time.
                std::ofstream(folder + "/File" + std::to_string(i) + ".PNG") << "x";
            }
        }
        // Kept beside the assets folder, not inside it, so the indexing walk does not meet the
        // pack.
        std::filesystem::create_directories(root_ + "/packs");
        TPackWriter writer;
        writer.AddMember("Big/Member.bin", std::string(kMemberBytes, 'p'));
        writer.Write(root_ + "/packs/big.lhp");
    }
    ~TBenchTree() { std::filesystem::remove_all(root_); }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
};

const TBenchTree& Tree() {
    static TBenchTree tree;
    return tree;
}

void IndexTree() {
    // Without the clear, later passes would index into an already filled table. Only the working
    // root is set here; the assets folder is read back afterwards, so the roots must be set before
    // indexing.
    ClearFileIndex();
    TFileSystemRoots roots;
    roots.working = TString(Tree().Root().c_str());
    SetFileSystemRoots(roots);
    IndexFolder(GetFileSystemRoots().assets, TString());
}

void BM_IndexFolder10000Files(benchmark::State& state) {
    // Builds the tree now, so that the first timed pass does not include creating it.
    Tree();
    for (auto _ : state)
        IndexTree();
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_IndexFolder10000Files)->Unit(benchmark::kMillisecond);

void BM_ResolvePath100000(benchmark::State& state) {
    IndexTree();
    std::vector<TString> names;
    for (int i = 0; i < 1000; ++i) {
        // The names differ from the disk in case and separator: i = 37 gives FOLDER37\file69.png
        // for Folder37/File69.PNG. Entries 100 apart are equal, so the list holds 100 distinct
        // names.
        std::string name = "FOLDER" + std::to_string(i % kFolders) + "\\file" +
                           std::to_string((i * 37) % kFilesPerFolder) + ".png";
        names.emplace_back(name.c_str());
    }
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) {
            benchmark::DoNotOptimize(
                ResolvePath(names[static_cast<size_t>(i) % names.size()], true));
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_ResolvePath100000)->Unit(benchmark::kMillisecond);

void BM_ReadPackMember50MB(benchmark::State& state) {
    ClearFileIndex();
    MountPackFileAt(TString("bench:big.lhp"), TString((Tree().Root() + "/packs/big.lhp").c_str()));
    std::vector<char> buffer(kMemberBytes);
    for (auto _ : state) {
        TFile file;
        if (!file.Open(TString("big/member.bin"), kFileRead)) {
            // SkipWithError does not leave the loop by itself, so the break keeps Read away from a
            // file that did not open.
            state.SkipWithError("member did not open");
            break;
        }
        benchmark::DoNotOptimize(file.Read(buffer.data(), kMemberBytes));
        benchmark::ClobberMemory();
    }
    // The total needs 64 bits: 41 passes of 52,428,800 bytes already exceed a 32-bit int.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMemberBytes));
}
BENCHMARK(BM_ReadPackMember50MB)->Unit(benchmark::kMillisecond);

// The same bytes copied from memory that is already resident: the speed a member read can reach.
void BM_MemcpyBaseline50MB(benchmark::State& state) {
    std::vector<char> source(kMemberBytes, 'p');
    // Filling both vectors here touches their pages, so the timed copies do not pay for first
    // access.
    std::vector<char> buffer(kMemberBytes);
    for (auto _ : state) {
        std::memcpy(buffer.data(), source.data(), kMemberBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMemberBytes));
}
BENCHMARK(BM_MemcpyBaseline50MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
