/*
 * Copies the back buffer into a system-memory texture, from which single pixels can be tested or
 * the whole picture saved as PNG. Read must succeed before Pixel or Save can; both work on that
 * copy and leave the device alone.
 */
#include "platform/frame_capture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/debug/log.h"
#include "core/image/image_files.h"
#include "core/text/format.h"
#include "port/gfx/device.h"
#include "port/gfx/texture.h"

namespace KS50 {

TString CaptureFileName(const char* name) {
    return Format("user:%s.png", name);
}

TBackBufferReader::TBackBufferReader() = default;
TBackBufferReader::~TBackBufferReader() = default;

bool TBackBufferReader::Read(port::gfx::Device& device, uint32_t width, uint32_t height) {
    using port::gfx::Result;
    // Cleared first, so a failed read cannot leave an older frame looking current.
    read_ = false;
    Result result = Result::Ok;
    // The copy is remade only when the size changes.
    if (!copy_ || copy_->Width() != width || copy_->Height() != height) {
        copy_.reset();
        result = device.CreateTexture(width, height, 1, 0, port::gfx::Format::X8R8G8B8,
                                      port::gfx::Pool::SystemMem, copy_);
    }
    if (result == Result::Ok) {
        result = device.GetRenderTargetData(nullptr, *copy_);
    }
    if (result != Result::Ok) {
        Log("The frame could not be read from the device.");
        return false;
    }
    read_ = true;
    return true;
}

bool TBackBufferReader::Pixel(int x, int y, uint32_t* xrgb) const {
    // Testing read_ first guards the copy_ dereference, and negatives are refused before the
    // unsigned casts. At width 640, x = 639 passes and 640 fails.
    if (!read_ || x < 0 || y < 0 || uint32_t(x) >= copy_->Width() ||
        uint32_t(y) >= copy_->Height()) {
        return false;
    }
    // Right and bottom are exclusive, so this locks one pixel and bits[0] is that pixel.
    const port::gfx::Rect one{x, y, x + 1, y + 1};
    port::gfx::LockedRect locked;
    if (copy_->LockRect(0, locked, &one, port::gfx::lock::ReadOnly) != port::gfx::Result::Ok) {
        return false;
    }
    *xrgb = locked.bits[0];
    copy_->UnlockRect(0);
    return true;
}

bool TBackBufferReader::Save(const TString& fileName) {
    port::gfx::LockedRect locked;
    if (!read_ || copy_->LockRect(0, locked, nullptr, 0) != port::gfx::Result::Ok) {
        Log(Format("The frame for %s could not be read from the device.", fileName));
        return false;
    }
    const uint32_t width = copy_->Width();
    const uint32_t height = copy_->Height();
    // The back buffer has no alpha of its own: the picture is written opaque.
    for (uint32_t y = 0; y < height; ++y) {
        // The pitch counts pixels, not bytes, hence the factor 4 when saving: a pitch of 640
        // becomes 2560 bytes.
        uint32_t* row = locked.bits + size_t(y) * uint32_t(locked.pitch);
        for (uint32_t x = 0; x < width; ++x) {
            // This changes the kept copy: 0x00123456 becomes 0xFF123456, and Pixel returns that
            // until the next Read.
            row[x] |= 0xFF000000u;
        }
    }
    // The encoder reads the locked memory directly, so the unlock has to wait until it returns.
    const bool saved =
        SavePngImage(fileName, int(width), int(height), int(uint32_t(locked.pitch) * 4),
                     reinterpret_cast<const uint8_t*>(locked.bits));
    copy_->UnlockRect(0);
    Log(Format(saved ? "Frame captured to %s." : "The frame could not be written to %s.",
               fileName));
    return saved;
}

bool CaptureBackBuffer(port::gfx::Device& device, uint32_t width, uint32_t height,
                       const TString& fileName) {
    TBackBufferReader reader;
    if (!reader.Read(device, width, height)) {
        // Read has already logged the failure without a name; this line adds which file was lost.
        Log(Format("The frame for %s could not be read from the device.", fileName));
        return false;
    }
    return reader.Save(fileName);
}

}  // namespace KS50
