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

// The vector path splits each product so that every intermediate fits a 16-bit lane and eight
// pixels go at once, with the same result as the 32-bit form: since 298 = 256 + 42,
// 409 = 256 + 153, -208 = -256 + 48 and 516 = 512 + 4, and a shift by 8 of 256 a + b is
// a + (b >> 8) exactly,
//   R = y + v + ((42 y + 153 v + 128) >> 8)
//   G = y - v + ((42 y - 100 u + 48 v + 128) >> 8)
//   B = y + 2 u + ((42 y + 4 u + 128) >> 8)
// where the bracketed sums stay within -20128 .. 29597.
constexpr int kLumaRest = kLumaScale - 256;       // 42
constexpr int kRedRest = kRedFromCr - 256;        // 153
constexpr int kGreenCrRest = kGreenFromCr + 256;  // 48
constexpr int kBlueRest = kBlueFromCb - 512;      // 4
static_assert(kLumaRest == 42 && kRedRest == 153 && kGreenCrRest == 48 && kBlueRest == 4,
              "the split of the coefficients");

// What a chroma sample adds to each channel: the part inside the shift and the part outside.
struct TChromaTerms {
    __m128i redInner, redOuter;
    __m128i greenInner, greenOuter;
    __m128i blueInner, blueOuter;
};

// Terms for eight chroma values (16-bit lanes, 128 removed).
inline TChromaTerms ChromaTerms(__m128i u, __m128i v) {
    const __m128i rounding = _mm_set1_epi16(kRounding);
    TChromaTerms t;
    t.redInner = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(kRedRest)), rounding);
    t.redOuter = v;
    t.greenInner = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(kGreenFromCb)),
                                               _mm_mullo_epi16(v, _mm_set1_epi16(kGreenCrRest))),
                                 rounding);
    t.greenOuter = _mm_sub_epi16(_mm_setzero_si128(), v);
    t.blueInner = _mm_add_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(kBlueRest)), rounding);
    t.blueOuter = _mm_add_epi16(u, u);
    return t;
}

// Each term's lanes 0..3 (low) or 4..7 (high) doubled, for luma at twice the chroma rate.
inline TChromaTerms Doubled(const TChromaTerms& t, bool high) {
    auto twice = [high](__m128i x) {
        return high ? _mm_unpackhi_epi16(x, x) : _mm_unpacklo_epi16(x, x);
    };
    return TChromaTerms{twice(t.redInner),   twice(t.redOuter),  twice(t.greenInner),
                        twice(t.greenOuter), twice(t.blueInner), twice(t.blueOuter)};
}

inline __m128i Channel(__m128i luma, __m128i lumaRest, __m128i inner, __m128i outer) {
    const __m128i shifted = _mm_srai_epi16(_mm_add_epi16(lumaRest, inner), 8);
    return _mm_add_epi16(_mm_add_epi16(luma, outer), shifted);
}

// Eight pixels from eight luma values (16-bit lanes, 16 removed) and their chroma terms.
// Packing saturates to 0..255 as the clamp does.
inline void StoreEight(__m128i luma, const TChromaTerms& c, std::uint32_t* out) {
    const __m128i lumaRest = _mm_mullo_epi16(luma, _mm_set1_epi16(kLumaRest));
    const __m128i red = Channel(luma, lumaRest, c.redInner, c.redOuter);
    const __m128i green = Channel(luma, lumaRest, c.greenInner, c.greenOuter);
    const __m128i blue = Channel(luma, lumaRest, c.blueInner, c.blueOuter);
    // Bytes B..R in one register, G..A in another, then interleaved into B G R A.
    const __m128i blueRed = _mm_packus_epi16(blue, red);
    const __m128i greenAlpha = _mm_packus_epi16(green, _mm_set1_epi16(255));
    const __m128i blueGreen = _mm_unpacklo_epi8(blueRed, greenAlpha);
    const __m128i redAlpha = _mm_unpackhi_epi8(blueRed, greenAlpha);
    const __m128i first = _mm_unpacklo_epi16(blueGreen, redAlpha);
    const __m128i second = _mm_unpackhi_epi16(blueGreen, redAlpha);
    if ((reinterpret_cast<std::uintptr_t>(out) & 15) == 0) {
        // The pixels are not read again before they are uploaded: writing around the cache
        // saves fetching the old ones first.
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), first);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4), second);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), second);
    }
}

inline __m128i LoadEight(const std::uint8_t* from, __m128i offset) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    return _mm_sub_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), offset);
}

// Picture columns [from, to) where the luma column of `from` is even (so the chroma samples
// pair up); returns where it stopped. Reads only the samples those columns use.
int ConvertSpanVector(const TYuvPicture& p, const std::uint8_t* y, const std::uint8_t* cb,
                      const std::uint8_t* cr, int from, int to, std::uint32_t* out) {
    const __m128i lumaOffset = _mm_set1_epi16(16);
    const __m128i chromaOffset = _mm_set1_epi16(128);
    int column = from;
    if (p.chromaShiftX == 0) {
        for (; column + 8 <= to; column += 8) {
            const int x = p.pictureX + column;
            const TChromaTerms terms =
                ChromaTerms(LoadEight(cb + x, chromaOffset), LoadEight(cr + x, chromaOffset));
            StoreEight(LoadEight(y + x, lumaOffset), terms, out + column);
        }
        return column;
    }
    for (; column + 16 <= to; column += 16) {
        const int x = p.pictureX + column;
        const TChromaTerms terms = ChromaTerms(LoadEight(cb + (x >> 1), chromaOffset),
                                               LoadEight(cr + (x >> 1), chromaOffset));
        StoreEight(LoadEight(y + x, lumaOffset), Doubled(terms, false), out + column);
        StoreEight(LoadEight(y + x + 8, lumaOffset), Doubled(terms, true), out + column + 8);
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
#if defined(__SSE2__)
    _mm_sfence();  // the streamed stores are seen before the caller unlocks the pixels
#endif
    return true;
}

}  // namespace KS50
