/*
 * Checks how atlas pages are sized, planned and filled with turned images. The planning tests
 * build a TImageSet, hand its pointer list to the planner and then read sizes, order and
 * rectangles back from the same image objects, which planning changes in place. The copy tests
 * draw from a numbered source into a TPageBuffer whose padding reveals writes outside the page.
 */
#include "core/render/atlas_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text/string.h"

using namespace KS50;

namespace {

// Images of the given sizes, owned by the set; `images` is what the page planning works on.
class TImageSet {
public:
    // Makes count separate images, because the planner writes a rectangle into each one. The size
    // is given through right and bottom.
    void Add(int32_t w, int32_t h, bool noRotate = false, int count = 1) {
        for (int i = 0; i < count; ++i) {
            owned_.emplace_back(new TImageInfo);
            owned_.back()->right = w;
            owned_.back()->bottom = h;
            owned_.back()->noRotate = noRotate;
            images.push_back(owned_.back().get());
        }
    }
    // Looks an image up by the order it was added, which stays valid after planning has reordered
    // `images`.
    TImageInfo* Given(size_t index) const { return owned_[index].get(); }

    std::vector<TImageInfo*> images;

private:
    // Held by pointer so that the addresses in `images` survive when this vector grows.
    std::vector<std::unique_ptr<TImageInfo>> owned_;
};

// Gives edges rather than sizes, as "left,top,right,bottom", so a failed comparison shows the
// whole placement.
std::string Rect(const TImageInfo& image) {
    return std::to_string(image.left) + "," + std::to_string(image.top) + "," +
           std::to_string(image.right) + "," + std::to_string(image.bottom) +
           (image.rotated ? " turned" : "");
}

}  // namespace

TEST(AtlasPage, SidesGrowByTheTwelfthRootOfTwo) {
    const std::vector<int32_t> fromThirtyNine{39, 41, 43, 46, 49, 52};
    const std::vector<int32_t> fromThirtyTwo{32, 34, 36, 38, 40, 42, 44,
                                             47, 50, 53, 56, 59, 63, 67};
    // Each step starts from the rounded result before it, and rounding goes to the nearest
    // integer: 43 x 1.0595 is 45.56 and gives 46, while 41 x 1.0595 is 43.44 and gives 43.
    for (const auto* steps : {&fromThirtyNine, &fromThirtyTwo}) {
        for (size_t i = 1; i < steps->size(); ++i) {
            EXPECT_EQ(GrowAtlasPageSide((*steps)[i - 1]), (*steps)[i]);
        }
    }
    // 2000 x 1.0595 would be about 2119, so the result is cut to the largest side. At 2048 the
    // function returns its input, so a loop that grows a page needs its own end there.
    EXPECT_EQ(GrowAtlasPageSide(2000), 2048);
    EXPECT_EQ(GrowAtlasPageSide(2048), 2048);
}

// The width is a power of two and the height follows from the area. One 100 x 50 image gives 5000
// / 128 = 39.06, so 39, which is lower than the image itself: a first size is a starting point,
// not a promise that all fits. Eight 20 x 10 images give 1600 / 64 = 25, raised to 32.
TEST(AtlasPage, FirstSizes) {
    const struct {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> sizes;
        int32_t width, height;
    } cases[] = {
        {"longest side rounded up", {{100, 50}}, 128, 39},
        {"area rounded up, height raised to the least",
         {{20, 10}, {20, 10}, {20, 10}, {20, 10}, {20, 10}, {20, 10}, {20, 10}, {20, 10}},
         64,
         32},
        {"two squares", {{32, 32}, {32, 32}}, 64, 32},
        {"tiny", {{3, 2}}, 32, 32},
        {"a full page", {{2048, 2048}}, 2048, 2048},
        {"beyond the largest page", {{3000, 10}}, 2048, 2048},
        {"nothing to cover", {{0, 0}, {0, 40}}, 0, 0},
        {"no images", {}, 0, 0},
    };
    for (const auto& c : cases) {
        TImageSet set;
        for (const auto& size : c.sizes) {
            set.Add(size.first, size.second);
        }
        // Starting at -1 shows that the function writes both results, even when they are 0.
        int32_t width = -1;
        int32_t height = -1;
        FirstAtlasPageSize(set.images, width, height);
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
    }
}

// 1024 full pages make 2^32 pixels: a 32-bit sum would wrap to 0 and size nothing.
TEST(AtlasPage, HugeTotalAreasStillGiveTheLargestPage) {
    TImageSet set;
    set.Add(2048, 2048, false, 1024);
    int32_t width = 0;
    int32_t height = 0;
    FirstAtlasPageSize(set.images, width, height);
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(height, 2048);
}

// Growth follows the steps tested above. For 100 x 50 the heights 39, 41, 43, 46 and 49 are too
// low and 52 is the first to hold 50. Two 32 x 32 images keep one pixel between them, so side by
// side they need 65 columns and 64 are there; stacked they need 65 rows, and the step after 63 is
// 67.
TEST(AtlasPage, PlansGrowUntilEverythingFits) {
    const struct {
        const char* what;
        int32_t w, h;
        int count;
        int32_t width, height;
        // The placed images' rectangles, in the order the plan leaves them.
        std::vector<std::string> placements;
    } cases[] = {
        {"height grows 39 to 52", 100, 50, 1, 128, 52, {"0,0,100,50"}},
        {"one above the other", 32, 32, 2, 64, 67, {"0,0,32,32", "0,33,32,65"}},
        {"the first size suffices", 20, 10, 8, 64, 32, std::vector<std::string>(8, "")},
        {"a full page", 2048, 2048, 1, 2048, 2048, {"0,0,2048,2048"}},
    };
    for (const auto& c : cases) {
        TImageSet set;
        set.Add(c.w, c.h, false, c.count);
        const TAtlasPagePlan plan = PlanAtlasPage(set.images);
        EXPECT_EQ(plan.width, c.width) << c.what;
        EXPECT_EQ(plan.height, c.height) << c.what;
        EXPECT_FALSE(plan.stopped);
        // Has to end the test on a mismatch, as the loop below uses the expected count to index
        // the images.
        ASSERT_EQ(plan.placed, static_cast<int>(c.placements.size())) << c.what;
        for (size_t i = 0; i < c.placements.size(); ++i) {
            // An empty entry leaves that image's position unchecked; it still counts towards the
            // number placed.
            if (!c.placements[i].empty()) {
                EXPECT_EQ(Rect(*set.images[i]), c.placements[i]) << c.what;
            }
        }
    }
}

// A turn from a failed attempt must not change the size a later attempt sees.
TEST(AtlasPage, FailedAttemptsLeaveImagesInTheirOwnOrientation) {
    TImageSet set;
    set.Add(30, 60);
    set.Add(60, 30);
    set.Add(60, 30);
    const TAtlasPagePlan plan = PlanAtlasPage(set.images);
    ASSERT_EQ(plan.placed, 3);
    for (size_t i = 0; i < 3; ++i) {
        const TImageInfo& image = *set.Given(i);
        // A turned image's rectangle has its sides exchanged, so swapping them back must give the
        // size it was added with.
        const int32_t w = image.rotated ? image.Height() : image.Width();
        const int32_t h = image.rotated ? image.Width() : image.Height();
        EXPECT_EQ(w, i == 0 ? 30 : 60) << Rect(image);
        EXPECT_EQ(h, i == 0 ? 60 : 30) << Rect(image);
    }
}

// Two 1500-pixel squares need more than 2048 in either direction, so a page holds one. Images left
// over stay in the list behind the placed ones, ready to be planned again.
TEST(AtlasPage, WhatDoesNotFitWaitsForTheNextPage) {
    TImageSet set;
    set.Add(1500, 1500, false, 3);
    set.Add(3000, 8);  // fits no page at all
    EXPECT_FALSE(FitsAtlasPage(*set.Given(3)));
    EXPECT_TRUE(FitsAtlasPage(*set.Given(0)));
    const TAtlasPagePlan plan = PlanAtlasPage(set.images);
    EXPECT_EQ(plan.width, 2048);
    EXPECT_EQ(plan.height, 2048);
    EXPECT_EQ(plan.placed, 1);
    ASSERT_EQ(set.images.size(), 4u);
    EXPECT_EQ(Rect(*set.images[0]), "0,0,1500,1500");
    EXPECT_EQ(set.images[1], set.Given(3));  // failed first: the largest
}

TEST(AtlasPage, StopRequestsEndThePlanning) {
    for (int allowed : {0, 1, 3}) {
        TImageSet set;
        set.Add(32, 32, false, 2);
        int asked = 0;
        // Answers false `allowed` times and then true. With allowed = 1 the calls see 0 and 1, the
        // second one stops, and asked ends at 2. A higher count would mean the planner asked again
        // after being told to stop.
        const TAtlasPagePlan plan = PlanAtlasPage(set.images, [&] { return asked++ >= allowed; });
        EXPECT_TRUE(plan.stopped) << allowed;
        EXPECT_EQ(plan.placed, 0) << allowed;
        EXPECT_EQ(asked, allowed + 1) << allowed;
    }
    TImageSet empty;
    // An image without width covers no area, so the plan comes back with size 0 and nothing
    // placed.
    empty.Add(0, 5);
    const TAtlasPagePlan none = PlanAtlasPage(empty.images, [] { return false; });
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.placed, 0);
}

namespace {

// Must differ from every source pixel, or a write could go unnoticed. The largest value the
// numbered sources here reach is 0x305.
const TColor32 kUntouched(0xDEADBEEF);

// A page buffer with a wider pitch than its width and rows of padding around it, so that
// writes outside the page show.
class TPageBuffer {
public:
    // Adds three columns on the right, one row above and one below. An 8 x 8 page has pitch 11 and
    // 110 pixels, and starts at index 11.
    TPageBuffer(int32_t width, int32_t height)
        : width_(width),
          height_(height),
          pitch_(width + 3),
          pixels_(static_cast<size_t>(pitch_) * (height + 2), kUntouched) {}
    TPagePixels View() { return {pixels_.data() + pitch_, width_, height_, pitch_}; }
    uint32_t At(int32_t x, int32_t y) const {
        return pixels_[static_cast<size_t>(pitch_) * (y + 1) + static_cast<size_t>(x)].value;
    }
    // Every pixel outside the page, padding included, still untouched.
    bool OutsideUntouched() const {
        // Turns the index back into page coordinates. With pitch 11, index 10 is in row -1, above
        // the page, and index 19 is row 0, column 8, the first padding pixel to the right. A write
        // at x = -1 shows up in the padding that ends the row before.
        for (size_t i = 0; i < pixels_.size(); ++i) {
            const int32_t row = static_cast<int32_t>(i) / pitch_ - 1;
            const int32_t column = static_cast<int32_t>(i) % pitch_;
            const bool inside = row >= 0 && row < height_ && column < width_;
            if (!inside && pixels_[i] != kUntouched) {
                return false;
            }
        }
        return true;
    }

private:
    // pitch_ has to stay declared before pixels_, whose initialiser reads it.
    int32_t width_, height_, pitch_;
    std::vector<TColor32> pixels_;
};

// Source pixel (x, y) holds 0x100 * y + x + 1.
std::vector<TColor32> NumberedSource(int32_t width, int32_t height) {
    std::vector<TColor32> pixels;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            pixels.emplace_back(0x100u * static_cast<uint32_t>(y) + static_cast<uint32_t>(x) + 1);
        }
    }
    return pixels;
}

TRect PlacementAt(int32_t left, int32_t top, int32_t width, int32_t height) {
    return TRect(left, top, left + width, top + height);
}

}  // namespace

// The source's top row becomes the placement's left column, its leftmost pixel at the bottom.
TEST(AtlasPage, TurnedCopyPixelByPixel) {
    const std::vector<TColor32> pixels = NumberedSource(5, 4);
    const TSourcePixels source{pixels.data(), 5, 4, 5};
    TPageBuffer page(8, 8);
    // The source rectangle (1, 1)-(4, 3): 3 wide, 2 high; its placement is 2 wide, 3 high.
    CopyPixelsRotated(PlacementAt(2, 4, 2, 3), page.View(), TRect(1, 1, 4, 3), source, "sheet");
    // Page pixel (x, y) takes source column 3 - (y - 4) and row 1 + (x - 2). So (3, 5) gets column
    // 2, row 2, which holds 0x203.
    const uint32_t expected[3][2] = {
        {0x104, 0x204},  // page row 4: the source's last column
        {0x103, 0x203},
        {0x102, 0x202},  // page row 6: the source's first column
    };
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 4 && y < 7;
            const uint32_t want = inside ? expected[y - 4][x - 2] : kUntouched.value;
            EXPECT_EQ(page.At(x, y), want) << x << "," << y;
        }
    }
    EXPECT_TRUE(page.OutsideUntouched());
}

// The placement is 3 wide and 4 high on a 6 x 5 page. From top 3 only two rows remain, 2 x 3 = 6
// pixels; from left 4 two columns remain, 2 x 4 = 8. A placement starting at -1 writes nothing at
// all, although part of it would overlap the page.
TEST(AtlasPage, TurnedCopiesAreCutToBothBuffers) {
    const std::vector<TColor32> pixels = NumberedSource(4, 3);
    const TSourcePixels source{pixels.data(), 4, 3, 4};
    const struct {
        const char* what;
        int32_t placeLeft, placeTop;
        int32_t left, top, right, bottom;
        int written;
    } cases[] = {
        {"whole source", 0, 0, 0, 0, 4, 3, 12},
        {"source reaching right and below", 0, 0, 2, 1, 9, 9, 4},
        {"source starting before the image", 0, 0, -2, -1, 2, 2, 4},
        {"placement reaching below the page", 0, 3, 0, 0, 4, 3, 6},
        {"placement reaching right of the page", 4, 0, 0, 0, 4, 3, 8},
        {"source entirely outside", 0, 0, 6, 0, 9, 3, 0},
        {"placement outside the page", 9, 0, 0, 0, 4, 3, 0},
        {"placement before the page", -1, 0, 0, 0, 4, 3, 0},
    };
    for (const auto& c : cases) {
        TPageBuffer page(6, 5);
        // The name contains a conversion specifier: used as a format string itself, it would ask
        // for an argument that was never passed.
        CopyPixelsRotated(PlacementAt(c.placeLeft, c.placeTop, 3, 4), page.View(),
                          TRect(c.left, c.top, c.right, c.bottom), source, "sheet%s");
        int written = 0;
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 6; ++x) {
                written += page.At(x, y) != kUntouched.value;
            }
        }
        EXPECT_EQ(written, c.written) << c.what;
        EXPECT_TRUE(page.OutsideUntouched()) << c.what;
    }
}
