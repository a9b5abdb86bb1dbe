// A picture loaded on the loader thread while frames hold the renderer's lock: the device
// texture is made and filled under one hold of that lock (each hold may wait for a whole
// frame), and never while a frame holds it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/render/texture.h"
#include "core/thread/mutex.h"
#include "tests/core/render/atlas_fixture.h"

namespace KS50 {
namespace testing_atlas {
namespace {

std::atomic<bool> gFrameDrawing{false};
std::atomic<int> gCreateHolds{-1};
std::atomic<int> gFillHolds{-1};
std::atomic<int> gOverlaps{0};

// Takes the renderer's lock for its device work as the device's texture data does, and
// notes how many holds its caller already had.
class TLockingTextureData : public TMemoryTextureData {
public:
    bool Create(int width, int height, bool clear) override {
        gCreateHolds = GetRendererMutex().GetHoldCount();
        TLock lock(GetRendererMutex());
        gOverlaps += gFrameDrawing ? 1 : 0;
        return TMemoryTextureData::Create(width, height, clear);
    }
    bool SetPixels(int width, int height, const std::uint32_t* pixels) override {
        gFillHolds = GetRendererMutex().GetHoldCount();
        TLock lock(GetRendererMutex());
        gOverlaps += gFrameDrawing ? 1 : 0;
        return TMemoryTextureData::SetPixels(width, height, pixels);
    }
};

std::unique_ptr<TTextureData> MakeLockingTextureData() {
    return std::make_unique<TLockingTextureData>();
}

class TextureLockTest : public TAtlasTest {
protected:
    void SetUp() override {
        TAtlasTest::SetUp();
        SetTextureDataFactory(&MakeLockingTextureData);
    }
};

TEST_F(TextureLockTest, APictureIsMadeAndFilledUnderOneHoldOfTheRenderersLock) {
    const TImage image = MakeTagged(16, 8, 3);
    const std::string name = WriteImage("tile.png", image);
    std::atomic<bool> drawing{true};
    std::thread frames([&] {
        while (drawing) {
            TLock frame(GetRendererMutex());
            gFrameDrawing = true;
            std::this_thread::yield();
            gFrameDrawing = false;
            frame.Release();
            // Between two frames, as a display's pace leaves room for the loader.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::shared_ptr<TTexture> texture =
        AssetCastToTexture(manager_->LoadAsset(name.c_str(), false, true));
    ASSERT_NE(texture, nullptr);
    texture->LoadNow();
    drawing = false;
    frames.join();

    ASSERT_EQ(texture->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(gCreateHolds, 1);
    EXPECT_EQ(gFillHolds, 1);
    EXPECT_EQ(gOverlaps, 0);
    EXPECT_EQ(Read(*texture).pixels, image.pixels);
}

}  // namespace
}  // namespace testing_atlas
}  // namespace KS50
