/*
 * Converts colours between float channels, packed 32-bit words and hue, saturation and lightness.
 * Both byte conversions go through TruncateSaturated and differ only in what they do with values
 * outside 0 to 255.
 */
#include "core/render/color.h"

#include <cmath>

namespace KS50 {

namespace {

// Truncation toward zero that stays defined for any float (converting an out-of-range float
// straight to an integer is undefined).
int32_t TruncateSaturated(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // As a float this constant rounds up to 2147483648, so every value that passes fits an
    // int32_t.
    if (value >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return int32_t(value);
}

}  // namespace

uint8_t ColorChannelByte(float channel) {
    // 1.1 becomes 280, whose low 8 bits are 24; the clamped version gives 255.
    return uint8_t(uint32_t(TruncateSaturated(channel * 255.0f)) & 0xFFu);
}

uint8_t ColorChannelByteClamped(float channel) {
    int32_t v = TruncateSaturated(channel * 255.0f);
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

void TColor::SetBytes(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    r = float(red / 255.0);
    g = float(green / 255.0);
    b = float(blue / 255.0);
    a = float(alpha / 255.0);
}

void TColor::FromColor32(const TColor32& color) {
    SetBytes(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha());
}

namespace {

float HueChannel(float p, float q, float t) {
    const float third = 2.0f / 3.0f;
    const float sixth = 1.0f / 6.0f;
    // One step of wrapping is enough, since FromHSL shifts a hue of 0 to 1 by at most a third.
    if (t < 0.0f) {
        t += 1.0f;
    } else if (t > 1.0f) {
        t -= 1.0f;
    }
    if (t < sixth) {
        return p + (q - p) * 6.0f * t;
    }
    if (t < 0.5f) {
        return q;
    }
    if (t < third) {
        return p + (q - p) * (third - t) * 6.0f;
    }
    return p;
}

}  // namespace

// Hue 0, saturation 1 and lightness 0.5 give q = 1 and p = 0, which is pure red. With saturation
// 0, p and q both equal the lightness, giving grey.
void TColor::FromHSL(float hue, float saturation, float lightness, float alpha) {
    const float third = 1.0f / 3.0f;
    float q = lightness < 0.5f ? lightness * (1.0f + saturation)
                               : lightness + saturation - lightness * saturation;
    float p = 2.0f * lightness - q;
    r = HueChannel(p, q, hue + third);
    g = HueChannel(p, q, hue);
    b = HueChannel(p, q, hue - third);
    a = alpha;
}

TColor32::TColor32(unsigned red, unsigned green, unsigned blue, unsigned alpha)
    : value(((alpha & 0xFFu) << 24) | ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) |
            (blue & 0xFFu)) {}

// Red 1, green 0.5, blue 0 and alpha 1 pack to 0xFFFF7F00.
void TColor32::FromColor(const TColor& color) {
    *this = TColor32(ColorChannelByte(color.r), ColorChannelByte(color.g),
                     ColorChannelByte(color.b), ColorChannelByte(color.a));
}

}  // namespace KS50
