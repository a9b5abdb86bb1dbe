#include "platform/frame_capture.h"

#include <algorithm>
#include <cstddef>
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

bool ReadBackBuffer(port::gfx::Device& device, uint32_t width, uint32_t height,
                    std::vector<uint32_t>* pixels) {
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
        Log("The frame could not be read from the device.");
        return false;
    }
    pixels->resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* row = locked.bits + size_t(y) * uint32_t(locked.pitch);
        std::copy(row, row + width, pixels->begin() + std::ptrdiff_t(size_t(y) * width));
    }
    copy->UnlockRect(0);
    return true;
}

bool CaptureBackBuffer(port::gfx::Device& device, uint32_t width, uint32_t height,
                       const TString& fileName) {
    std::vector<uint32_t> pixels;
    if (!ReadBackBuffer(device, width, height, &pixels)) {
        Log(Format("The frame for %s could not be read from the device.", fileName));
        return false;
    }
    // The back buffer has no alpha of its own: the picture is written opaque.
    for (uint32_t& pixel : pixels) {
        pixel |= 0xFF000000u;
    }
    const bool saved = SavePngImage(fileName, int(width), int(height), int(width * 4),
                                    reinterpret_cast<const uint8_t*>(pixels.data()));
    Log(Format(saved ? "Frame captured to %s." : "The frame could not be written to %s.",
               fileName));
    return saved;
}

}  // namespace KS50
