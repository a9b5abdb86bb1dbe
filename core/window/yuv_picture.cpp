#include "core/window/yuv_picture.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KS50 {
namespace {

// BT.601 video range in 8.8 fixed point: 298 = 255/219, 409 and 516 the Cr and Cb terms of red
// and blue, 100 and 208 those of green; 128 rounds.
constexpr int kLumaScale = 298;
constexpr int kRedFromCr = 409;
constexpr int kGreenFromCb = -100;
constexpr int kGreenFromCr = -208;
constexpr int kBlueFromCb = 516;
constexpr int kRounding = 128;
constexpr std::uint32_t kOpaque = 0xFF000000u;

int Clamp255(int value) {
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

const std::uint8_t* RowOf(const TYuvPicture& picture, int plane, int row) {
    return picture.planes[plane] + std::ptrdiff_t(row) * picture.strides[plane];
}

bool Inside(const TYuvPicture& p) {
    if (p.pictureX < 0 || p.pictureY < 0 || p.pictureWidth <= 0 || p.pictureHeight <= 0 ||
        p.chromaShiftX < 0 || p.chromaShiftX > 1 || p.chromaShiftY < 0 || p.chromaShiftY > 1) {
        return false;
    }
    const long long right = (long long)p.pictureX + p.pictureWidth - 1;
    const long long bottom = (long long)p.pictureY + p.pictureHeight - 1;
    for (int plane = 0; plane < 3; ++plane) {
        const int shiftX = plane == 0 ? 0 : p.chromaShiftX;
        const int shiftY = plane == 0 ? 0 : p.chromaShiftY;
        const int width = p.planeWidths[plane];
        const int stride = p.strides[plane];
        if (p.planes[plane] == nullptr || width <= 0 || (right >> shiftX) >= width ||
            (bottom >> shiftY) >= p.planeHeights[plane] ||
            (stride >= 0 ? stride : -(long long)stride) < width) {
            return false;
        }
    }
    return true;
}

// Picture columns [from, to) of one row, one pixel at a time.
void ConvertSpanScalar(const TYuvPicture& p, const std::uint8_t* y, const std::uint8_t* cb,
                       const std::uint8_t* cr, int from, int to, std::uint32_t* out) {
    for (int column = from; column < to; ++column) {
        const int x = p.pictureX + column;
        const int c = x >> p.chromaShiftX;
        out[column] = YuvToPixel(y[x], cb[c], cr[c]);
    }
}

#if defined(__SSE2__)

// Eight pixels from eight luma and eight chroma values (16-bit lanes, offsets removed), as two
// stores of four. pmaddwd multiplies lane pairs and adds them in 32 bits, which holds every
// intermediate of the integer form exactly; packing saturates to 0..255 as the clamp does.
inline void StoreEight(__m128i y, __m128i cb, __m128i cr, std::uint32_t* out) {
    const __m128i redTerms = _mm_set_epi16(kRedFromCr, kLumaScale, kRedFromCr, kLumaScale,
                                           kRedFromCr, kLumaScale, kRedFromCr, kLumaScale);
    const __m128i greenTerms = _mm_set_epi16(kGreenFromCb, kLumaScale, kGreenFromCb, kLumaScale,
                                             kGreenFromCb, kLumaScale, kGreenFromCb, kLumaScale);
    // Cr paired with 1: the rounding rides along in the same multiply.
    const __m128i greenCrTerms = _mm_set_epi16(kRounding, kGreenFromCr, kRounding, kGreenFromCr,
                                               kRounding, kGreenFromCr, kRounding, kGreenFromCr);
    const __m128i blueTerms = _mm_set_epi16(kBlueFromCb, kLumaScale, kBlueFromCb, kLumaScale,
                                            kBlueFromCb, kLumaScale, kBlueFromCb, kLumaScale);
    const __m128i rounding = _mm_set1_epi32(kRounding);
    const __m128i one = _mm_set1_epi16(1);

    const __m128i yCrLow = _mm_unpacklo_epi16(y, cr);
    const __m128i yCrHigh = _mm_unpackhi_epi16(y, cr);
    const __m128i yCbLow = _mm_unpacklo_epi16(y, cb);
    const __m128i yCbHigh = _mm_unpackhi_epi16(y, cb);
    const __m128i crOneLow = _mm_unpacklo_epi16(cr, one);
    const __m128i crOneHigh = _mm_unpackhi_epi16(cr, one);

    auto channel = [](__m128i low, __m128i high) {
        return _mm_packs_epi32(_mm_srai_epi32(low, 8), _mm_srai_epi32(high, 8));
    };
    const __m128i red = channel(_mm_add_epi32(_mm_madd_epi16(yCrLow, redTerms), rounding),
                                _mm_add_epi32(_mm_madd_epi16(yCrHigh, redTerms), rounding));
    const __m128i green = channel(
        _mm_add_epi32(_mm_madd_epi16(yCbLow, greenTerms), _mm_madd_epi16(crOneLow, greenCrTerms)),
        _mm_add_epi32(_mm_madd_epi16(yCbHigh, greenTerms),
                      _mm_madd_epi16(crOneHigh, greenCrTerms)));
    const __m128i blue = channel(_mm_add_epi32(_mm_madd_epi16(yCbLow, blueTerms), rounding),
                                 _mm_add_epi32(_mm_madd_epi16(yCbHigh, blueTerms), rounding));

    // Bytes B..R in one register, G..A in another, then interleaved into B G R A.
    const __m128i blueRed = _mm_packus_epi16(blue, red);
    const __m128i greenAlpha = _mm_packus_epi16(green, _mm_set1_epi16(255));
    const __m128i blueGreen = _mm_unpacklo_epi8(blueRed, greenAlpha);
    const __m128i redAlpha = _mm_unpackhi_epi8(blueRed, greenAlpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(blueGreen, redAlpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(blueGreen, redAlpha));
}

inline __m128i LoadEightBytes(const std::uint8_t* from) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
}

// Eight chroma values for eight luma columns starting at an even column `x`; with halved
// chroma each of four samples serves two columns. Reads only the samples those columns use.
inline __m128i LoadChroma(const std::uint8_t* plane, int x, int shiftX) {
    if (shiftX == 0) {
        return LoadEightBytes(plane + x);
    }
    int four;
    std::memcpy(&four, plane + (x >> 1), sizeof(four));
    const __m128i samples = _mm_cvtsi32_si128(four);
    return _mm_unpacklo_epi8(samples, samples);
}

// Picture columns [from, to) where the luma column of `from` is even (so the chroma samples
// pair up); returns where it stopped, a multiple of eight columns later.
int ConvertSpanVector(const TYuvPicture& p, const std::uint8_t* y, const std::uint8_t* cb,
                      const std::uint8_t* cr, int from, int to, std::uint32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lumaOffset = _mm_set1_epi16(16);
    const __m128i chromaOffset = _mm_set1_epi16(128);
    int column = from;
    for (; column + 8 <= to; column += 8) {
        const int x = p.pictureX + column;
        const __m128i luma =
            _mm_sub_epi16(_mm_unpacklo_epi8(LoadEightBytes(y + x), zero), lumaOffset);
        const __m128i blueDiff =
            _mm_sub_epi16(_mm_unpacklo_epi8(LoadChroma(cb, x, p.chromaShiftX), zero), chromaOffset);
        const __m128i redDiff =
            _mm_sub_epi16(_mm_unpacklo_epi8(LoadChroma(cr, x, p.chromaShiftX), zero), chromaOffset);
        StoreEight(luma, blueDiff, redDiff, out + column);
    }
    return column;
}

#endif

void ConvertRow(const TYuvPicture& p, int row, TYuvPath path, std::uint32_t* out) {
    const int lumaRow = p.pictureY + row;
    const int chromaRow = lumaRow >> p.chromaShiftY;
    const std::uint8_t* y = RowOf(p, 0, lumaRow);
    const std::uint8_t* cb = RowOf(p, 1, chromaRow);
    const std::uint8_t* cr = RowOf(p, 2, chromaRow);
    int column = 0;
#if defined(__SSE2__)
    if (path == TYuvPath::kVector) {
        // An odd first luma column shares its chroma sample with the column before it.
        if (((p.pictureX & p.chromaShiftX) & 1) != 0) {
            ConvertSpanScalar(p, y, cb, cr, 0, 1, out);
            column = 1;
        }
        column = ConvertSpanVector(p, y, cb, cr, column, p.pictureWidth, out);
    }
#else
    (void)path;
#endif
    ConvertSpanScalar(p, y, cb, cr, column, p.pictureWidth, out);
}

}  // namespace

std::uint32_t YuvToPixel(int y, int cb, int cr) {
    const int luma = kLumaScale * (y - 16);
    const int u = cb - 128;
    const int v = cr - 128;
    const int red = Clamp255((luma + kRedFromCr * v + kRounding) >> 8);
    const int green = Clamp255((luma + kGreenFromCb * u + kGreenFromCr * v + kRounding) >> 8);
    const int blue = Clamp255((luma + kBlueFromCb * u + kRounding) >> 8);
    return kOpaque | (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | std::uint32_t(blue);
}

bool ConvertYuvPicture(const TYuvPicture& picture, std::uint32_t* pixels, int pitch,
                       TYuvPath path) {
    if (pixels == nullptr || pitch < picture.pictureWidth || !Inside(picture)) {
        return false;
    }
    for (int row = 0; row < picture.pictureHeight; ++row) {
        ConvertRow(picture, row, path, pixels + std::ptrdiff_t(row) * pitch);
    }
    return true;
}

}  // namespace KS50
