/*
 * Blends, copies and samples rows of 32-bit pixels, with alpha in the top byte, for the software
 * renderer. The SSE2 loops take four pixels at a time through Over4, and scalar helpers finish
 * most rows with the same arithmetic, so a change to one has to be made in the other. Callers
 * reach the kernels through the table that Sse2RasterRows returns, while BlendCoverageSse2 stands
 * outside it. Strides count elements, not bytes, and no kernel keeps state or checks its
 * coordinates.
 */
#include "engine/paint/RasterRows.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace {

// The normal blend of one pixel.
inline void BlendOne(uint32_t s, uint32_t* d, uint32_t ga, bool full)
{
    // A source alpha of 0 leaves the destination alone. Otherwise ga scales it in 256ths unless
    // full is set: alpha 200 with ga 128 gives 100. Over a transparent destination there is
    // nothing to mix with, so the colour is taken as it is.
    uint32_t sa = s >> 24;
    if (sa == 0) return;
    uint32_t a = full ? sa : (sa * ga) >> 8;
    uint32_t da = *d >> 24;
    *d = da != 0 ? MixColour(s, *d, a) | (std::max(da, a) << 24) : (s & 0xFFFFFFu) | (a << 24);
}

// The smooth rotation blend of one sample.
inline void BlendSmoothOne(uint32_t s, uint32_t* d, uint32_t ga)
{
    // Has no early return for alpha 0, just as BlendSmoothSse2 has no mask for it; the two must
    // agree, since this one finishes that one's rows.
    uint32_t a = ((s >> 24) * ga) >> 8;
    uint32_t da = *d >> 24;
    *d = da != 0 ? MixColour(s, *d, a) | (std::max(da, a) << 24) : (s & 0xFFFFFFu) | (a << 24);
}

// Four pixels in 16-bit lanes: colour copied over a transparent destination pixel and (S a + D (255 - a)) >> 8
// elsewhere; alpha the larger of the destination's and a. a holds each pixel's a in its 32-bit lane.
inline __m128i Over4(__m128i sp, __m128i dp, __m128i a)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full255 = _mm_set1_epi16(255);
    __m128i da = _mm_srli_epi32(dp, 24);
    // Spreads each pixel's a over its four 16-bit channels: a0 to a3 become a0 four times and a1
    // four times in aLo, and a2 and a3 likewise in aHi.
    __m128i a16 = _mm_packs_epi32(a, a);
    __m128i aPairs = _mm_unpacklo_epi16(a16, a16);
    __m128i aLo = _mm_unpacklo_epi32(aPairs, aPairs);
    __m128i aHi = _mm_unpackhi_epi32(aPairs, aPairs);
    __m128i sLo = _mm_unpacklo_epi8(sp, zero), sHi = _mm_unpackhi_epi8(sp, zero);
    __m128i dLo = _mm_unpacklo_epi8(dp, zero), dHi = _mm_unpackhi_epi8(dp, zero);
    // The sum never passes 255 x 255 = 65025, so it fits an unsigned 16-bit lane and the low half
    // of each product is exact. S 200 over D 100 with a 128 gives (25600 + 12700) >> 8 = 149.
    __m128i mLo =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sLo, aLo), _mm_mullo_epi16(dLo, _mm_sub_epi16(full255, aLo))), 8);
    __m128i mHi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sHi, aHi), _mm_mullo_epi16(dHi, _mm_sub_epi16(full255, aHi))), 8);
    __m128i mixed = _mm_packus_epi16(mLo, mHi);
    __m128i over = _mm_xor_si128(_mm_cmpeq_epi32(da, zero), _mm_set1_epi32(-1));
    __m128i colour = _mm_or_si128(_mm_and_si128(over, mixed), _mm_andnot_si128(over, sp));
    // SSE2 has no 32-bit maximum, but both values are at most 255 with zero upper halves, so the
    // 16-bit one gives the same result.
    __m128i top = _mm_or_si128(_mm_and_si128(over, _mm_max_epi16(da, a)), _mm_andnot_si128(over, a));
    // The mix also ran over the alpha byte; that result is masked off and replaced by top.
    return _mm_or_si128(_mm_and_si128(colour, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(top, 24));
}

void BlendRgbaRow(const uint32_t* s, uint32_t* d, int32_t n, uint32_t ga, bool full)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // One in each colour byte and none in the alpha byte, so the opaque path below leaves alpha at
    // 255.
    const __m128i one = _mm_set1_epi32(0x00010101);
    const __m128i gaVec = _mm_set1_epi32(static_cast<int>(ga));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i transparent = _mm_cmpeq_epi32(_mm_and_si128(sp, alphaMask), zero);
        // Four transparent pixels change nothing, so the destination is neither read nor written.
        if (_mm_movemask_epi8(transparent) == 0xFFFF) continue;
        __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        if (full && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, alphaMask), alphaMask)) == 0xFFFF) {
            // a' = 255: (S x 255) >> 8 is S less one where S is not 0, over a destination that is not
            // transparent.
            __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(dp, alphaMask), zero);
            // The subtraction saturates, so 0 stays 0, while 200 becomes 199, the same as (200 x
            // 255) >> 8.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_subs_epu8(sp, _mm_andnot_si128(clear, one)));
            continue;
        }
        __m128i sa = _mm_srli_epi32(sp, 24);
        // The product is kept in 16 bits, which holds for ga up to 256: 255 x 256 = 65280.
        __m128i a = full ? sa : _mm_srli_epi32(_mm_mullo_epi16(sa, gaVec), 8);
        __m128i result = Over4(sp, dp, a);
        // Puts back the destination where the source is transparent. Over4 with a = 0 would not
        // keep it: a channel of 200 would come out as (200 x 255) >> 8 = 199.
        result = _mm_or_si128(_mm_andnot_si128(transparent, result), _mm_and_si128(transparent, dp));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), result);
    }
    for (; i < n; ++i) BlendOne(s[i], d + i, ga, full);
}

void BlendRgbaSse2(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h, uint32_t ga,
                   bool full)
{
    for (int32_t y = 0; y < h; ++y, s += sStride, d += dStride) BlendRgbaRow(s, d, w, ga, full);
}

// Alpha serves only as a yes or no here: 0 keeps the destination pixel, and any other value copies
// the whole source word, alpha included, without blending.
void CopyKeyedSse2(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h)
{
    const __m128i zero = _mm_setzero_si128();
    for (int32_t y = 0; y < h; ++y, s += sStride, d += dStride) {
        int32_t i = 0;
        for (; i + 4 <= w; i += 4) {
            __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            __m128i keyed = _mm_cmpeq_epi32(_mm_srli_epi32(sp, 24), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_or_si128(_mm_and_si128(keyed, dp), _mm_andnot_si128(keyed, sp)));
        }
        for (; i < w; ++i)
            if (s[i] >> 24) d[i] = s[i];
    }
}

// Copies row by row when CopyWithLibrary declines. Each row is a memcpy, so source and destination
// must not overlap.
void CopyPlain(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h)
{
    if (CopyWithLibrary(s, sStride, d, dStride, w, h)) return;
    for (int32_t y = 0; y < h; ++y, s += sStride, d += dStride) std::memcpy(d, s, static_cast<size_t>(w) * 4);
}

void BlendSmoothSse2(const uint32_t* s, uint32_t* d, int32_t n, uint32_t ga)
{
    const __m128i gaVec = _mm_set1_epi32(static_cast<int>(ga));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i a = _mm_srli_epi32(_mm_mullo_epi16(_mm_srli_epi32(sp, 24), gaVec), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Over4(sp, dp, a));
    }
    for (; i < n; ++i) BlendSmoothOne(s[i], d + i, ga);
}

// The unnamed parameter is not needed here, but the signature has to fit the table. Each entry of
// cols must be a valid index into row.
void GatherPlain(const uint32_t* row, int32_t, const int32_t* cols, uint32_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) out[i] = row[cols[i]];
}

// Each sample also reads the pixel to its right and the two below, so cols[i] + 1 and the next row
// must lie within the source. The low byte of fx4[i] is the horizontal weight, and fy serves the
// whole row.
void BilinearRowPlain(const uint32_t* top, size_t stride, const int32_t* cols, const uint64_t* fx4, uint32_t fy,
                      uint32_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t* p = top + cols[i];
        out[i] = BilinearPixel(p[0], p[1], p[stride], p[stride + 1], static_cast<uint32_t>(fx4[i] & 0xFF), fy);
    }
}

// Positions have 10 fraction bits and count from the centre (cx, cy), with b growing upwards: with
// cx 50, a = 2560 reads column 52, and b = 1024 reads row cy - 1. The caller must keep each step
// inside the source.
void RotateNearestPlain(const uint32_t* src, size_t stride, int32_t cx, int32_t cy, int32_t a, int32_t da, int32_t b,
                        int32_t db, uint32_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i, a += da, b += db)
        out[i] = src[static_cast<size_t>(cy - (b >> 10)) * stride + static_cast<size_t>((a >> 10) + cx)];
}

// Positions have 16 fraction bits, of which the upper eight become the weight: x = 0x38000 is
// column 3 with weight 128. The column to the right and the row below are read too, so they must
// exist.
void RotateBilinearPlain(const uint32_t* src, size_t stride, int32_t x, int32_t dx, int32_t y, int32_t dy,
                         uint32_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i, x += dx, y += dy) {
        const uint32_t* p = src + static_cast<size_t>(y >> 16) * stride + static_cast<size_t>(x >> 16);
        out[i] = BilinearPixel(p[0], p[1], p[stride], p[stride + 1], static_cast<uint32_t>(x >> 8) & 0xFF,
                               static_cast<uint32_t>(y >> 8) & 0xFF);
    }
}

// Four pixels of coverage (in the low byte of each 32-bit lane) in the colour over dp; coverage 0 keeps its pixel.
inline __m128i Coverage4(__m128i cov, __m128i colour, __m128i dp, __m128i gaVec, bool full)
{
    const __m128i a = full ? cov : _mm_srli_epi32(_mm_mullo_epi16(cov, gaVec), 8);
    const __m128i over = Over4(_mm_or_si128(colour, _mm_slli_epi32(cov, 24)), dp, a);
    const __m128i none = _mm_cmpeq_epi32(cov, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(none, dp), _mm_andnot_si128(none, over));
}

// Four coverage bytes, each to the low byte of its lane.
inline __m128i CoverageLanes(const uint8_t* c)
{
    int32_t four;
    // Reads exactly four bytes at any alignment; the two unpacks with zero then widen each to a
    // 32-bit lane.
    std::memcpy(&four, c, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
}

} // namespace

void BlendCoverageSse2(const uint8_t* c, size_t cStride, uint32_t colour, uint32_t* d, size_t dStride, int32_t w,
                       int32_t h, uint32_t ga, bool full)
{
    const __m128i colourVec = _mm_set1_epi32(static_cast<int>(colour & 0xFFFFFFu));
    const __m128i gaVec = _mm_set1_epi32(static_cast<int>(ga));
    // A width of 10 gives a body of 8 and a rest of 2. The tail then covers pixels 6 to 9, so 6
    // and 7 are worked out twice, each time from their old values.
    const int32_t body = w & ~3, rest = w - body;
    for (int32_t y = 0; y < h; ++y, c += cStride, d += dStride) {
        if (rest != 0 && w < 4) {
            // A row narrower than four, padded with coverage 0.
            uint8_t lastCoverage[4] = {};
            uint32_t last[4] = {};
            std::memcpy(lastCoverage, c, static_cast<size_t>(w));
            std::memcpy(last, d, static_cast<size_t>(w) * 4);
            const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(last),
                             Coverage4(CoverageLanes(lastCoverage), colourVec, dp, gaVec, full));
            // Only the w real pixels go back, so the memory after a narrow row is neither read nor
            // changed.
            std::memcpy(d, last, static_cast<size_t>(w) * 4);
            continue;
        }
        // The row's last four pixels, blended from what they were before the body is drawn: a pixel's blend
        // depends on nothing but its own coverage and pixel, so the ones the body draws too come out the same.
        __m128i tail = _mm_setzero_si128();
        if (rest != 0) {
            const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + w - 4));
            tail = Coverage4(CoverageLanes(c + w - 4), colourVec, dp, gaVec, full);
        }
        for (int32_t i = 0; i < body; i += 4) {
            const __m128i cov = CoverageLanes(c + i);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(cov, _mm_setzero_si128())) == 0xFFFF) continue;
            const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Coverage4(cov, colourVec, dp, gaVec, full));
        }
        // Has to follow the body, and its blend has to precede it: blending after the body would
        // apply the coverage to the shared pixels a second time.
        if (rest != 0) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + w - 4), tail);
    }
}

namespace {

// The entries are matched to the fields of RasterRows by position, so their order must follow the
// struct.
constexpr RasterRows SSE2_ROWS = {BlendRgbaSse2,   CopyKeyedSse2,    CopyPlain,          BlendSmoothSse2,
                                  GatherPlain,     BilinearRowPlain, RotateNearestPlain, RotateBilinearPlain};

} // namespace

const RasterRows& Sse2RasterRows()
{
    return SSE2_ROWS;
}
