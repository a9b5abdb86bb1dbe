// Textures without a graphics device: a texture data kept in system memory stands in for the
// device's, so the atlas and animated textures run with real pixels on the real loader thread.
// Image files are written as PNG into a temporary "user:" folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/render/texture_data.h"
#include "core/settings/settings.h"
#include "tests/core/image/image_fixture.h"
#include "tests/core/render/texture_pixels.h"

namespace KS50 {
namespace testing_atlas {

using testing_images::Bgra;
using testing_images::TImage;

// Keeps the pixels in one vector, row after row with no padding, so the pitch equals the width.
// Its size is set in Create together with the image size, and the other methods index by
// GetWidth() and GetHeight(). An empty vector means nothing has been created: Lock then fails and
// HasDeviceTexture answers false.
class TMemoryTextureData : public TTextureData {
public:
    void ReleaseDeviceObjects() override {}
    void Restore() override {}
    // Takes whole images only: a size other than the one given to Create is refused and the old
    // pixels stay. The source must be tightly packed, as width * height values are copied in one
    // run.
    bool SetPixels(int width, int height, const std::uint32_t* pixels) override {
        if (width != GetWidth() || height != GetHeight()) {
            return false;
        }
        std::copy_n(pixels, std::size_t(width) * height, pixels_.begin());
        return true;
    }
    // Image size and texture size are made equal here, with no rounding up, so pixel positions in
    // tests need no scaling. The buffer starts as zeros.
    bool Create(int width, int height, bool) override {
        SetImageSize(width, height);
        SetTextureSize(width, height);
        pixels_.assign(std::size_t(width) * height, 0u);
        return true;
    }
    // Copies the part of rect that lies in this texture so that rect's top left corner falls on
    // (x, y) of the target. A null rect means the whole texture.
    void CopyPixels(int x, int y, const TRect* rect,
                    const std::shared_ptr<TTexture>& target) override {
        std::uint32_t* bits = nullptr;
        int pitch = 0;
        // A failed lock must leave before the loop, since bits would still be null, and must not
        // reach Unlock.
        if (!target || !target->Lock(&bits, &pitch, kLockReadWrite)) {
            return;
        }
        const TRect area = rect ? *rect : TRect(0, 0, GetWidth(), GetHeight());
        for (int row = std::max(area.top, 0); row < std::min(area.bottom, GetHeight()); ++row) {
            for (int column = std::max(area.left, 0); column < std::min(area.right, GetWidth());
                 ++column) {
                // Offsets count from the uncut rectangle, so cutting does not shift the image.
                // With x = 0 and area.left = -2, the first column read is 0 and it lands on target
                // column 2.
                const int tx = x + column - area.left;
                const int ty = y + row - area.top;
                if (tx >= 0 && ty >= 0 && tx < target->GetWidth() && ty < target->GetHeight()) {
                    // The target's pitch counts pixels, not bytes, because bits points to 32-bit
                    // values.
                    bits[ty * pitch + tx] = pixels_[std::size_t(row) * GetWidth() + column];
                }
            }
        }
        target->Unlock();
    }
    void Clear() override { std::fill(pixels_.begin(), pixels_.end(), 0u); }
    bool Lock(std::uint32_t** pixels, int* pitch, int) override {
        if (pixels_.empty()) {
            return false;
        }
        *pixels = pixels_.data();
        *pitch = GetWidth();
        return true;
    }
    void Unlock() override {}
    bool HasDeviceTexture() const override { return !pixels_.empty(); }

private:
    std::vector<std::uint32_t> pixels_;
};

inline std::unique_ptr<TTextureData> MakeMemoryTextureData() {
    return std::make_unique<TMemoryTextureData>();
}

// Every pixel tells where it came from: its image's tag and its own position.
inline TImage MakeTagged(int width, int height, int tag) {
    TImage image{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.At(x, y) = Bgra(x, y, tag, 255);
        }
    }
    return image;
}

class TAtlasTest : public testing_images::TImageFolder {
protected:
    void SetUp() override {
        testing_images::TImageFolder::SetUp();
        std::filesystem::create_directories(UserPath("anim"));
        // Set before the manager exists, so that textures it creates get their data from memory.
        SetTextureDataFactory(&MakeMemoryTextureData);
        manager_ = std::make_unique<TAssetManager>();
        manager_->ClearPendingLoads();
    }
    void TearDown() override {
        // Teardown runs in reverse: the manager goes while the factory and the folder are still in
        // place.
        manager_.reset();
        SetTextureDataFactory(nullptr);
        testing_images::TImageFolder::TearDown();
    }

    // Writes the image as "user:<name>" and returns that virtual name.
    std::string WriteImage(const std::string& name, const TImage& image) {
        const std::string virtualName = "user:" + name;
        // The row stride is in bytes, four per pixel. A failed write marks the test as failed, but
        // the name is still returned.
        EXPECT_TRUE(SavePngImage(virtualName.c_str(), image.width, image.height, image.width * 4,
                                 image.Bytes()));
        return virtualName;
    }

    struct TFrameBox {
        int x, y, w, h;
    };

    // Writes an animation description "user:anim/<name>.xml" over the sheet "user:anim/<sheet>",
    // one frame per box.
    std::string WriteAnimation(const std::string& name, const std::string& sheet,
                               const std::vector<TFrameBox>& frames) {
        // Names go into the XML unescaped, so they must not hold quotes, ampersands or angle
        // brackets. Each frame gets the same registration point, (1, 2).
        std::string xml =
            "<sequence name=\"" + name + "\"><img name=\"" + sheet + "\"/><framelist>";
        for (const TFrameBox& f : frames) {
            xml += "<frame x=\"" + std::to_string(f.x) + "\" y=\"" + std::to_string(f.y) +
                   "\" w=\"" + std::to_string(f.w) + "\" h=\"" + std::to_string(f.h) +
                   "\" regx=\"1\" regy=\"2\"/>";
        }
        xml += "</framelist></sequence>";
        WriteUserFile("anim/" + name + ".xml", xml);
        return "user:anim/" + name + ".xml";
    }

    // The pixels of a texture read through a read-only lock.
    static TImage Read(TTexture& texture) { return testing_images::ReadTexture(texture); }

    std::unique_ptr<TAssetManager> manager_;
};

}  // namespace testing_atlas
}  // namespace KS50
