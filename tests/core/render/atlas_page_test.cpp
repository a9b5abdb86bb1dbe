#include "core/render/atlas_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace KS50;

namespace {

struct TSide {
    int32_t w;
    int32_t h;
};

struct TImages {
    explicit TImages(const std::vector<TSide>& sides) {
        for (const TSide& side : sides) {
            owned.emplace_back(new TImageInfo);
            owned.back()->right = side.w;
            owned.back()->bottom = side.h;
            images.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<TImageInfo>> owned;
    std::vector<TImageInfo*> images;
};

struct TFirstSizeCase {
    const char* what;
    std::vector<TSide> sides;
    int32_t width;
    int32_t height;
};

TEST(AtlasPage, FirstSizeHoldsTheLongestSideAndTheTotalArea) {
    const std::vector<TFirstSizeCase> cases = {
        {"width 100 rounds up to 128, height 5000 / 128", {{100, 50}}, 128, 39},
        {"width 40 rounds up to 64, height 25 is raised",
         {{20, 10}, {20, 10}, {20, 10}, {20, 10}, {20, 10}, {20, 10}, {20, 10}, {20, 10}},
         64,
         32},
        {"square root 45 rounds up to 64", {{32, 32}, {32, 32}}, 64, 32},
        {"exactly the largest page", {{2048, 2048}}, 2048, 2048},
        {"a power of two stays", {{64, 64}}, 64, 64},
        {"tiny images get the smallest page", {{1, 1}}, 32, 32},
        {"wider than the largest page is cut to it", {{3000, 10}}, 2048, 2048},
        // 1100 images of 2048 x 2048 add up past 2^32: the page must not start small.
        {"a total past 32 bits", std::vector<TSide>(1100, TSide{2048, 2048}), 2048, 2048},
    };
    for (const TFirstSizeCase& c : cases) {
        TImages set(c.sides);
        TAtlasPageSize size;
        ASSERT_TRUE(FirstAtlasPageSize(set.images, size)) << c.what;
        EXPECT_EQ(size.width, c.width) << c.what;
        EXPECT_EQ(size.height, c.height) << c.what;
    }
}

TEST(AtlasPage, ZeroTotalAreaMakesNoPage) {
    for (const std::vector<TSide>& sides :
         {std::vector<TSide>{}, std::vector<TSide>{{0, 0}}, std::vector<TSide>{{0, 40}, {40, 0}}}) {
        TImages set(sides);
        TAtlasPageSize size;
        EXPECT_FALSE(FirstAtlasPageSize(set.images, size)) << sides.size();
    }
}

TEST(AtlasPage, GrowthStepsByTheTwelfthRootOfTwo) {
    // The height of a wide page grows; a page at least as tall as wide grows in width.
    std::vector<int32_t> heights;
    TAtlasPageSize size{128, 39};
    for (int i = 0; i < 5; ++i) {
        size = GrowAtlasPage(size);
        heights.push_back(size.height);
        EXPECT_EQ(size.width, 128);
    }
    EXPECT_EQ(heights, (std::vector<int32_t>{41, 43, 46, 49, 52}));

    EXPECT_EQ(GrowAtlasPage({64, 64}).width, 68);
    EXPECT_EQ(GrowAtlasPage({64, 64}).height, 64);
    EXPECT_EQ(GrowAtlasPage({2048, 2000}).height, 2048);  // capped
    EXPECT_EQ(GrowAtlasPage({2000, 2048}).width, 2048);
}

struct TPackCase {
    const char* what;
    std::vector<TSide> sides;
    int placed;
    int32_t width;
    int32_t height;
};

TEST(AtlasPage, PackingGrowsThePageUntilEverythingFits) {
    const std::vector<TPackCase> cases = {
        {"one image of 100 x 50", {{100, 50}}, 1, 128, 52},
        {"eight images fit the first page", std::vector<TSide>(8, TSide{20, 10}), 8, 64, 32},
        {"two squares end one above the other", {{32, 32}, {32, 32}}, 2, 64, 67},
        {"one page-sized image", {{2048, 2048}}, 1, 2048, 2048},
        {"more than a page holds stops at the largest page", std::vector<TSide>(5, {1500, 1500}), 1,
         2048, 2048},
    };
    for (const TPackCase& c : cases) {
        TImages set(c.sides);
        TAtlasPageSize size;
        ASSERT_TRUE(FirstAtlasPageSize(set.images, size)) << c.what;
        EXPECT_EQ(PackAtlasPage(set.images, size, nullptr), c.placed) << c.what;
        EXPECT_EQ(size.width, c.width) << c.what;
        EXPECT_EQ(size.height, c.height) << c.what;
        for (int i = 0; i < c.placed; ++i) {
            const TImageInfo* image = set.images[static_cast<size_t>(i)];
            EXPECT_LE(image->right, size.width) << c.what;
            EXPECT_LE(image->bottom, size.height) << c.what;
        }
    }
}

TEST(AtlasPage, PlacementsOfTheGrownPages) {
    TImages wide({{100, 50}});
    TAtlasPageSize size;
    ASSERT_TRUE(FirstAtlasPageSize(wide.images, size));
    ASSERT_EQ(PackAtlasPage(wide.images, size, nullptr), 1);
    const TImageInfo& only = *wide.images[0];
    EXPECT_FALSE(only.rotated);
    EXPECT_EQ((std::vector<int32_t>{only.left, only.top, only.right, only.bottom}),
              (std::vector<int32_t>{0, 0, 100, 50}));

    TImages squares({{32, 32}, {32, 32}});
    ASSERT_TRUE(FirstAtlasPageSize(squares.images, size));
    ASSERT_EQ(PackAtlasPage(squares.images, size, nullptr), 2);
    const TImageInfo& first = *squares.images[0];
    const TImageInfo& second = *squares.images[1];
    EXPECT_EQ((std::vector<int32_t>{first.left, first.top, first.right, first.bottom}),
              (std::vector<int32_t>{0, 0, 32, 32}));
    EXPECT_EQ((std::vector<int32_t>{second.left, second.top, second.right, second.bottom}),
              (std::vector<int32_t>{0, 33, 32, 65}));
}

TEST(AtlasPage, FailedAttemptsLeaveNoTurnsBehind) {
    // Three 30 x 60 images turn on the first attempts; the images that stay unplaced after
    // the last attempt must read their own size again.
    TImages set({{60, 30}, {60, 30}, {60, 30}});
    for (TImageInfo* image : set.images) {
        image->rotated = true;
        std::swap(image->right, image->bottom);  // placed turned: 30 wide, 60 tall
        image->left = 0;
        image->top = 0;
    }
    UndoAtlasTurns(set.images);
    for (const TImageInfo* image : set.images) {
        EXPECT_FALSE(image->rotated);
        EXPECT_EQ(image->Width(), 60);
        EXPECT_EQ(image->Height(), 30);
    }
}

TEST(AtlasPage, StopRequestEndsThePackingBetweenAttempts) {
    TImages set({{32, 32}, {32, 32}});
    TAtlasPageSize size;
    ASSERT_TRUE(FirstAtlasPageSize(set.images, size));
    int asked = 0;
    EXPECT_EQ(PackAtlasPage(set.images, size,
                            [&asked] {
                                ++asked;
                                return asked == 3;
                            }),
              -1);
    EXPECT_EQ(asked, 3);
    for (const TImageInfo* image : set.images) {
        EXPECT_FALSE(image->rotated);
    }
}

TEST(AtlasPage, ImagesThatNoPageCanHold) {
    struct TFitCase {
        TSide side;
        bool fits;
    };
    for (const TFitCase& c : std::vector<TFitCase>{{{2048, 2048}, true},
                                                   {{1, 2048}, true},
                                                   {{2049, 1}, false},
                                                   {{1, 2049}, false},
                                                   {{0, 10}, false},
                                                   {{10, 0}, false}}) {
        TImageInfo image;
        image.right = c.side.w;
        image.bottom = c.side.h;
        EXPECT_EQ(FitsAtlasPage(image), c.fits) << c.side.w << " x " << c.side.h;
        image.noRotate = true;
        EXPECT_EQ(FitsAtlasPage(image), c.fits) << c.side.w << " x " << c.side.h;
    }
}

TEST(AtlasPage, TurnedCopyPixelByPixel) {
    // A 3 x 2 block inside a source with a pitch of 5; values name their source position.
    const int sourcePitch = 5;
    std::vector<uint32_t> source(static_cast<size_t>(sourcePitch) * 4, 0xDEAD);
    const int blockLeft = 1;
    const int blockTop = 1;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            source[static_cast<size_t>((blockTop + y) * sourcePitch + blockLeft + x)] =
                static_cast<uint32_t>(0x100 * y + x);
        }
    }
    const int pagePitch = 6;
    std::vector<uint32_t> page(static_cast<size_t>(pagePitch) * 6, 0);
    const int placeLeft = 2;
    const int placeTop = 1;
    CopyPixelsTurned(&source[static_cast<size_t>(blockTop * sourcePitch + blockLeft)], sourcePitch,
                     3, 2, &page[static_cast<size_t>(placeTop * pagePitch + placeLeft)], pagePitch);

    // The placement is 2 wide and 3 tall. The source's top row is its left column, its
    // leftmost pixel at the bottom.
    const uint32_t expected[3][2] = {
        {0x002, 0x102},
        {0x001, 0x101},
        {0x000, 0x100},
    };
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < pagePitch; ++x) {
            const bool inside =
                x >= placeLeft && x < placeLeft + 2 && y >= placeTop && y < placeTop + 3;
            const uint32_t want = inside ? expected[y - placeTop][x - placeLeft] : 0u;
            EXPECT_EQ(page[static_cast<size_t>(y * pagePitch + x)], want) << x << "," << y;
        }
    }
}

}  // namespace
