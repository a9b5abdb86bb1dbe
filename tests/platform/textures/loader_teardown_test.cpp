// The renderer torn down while the asset loader is in the middle of loads: the load under way
// ends before the renderer's lock goes, and loads after it find no renderer. Run under
// AddressSanitizer, a lock given back after the renderer was freed is a reported fault.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/image/image_files.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/render/texture_data.h"
#include "platform/texture_device.h"
#include "tests/core/image/image_fixture.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/port/gfx/recording_device.h"

namespace KS50 {
namespace {

// A load that keeps a texture locked, and so the renderer's lock held, until the test lets it
// go. A renderer that waits for the load cannot let it go: then a short wait ends the hold.
class TLockingAsset : public TAsset {
public:
    explicit TLockingAsset(std::shared_ptr<TTexture> texture) : texture_(std::move(texture)) {}

    bool LoadData() override {
        std::uint32_t* bits = nullptr;
        int pitch = 0;
        if (!texture_->Lock(&bits, &pitch, kLockReadWrite)) {
            Signal(entered_);
            return false;
        }
        Signal(entered_);
        {
            std::unique_lock<std::mutex> hold(guard_);
            changed_.wait_for(hold, std::chrono::milliseconds(kLongestHoldMilliseconds),
                              [this] { return released_; });
        }
        bits[0] = 0xFF102030u;
        texture_->Unlock();
        return true;
    }

    void WaitUntilEntered() {
        std::unique_lock<std::mutex> hold(guard_);
        changed_.wait(hold, [this] { return entered_; });
    }
    void Release() { Signal(released_); }

private:
    static constexpr int kLongestHoldMilliseconds = 20;

    void Signal(bool& flag) {
        {
            std::lock_guard<std::mutex> hold(guard_);
            flag = true;
        }
        changed_.notify_all();
    }

    std::shared_ptr<TTexture> texture_;
    std::mutex guard_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

class LoaderTeardownTest : public testing_images::TImageFolder {
protected:
    static constexpr int kPictures = 6;

    void SetUp() override {
        TImageFolder::SetUp();
        InstallDeviceTextureData();
        manager_ = std::make_unique<TAssetManager>();
        manager_->ClearPendingLoads();
        const testing_images::TImage image = testing_images::Plain(16, 16, 0xFF808080u);
        for (int i = 0; i < kPictures; ++i) {
            ASSERT_TRUE(SavePngImage(PictureName(i).c_str(), image.width, image.height,
                                     image.width * 4, image.Bytes()));
        }
    }
    void TearDown() override {
        manager_.reset();
        SetTextureDataFactory(nullptr);
        TImageFolder::TearDown();
    }

    static std::string PictureName(int i) { return "user:pic" + std::to_string(i) + ".png"; }

    port::gfx::test::RecordingDevice device_;
    std::unique_ptr<TAssetManager> manager_;
};

TEST_F(LoaderTeardownTest, TheRendererGoesOnlyOnceTheLoadHoldingItsLockIsOver) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        test::AttachRenderer(&device_, 64, 64);
        std::shared_ptr<TTexture> target = TTexture::CreateEmpty(8, 8, true, kEmptyManaged);
        ASSERT_TRUE(target);
        auto locking = std::make_shared<TLockingAsset>(target);
        locking->Load(false);
        // Pictures queued behind it load while, and after, the renderer goes.
        std::vector<std::shared_ptr<TTexture>> pictures;
        for (int i = 0; i < kPictures; ++i) {
            pictures.push_back(AssetCastToTexture(
                manager_->LoadAsset(TString(PictureName(i).c_str()), false, true)));
            ASSERT_TRUE(pictures.back());
        }
        locking->WaitUntilEntered();
        test::DetachRenderer();
        locking->Release();
        locking->EnsureLoaded();
        EXPECT_EQ(locking->GetLoadState(), kAssetLoaded);
        for (const auto& picture : pictures) {
            picture->EnsureLoaded();
            EXPECT_NE(picture->GetLoadState(), kAssetNotLoaded);
        }
        manager_->FlushReleaseList();
    }
}

}  // namespace
}  // namespace KS50
