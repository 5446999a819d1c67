// The AVX2 row loops. Built without -m flags: only the functions between the target pragmas use AVX2, and
// Avx2RasterRows hands them out only when the processor runs them. Every header is included above the
// pragmas, so that no inline function of a header is compiled for AVX2 and picked by the linker for
// callers elsewhere.

#include <cstring>

#include "engine/paint/RasterRows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

// A function, not a constant: a vector constant at namespace scope may be built by start-up code, which must
// not use AVX2.
inline __m256i AlphaMask()
{
    return _mm256_set1_epi32(static_cast<int>(0xFF000000u));
}

// Lanes below n set.
inline __m256i TailMask(int32_t n)
{
    // With n = 3, lanes 0 to 2 become all ones and lanes 3 to 7 zero. The masked loads and stores
    // touch no memory behind a zero lane, so a row's last pixels are handled without reading or
    // writing past its end.
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// (S a + D (255 - a)) >> 8 of every byte, a in the low byte of each pixel's lane: one multiply-add over
// (S - 128, D - 128) against (a, 255 - a), which stays inside 16 bits, then 255 x 128 added back.
inline __m256i Mix8(__m256i s, __m256i d, __m256i a32)
{
    // The byte shuffle works inside each 128-bit half, hence the same sixteen indices twice: the
    // low byte of a pixel's lane goes to all four of its bytes.
    const __m256i spread =
        _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    // a(S - 128) + (255 - a)(D - 128) lies between -32640 and 32385, so the signed sum cannot
    // saturate. With S = 200, D = 100, a = 128 it is 9216 - 3556 = 5660; adding 32640 gives 38300,
    // and 38300 >> 8 is 149, the same as from 128 x 200 + 127 x 100.
    const __m256i back = _mm256_set1_epi16(255 * 128);
    __m256i aB = _mm256_shuffle_epi8(a32, spread);
    __m256i naB = _mm256_xor_si256(aB, _mm256_set1_epi8(-1));
    __m256i sb = _mm256_xor_si256(s, bias), db = _mm256_xor_si256(d, bias);
    // The operand order matters: the multiply-add takes its first bytes as unsigned (the weights)
    // and its second as signed (the biased colours).
    __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(aB, naB), _mm256_unpacklo_epi8(sb, db));
    __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(aB, naB), _mm256_unpackhi_epi8(sb, db));
    // After the bias is added back the sum can reach 65025, above the signed range, so the shift
    // has to be the logical one.
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, back), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, back), 8);
    // Unpacking and packing both stay within the 128-bit halves, so the pixels come back in their
    // first order. The values are at most 254 and the pack never clamps.
    return _mm256_packus_epi16(lo, hi);
}

// The colour copied over a transparent destination pixel, mixed elsewhere; alpha the larger of the
// destination's and a.
inline __m256i Over8(__m256i s, __m256i d, __m256i a32)
{
    __m256i da = _mm256_and_si256(d, AlphaMask());
    __m256i clear = _mm256_cmpeq_epi32(da, _mm256_setzero_si256());
    // A destination pixel of alpha 0 has no meaningful colour to mix with, so the source colour is
    // taken unmixed there, even when a is small.
    __m256i colour = _mm256_blendv_epi8(Mix8(s, d, a32), s, clear);
    // Both operands are zero outside the top byte, so the byte-wise maximum compares the alphas
    // alone. This needs a to be at most 255.
    __m256i top = _mm256_max_epu8(da, _mm256_slli_epi32(a32, 24));
    // Mix8 has mixed the alpha bytes as well; that result is dropped here in favour of the
    // maximum.
    return _mm256_or_si256(_mm256_andnot_si256(AlphaMask(), colour), top);
}

// The normal blend of 8 pixels, those of source alpha 0 left as they were.
inline __m256i BlendRgba8(__m256i s, __m256i d, __m256i gaVec, bool full)
{
    __m256i sa = _mm256_srli_epi32(s, 24);
    // Both factors are at most 255, so the product fits the low 16 bits of the lane and the
    // cheaper 16-bit multiplication is enough. Alpha 128 with ga 128 gives 16384 >> 8 = 64.
    __m256i a = full ? sa : _mm256_srli_epi32(_mm256_mullo_epi16(sa, gaVec), 8);
    // The test is on the source alpha, not on the scaled a. A pixel of alpha 1 with ga 100 has a =
    // 0 and is still drawn: over a visible destination it turns a colour byte of 200 into 200 x
    // 255 >> 8 = 199, as the per-pixel rule does.
    __m256i transparent = _mm256_cmpeq_epi32(sa, _mm256_setzero_si256());
    return _mm256_blendv_epi8(Over8(s, d, a), d, transparent);
}

// Picks the cheapest way for every group of eight: skip it, use the opaque shortcut, or do the
// full blend. The shortcut must give the same bytes as BlendRgba8, or the result would depend on
// which pixels happen to share a group.
void BlendRgbaRow(const uint32_t* s, uint32_t* d, int32_t n, __m256i gaVec, bool full)
{
    const __m256i one = _mm256_set1_epi32(0x00010101);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (_mm256_testz_si256(sp, AlphaMask())) continue; // all transparent
        __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        // True when all eight alphas are 255. Without full this does not hold for a: even ga = 255
        // gives 255 x 255 >> 8 = 254, and the destination would still show through.
        if (full && _mm256_testc_si256(sp, AlphaMask())) {
            // All opaque: (S x 255) >> 8 is S less one where S is not 0, except over transparent pixels.
            __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(dp, AlphaMask()), _mm256_setzero_si256());
            // A colour byte of 200 gives 200 x 255 >> 8 = 199, and the saturating subtraction
            // keeps 0 at 0. The constant has a zero top byte, so alpha stays 255; over transparent
            // pixels the one is masked away and the source is stored whole.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_subs_epu8(sp, _mm256_andnot_si256(clear, one)));
            continue;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), BlendRgba8(sp, dp, gaVec, full));
    }
    if (i < n) {
        __m256i mask = TailMask(n - i);
        // Lanes past the end load as zero, so they count as transparent in the test below and
        // cannot cause a blend by themselves.
        __m256i sp = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), mask);
        if (_mm256_testz_si256(sp, AlphaMask())) return;
        __m256i dp = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), mask);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), mask, BlendRgba8(sp, dp, gaVec, full));
    }
}

void BlendRgbaAvx2(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h, uint32_t ga,
                   bool full)
{
    const __m256i gaVec = _mm256_set1_epi32(static_cast<int>(ga));
    // Passing full as a literal lets the compiler make one row loop for each case instead of
    // testing it for every group. The strides matter just between rows, so the rasteriser passes 0
    // for them when it draws a single run with h = 1.
    if (full) {
        for (int32_t y = 0; y < h; ++y, s += sStride, d += dStride) BlendRgbaRow(s, d, w, gaVec, true);
    } else {
        for (int32_t y = 0; y < h; ++y, s += sStride, d += dStride) BlendRgbaRow(s, d, w, gaVec, false);
    }
}

void CopyKeyedAvx2(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h)
{
    const __m256i zero = _mm256_setzero_si256();
    for (int32_t y = 0; y < h; ++y, s += sStride, d += dStride) {
        int32_t i = 0;
        for (; i + 8 <= w; i += 8) {
            __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            __m256i keyed = _mm256_cmpeq_epi32(_mm256_and_si256(sp, AlphaMask()), zero);
            // One bit per byte, so -1 means that all eight pixels are transparent and 0 that none
            // is. The destination is read just for mixed groups, where the full store puts its own
            // pixels back in the keyed lanes.
            int m = _mm256_movemask_epi8(keyed);
            if (m == -1) continue;
            if (m != 0) {
                __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
                sp = _mm256_blendv_epi8(sp, dp, keyed);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sp);
        }
        if (i < w) {
            __m256i mask = TailMask(w - i);
            __m256i sp = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), mask);
            __m256i keyed = _mm256_cmpeq_epi32(_mm256_and_si256(sp, AlphaMask()), zero);
            // Taking the keyed lanes out of the store mask leaves those pixels alone without
            // reading the destination.
            _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), _mm256_andnot_si256(keyed, mask), sp);
        }
    }
}

struct Ops256 {
    using V = __m256i;
    static constexpr int32_t LANES = 8;
    static V Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(char* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // Copies exactly the first n pixels for n from 0 to 8; a larger n would still copy eight.
    static void CopyShort(const uint32_t* s, uint32_t* d, int32_t n)
    {
        const __m256i mask = TailMask(n);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d), mask,
                               _mm256_maskload_epi32(reinterpret_cast<const int*>(s), mask));
    }
};

#include "engine/paint/RasterRowCopy.h"

void CopyAvx2(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h)
{
    // Short rows stay inline. (Asking for the next row's lines ahead, for writing, made a card's copy a third
    // slower here beside the plain loop, timed in turns.)
    if (CopyWithLibrary(s, sStride, d, dStride, w, h)) return;
    for (int32_t y = 0; y < h; ++y, s += sStride, d += dStride) CopyRowInGroups<Ops256>(s, d, w);
}

// Unlike BlendRgba there is no skip for alpha 0: such a sample still goes through the mix, and
// over a transparent destination it leaves its colour with alpha 0. The rasteriser passes ga = 255
// for full alpha, so an opaque sample gets a = 254. This matches BlendRgbaPixel, which draws the
// same samples on the scalar path.
void BlendSmoothAvx2(const uint32_t* s, uint32_t* d, int32_t n, uint32_t ga)
{
    const __m256i gaVec = _mm256_set1_epi32(static_cast<int>(ga));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i a = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(sp, 24), gaVec), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), Over8(sp, dp, a));
    }
    if (i < n) {
        __m256i mask = TailMask(n - i);
        __m256i sp = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), mask);
        __m256i dp = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), mask);
        __m256i a = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(sp, 24), gaVec), 8);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), mask, Over8(sp, dp, a));
    }
}

void GatherAvx2(const uint32_t* row, int32_t readable, const int32_t* cols, uint32_t* out, int32_t n)
{
    const __m256i seven = _mm256_set1_epi32(7);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const int32_t base = cols[i];
        // The columns rise, so the first and the last of the group bound all eight. Both loads
        // together read row[base] to row[base + 15] whatever columns are wanted, which is why the
        // whole sixteen must be readable; near the end of a row the plain loop below takes over.
        if (cols[i + 7] - base < 16 && base + 16 <= readable) {
            // Eight columns within sixteen pixels, as any scale above one half gives: two loads and two
            // permutes instead of eight loads.
            __m256i rel = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i)),
                                           _mm256_set1_epi32(base));
            // The permute uses the low three bits of an index. For rel = 10 both permutes take
            // lane 2, which is row[base + 2] in lo and row[base + 10] in hi, and the comparison
            // with seven then chooses hi.
            __m256i lo = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base)), rel);
            __m256i hi =
                _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base + 8)), rel);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm256_blendv_epi8(lo, hi, _mm256_cmpgt_epi32(rel, seven)));
            continue;
        }
        for (int32_t j = i; j < i + 8; ++j) out[j] = row[cols[j]];
    }
    for (; i < n; ++i) out[i] = row[cols[i]];
}

// Four bilinear samples. top01 holds the pairs (p00, p10) of pixels 0 and 1 on the upper row, top23 those of
// pixels 2 and 3, bot01 and bot23 the pairs below; fx and fy hold each pixel's fraction in the four 16-bit
// lanes of its channels. Every product and sum stays below 65536, as the weights add up to 256.
inline __m128i Bilinear4(__m128i top01, __m128i top23, __m128i bot01, __m128i bot23, __m256i fx, __m256i fy)
{
    const __m256i zero = _mm256_setzero_si256();
    // Reorders each half from p00 p10 p00 p10 to p00 p00 p10 p10, so that the unpacks below give
    // one register per corner, holding that corner for all four pixels.
    __m256i t = _mm256_shuffle_epi32(_mm256_set_m128i(top23, top01), _MM_SHUFFLE(3, 1, 2, 0));
    __m256i b = _mm256_shuffle_epi32(_mm256_set_m128i(bot23, bot01), _MM_SHUFFLE(3, 1, 2, 0));
    __m256i p00 = _mm256_unpacklo_epi8(t, zero), p10 = _mm256_unpackhi_epi8(t, zero);
    __m256i p01 = _mm256_unpacklo_epi8(b, zero), p11 = _mm256_unpackhi_epi8(b, zero);
    // With fx = 128 and fy = 64, w11 = 32, w10 = 96, w01 = 32 and w00 = 96, together 256. Deriving
    // the others from the rounded w11 keeps that sum exact, so a flat area keeps its colour.
    __m256i w11 = _mm256_srli_epi16(_mm256_mullo_epi16(fx, fy), 8);
    __m256i w10 = _mm256_sub_epi16(fx, w11);
    __m256i w01 = _mm256_sub_epi16(fy, w11);
    __m256i w00 = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_add_epi16(_mm256_set1_epi16(256), w11), fx), fy);
    __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(p00, w00), _mm256_mullo_epi16(p10, w10)),
                                   _mm256_add_epi16(_mm256_mullo_epi16(p01, w01), _mm256_mullo_epi16(p11, w11)));
    __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(sum, 8), zero);
    // The pack leaves pixels 0 and 1 in the first quarter and 2 and 3 in the third, with zeros
    // between; 0x08 brings those two quarters together in the low half.
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}

// Reads two pixels from each pointer, so the right-hand neighbour must be readable too.
inline __m128i Pairs(const uint32_t* p0, const uint32_t* p1)
{
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)));
}

// Reads column cols[i] + 1 and the row below, so the caller must keep to the inside of the source:
// ScaledRows takes its first and last columns and rows through Gather instead.
void BilinearRowAvx2(const uint32_t* top, size_t stride, const int32_t* cols, const uint64_t* fx4, uint32_t fy,
                     uint32_t* out, int32_t n)
{
    const __m256i fyVec = _mm256_set1_epi16(static_cast<short>(fy));
    const uint32_t* bottom = top + stride;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const int32_t c0 = cols[i], c1 = cols[i + 1], c2 = cols[i + 2], c3 = cols[i + 3];
        // An entry of fx4 already repeats its fraction in four 16-bit lanes, one per channel, so
        // four entries load straight into the form Bilinear4 wants.
        __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fx4 + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         Bilinear4(Pairs(top + c0, top + c1), Pairs(top + c2, top + c3), Pairs(bottom + c0, bottom + c1),
                                   Pairs(bottom + c2, bottom + c3), fx, fyVec));
    }
    for (; i < n; ++i) {
        const uint32_t* p = top + cols[i];
        out[i] = BilinearPixel(p[0], p[1], p[stride], p[stride + 1], static_cast<uint32_t>(fx4[i] & 0xFF), fy);
    }
}

void RotateNearestAvx2(const uint32_t* src, size_t stride, int32_t cx, int32_t cy, int32_t a, int32_t da, int32_t b,
                       int32_t db, uint32_t* out, int32_t n)
{
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i cxVec = _mm256_set1_epi32(cx), cyVec = _mm256_set1_epi32(cy);
    const __m256i strideVec = _mm256_set1_epi32(static_cast<int>(stride));
    // Lane j starts at a + j x da; afterwards all lanes advance by eight steps at once.
    __m256i av = _mm256_add_epi32(_mm256_set1_epi32(a), _mm256_mullo_epi32(steps, _mm256_set1_epi32(da)));
    __m256i bv = _mm256_add_epi32(_mm256_set1_epi32(b), _mm256_mullo_epi32(steps, _mm256_set1_epi32(db)));
    const __m256i aStep = _mm256_set1_epi32(8 * da), bStep = _mm256_set1_epi32(8 * db);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // The arithmetic shift rounds down for negative positions, like the scalar loop: A = -1500
        // with cx = 10 gives -2 + 10 = 8. Rounding towards zero would give column 9.
        __m256i sx = _mm256_add_epi32(_mm256_srai_epi32(av, 10), cxVec);
        __m256i sy = _mm256_sub_epi32(cyVec, _mm256_srai_epi32(bv, 10));
        // The gather takes signed 32-bit indices in pixels, so row x stride + column has to fit
        // that range.
        __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(sy, strideVec), sx);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), idx, 4));
        av = _mm256_add_epi32(av, aStep);
        bv = _mm256_add_epi32(bv, bStep);
    }
    // The scalar tail restarts from the original a and b, moved on by the i pixels already done;
    // for n below 8 that is no move at all.
    a += i * da;
    b += i * db;
    for (; i < n; ++i, a += da, b += db)
        out[i] = src[static_cast<size_t>(cy - (b >> 10)) * stride + static_cast<size_t>((a >> 10) + cx)];
}

// Each block needs its right and lower neighbours, so RotateSmoothFast passes just the inner part
// of a run and fills the border samples itself with nearest pixels.
void RotateBilinearAvx2(const uint32_t* src, size_t stride, int32_t x, int32_t dx, int32_t y, int32_t dy,
                        uint32_t* out, int32_t n)
{
    const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i strideVec = _mm_set1_epi32(static_cast<int>(stride));
    const __m128i low = _mm_set1_epi32(0xFF);
    // Each pixel's fraction (in the low byte of a 64-bit lane) into the four 16-bit lanes of that lane.
    const __m256i spread = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 8, -1, 8, -1, 8, -1, 8, -1, 0, -1, 0, -1, 0, -1,
                                            0, -1, 8, -1, 8, -1, 8, -1, 8, -1);
    __m128i xv = _mm_add_epi32(_mm_set1_epi32(x), _mm_mullo_epi32(steps, _mm_set1_epi32(dx)));
    __m128i yv = _mm_add_epi32(_mm_set1_epi32(y), _mm_mullo_epi32(steps, _mm_set1_epi32(dy)));
    const __m128i xStep = _mm_set1_epi32(4 * dx), yStep = _mm_set1_epi32(4 * dy);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // X = 0x58000 is column 5 with fraction 0x80, one half. The integer parts form the offset
        // here, and bits 8 to 15 become the blend weights below.
        __m128i off = _mm_add_epi32(_mm_mullo_epi32(_mm_srai_epi32(yv, 16), strideVec), _mm_srai_epi32(xv, 16));
        // Widening to 64 bits first puts two pixels in each 128-bit half, where the byte shuffle
        // can reach them; an index of -1 writes the zero high byte of a 16-bit lane.
        __m256i fx = _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(_mm_and_si128(_mm_srli_epi32(xv, 8), low)), spread);
        __m256i fy = _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(_mm_and_si128(_mm_srli_epi32(yv, 8), low)), spread);
        const uint32_t* p0 = src + _mm_cvtsi128_si32(off);
        const uint32_t* p1 = src + _mm_extract_epi32(off, 1);
        const uint32_t* p2 = src + _mm_extract_epi32(off, 2);
        const uint32_t* p3 = src + _mm_extract_epi32(off, 3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         Bilinear4(Pairs(p0, p1), Pairs(p2, p3), Pairs(p0 + stride, p1 + stride),
                                   Pairs(p2 + stride, p3 + stride), fx, fy));
        xv = _mm_add_epi32(xv, xStep);
        yv = _mm_add_epi32(yv, yStep);
    }
    x += i * dx;
    y += i * dy;
    for (; i < n; ++i, x += dx, y += dy) {
        const uint32_t* p = src + static_cast<size_t>(y >> 16) * stride + static_cast<size_t>(x >> 16);
        out[i] = BilinearPixel(p[0], p[1], p[stride], p[stride + 1], static_cast<uint32_t>(x >> 8) & 0xFF,
                               static_cast<uint32_t>(y >> 8) & 0xFF);
    }
}

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {
// The entries are matched by position, and CopyKeyed and Copy have the same type, so swapping them
// would compile. The table holds just addresses and is a compile-time constant, so building it
// runs no AVX2 code.
constexpr RasterRows AVX2_ROWS = {BlendRgbaAvx2,   CopyKeyedAvx2,   CopyAvx2,          BlendSmoothAvx2,
                                  GatherAvx2,      BilinearRowAvx2, RotateNearestAvx2, RotateBilinearAvx2};
} // namespace

const RasterRows* Avx2RasterRows()
{
    // Fills in the processor data that the next call reads; it is needed when this runs from a
    // static initialiser, and repeating it does no harm.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &AVX2_ROWS : nullptr;
}

const RasterRows* Avx512RasterRows()
{
    // Built once, on the first call. Copy may come out null here, so the return below checks it as
    // well as AVX2 support before giving out the table.
    static const RasterRows s_rows = [] {
        RasterRows rows = AVX2_ROWS;
        rows.Copy = Avx512Copy();
        return rows;
    }();
    return Avx2RasterRows() && s_rows.Copy ? &s_rows : nullptr;
}

#else

// On other architectures both tables are null, so PathState does not start on these paths and
// SetRasterPath refuses them.
const RasterRows* Avx2RasterRows()
{
    return nullptr;
}

const RasterRows* Avx512RasterRows()
{
    return nullptr;
}

#endif
