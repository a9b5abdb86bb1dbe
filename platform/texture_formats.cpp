/*
 * Picks the texture formats a device supports and converts pixels between 32-bit words, with alpha
 * in the top byte and blue in the lowest, and the layout of a surface. The channel masks drive
 * both directions: shifts and widths are worked out from them, so a layout is described in one
 * place. Surface rows are stepped by the pitch in bytes, while the 32-bit pixels lie tightly
 * packed, width to a row.
 */
#include "platform/texture_formats.h"

#include <cstring>

#include "core/debug/log.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

// The order is the preference: the first entry the device accepts wins, so moving an entry can
// change the format chosen. This list serves both plain alpha textures and render targets.
constexpr std::uint32_t kAlphaCandidates[] = {kFmtA8R8G8B8,   kFmtA8B8G8R8, kFmtA1R5G5B5,
                                              kFmtA4R4G4B4,   kFmtA8R3G3B2, kFmtA2B10G10R10,
                                              kFmtA2R10G10B10};
constexpr std::uint32_t kOpaqueCandidates[] = {kFmtX8R8G8B8, kFmtX8B8G8R8, kFmtR8G8B8,
                                               kFmtR5G6B5,   kFmtX1R5G5B5, kFmtX4R4G4B4};

// __builtin_ctz is undefined for 0, so an empty mask is answered before it.
int LowestBit(std::uint32_t mask) {
    return mask == 0 ? 0 : __builtin_ctz(mask);
}
int BitCount(std::uint32_t mask) {
    return __builtin_popcount(mask);
}

std::uint32_t FirstSupported(const port::gfx::Device& device, const std::uint32_t* candidates,
                             std::size_t count, std::uint32_t usage) {
    for (std::size_t i = 0; i < count; ++i) {
        if (device.CheckDeviceFormat(usage, port::gfx::ResourceType::Texture,
                                     port::gfx::Format(candidates[i]))) {
            return candidates[i];
        }
    }
    // ChooseTextureFormats takes 0 as no match.
    return 0;
}

// A source byte placed into a channel mask.
std::uint32_t PackChannel(std::uint32_t byte, std::uint32_t mask, bool narrow) {
    if (mask == 0) {
        return 0;
    }
    // Drops the low bits that the channel has no room for, before the shift into place. With the
    // six-bit mask 0x7E0, byte 0x80 becomes 0x20 and then, moved up by 5, 0x400.
    if (narrow) {
        byte >>= (8 - BitCount(mask));
    }
    return (byte << LowestBit(mask)) & mask;
}

// Brings the channel's top bit to bit 7. Mask 0x7C00 gives 10 + 5 - 8 = 7, a shift right; mask
// 0x1F gives 0 + 5 - 8 = -3, so the value moves left by 3 and its low bits are zero. A ten-bit
// channel keeps its upper eight bits.
std::uint32_t UnpackChannel(std::uint32_t pixel, std::uint32_t mask) {
    const int shift = LowestBit(mask) + BitCount(mask) - 8;
    const std::uint32_t value = pixel & mask;
    return (shift >= 0 ? value >> shift : value << -shift) & 0xFF;
}

// memcpy lets the target sit at any address, aligned or not. A 24-bit pixel goes out byte by byte,
// lowest first, since a four-byte copy would spill into the next pixel.
void WritePixel(std::uint8_t* at, int bits, std::uint32_t value) {
    switch (bits) {
        case 15:
        case 16: {
            const std::uint16_t word = static_cast<std::uint16_t>(value);
            std::memcpy(at, &word, 2);
            break;
        }
        case 24:
            at[0] = std::uint8_t(value);
            at[1] = std::uint8_t(value >> 8);
            at[2] = std::uint8_t(value >> 16);
            break;
        default:
            std::memcpy(at, &value, 4);
            break;
    }
}

// Must keep the byte order of WritePixel. Reading just three bytes for 24 bits also avoids running
// past the last pixel of a row.
std::uint32_t ReadPixel(const std::uint8_t* at, int bits) {
    switch (bits) {
        case 15:
        case 16: {
            std::uint16_t word;
            std::memcpy(&word, at, 2);
            return word;
        }
        case 24:
            return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16;
        default: {
            std::uint32_t value;
            std::memcpy(&value, at, 4);
            return value;
        }
    }
}

}  // namespace

// The X formats have an alpha mask of 0, so their spare bits are written as 0 and they read back
// opaque. A format not listed gets 0 bits, which both converters test before touching a pixel.
TFormatMasks GetFormatMasks(std::uint32_t format) {
    switch (format) {
        case kFmtR8G8B8:
            return {24, 0xFF0000, 0xFF00, 0xFF, 0};
        case kFmtA8R8G8B8:
            return {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        case kFmtX8R8G8B8:
            return {32, 0xFF0000, 0xFF00, 0xFF, 0};
        case kFmtR5G6B5:
            return {16, 0xF800, 0x7E0, 0x1F, 0};
        case kFmtX1R5G5B5:
            return {16, 0x7C00, 0x3E0, 0x1F, 0};
        case kFmtA1R5G5B5:
            return {16, 0x7C00, 0x3E0, 0x1F, 0x8000};
        case kFmtA4R4G4B4:
            return {16, 0xF00, 0xF0, 0xF, 0xF000};
        case kFmtX4R4G4B4:
            return {16, 0xF00, 0xF0, 0xF, 0};
        case kFmtA2B10G10R10:
            return {32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000};
        case kFmtA8B8G8R8:
            return {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
        case kFmtX8B8G8R8:
            return {32, 0xFF, 0xFF00, 0xFF0000, 0};
        case kFmtA2R10G10B10:
            return {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000};
        default:
            return {};
    }
}

bool ChooseTextureFormats(const port::gfx::Device& device, TTextureFormats& out) {
    // All three lists are tried even after a miss, so on false some fields may hold a format
    // beside others that are 0; use the result only on true.
    out = TTextureFormats();
    constexpr std::size_t alphaCount = sizeof(kAlphaCandidates) / sizeof(kAlphaCandidates[0]);
    constexpr std::size_t opaqueCount = sizeof(kOpaqueCandidates) / sizeof(kOpaqueCandidates[0]);
    out.alpha = FirstSupported(device, kAlphaCandidates, alphaCount, 0);
    out.renderTarget =
        FirstSupported(device, kAlphaCandidates, alphaCount, port::gfx::usage::RenderTarget);
    out.opaque = FirstSupported(device, kOpaqueCandidates, opaqueCount, 0);
    return out.alpha != 0 && out.renderTarget != 0 && out.opaque != 0;
}

bool ConvertPixelsToSurface(const TSurfaceBits& surface, const TSurfaceDesc& desc, int width,
                            int height, bool alpha, const std::uint32_t* pixels) {
    const TFormatMasks masks = GetFormatMasks(desc.format);
    // A surface whose format has no masks is left unwritten, and the call still returns true.
    if (masks.bits != 15 && masks.bits != 16 && masks.bits != 24 && masks.bits != 32) {
        return true;
    }
    const bool narrow = masks.bits <= 16;
    const int bytesPerPixel = masks.bits <= 16 ? 2 : masks.bits / 8;
    auto convert = [&](std::uint32_t source) {
        std::uint32_t value = PackChannel(source >> 16 & 0xFF, masks.red, narrow) |
                              PackChannel(source >> 8 & 0xFF, masks.green, narrow) |
                              PackChannel(source & 0xFF, masks.blue, narrow);
        // Without alpha the whole mask is set, which makes the pixel opaque: A4R4G4B4 gets 0xF000
        // whatever the source's top byte holds.
        value |= alpha ? PackChannel(source >> 24, masks.alpha, narrow) : masks.alpha;
        return value;
    };
    auto convertRow = [&](const std::uint32_t* source, std::uint8_t* target) {
        std::uint32_t last = 0;
        for (int x = 0; x < width; ++x) {
            last = convert(source[x]);
            WritePixel(target + x * bytesPerPixel, masks.bits, last);
        }
        // Repeats the edge pixel once, so that filtering just past the image meets the edge
        // colour. An image 100 wide on a surface 128 wide fills column 100 from column 99 and
        // leaves 101 to 127 untouched. At full width there is no spare column, and the write would
        // leave the row.
        if (width > 0 && width < desc.width) {
            WritePixel(target + width * bytesPerPixel, masks.bits, last);
        }
    };
    for (int y = 0; y < height; ++y) {
        convertRow(pixels + std::size_t(y) * width,
                   surface.bits + std::size_t(y) * surface.pitchBytes);
    }
    // Converts the last row again into the row below it, extra pixel included, so the corner is
    // filled too: a 100 by 50 image on a 128 by 64 surface writes 101 by 51 pixels.
    if (height > 0 && height < desc.height) {
        convertRow(pixels + std::size_t(height - 1) * width,
                   surface.bits + std::size_t(height) * surface.pitchBytes);
    }
    return true;
}

bool ExtractSurface(std::uint32_t format, int width, int height, bool alpha, std::uint32_t* pixels,
                    const TSurfaceBits& surface) {
    const TFormatMasks masks = GetFormatMasks(format);
    if (masks.bits == 0) {
        Log(Format("ExtractSurface Encountered unknown format: %d", static_cast<int>(format)));
        return false;
    }
    const int bytesPerPixel = masks.bits <= 16 ? 2 : masks.bits / 8;
    // A format without an alpha channel reads opaque whatever is asked.
    const bool withAlpha = alpha && masks.bits != 24 && masks.alpha != 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = surface.bits + std::size_t(y) * surface.pitchBytes;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = ReadPixel(row + x * bytesPerPixel, masks.bits);
            const std::uint32_t a = withAlpha ? UnpackChannel(pixel, masks.alpha) : 0xFF;
            // Puts the channels back where ConvertPixelsToSurface takes them from. A round trip
            // through a narrow format loses low bits: red 0xFF stored in five bits returns as
            // 0xF8.
            pixels[std::size_t(y) * width + x] = UnpackChannel(pixel, masks.blue) |
                                                 UnpackChannel(pixel, masks.green) << 8 |
                                                 UnpackChannel(pixel, masks.red) << 16 | a << 24;
        }
    }
    return true;
}

}  // namespace KS50
