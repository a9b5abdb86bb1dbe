// The two colour types shared by the whole system: four floats for computing, and the packed
// 32-bit ARGB word that vertices, textures and the device take.
#pragma once

#include <cstdint>

namespace KS50 {

struct TColor32;

// Channels nominally 0 to 1; values outside that range are kept as they are.
struct TColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    TColor() = default;
    TColor(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

    // Each channel = value / 255.
    void SetBytes(unsigned red, unsigned green, unsigned blue, unsigned alpha);
    void FromColor32(const TColor32& color);
    // Hue, saturation, lightness and alpha, all 0 to 1.
    void FromHSL(float hue, float saturation, float lightness, float alpha);

    bool operator==(const TColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const TColor& o) const { return !(*this == o); }
};

// Alpha in bits 24-31, red 16-23, green 8-15, blue 0-7; in memory the bytes read blue, green,
// red, alpha.
struct TColor32 {
    uint32_t value = 0;

    TColor32() = default;
    explicit TColor32(uint32_t packed) : value(packed) {}
    // The low 8 bits of each argument.
    TColor32(unsigned red, unsigned green, unsigned blue, unsigned alpha);

    // Each channel times 255, truncated toward zero and not clamped: a channel outside 0..1
    // keeps only its low 8 bits, so it never spills into its neighbours.
    void FromColor(const TColor& color);

    uint8_t GetAlpha() const { return uint8_t(value >> 24); }
    uint8_t GetRed() const { return uint8_t(value >> 16); }
    uint8_t GetGreen() const { return uint8_t(value >> 8); }
    uint8_t GetBlue() const { return uint8_t(value); }
    void SetAlpha(uint8_t alpha) { value = (value & 0x00FFFFFFu) | (uint32_t(alpha) << 24); }
    void SetValue(uint32_t packed) { value = packed; }
    uint32_t GetValue() const { return value; }

    bool operator==(const TColor32& o) const { return value == o.value; }
    bool operator!=(const TColor32& o) const { return value != o.value; }
};

// A float channel times 255, truncated toward zero, as a byte (its low 8 bits). Out-of-range
// and non-finite inputs are defined: the float-to-integer step saturates first.
uint8_t ColorChannelByte(float channel);
// The same, clamped to 0..255: the packing vertices use.
uint8_t ColorChannelByteClamped(float channel);

}  // namespace KS50
