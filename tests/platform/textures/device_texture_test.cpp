/*
 * Checks how textures store, convert, pad, copy and restore their pixels on a device that the
 * tests can limit, lose or take away. Most tests write a gradient and compare what comes back,
 * while the rest look at sizes, lock results, the asset registry or the log. Device limits are
 * published before a texture is created, because its device size is settled at creation. In the
 * loss tests the manager releases and restores the device textures while the texture objects
 * themselves stay alive.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/thread/mutex.h"

#include "core/render/surface_texture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace KS50 {
namespace {

using testing_images::Bgra;
using testing_images::MakeGradient;
using testing_images::TImage;

class DeviceTextureTest : public testing_textures::TTextureTest {};

TEST_F(DeviceTextureTest, LockWritesAndReadsBackForEveryFormat) {
    // With alpha the device format is A8R8G8B8 (the device's own bits); opaque textures are
    // X8R8G8B8 and go through the conversion buffer, reading back with alpha 255.
    for (bool alpha : {true, false}) {
        // Neither side is a multiple of four, so mixing up width and pitch would shift the rows
        // and show in the comparison.
        auto texture = TTexture::CreateEmpty(37, 21, alpha, kEmptyManaged);
        ASSERT_TRUE(texture) << alpha;
        const TImage image = MakeGradient(37, 21);
        Fill(*texture, image);
        const TImage back = Read(*texture);
        for (int y = 0; y < 21; ++y) {
            for (int x = 0; x < 37; ++x) {
                // An opaque texture loses the alpha written to it: 0x40102030 reads back as
                // 0xFF102030.
                const std::uint32_t expected =
                    alpha ? image.At(x, y) : image.At(x, y) | 0xFF000000u;
                ASSERT_EQ(back.At(x, y), expected) << alpha << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DeviceTextureTest, LocksDoNotNestAndHoldTheRendererMutex) {
    auto texture = TTexture::CreateEmpty(8, 8, true, kEmptyManaged);
    std::uint32_t* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(&bits, &pitch, kLockReadWrite));
    // Pitch is counted in 32-bit pixels, not bytes; in bytes this row would be 32.
    EXPECT_EQ(pitch, 8);
    EXPECT_TRUE(texture->IsLocked());
    EXPECT_EQ(GetRendererMutex().GetHoldCount(), 1);
    // The refused lock must not add a hold on the mutex, since the single Unlock below has to
    // bring the count back to 0.
    EXPECT_FALSE(texture->Lock(&bits, &pitch, kLockReadWrite));
    texture->Unlock();
    EXPECT_FALSE(texture->IsLocked());
    EXPECT_EQ(GetRendererMutex().GetHoldCount(), 0);
    EXPECT_FALSE(texture->Lock(&bits, &pitch, 7));  // no such mode
    EXPECT_EQ(GetRendererMutex().GetHoldCount(), 0);
}

TEST_F(DeviceTextureTest, ClearZeroesAndCopyMovesPixelsUnchanged) {
    auto source = TTexture::CreateEmpty(16, 8, true, kEmptyManaged);
    auto target = TTexture::CreateEmpty(16, 8, true, kEmptyManaged);
    const TImage image = MakeGradient(16, 8);
    Fill(*source, image);
    // Filled first so that Clear has something to remove.
    Fill(*target, MakeGradient(16, 8));
    target->Clear();
    EXPECT_EQ(Read(*target).pixels, std::vector<std::uint32_t>(16 * 8, 0));

    // At x = -5 the source's columns from 5 on land at the target's columns from 0 on.
    source->CopyPixels(-5, 0, nullptr, target);
    const TImage back = Read(*target);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Of the 16 columns, 11 have a source: target column 0 takes source column 5 and
            // column 10 takes 15. Columns 11 to 15 keep the zeros left by Clear.
            const std::uint32_t expected = x < 11 ? image.At(x + 5, y) : 0;
            ASSERT_EQ(back.At(x, y), expected) << x << "," << y;
        }
    }
    // A rectangle past the target's edge is cut, never written outside.
    const TRect rect(0, 0, 16, 8);
    // Placed at (12, 6), only 4 x 2 of the 16 x 8 rectangle fits, so the target's last pixel (15,
    // 7) is the source's (3, 1).
    source->CopyPixels(12, 6, &rect, target);
    EXPECT_EQ(Read(*target).At(15, 7), image.At(3, 1));
}

TEST_F(DeviceTextureTest, PowerOfTwoDevicePadsAndRepeatsTheEdge) {
    Publish(true, false);
    TImage image = MakeGradient(300, 200);
    auto texture = TSurfaceTexture::CreateEmpty(300, 200, true, kEmptyManaged, false, true);
    ASSERT_TRUE(texture);
    int width = 0, height = 0;
    texture->GetTextureSize(&width, &height);
    // Each side grows on its own to the next power of two, and the window then limits drawing to
    // the part that holds the image.
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 256);
    TTexCoordWindow window;
    // Starts as true so that the check below proves the call wrote it.
    bool rotated = true;
    ASSERT_TRUE(texture->GetSourceRect(&window, &rotated));
    EXPECT_FALSE(rotated);
    EXPECT_FLOAT_EQ(window.scaleU, 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(window.scaleV, 200.0f / 256.0f);

    auto* data = texture->GetData();
    ASSERT_TRUE(data->SetPixels(300, 200, image.pixels.data()));
    const std::vector<std::uint32_t> device = DevicePixels(*texture);
    ASSERT_EQ(device.size(), 512u * 256u);
    // Device rows are 512 pixels long, so this is row 10, column 300, the first one past the
    // image. It repeats column 299, so that filtering at the image's edge blends with the edge
    // colour and not with empty padding.
    EXPECT_EQ(device[10 * 512 + 300], image.At(299, 10));  // the extra column
    EXPECT_EQ(device[200 * 512 + 17], image.At(17, 199));  // the extra row
    EXPECT_EQ(device[10 * 512 + 301], 0u);                 // beyond stays as it was
    EXPECT_EQ(device[201 * 512 + 17], 0u);

    // A slow texture keeps its exact size even here.
    auto slow = TSurfaceTexture::CreateEmpty(300, 200, true, kEmptySlow, false, true);
    slow->GetTextureSize(&width, &height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    // False means that the image fills the whole device texture and no window is needed.
    EXPECT_FALSE(slow->GetSourceRect(&window, &rotated));
    EXPECT_TRUE(slow->IsSlow());
}

TEST_F(DeviceTextureTest, SquareDeviceUsesTheLargerSide) {
    Publish(true, true);
    auto texture = TSurfaceTexture::CreateEmpty(300, 20, false, kEmptyManaged, true, false);
    int width = 0, height = 0;
    texture->GetTextureSize(&width, &height);
    // The width of 300 needs 512, and the height follows it, although 20 alone would fit in 32.
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 512);
}

TEST_F(DeviceTextureTest, RenderTargetsLockForReadingOnly) {
    auto target = TSurfaceTexture::CreateEmpty(32, 16, true, kEmptyRenderTarget, false, true);
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->IsRenderTarget());
    EXPECT_EQ(target->GetLoadState(), kAssetLoaded);
    std::uint32_t* bits = nullptr;
    int pitch = 0;
    EXPECT_FALSE(target->Lock(&bits, &pitch, kLockReadWrite));
    EXPECT_FALSE(target->Lock(&bits, &pitch, kLockDiscard));
    ASSERT_TRUE(target->Lock(&bits, &pitch, kLockReadOnly));
    // The device may pad its rows, so the pitch is only known to be at least the width. Callers
    // must step by pitch, not by width.
    EXPECT_GE(pitch, 32);
    target->Unlock();
}

TEST_F(DeviceTextureTest, EmptyTexturesAreRegisteredUnderAnUnnamedKey) {
    auto texture = TSurfaceTexture::CreateEmpty(256, 128, true, kEmptyRenderTarget, false, true);
    // Copied out because the key is looked up again after the texture is gone.
    const TString key = texture->GetUnnamedKey();
    EXPECT_NE(key.Find(":tex:r"), -1);
    EXPECT_EQ(manager_->FindAsset(key), texture);
    TTexCoordWindow window;
    bool rotated = false;
    EXPECT_FALSE(texture->GetSourceRect(&window, &rotated));
    // The registry holds no owning reference, otherwise this reset would not run the destructor
    // and the entry would remain.
    texture.reset();
    // The destructor takes its entry out.
    EXPECT_EQ(manager_->FindAsset(key), nullptr);
}

TEST_F(DeviceTextureTest, DeviceTexturesSurviveALostDevice) {
    // An empty texture comes back cleared; one that keeps its pixels comes back with them.
    auto empty = TSurfaceTexture::CreateEmpty(8, 4, true, kEmptyManaged, false, true);
    Fill(*empty, MakeGradient(8, 4));
    auto kept = TSurfaceTexture::CreateEmpty(8, 4, true, kEmptyKeepPixels, false, true);
    const TImage image = MakeGradient(8, 4);
    // The array is handed over to the texture's data, and the test neither uses nor frees it
    // afterwards. Nothing is drawn into this texture before the loss, so the gradient read back
    // can only come from these kept pixels.
    std::uint8_t* copy = new std::uint8_t[8 * 4 * 4];
    std::memcpy(copy, image.pixels.data(), 8 * 4 * 4);
    kept->GetData()->KeepPixels(copy, "kept.jp2");

    LoseAndResetDevice();
    EXPECT_EQ(Read(*empty).pixels, std::vector<std::uint32_t>(8 * 4, 0));
    EXPECT_EQ(Read(*kept).pixels, image.pixels);
}

TEST_F(DeviceTextureTest, ARestoreThatCannotCreateSaysSo) {
    auto texture = TSurfaceTexture::CreateEmpty(8, 4, true, kEmptyManaged, false, true);
    // The device is withdrawn between release and restore, so the restore has nothing to create
    // the texture on. The texture object survives without a device texture, and the log names its
    // size.
    manager_->ReleaseAll();
    WithdrawTextureDevice();
    manager_->RestoreAll();
    EXPECT_FALSE(texture->GetData()->HasDeviceTexture());
    EXPECT_NE(LogText().find("TDxTextureData::Restore: Failed to restore 8x4 texture"),
              std::string::npos);
    EXPECT_NE(LogText().find("DirectX Failure: texture:create"), std::string::npos);
}

TEST_F(DeviceTextureTest, NoDeviceMeansNoTexture) {
    WithdrawTextureDevice();
    EXPECT_FALSE(TTexture::CreateEmpty(8, 8, true, kEmptyManaged));
    // A lost device is not a failure: the texture is made at the reset.
    Publish(false, false);
    // A published device that is not ready differs from none at all: creation succeeds without a
    // device texture, and RestoreAll supplies it once the device is ready again.
    SetTextureDeviceReady(false);
    auto texture = TSurfaceTexture::CreateEmpty(8, 8, true, kEmptyManaged, false, true);
    ASSERT_TRUE(texture);
    EXPECT_FALSE(texture->GetData()->HasDeviceTexture());
    SetTextureDeviceReady(true);
    manager_->RestoreAll();
    EXPECT_TRUE(texture->GetData()->HasDeviceTexture());
}

}  // namespace
}  // namespace KS50
