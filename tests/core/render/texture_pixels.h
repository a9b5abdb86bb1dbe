// Reading a texture's pixels back through a read-only lock, shared by the fixtures that run
// textures over system memory and over the real device.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "core/render/texture.h"
#include "tests/core/image/image_fixture.h"

namespace KS50 {
namespace testing_images {

inline TImage ReadTexture(TTexture& texture) {
    TImage image{texture.GetWidth(), texture.GetHeight(), {}};
    image.pixels.resize(std::size_t(image.width) * image.height);
    std::uint32_t* bits = nullptr;
    int pitch = 0;
    const bool locked = texture.Lock(&bits, &pitch, kLockReadOnly);
    EXPECT_TRUE(locked) << "lock failed";
    if (!locked || bits == nullptr) {
        return image;
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.At(x, y) = bits[y * pitch + x];
        }
    }
    texture.Unlock();
    return image;
}

}  // namespace testing_images
}  // namespace KS50
