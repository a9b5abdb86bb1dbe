// Texture storage in system memory: no graphics context needed.
#include <gtest/gtest.h>

#include <cmath>

#include "port/gfx/normalization_cube.h"
#include "port/gfx/texture.h"

namespace port::gfx {
namespace {

// Builds a one-off texture. Without an accounting object it gets its own fresh one, so only a test
// that passes one in sees shared totals.
std::shared_ptr<Texture> Make(uint32_t w, uint32_t h, uint32_t usage = 0, Pool pool = Pool::Managed,
                              std::shared_ptr<TextureAccounting> accounting = nullptr) {
    if (!accounting)
        accounting = std::make_shared<TextureAccounting>();
    return Texture::Create(accounting, w, h, usage, Format::A8R8G8B8, pool);
}

// The refused second lock must not disturb the first: the unlock after it succeeds exactly once,
// and the next one finds nothing locked.
TEST(TextureStorage, LocksDoNotNestAndUnlockNeedsALock) {
    auto t = Make(4, 4);
    LockedRect a, b;
    EXPECT_EQ(t->UnlockRect(0), Result::InvalidCall);
    ASSERT_EQ(t->LockRect(0, a, nullptr, 0), Result::Ok);
    EXPECT_EQ(t->LockRect(0, b, nullptr, 0), Result::InvalidCall);
    EXPECT_EQ(t->UnlockRect(0), Result::Ok);
    EXPECT_EQ(t->UnlockRect(0), Result::InvalidCall);
}

TEST(TextureStorage, RefusesLocksItCannotServe) {
    LockedRect r;
    EXPECT_EQ(Make(4, 4, usage::RenderTarget, Pool::Default)->LockRect(0, r, nullptr, 0),
              Result::InvalidCall);
    EXPECT_EQ(Make(4, 4)->LockRect(1, r, nullptr, 0), Result::InvalidCall);
    // Rectangles are left, top, right, bottom, with right and bottom exclusive. The first reaches
    // column 5 of a texture 4 wide; the second has left equal to right, so it covers no pixel.
    const Rect outside{2, 2, 5, 3}, empty{1, 1, 1, 3};
    EXPECT_EQ(Make(4, 4)->LockRect(0, r, &outside, 0), Result::InvalidCall);
    EXPECT_EQ(Make(4, 4)->LockRect(0, r, &empty, 0), Result::InvalidCall);
    // The same r went through all four refusals, so none of them may have handed out a pointer.
    EXPECT_EQ(r.bits, nullptr);
}

TEST(TextureStorage, PartialLockPointsIntoTheRowsAndMarksOnlyItsRectangle) {
    auto t = Make(8, 4);
    // Settles whatever a new texture still has to upload, so the dirty rectangle read below comes
    // from the partial lock alone.
    t->AcquireForUpload().MarkUploaded();
    const uint64_t version = t->CurrentVersion();
    const Rect part{2, 1, 5, 3};
    LockedRect r;
    ASSERT_EQ(t->LockRect(0, r, &part, 0), Result::Ok);
    // The pitch counts pixels, not bytes. The pointer starts at (2, 1), so index 8 + 2 is one row
    // down and two columns right: (4, 2).
    EXPECT_EQ(r.pitch, 8);
    r.bits[0] = 0xAABBCCDD;            // (2, 1)
    r.bits[r.pitch + 2] = 0x11223344;  // (4, 2)
    ASSERT_EQ(t->UnlockRect(0), Result::Ok);
    EXPECT_NE(t->CurrentVersion(), version);
    auto access = t->AcquireForUpload();
    ASSERT_TRUE(access);
    const Rect d = access.Dirty(0);
    EXPECT_EQ(d.left, 2);
    EXPECT_EQ(d.top, 1);
    EXPECT_EQ(d.right, 5);
    EXPECT_EQ(d.bottom, 3);
    // Pixels gives the whole level from its top left corner, so the index is row * width + column.
    EXPECT_EQ(access.Pixels(0)[1 * 8 + 2], 0xAABBCCDDu);
    EXPECT_EQ(access.Pixels(0)[2 * 8 + 4], 0x11223344u);
}

TEST(TextureStorage, ReadOnlyLockChangesNothingAndALockedTextureIsNotUploaded) {
    auto t = Make(2, 2);
    t->AcquireForUpload().MarkUploaded();
    const uint64_t version = t->CurrentVersion();
    LockedRect r;
    ASSERT_EQ(t->LockRect(0, r, nullptr, lock::ReadOnly), Result::Ok);
    // Even a read-only lock holds off the upload for as long as it is held.
    EXPECT_FALSE(t->AcquireForUpload());
    t->UnlockRect(0);
    EXPECT_EQ(t->CurrentVersion(), version);
    // A right edge of 0 stands for an empty rectangle: nothing became dirty.
    EXPECT_EQ(t->AcquireForUpload().Dirty(0).right, 0);
}

TEST(TextureStorage, AccountingFollowsTexturesOfEveryKind) {
    auto accounting = std::make_shared<TextureAccounting>();
    {
        // The three textures share one accounting object. The plain one adds 4 * 2 * 4 = 32 bytes
        // and the cube 6 * 2 * 2 * 4 = 96, so 128 are expected.
        auto plain = Make(4, 2, 0, Pool::Managed, accounting);
        auto target = Make(4, 2, usage::RenderTarget, Pool::Default, accounting);
        auto cube = CubeTexture::Create(accounting, 2, 0, Format::A8R8G8B8, Pool::Managed);
        EXPECT_EQ(accounting->textures.load(), 3u);
        // A render target keeps no pixels in system memory.
        EXPECT_EQ(accounting->systemBytes.load(), 4u * 2 * 4 + 6 * 2 * 2 * 4);
    }
    // Leaving the scope released the last owners, and each texture must have taken its share back
    // out.
    EXPECT_EQ(accounting->textures.load(), 0u);
    EXPECT_EQ(accounting->systemBytes.load(), 0u);
}

TEST(NormalizationCube, TexelsHoldTheDirectionThroughThem) {
    const auto posX = MakeNormalizationFace(CubeFace::PositiveX, kNormalizationCubeEdge);
    const uint32_t centre = posX[64 * kNormalizationCubeEdge + 64];
    // Components from -1 to 1 are stored as 0 to 255. The middle of +X is close to (1, 0, 0), so
    // red is near 255 and the others near the midpoint.
    EXPECT_NEAR(double((centre >> 16) & 0xFF), 255, 2);
    EXPECT_NEAR(double((centre >> 8) & 0xFF), 126, 2);
    EXPECT_NEAR(double(centre & 0xFF), 126, 2);
    const uint32_t topLeft = posX[0];  // towards +y and +z
    // The corner direction is (1, 1, 1) / sqrt(3), or 0.577 each, and (0.577 + 1) / 2 * 255 is
    // about 201.
    EXPECT_NEAR(double((topLeft >> 16) & 0xFF), 200, 3);
    EXPECT_NEAR(double((topLeft >> 8) & 0xFF), 200, 3);
    EXPECT_NEAR(double(topLeft & 0xFF), 200, 3);
    EXPECT_EQ(topLeft >> 24, 255u);
    for (uint32_t f = 0; f < 6; ++f) {
        const Vector3 d = CubeTexelDirection(CubeFace(f), 5, 100, kNormalizationCubeEdge);
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0, 1e-5);
    }
    // The bottom edge of -Z lies half way between -z and -y.
    const Vector3 bottom = CubeTexelDirection(CubeFace::NegativeZ, 64, 127, kNormalizationCubeEdge);
    // Half way between the two axes both components are about -1 / sqrt(2) = -0.707.
    EXPECT_NEAR(bottom.y, -0.7, 0.01);
    EXPECT_NEAR(bottom.z, -0.71, 0.01);
}

}  // namespace
}  // namespace port::gfx
