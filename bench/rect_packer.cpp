// Packing 500 images of mixed sizes (a fixed seed) into pages: on pages of the largest size
// with the packer alone, and on pages sized the way the atlas sizes them. Besides the time, each
// reports the pages used and the fraction of page area the images cover, next to the simple
// bound: the image area over the page area (the fewest pages a perfect packing could use).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/render/atlas_page.h"
#include "core/render/rect_packer.h"

using namespace KS50;

namespace {

constexpr int kImageCount = 500;
constexpr unsigned kSeed = 500;

struct TSize {
    int32_t w;
    int32_t h;
    bool noRotate;
};

// Mostly small sprites and icons, a good share of medium images and a few large backdrops;
// sides vary independently, so many images are long and thin, and some may not turn.
std::vector<TSize> MixedSizes() {
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int32_t> small(8, 64);
    std::uniform_int_distribution<int32_t> medium(48, 256);
    std::uniform_int_distribution<int32_t> large(200, 512);
    std::bernoulli_distribution upright(0.15);
    std::vector<TSize> sizes;
    for (int i = 0; i < kImageCount; ++i) {
        const int k = kind(random);
        auto& side = k < 60 ? small : k < 90 ? medium : large;
        const int32_t w = side(random);
        const int32_t h = side(random);
        sizes.push_back({w, h, upright(random)});
    }
    return sizes;
}

class TImages {
public:
    TImages() : sizes_(MixedSizes()), storage_(sizes_.size()) {
        for (const TSize& size : sizes_) {
            area_ += static_cast<double>(size.w) * size.h;
        }
    }
    // Every image back to its own size, unplaced, all waiting.
    std::vector<TImageInfo*>& Reset() {
        waiting_.clear();
        for (size_t i = 0; i < sizes_.size(); ++i) {
            TImageInfo& image = storage_[i];
            image.left = image.top = 0;
            image.right = sizes_[i].w;
            image.bottom = sizes_[i].h;
            image.rotated = false;
            image.noRotate = sizes_[i].noRotate;
            waiting_.push_back(&image);
        }
        return waiting_;
    }
    double Area() const { return area_; }

private:
    std::vector<TSize> sizes_;
    std::vector<TImageInfo> storage_;
    std::vector<TImageInfo*> waiting_;
    double area_ = 0;
};

// Area of the images placed at the front of the vector.
double PlacedArea(const std::vector<TImageInfo*>& images, int placed) {
    double area = 0;
    for (int i = 0; i < placed; ++i) {
        area += static_cast<double>(images[static_cast<size_t>(i)]->Width()) *
                images[static_cast<size_t>(i)]->Height();
    }
    return area;
}

// The last page takes what is left over, so the pages before it show how densely the packer
// fills a page it cannot finish: "coverage_full" is their share of covered area.
struct TPageTally {
    int pages = 0;
    double pageArea = 0;
    double lastPageArea = 0;
    double lastImageArea = 0;

    void Add(const std::vector<TImageInfo*>& images, int placed, double area) {
        ++pages;
        pageArea += area;
        lastPageArea = area;
        lastImageArea = PlacedArea(images, placed);
    }
};

void Report(benchmark::State& state, const TImages& images, const TPageTally& tally) {
    state.counters["pages"] = tally.pages;
    state.counters["coverage"] = images.Area() / tally.pageArea;
    state.counters["coverage_full"] = tally.pages > 1 ? (images.Area() - tally.lastImageArea) /
                                                            (tally.pageArea - tally.lastPageArea)
                                                      : 0;
    state.counters["bound_pages"] =
        images.Area() / (static_cast<double>(kAtlasMaxPageSide) * kAtlasMaxPageSide);
}

// Packs every image onto pages, one `packPage` call per page: it places what it can at the
// front of the vector and gives the number placed and the page's area.
template <typename TPackPage>
void PackAll(benchmark::State& state, TPackPage packPage) {
    TImages images;
    TPageTally tally;
    for (auto _ : state) {
        std::vector<TImageInfo*>& waiting = images.Reset();
        tally = TPageTally();
        while (!waiting.empty()) {
            double pageArea = 0;
            const int placed = packPage(waiting, pageArea);
            if (placed == 0) {
                break;  // never with these sizes; a bench must not spin
            }
            tally.Add(waiting, placed, pageArea);
            waiting.erase(waiting.begin(), waiting.begin() + placed);
        }
        benchmark::DoNotOptimize(waiting.data());
    }
    Report(state, images, tally);
    state.counters["page_area_mpix"] = tally.pageArea / 1e6;
}

void BM_PackOnLargestPages(benchmark::State& state) {
    PackAll(state, [](std::vector<TImageInfo*>& waiting, double& pageArea) {
        pageArea = static_cast<double>(kAtlasMaxPageSide) * kAtlasMaxPageSide;
        return PackRectangles(TRect(0, 0, kAtlasMaxPageSide, kAtlasMaxPageSide), waiting);
    });
}
BENCHMARK(BM_PackOnLargestPages)->Unit(benchmark::kMillisecond);

void BM_PackOnAtlasSizedPages(benchmark::State& state) {
    PackAll(state, [](std::vector<TImageInfo*>& waiting, double& pageArea) {
        const TAtlasPagePlan plan = PlanAtlasPage(waiting);
        pageArea = static_cast<double>(plan.width) * plan.height;
        return plan.placed;
    });
}
BENCHMARK(BM_PackOnAtlasSizedPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
