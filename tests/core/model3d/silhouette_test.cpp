#include "core/model3d/silhouette.h"

#include <gtest/gtest.h>

namespace KS50 {
namespace {

TEST(SilhouetteTest, ScratchOnlyGrowsAndShutdownFreesIt) {
    TSilhouette::GrowScratch(10);
    EXPECT_EQ(TSilhouette::ScratchCapacity(), 15);
    ASSERT_NE(TSilhouette::Scratch(), nullptr);
    TSilhouette::GrowScratch(12);  // fits: kept
    EXPECT_EQ(TSilhouette::ScratchCapacity(), 15);
    TSilhouette::GrowScratch(20);
    EXPECT_EQ(TSilhouette::ScratchCapacity(), 30);
    TSilhouette::FreeSharedBuffers();
    EXPECT_EQ(TSilhouette::Scratch(), nullptr);
    EXPECT_EQ(TSilhouette::ScratchCapacity(), 0);
    EXPECT_EQ(TSilhouette::Outline(), nullptr);
    EXPECT_EQ(TSilhouette::OutlineCapacity(), 0);
}

}  // namespace
}  // namespace KS50
