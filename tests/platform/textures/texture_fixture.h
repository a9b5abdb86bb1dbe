// Textures on the real device, headless: an OpenGL device on a hidden window published for
// texture data, an asset manager with its loader, and a "user:" folder for image files.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/render/texture_data.h"
#include "core/settings/settings.h"
#include "platform/dx_texture_data.h"
#include "platform/texture_device.h"
#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"
#include "tests/core/image/image_fixture.h"
#include "tests/core/render/texture_pixels.h"
#include "tests/port/gfx/gl_fixture.h"

namespace KS50 {
namespace testing_textures {

using testing_images::Bgra;
using testing_images::TImage;

// The back buffer is `Width` x `Height`.
template <int Width, int Height>
class TTextureTestOfSize : public testing_images::TImageFolder {
protected:
    static constexpr int kWidth = Width, kHeight = Height;

    // The order matters: the device is created on the context, and is published before the asset
    // manager exists. A failed ASSERT ends SetUp and skips the test body, but TearDown still runs,
    // with some of the pointers possibly null.
    void SetUp() override {
        testing_images::TImageFolder::SetUp();
        // The last argument 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        port::gfx::test::KeepGlDriverLoaded();
        std::string error;
        context_ = port::gfx::gl::SdlGlContext::CreateHidden(kWidth, kHeight, error);
        ASSERT_TRUE(context_) << error;
        params_.backBufferWidth = kWidth;
        params_.backBufferHeight = kHeight;
        ASSERT_EQ(port::gfx::gl::GlDevice::Create(*context_, params_, device_, error),
                  port::gfx::Result::Ok)
            << error;
        // No size restriction by default; a test that needs padded textures calls Publish again
        // before creating them.
        Publish(false, false);
        InstallDeviceTextureData();
        manager_ = std::make_unique<TAssetManager>();
        manager_->ClearPendingLoads();
    }

    void TearDown() override {
        // Taken down in reverse: the manager goes while its device still exists, the device is
        // withdrawn before it is destroyed, and the context it was created on goes last.
        manager_.reset();
        WithdrawTextureDevice();
        SetTextureDataFactory(nullptr);
        device_.reset();
        context_.reset();
        // Settings outlive the fixture, so a value left here would change the tests that run later
        // in the same process.
        for (const char* key : {"autoslow", "virtualvram", "fixdrawsprite"}) {
            TSettings::Set(key, "");
        }
        testing_images::TImageFolder::TearDown();
    }

    void Publish(bool powerOfTwo, bool square) {
        // A failed ASSERT leaves only this helper; the calling test goes on, marked as failed.
        ASSERT_TRUE(PublishTextureDevice(device_.get(), powerOfTwo, square));
    }

    // Writes the whole image through Lock.
    static void Fill(TTexture& texture, const TImage& image) {
        std::uint32_t* bits = nullptr;
        int pitch = 0;
        ASSERT_TRUE(texture.Lock(&bits, &pitch, kLockReadWrite));
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                // The pitch counts 32-bit pixels, not bytes: with a pitch of 4, pixel (1, 1) is
                // bits[5]. The image must be no larger than the texture, as nothing here checks
                // it.
                bits[y * pitch + x] = image.At(x, y);
            }
        }
        texture.Unlock();
    }

    // Reads the image back through a read-only lock.
    static TImage Read(TTexture& texture) { return testing_images::ReadTexture(texture); }

    // The device texture's own pixels, padding included.
    static std::vector<std::uint32_t> DevicePixels(TSurfaceTexture& texture) {
        auto* data = dynamic_cast<TDxTextureData*>(texture.GetData());
        std::vector<std::uint32_t> pixels;
        // Texture data of another kind, or without a device texture, gives an empty result, which
        // a caller can tell from real pixels.
        if (data == nullptr || !data->GetDeviceTexture()) {
            return pixels;
        }
        port::gfx::Texture& device = *data->GetDeviceTexture();
        port::gfx::LockedRect locked;
        // EXPECT, because the ASSERT macros return without a value and cannot stand in a function
        // that returns one.
        EXPECT_EQ(device.LockRect(0, locked, nullptr, port::gfx::lock::ReadOnly),
                  port::gfx::Result::Ok);
        for (std::uint32_t y = 0; y < device.Height(); ++y) {
            for (std::uint32_t x = 0; x < device.Width(); ++x) {
                // Rows are packed without the gaps the pitch may leave, so pixel (x, y) ends up at
                // y * Width() + x, with the device's width and not the image's.
                pixels.push_back(locked.bits[y * locked.pitch + x]);
            }
        }
        device.UnlockRect(0);
        return pixels;
    }

    // Simulates a lost device and its reset around the asset manager's release and restore.
    void LoseAndResetDevice() {
        // Assets let go before the device is lost, and textures find no ready device until Reset
        // has succeeded. RestoreAll comes last because it needs the device marked ready. If Reset
        // fails, the function ends there and the device stays marked as not ready.
        manager_->ReleaseAll();
        device_->SimulateDeviceLoss();
        SetTextureDeviceReady(false);
        ASSERT_EQ(device_->Reset(params_), port::gfx::Result::Ok);
        SetTextureDeviceReady(true);
        manager_->RestoreAll();
    }

    // Members are destroyed from the last to the first, so even without TearDown the manager would
    // go before the device, and the device before its context.
    std::unique_ptr<port::gfx::gl::SdlGlContext> context_;
    std::unique_ptr<port::gfx::gl::GlDevice> device_;
    port::gfx::PresentParameters params_;
    std::unique_ptr<TAssetManager> manager_;
};

using TTextureTest = TTextureTestOfSize<64, 48>;

}  // namespace testing_textures
}  // namespace KS50
