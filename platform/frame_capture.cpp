#include "platform/frame_capture.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "core/debug/log.h"
#include "core/image/image_files.h"
#include "core/text/format.h"
#include "port/gfx/device.h"
#include "port/gfx/texture.h"

namespace KS50 {

TString CaptureFileName(const char* name) {
    return Format("user:%s.png", name);
}

bool CaptureBackBuffer(port::gfx::Device& device, uint32_t width, uint32_t height,
                       const TString& fileName) {
    using port::gfx::Result;
    std::shared_ptr<port::gfx::Texture> copy;
    Result result = device.CreateTexture(width, height, 1, 0, port::gfx::Format::X8R8G8B8,
                                         port::gfx::Pool::SystemMem, copy);
    if (result == Result::Ok) {
        result = device.GetRenderTargetData(nullptr, *copy);
    }
    port::gfx::LockedRect locked;
    if (result == Result::Ok) {
        result = copy->LockRect(0, locked, nullptr, 0);
    }
    if (result != Result::Ok) {
        Log(Format("The frame for %s could not be read from the device.", fileName));
        return false;
    }
    // The back buffer has no alpha of its own: the picture is written opaque.
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* row = locked.bits + size_t(y) * uint32_t(locked.pitch);
        for (uint32_t x = 0; x < width; ++x) {
            pixels[size_t(y) * width + x] = row[x] | 0xFF000000u;
        }
    }
    copy->UnlockRect(0);
    const bool saved = SavePngImage(fileName, int(width), int(height), int(width * 4),
                                    reinterpret_cast<const uint8_t*>(pixels.data()));
    Log(Format(saved ? "Frame captured to %s." : "The frame could not be written to %s.",
               fileName));
    return saved;
}

}  // namespace KS50
