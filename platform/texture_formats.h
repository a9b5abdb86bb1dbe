// Device texture formats: choosing them for a device, and converting 32-bit BGRA pixels into
// and out of a surface of any chosen format.
#pragma once

#include <cstdint>

#include "port/gfx/device.h"

namespace KS50 {

// Format numbers as the device numbers them (port::gfx::Format values, and the other
// Direct3D 9 numbers a device may offer).
enum : std::uint32_t {
    kFmtR8G8B8 = 20,
    kFmtA8R8G8B8 = 21,
    kFmtX8R8G8B8 = 22,
    kFmtR5G6B5 = 23,
    kFmtX1R5G5B5 = 24,
    kFmtA1R5G5B5 = 25,
    kFmtA4R4G4B4 = 26,
    kFmtA8R3G3B2 = 29,
    kFmtX4R4G4B4 = 30,
    kFmtA2B10G10R10 = 31,
    kFmtA8B8G8R8 = 32,
    kFmtX8B8G8R8 = 33,
    kFmtA2R10G10B10 = 35,
};

// Bits per pixel and channel masks; 0 bits for a format nothing converts into or out of.
struct TFormatMasks {
    int bits = 0;
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};
TFormatMasks GetFormatMasks(std::uint32_t format);

// The three formats every new texture takes: with alpha, for render targets, and opaque.
struct TTextureFormats {
    std::uint32_t alpha = 0;
    std::uint32_t renderTarget = 0;
    std::uint32_t opaque = 0;
};

// The first supported candidate of each list; false (and a device to refuse) unless all three
// were found.
bool ChooseTextureFormats(const port::gfx::Device& device, TTextureFormats& out);

// A locked surface: its first byte and the bytes from one row to the next.
struct TSurfaceBits {
    std::uint8_t* bits = nullptr;
    int pitchBytes = 0;
};
struct TSurfaceDesc {
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
};

// Writes width x height BGRA pixels into the surface. A smaller image repeats its last column
// and last row once, so that filtering at the image's edge does not pull in stale texels.
bool ConvertPixelsToSurface(const TSurfaceBits& surface, const TSurfaceDesc& desc, int width,
                            int height, bool alpha, const std::uint32_t* pixels);

// Reads width x height pixels of the surface as BGRA (alpha 255 unless `alpha`). Logs and fails
// for a format it does not know.
bool ExtractSurface(std::uint32_t format, int width, int height, bool alpha, std::uint32_t* pixels,
                    const TSurfaceBits& surface);

}  // namespace KS50
