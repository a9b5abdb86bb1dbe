// Atlas pages for 500 images of mixed sizes (a fixed seed): how many pages the page building
// makes, how much of their area the images cover, and how long the packing takes. The
// coverage is set beside the simple bound: the images' total area over the area of the pages
// that the same total would need if they could be filled completely.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/render/atlas_page.h"

namespace {

constexpr int kImages = 500;
constexpr unsigned kSeed = 20261212;

struct TSize {
    int32_t w;
    int32_t h;
    bool noRotate;
};

// Mostly small icons and frames, a quarter of middle-sized pictures, a few large ones; one
// image in ten may not be turned.
std::vector<TSize> MakeSizes() {
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<double> pick(0.0, 1.0);
    std::vector<TSize> sizes;
    for (int i = 0; i < kImages; ++i) {
        const double kind = pick(random);
        int32_t low = 4, high = 64;
        if (kind > 0.95) {
            low = 256, high = 512;
        } else if (kind > 0.70) {
            low = 64, high = 256;
        }
        std::uniform_int_distribution<int32_t> side(low, high);
        sizes.push_back({side(random), side(random), pick(random) < 0.1});
    }
    return sizes;
}

struct TResult {
    int pages = 0;
    uint64_t pageArea = 0;
    uint64_t imageArea = 0;
};

// The page-building loop without textures: one page per round from the images still waiting.
TResult BuildPages(const std::vector<TSize>& sizes) {
    std::vector<std::unique_ptr<KS50::TImageInfo>> owned;
    std::vector<KS50::TImageInfo*> waiting;
    TResult result;
    for (const TSize& size : sizes) {
        owned.emplace_back(new KS50::TImageInfo);
        owned.back()->right = size.w;
        owned.back()->bottom = size.h;
        owned.back()->noRotate = size.noRotate;
        waiting.push_back(owned.back().get());
        result.imageArea += static_cast<uint64_t>(size.w) * static_cast<uint64_t>(size.h);
    }
    while (!waiting.empty()) {
        KS50::TAtlasPageSize page;
        if (!KS50::FirstAtlasPageSize(waiting, page)) {
            break;
        }
        const int placed = KS50::PackAtlasPage(waiting, page, nullptr);
        if (placed <= 0) {
            break;
        }
        ++result.pages;
        result.pageArea += static_cast<uint64_t>(page.width) * static_cast<uint64_t>(page.height);
        waiting.erase(waiting.begin(), waiting.begin() + placed);
    }
    return result;
}

void BM_AtlasPages500(benchmark::State& state) {
    const std::vector<TSize> sizes = MakeSizes();
    TResult result;
    for (auto _ : state) {
        result = BuildPages(sizes);
        benchmark::DoNotOptimize(result);
    }
    const double maxPage = double(KS50::kAtlasMaxPageSide) * KS50::kAtlasMaxPageSide;
    const double fullPages = double(result.imageArea) / maxPage;
    state.counters["pages"] = result.pages;
    state.counters["coverage"] = double(result.imageArea) / double(result.pageArea);
    // The same images on largest pages packed without any waste.
    state.counters["bound_pages"] = fullPages;
    state.counters["image_area"] = double(result.imageArea);
    state.counters["page_area"] = double(result.pageArea);
}
BENCHMARK(BM_AtlasPages500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
