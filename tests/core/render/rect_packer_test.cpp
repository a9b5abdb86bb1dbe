/*
 * Checks PackRectangles, which places images in a page, may turn them by a quarter, and returns
 * how many fitted. It reorders the list it is given: the placed images come first, in the slots
 * below the returned count, and the rest follow. TPackRun therefore keeps the original order and
 * sizes beside the list that is packed, so a result can be traced back to its input. Some tests
 * compare exact rectangles; others, the random sets above all, only call ExpectSoundPacking for
 * the rules that hold for every layout.
 */
#include "core/render/rect_packer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace KS50;

namespace {

// Size as handed in, before any turning; noRotate demands that the image stay upright.
struct TSize {
    int32_t w;
    int32_t h;
    bool noRotate;
};

struct TPlacement {
    int32_t left, top, right, bottom;
    bool rotated;
};

// Owns the images of one packing and remembers their sizes and the order they were given in.
class TPackRun {
public:
    explicit TPackRun(const std::vector<TSize>& sizes) {
        for (const TSize& size : sizes) {
            // Each image is allocated separately, so the raw pointers in given_ and images stay
            // valid while the vectors grow. Only right and bottom are set, so an unplaced image is
            // expected to read as (0,0,w,h).
            owned_.emplace_back(new TImageInfo);
            owned_.back()->right = size.w;
            owned_.back()->bottom = size.h;
            owned_.back()->noRotate = size.noRotate;
            given_.push_back(owned_.back().get());
            sizes_.push_back(size);
        }
        // A copy, because packing reorders images while given_ must keep the input order.
        images = given_;
    }

    int Pack(int32_t width, int32_t height) {
        return PackRectangles(TRect(0, 0, width, height), images);
    }

    // The image given at this position.
    const TImageInfo& Given(size_t index) const { return *given_[index]; }
    // Returns the number of images when the pointer is unknown. SizeOf uses the result unchecked,
    // so it may be called only with an image of this run.
    size_t IndexOf(const TImageInfo* image) const {
        for (size_t i = 0; i < given_.size(); ++i) {
            if (given_[i] == image) {
                return i;
            }
        }
        return given_.size();
    }
    const TSize& SizeOf(const TImageInfo* image) const { return sizes_[IndexOf(image)]; }

    std::vector<TImageInfo*> images;

private:
    std::vector<std::unique_ptr<TImageInfo>> owned_;
    std::vector<TImageInfo*> given_;
    std::vector<TSize> sizes_;
};

std::string Describe(const TImageInfo& image) {
    return "(" + std::to_string(image.left) + "," + std::to_string(image.top) + "," +
           std::to_string(image.right) + "," + std::to_string(image.bottom) + ")" +
           (image.rotated ? " turned" : "");
}

std::string Describe(const TPlacement& p) {
    // Goes through a TImageInfo so that expected and actual rectangles are written in one format
    // and can be compared as strings.
    TImageInfo image;
    image.left = p.left;
    image.top = p.top;
    image.right = p.right;
    image.bottom = p.bottom;
    image.rotated = p.rotated;
    return Describe(image);
}

// What every packing must keep, whatever the sizes: placed images lie inside the page, keep
// their size (exchanged when turned), never overlap nor touch, and the no-rotate ones are
// unturned; images that did not fit are untouched; nothing is lost or doubled.
void ExpectSoundPacking(const TPackRun& run, int placed, int32_t width, int32_t height) {
    // The count is checked first because it splits the list below; these assertions leave only
    // this function, and the calling test goes on.
    ASSERT_GE(placed, 0);
    ASSERT_LE(static_cast<size_t>(placed), run.images.size());
    // A pointer listed twice collapses in the set and makes it smaller than the list.
    std::set<const TImageInfo*> seen(run.images.begin(), run.images.end());
    EXPECT_EQ(seen.size(), run.images.size());
    for (int i = 0; i < static_cast<int>(run.images.size()); ++i) {
        const TImageInfo& image = *run.images[static_cast<size_t>(i)];
        const TSize& size = run.SizeOf(&image);
        // From this slot on nothing was placed, so the image must still have its original size at
        // (0,0), unturned.
        if (i >= placed) {
            EXPECT_EQ(Describe(image), Describe(TPlacement{0, 0, size.w, size.h, false}));
            continue;
        }
        EXPECT_GE(image.left, 0) << Describe(image);
        EXPECT_GE(image.top, 0) << Describe(image);
        EXPECT_LE(image.right, width) << Describe(image);
        EXPECT_LE(image.bottom, height) << Describe(image);
        EXPECT_EQ(image.Width(), image.rotated ? size.h : size.w) << Describe(image);
        EXPECT_EQ(image.Height(), image.rotated ? size.w : size.h) << Describe(image);
        if (size.noRotate) {
            EXPECT_FALSE(image.rotated);
        }
        for (int j = 0; j < i; ++j) {
            const TImageInfo& other = *run.images[static_cast<size_t>(j)];
            // The comparison is strict, so a shared edge counts as touching: 0 to 32 and 33 to 65
            // are apart, 0 to 32 and 32 to 64 are not.
            const bool apart = image.right < other.left || other.right < image.left ||
                               image.bottom < other.top || other.bottom < image.top;
            EXPECT_TRUE(apart) << Describe(image) << " touches " << Describe(other);
        }
    }
}

}  // namespace

TEST(RectPacker, PlacementsTurnedAndNot) {
    // The gap of 1 is needed between images but not at the page's edge. Two images 32 wide need 32
    // + 1 + 32 = 65, so a page of 64 takes only one; heights 10 and 11 need 22, one more than the
    // 21 offered. An image that fills the page exactly still fits.
    const struct {
        const char* what;
        int32_t pageW, pageH;
        std::vector<TSize> sizes;
        int placed;
        // By the position each image was given in.
        std::vector<TPlacement> expected;
    } cases[] = {
        {"exactly the page", 64, 64, {{64, 64, false}}, 1, {{0, 0, 64, 64, false}}},
        {"exact fit only when turned", 20, 50, {{50, 20, false}}, 1, {{0, 0, 20, 50, true}}},
        {"tall image turned into a strip", 64, 64, {{30, 60, false}}, 1, {{0, 0, 60, 30, true}}},
        {"the same image kept upright", 64, 64, {{30, 60, true}}, 1, {{0, 0, 30, 60, false}}},
        {"side by side with a gap",
         65,
         32,
         {{32, 32, false}, {32, 32, false}},
         2,
         {{0, 0, 32, 32, false}, {33, 0, 65, 32, false}}},
        {"the gap leaves no room",
         64,
         64,
         {{32, 32, false}, {32, 32, false}},
         1,
         {{0, 0, 32, 32, false}, {0, 0, 32, 32, false}}},
        {"larger than the page either way", 64, 64, {{65, 10, false}}, 0, {{0, 0, 65, 10, false}}},
        {"upright does not fit, turned would",
         64,
         32,
         {{10, 40, true}},
         0,
         {{0, 0, 10, 40, false}}},
        {"one row too many for the gap",
         64,
         21,
         {{64, 10, false}, {64, 11, false}},
         1,
         {{0, 0, 64, 10, false}, {0, 0, 64, 11, false}}},
        // A square node is cut into columns first, so a small wide image stays flat.
        {"small image in a square page", 64, 64, {{20, 10, false}}, 1, {{0, 0, 20, 10, false}}},
        {"a thin strip exactly", 1, 64, {{64, 1, false}}, 1, {{0, 0, 1, 64, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPackRun run(c.sizes);
        const int placed = run.Pack(c.pageW, c.pageH);
        EXPECT_EQ(placed, c.placed);
        ExpectSoundPacking(run, placed, c.pageW, c.pageH);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Compared by input position, since Pack may have moved the image to another slot of
            // the list.
            EXPECT_EQ(Describe(run.Given(i)), Describe(c.expected[i])) << "image " << i;
        }
    }
}

TEST(RectPacker, EightImagesInTwoBands) {
    // Four turned images and a flat one fill the upper band exactly: 4 * 11 + 20 = 64. Below it,
    // from row 21, three flat ones take 20 + 1 + 20 + 1 + 20 = 62.
    TPackRun run(std::vector<TSize>(8, TSize{20, 10, false}));
    ASSERT_EQ(run.Pack(64, 32), 8);
    ExpectSoundPacking(run, 8, 64, 32);
    int upperTurned = 0;
    int upperFlat = 0;
    int lowerFlat = 0;
    for (const TImageInfo* image : run.images) {
        if (image->top == 0 && image->bottom <= 20) {
            (image->rotated ? upperTurned : upperFlat) += 1;
        } else if (image->top >= 21 && image->bottom <= 31 && !image->rotated) {
            ++lowerFlat;
        }
    }
    // An image outside both bands is counted nowhere, so 4 + 1 + 3 = 8 also shows that each one
    // was found.
    EXPECT_EQ(upperTurned, 4);
    EXPECT_EQ(upperFlat, 1);
    EXPECT_EQ(lowerFlat, 3);
}

// Placed images come in the tree's order; the rest follow largest first, as they failed.
TEST(RectPacker, ResultOrder) {
    TPackRun run({{10, 10, false}, {80, 80, false}, {5, 5, false}, {100, 90, false}});
    ASSERT_EQ(run.Pack(64, 64), 2);
    ExpectSoundPacking(run, 2, 64, 64);
    ASSERT_EQ(run.images.size(), 4u);
    EXPECT_EQ(run.IndexOf(run.images[0]), 0u);  // the larger fitting image, at the root's side
    EXPECT_EQ(run.IndexOf(run.images[1]), 2u);
    // Of the two that are too large, 100 by 90 comes before 80 by 80, the reverse of the order
    // they were given in.
    EXPECT_EQ(run.IndexOf(run.images[2]), 3u);
    EXPECT_EQ(run.IndexOf(run.images[3]), 1u);

    std::vector<TImageInfo*> empty;
    EXPECT_EQ(PackRectangles(TRect(0, 0, 64, 64), empty), 0);
    EXPECT_TRUE(empty.empty());
}

TEST(RectPacker, PageRectangleAwayFromTheOrigin) {
    TPackRun run({{30, 60, false}, {10, 10, true}});
    // ExpectSoundPacking assumes a page starting at (0,0), so the bounds are checked by hand here.
    // The first image is turned to 60 by 30 and starts at the page's own corner, giving 100 to 160
    // and 200 to 230.
    ASSERT_EQ(PackRectangles(TRect(100, 200, 164, 264), run.images), 2);
    EXPECT_EQ(Describe(run.Given(0)), Describe(TPlacement{100, 200, 160, 230, true}));
    EXPECT_GE(run.Given(1).left, 100);
    EXPECT_GE(run.Given(1).top, 200);
    EXPECT_LE(run.Given(1).right, 164);
    EXPECT_LE(run.Given(1).bottom, 264);
}

TEST(RectPacker, DegenerateSizes) {
    TPackRun run({{0, 0, false}, {0, 7, true}, {-3, 5, false}, {16, 16, false}});
    const int placed = run.Pack(32, 32);
    // Images with a zero side count as placed, even the one that may not be turned; only the one
    // of width -3 fails and so ends up last.
    EXPECT_EQ(placed, 3);
    EXPECT_EQ(run.IndexOf(run.images.back()), 2u);  // the negative width never fits
    EXPECT_EQ(Describe(run.Given(3)), Describe(TPlacement{0, 0, 16, 16, false}));
}

TEST(RectPacker, MixedSetsStaySound) {
    // The fixed seed repeats the same sizes on each run with one standard library; another
    // library's distributions may turn the same random numbers into other sizes.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int32_t> side(1, 120);
    std::bernoulli_distribution upright(0.2);
    for (int round = 0; round < 40; ++round) {
        // Sides average about 60, so 60 images cover some 220,000 pixels on average, against
        // 131,072 in the larger page. Rounds will therefore usually leave images over, and the
        // checks on unplaced ones get used as well.
        std::vector<TSize> sizes(60);
        for (TSize& size : sizes) {
            // Braces are evaluated left to right, so the random draws are always taken in the
            // order width, height, flag.
            size = {side(random), side(random), upright(random)};
        }
        TPackRun run(sizes);
        const int32_t pageW = round % 2 ? 256 : 512;
        const int placed = run.Pack(pageW, 256);
        // No side exceeds 120, so any single image fits the empty page and a result of 0 cannot be
        // right.
        EXPECT_GT(placed, 0);
        ExpectSoundPacking(run, placed, pageW, 256);
    }
}
