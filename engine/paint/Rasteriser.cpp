#include "engine/paint/Rasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/RunLog.h"
#include "engine/scene/GeometryBlock.h"

namespace {



// Where the kernel reads: a rectangle of a buffer of `stride` pixels a row. availWidth and availHeight bound
// the readable part of the rectangle, which is smaller than the size drawn when the source was cut at the
// image's edge.
struct KernelSource {
    const uint8_t* pixels;
    int32_t x;
    int32_t y;
    int32_t stride;
    int32_t availWidth;
    int32_t availHeight;
};

struct Kernel {
    const RasterTarget* dest;
    int32_t cornerX;
    int32_t cornerY;
    RECT clip;
    KernelSource src;
    int32_t w;
    int32_t h;
    int32_t radius;
    uint32_t key;            // transparent index of paletted sources
    const uint8_t* palette;  // 256 entries of red, green, blue
    double angle;
    uint32_t a;  // global alpha, 0..255
    bool full;   // global alpha of 1 or more
    uint32_t matte;
};

// Colour bytes of the destination word (0x00RRGGBB).
inline uint32_t Mix(uint32_t s, uint32_t d, uint32_t a)
{
    uint32_t na = 255 - a;
    uint32_t rb = (((s & 0xFF00FFu) * a + (d & 0xFF00FFu) * na) >> 8) & 0xFF00FFu;
    uint32_t g = (((s & 0xFF00u) * a + (d & 0xFF00u) * na) >> 8) & 0xFF00u;
    return rb | g;
}

inline uint32_t Bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy)
{
    uint32_t w11 = (fx * fy) >> 8;
    uint32_t w10 = fx - w11;
    uint32_t w01 = fy - w11;
    uint32_t w00 = 256 - fx - fy + w11;
    constexpr uint32_t M = 0x00FF00FFu;
    uint32_t rb = ((p00 & M) * w00 + (p10 & M) * w10 + (p01 & M) * w01 + (p11 & M) * w11) >> 8;
    uint32_t ga = (((p00 >> 8) & M) * w00 + ((p10 >> 8) & M) * w10 + ((p01 >> 8) & M) * w01 + ((p11 >> 8) & M) * w11) >> 8;
    return (rb & M) | ((ga & M) << 8);
}

// A matte COLORREF (red low) as a destination word.
inline uint32_t MatteWord(uint32_t matte)
{
    return ((matte & 0xFFu) << 16) | (matte & 0xFF00u) | ((matte >> 16) & 0xFFu);
}

inline uint32_t PaletteWord(const uint8_t* palette, uint32_t index)
{
    const uint8_t* p = palette + 3 * index;
    return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

// One source pixel as the kernels see it.
struct Texel {
    uint32_t color;  // 0x00RRGGBB
    uint32_t alpha;
    uint32_t raw;  // the whole 32-bit word for 32-bit sources
};

// Source formats. Each answers whether the pixel is drawn (normal and matte coverage) and its colour.
struct FetchIndexed {
    static constexpr bool HAS_ALPHA = false;
    static bool Get(const Kernel& k, int32_t x, int32_t y, Texel* t)
    {
        uint32_t index = k.src.pixels[static_cast<size_t>(y) * k.src.stride + x];
        if (index == k.key) return false;
        t->color = PaletteWord(k.palette, index);
        t->alpha = 255;
        t->raw = t->color | 0xFF000000u;
        return true;
    }
};

struct FetchIndexedAlpha {
    static constexpr bool HAS_ALPHA = true;
    static bool Get(const Kernel& k, int32_t x, int32_t y, Texel* t)
    {
        const uint8_t* p = k.src.pixels + (static_cast<size_t>(y) * k.src.stride + x) * 2;
        if (p[0] == k.key) return false;
        uint32_t threshold = k.matte >> 24;
        if (k.matte != RASTER_NO_MATTE ? p[1] < threshold : p[1] == 0) return false;
        t->color = PaletteWord(k.palette, p[0]);
        t->alpha = p[1];
        t->raw = t->color | (static_cast<uint32_t>(p[1]) << 24);
        return true;
    }
};

struct FetchRgb {
    static constexpr bool HAS_ALPHA = true;
    static bool Get(const Kernel& k, int32_t x, int32_t y, Texel* t)
    {
        uint32_t s;
        std::memcpy(&s, k.src.pixels + (static_cast<size_t>(y) * k.src.stride + x) * 4, 4);
        uint32_t sa = s >> 24;
        if (k.matte != RASTER_NO_MATTE ? sa <= (k.matte >> 24) : sa == 0) return false;
        t->color = s & 0xFFFFFFu;
        t->alpha = sa;
        t->raw = s;
        return true;
    }
};

// Keyed 32-bit sources without an alpha channel: the alpha byte decides only the coverage.
struct FetchRgbKeyed {
    static constexpr bool HAS_ALPHA = false;
    static bool Get(const Kernel& k, int32_t x, int32_t y, Texel* t) { return FetchRgb::Get(k, x, y, t); }
};

// Blend rules.
struct PlotOpaque {  // sources without alpha
    template <typename F>
    static void Put(const Kernel& k, uint32_t* d, const Texel& t)
    {
        if (k.full) {
            // 32-bit sources copy all four bytes; paletted ones become opaque.
            *d = (std::is_same_v<F, FetchRgbKeyed>) ? t.raw : (t.color | 0xFF000000u);
        } else {
            uint32_t under = (k.matte != RASTER_NO_MATTE) ? MatteWord(k.matte) : *d;
            *d = Mix(t.color, under, k.a) | 0xFF000000u;
        }
    }
};

struct PlotAlpha {
    template <typename F>
    static void Put(const Kernel& k, uint32_t* d, const Texel& t)
    {
        uint32_t a = k.full ? t.alpha : (t.alpha * k.a) >> 8;
        if (k.matte != RASTER_NO_MATTE) {
            *d = Mix(t.color, MatteWord(k.matte), a) | 0xFF000000u;
            return;
        }
        uint32_t da = *d >> 24;
        if (da != 0)
            *d = Mix(t.color, *d, a) | (std::max(da, a) << 24);
        else
            *d = t.color | (a << 24);
    }
};

struct PlotMasked {
    template <typename F>
    static void Put(const Kernel& k, uint32_t* d, const Texel& t)
    {
        uint32_t da = *d >> 24;
        if (da <= 254) return;
        uint32_t a = k.full ? t.alpha : (t.alpha * k.a) >> 8;
        uint32_t under = (k.matte != RASTER_NO_MATTE) ? MatteWord(k.matte) : *d;
        *d = Mix(t.color, under, a) | (da << 24);
    }
};

inline uint32_t* DestRow(const Kernel& k, int32_t y)
{
    return k.dest->pixels + static_cast<size_t>(y) * static_cast<size_t>(k.dest->width);
}

// Destination columns x0..x1 - 1 and rows y0..y1 - 1 of an unrotated draw.
struct Span {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

// The w x h box at the corner, cut to the clip rectangle and to the readable source.
Span VisibleBox(const Kernel& k)
{
    int32_t w = std::min(k.w, k.src.availWidth);
    int32_t h = std::min(k.h, k.src.availHeight);
    return {std::max(k.cornerX, static_cast<int32_t>(k.clip.left)), std::max(k.cornerY, static_cast<int32_t>(k.clip.top)),
            static_cast<int32_t>(std::min(static_cast<int64_t>(k.cornerX) + w, static_cast<int64_t>(k.clip.right))),
            static_cast<int32_t>(std::min(static_cast<int64_t>(k.cornerY) + h, static_cast<int64_t>(k.clip.bottom)))};
}

template <typename F, typename P>
void BlitLoop(const Kernel& kernel)
{
    // A local copy: stores through the destination could otherwise alias the kernel's fields.
    const Kernel k = kernel;
    const auto [x0, y0, x1, y1] = VisibleBox(k);
    Texel t;
    for (int32_t y = y0; y < y1; ++y) {
        uint32_t* row = DestRow(k, y);
        int32_t sy = k.src.y + (y - k.cornerY);
        for (int32_t x = x0; x < x1; ++x) {
            if (F::Get(k, k.src.x + (x - k.cornerX), sy, &t)) P::template Put<F>(k, row + x, t);
        }
    }
}

struct Turn {
    int64_t cos;
    int64_t sin;
};

Turn TurnOf(double angle, int64_t scale)
{
    if (angle == 0) return {scale, 0};
    if (angle == 90) return {0, scale};
    if (angle == 180) return {-scale, 0};
    if (angle == 270) return {0, -scale};
    double r = angle * DEGREES_TO_RADIANS;
    return {static_cast<int64_t>(std::cos(r) * static_cast<double>(scale)),
            static_cast<int64_t>(std::sin(r) * static_cast<double>(scale))};
}

// Visits the destination pixels of the rotated square that lie in the clip rectangle, with the source
// position each maps to in 10-bit (shift 10) or 16.16 (shift 16) fixed point.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Narrows [*first, *last) to the x for which lo <= base + x * step < hi.
void NarrowSpan(int64_t base, int64_t step, int64_t lo, int64_t hi, int64_t* first, int64_t* last)
{
    if (step == 0) {
        if (base < lo || base >= hi) *last = *first;
        return;
    }
    int64_t from, to;  // from <= x < to
    if (step > 0) {
        from = -FloorDiv(-(lo - base), step);  // ceil((lo - base) / step)
        to = -FloorDiv(-(hi - base), step);
    } else {
        from = FloorDiv(base - hi, -step) + 1;
        to = FloorDiv(base - lo, -step) + 1;
    }
    *first = std::max(*first, from);
    *last = std::min(*last, to);
}

// Visits the destination pixels of the rotated square that lie in the clip rectangle and whose source
// position (A, B), in 10-bit (shift 10) or 16.16 (shift 16) fixed point, can fall in aLo <= A < aHi and
// bLo <= B < bHi; the visitor still tests each position.
template <int SHIFT, typename Visit>
void RotateWalk(const Kernel& k, int64_t aLo, int64_t aHi, int64_t bLo, int64_t bHi, Visit visit)
{
    int64_t side = 2 * static_cast<int64_t>(k.radius);
    Turn turn = TurnOf(k.angle, int64_t{1} << SHIFT);
    int64_t x0 = std::max<int64_t>(k.cornerX, k.clip.left), x1 = std::min<int64_t>(k.cornerX + side, k.clip.right);
    int64_t y0 = std::max<int64_t>(k.cornerY, k.clip.top), y1 = std::min<int64_t>(k.cornerY + side, k.clip.bottom);
    int64_t ux = -static_cast<int64_t>(k.cornerX) - k.radius;  // u = x + ux
    for (int64_t y = y0; y < y1; ++y) {
        uint32_t* row = DestRow(k, static_cast<int32_t>(y));
        int64_t v = y - k.cornerY - k.radius;
        // A = u cos - v sin and B = -u sin - v cos are linear in x.
        int64_t first = x0, last = x1;
        NarrowSpan(ux * turn.cos - v * turn.sin, turn.cos, aLo, aHi, &first, &last);
        NarrowSpan(-ux * turn.sin - v * turn.cos, -turn.sin, bLo, bHi, &first, &last);
        for (int64_t x = first; x < last; ++x) {
            int64_t u = x + ux;
            visit(row + x, u * turn.cos - v * turn.sin, -u * turn.sin - v * turn.cos);
        }
    }
}

template <typename F, typename P>
void RotateLoop(const Kernel& kernel)
{
    const Kernel k = kernel;
    int32_t w = std::min(k.w, k.src.availWidth), h = std::min(k.h, k.src.availHeight);
    int64_t cx = (k.w + 1) / 2, cy = (k.h + 1) / 2;
    Texel t;
    // 0 <= (A >> 10) + cx < w and 0 <= cy - (B >> 10) < h.
    RotateWalk<10>(k, -cx * 1024, (w - cx) * 1024, (cy - h + 1) * 1024, (cy + 1) * 1024,
                   [&](uint32_t* d, int64_t pu, int64_t pv) {
        int64_t sx = (pu >> 10) + cx;
        int64_t sy = cy - (pv >> 10);
        if (sx < 0 || sy < 0 || sx >= w || sy >= h) return;
        if (F::Get(k, k.src.x + static_cast<int32_t>(sx), k.src.y + static_cast<int32_t>(sy), &t))
            P::template Put<F>(k, d, t);
    });
}

// A source pixel as a 32-bit word for the bilinear samplers: paletted colours with their alpha byte, or
// opaque without one.
template <typename F>
uint32_t SmoothTexel(const Kernel& k, int32_t x, int32_t y)
{
    if constexpr (std::is_same_v<F, FetchIndexed>) {
        uint32_t index = k.src.pixels[static_cast<size_t>(y) * k.src.stride + x];
        return PaletteWord(k.palette, index) | 0xFF000000u;
    } else if constexpr (std::is_same_v<F, FetchIndexedAlpha>) {
        const uint8_t* p = k.src.pixels + (static_cast<size_t>(y) * k.src.stride + x) * 2;
        return PaletteWord(k.palette, p[0]) | (static_cast<uint32_t>(p[1]) << 24);
    } else {
        uint32_t s;
        std::memcpy(&s, k.src.pixels + (static_cast<size_t>(y) * k.src.stride + x) * 4, 4);
        return s;
    }
}

template <typename F>
void RotateSmoothLoop(const Kernel& kernel)
{
    const Kernel k = kernel;
    int32_t w = std::min(k.w, k.src.availWidth), h = std::min(k.h, k.src.availHeight);
    int64_t cx = static_cast<int64_t>(k.w + 1) << 15, cy = static_cast<int64_t>(k.h + 1) << 15;
    uint32_t ga = k.full ? 255 : k.a;
    // 0 <= (A + cx) >> 16 < w and 0 <= (cy - B) >> 16 < h.
    RotateWalk<16>(k, -cx, (static_cast<int64_t>(w) << 16) - cx, cy - (static_cast<int64_t>(h) << 16) + 1, cy + 1,
                   [&](uint32_t* d, int64_t pu, int64_t pv) {
        int64_t px = pu + cx;
        int64_t py = cy - pv;
        int64_t ix = px >> 16, iy = py >> 16;
        if (ix < 0 || iy < 0 || ix >= k.w || iy >= k.h) return;
        if (ix >= w || iy >= h) return;
        int32_t sx = k.src.x + static_cast<int32_t>(ix), sy = k.src.y + static_cast<int32_t>(iy);
        uint32_t sample;
        if (ix == 0 || iy == 0 || ix >= w - 1 || iy >= h - 1) {
            sample = SmoothTexel<F>(k, sx, sy);
        } else {
            sample = Bilinear(SmoothTexel<F>(k, sx, sy), SmoothTexel<F>(k, sx + 1, sy),
                                        SmoothTexel<F>(k, sx, sy + 1), SmoothTexel<F>(k, sx + 1, sy + 1),
                                        static_cast<uint32_t>(px >> 8) & 0xFF, static_cast<uint32_t>(py >> 8) & 0xFF);
        }
        BlendRgbaPixel(d, sample, ga);
    });
}

struct PlotInvert {
    template <typename F>
    static void Put(const Kernel&, uint32_t* d, const Texel&)
    {
        *d = (~*d & 0xFFFFFFu) | 0xFF000000u;
    }
};

// Invert kernels cover like the normal drawing, whatever the matte.
template <typename F>
struct NoMatte {
    static constexpr bool HAS_ALPHA = F::HAS_ALPHA;
    static bool Get(const Kernel& k, int32_t x, int32_t y, Texel* t)
    {
        Kernel plain = k;
        plain.matte = RASTER_NO_MATTE;
        return F::Get(plain, x, y, t);
    }
};

// The fifteen kernels.
void BlitIndexed(const Kernel& k) { BlitLoop<FetchIndexed, PlotOpaque>(k); }
void RotateIndexed(const Kernel& k) { RotateLoop<FetchIndexed, PlotOpaque>(k); }
void RotateIndexedSmooth(const Kernel& k) { RotateSmoothLoop<FetchIndexed>(k); }
void BlitIndexedAlpha(const Kernel& k) { BlitLoop<FetchIndexedAlpha, PlotAlpha>(k); }
void BlitIndexedAlphaMasked(const Kernel& k) { BlitLoop<FetchIndexedAlpha, PlotMasked>(k); }
void RotateIndexedAlpha(const Kernel& k) { RotateLoop<FetchIndexedAlpha, PlotAlpha>(k); }
void RotateIndexedAlphaSmooth(const Kernel& k) { RotateSmoothLoop<FetchIndexedAlpha>(k); }
void InvertIndexed(const Kernel& k, bool withAlpha)
{
    if (withAlpha)
        RotateLoop<NoMatte<FetchIndexedAlpha>, PlotInvert>(k);
    else
        RotateLoop<NoMatte<FetchIndexed>, PlotInvert>(k);
}
void RotateRgbKeyed(const Kernel& k) { RotateLoop<FetchRgbKeyed, PlotOpaque>(k); }
void RotateRgbaSmooth(const Kernel& k) { RotateSmoothLoop<FetchRgb>(k); }
// One row of the normal blend of 32-bit pixels with alpha: the arithmetic of PlotAlpha, four pixels at a time
// in 16-bit lanes where SSE2 is there (every product and sum stays below 65536).
template <bool FULL>
void BlendPixelRgba(const uint32_t* s, uint32_t* d, uint32_t ga)
{
    uint32_t sa = *s >> 24;
    if (sa == 0) return;
    uint32_t a = FULL ? sa : (sa * ga) >> 8;
    uint32_t da = *d >> 24;
    if (da != 0)
        *d = Mix(*s & 0xFFFFFFu, *d, a) | (std::max(da, a) << 24);
    else
        *d = (*s & 0xFFFFFFu) | (a << 24);
}

template <bool FULL>
void BlendRowRgba(const uint32_t* s, uint32_t* d, int32_t n, uint32_t ga)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full255 = _mm_set1_epi16(255);
    const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i gaVec = _mm_set1_epi32(static_cast<int>(ga));
    for (; i + 4 <= n; i += 4) {
        __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i sa = _mm_srli_epi32(sp, 24);
        __m128i a = FULL ? sa : _mm_srli_epi32(_mm_mullo_epi16(sa, gaVec), 8);
        __m128i da = _mm_srli_epi32(dp, 24);
        // a of each pixel in the four 16-bit lanes of its channels.
        __m128i a16 = _mm_packs_epi32(a, a);
        __m128i aPairs = _mm_unpacklo_epi16(a16, a16);
        __m128i aLo = _mm_unpacklo_epi32(aPairs, aPairs);
        __m128i aHi = _mm_unpackhi_epi32(aPairs, aPairs);
        __m128i sLo = _mm_unpacklo_epi8(sp, zero), sHi = _mm_unpackhi_epi8(sp, zero);
        __m128i dLo = _mm_unpacklo_epi8(dp, zero), dHi = _mm_unpackhi_epi8(dp, zero);
        __m128i mLo = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(sLo, aLo), _mm_mullo_epi16(dLo, _mm_sub_epi16(full255, aLo))), 8);
        __m128i mHi = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(sHi, aHi), _mm_mullo_epi16(dHi, _mm_sub_epi16(full255, aHi))), 8);
        __m128i mixed = _mm_packus_epi16(mLo, mHi);
        __m128i over = _mm_xor_si128(_mm_cmpeq_epi32(da, zero), _mm_set1_epi32(-1));
        __m128i colour = _mm_or_si128(_mm_and_si128(over, mixed), _mm_andnot_si128(over, sp));
        __m128i top = _mm_or_si128(_mm_and_si128(over, _mm_max_epi16(da, a)), _mm_andnot_si128(over, a));
        __m128i result = _mm_or_si128(_mm_and_si128(colour, colourMask), _mm_slli_epi32(top, 24));
        __m128i drawn = _mm_xor_si128(_mm_cmpeq_epi32(sa, zero), _mm_set1_epi32(-1));
        result = _mm_or_si128(_mm_and_si128(drawn, result), _mm_andnot_si128(drawn, dp));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), result);
    }
#endif
    for (; i < n; ++i) BlendPixelRgba<FULL>(s + i, d + i, ga);
}

// Walks the rows of the unrotated box of a 32-bit source, cut to the clip rectangle and the readable source.
template <typename Row>
void ForEachRow32(const Kernel& k, Row row)
{
    const auto [x0, y0, x1, y1] = VisibleBox(k);
    if (x1 <= x0) return;
    for (int32_t y = y0; y < y1; ++y) {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(k.src.pixels) +
                            static_cast<size_t>(k.src.y + (y - k.cornerY)) * k.src.stride + (k.src.x + (x0 - k.cornerX));
        row(s, DestRow(k, y) + x0, x1 - x0);
    }
}

// Keyed pixels at full strength: every pixel whose alpha byte is not 0 is copied whole.
void CopyRowKeyed(const uint32_t* s, uint32_t* d, int32_t n)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i keyed = _mm_cmpeq_epi32(_mm_srli_epi32(sp, 24), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_and_si128(keyed, dp), _mm_andnot_si128(keyed, sp)));
    }
#endif
    for (; i < n; ++i)
        if (s[i] >> 24) d[i] = s[i];
}

void BlitRgba(const Kernel& k)
{
    if (k.matte != RASTER_NO_MATTE) {
        BlitLoop<FetchRgb, PlotAlpha>(k);
        return;
    }
    ForEachRow32(k, [&k](const uint32_t* s, uint32_t* d, int32_t n) {
        if (k.full)
            BlendRowRgba<true>(s, d, n, k.a);
        else
            BlendRowRgba<false>(s, d, n, k.a);
    });
}
void BlitRgbKeyed(const Kernel& k)
{
    if (k.full && k.matte == RASTER_NO_MATTE)
        ForEachRow32(k, CopyRowKeyed);
    else
        BlitLoop<FetchRgbKeyed, PlotOpaque>(k);
}
void BlitRgbaMasked(const Kernel& k) { BlitLoop<FetchRgb, PlotMasked>(k); }
void RotateRgba(const Kernel& k) { RotateLoop<FetchRgb, PlotAlpha>(k); }
void InvertRgba(const Kernel& k) { RotateLoop<NoMatte<FetchRgb>, PlotInvert>(k); }

// The plain copy of unkeyed opaque 32-bit sources.
void CopyRgb(const Kernel& k)
{
    ForEachRow32(k, [](const uint32_t* s, uint32_t* d, int32_t n) { std::memcpy(d, s, static_cast<size_t>(n) * 4); });
}

void BilinearScale(const uint32_t* image, int32_t stride, int32_t imageRows, int32_t srcX, int32_t srcY, int32_t sw,
                   int32_t sh, uint32_t* out, int32_t dw, int32_t dh)
{
    int64_t stepX = (sw >= 2 && dw >= 2) ? ((static_cast<int64_t>(sw) << 16) - 0x10000) / (dw - 1) : 0;
    int64_t stepY = (sh >= 2 && dh >= 2) ? ((static_cast<int64_t>(sh) << 16) - 0x10000) / (dh - 1) : 0;
    for (int32_t j = 0; j < dh; ++j) {
        int64_t q = stepY * j;
        int32_t row = static_cast<int32_t>(q >> 16);
        uint32_t fy = static_cast<uint32_t>(q >> 8) & 0xFF;
        uint32_t* o = out + static_cast<size_t>(j) * dw;
        for (int32_t i = 0; i < dw; ++i) {
            int64_t p = stepX * i;
            int32_t col = static_cast<int32_t>(p >> 16);
            if (col == 0 || col >= sw - 1 || row == 0 || row >= sh - 1) {
                o[i] = SampleRgbaClamped(image, stride, stride, imageRows, srcX + col, srcY + row);
                continue;
            }
            const uint32_t* p00 = image + static_cast<size_t>(srcY + row) * stride + (srcX + col);
            o[i] = Bilinear(p00[0], p00[1], p00[stride], p00[stride + 1], static_cast<uint32_t>(p >> 8) & 0xFF,
                                      fy);
        }
    }
}

}  // namespace

int32_t SpriteRadius(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return 0;
    double hw = width * 0.5, hh = height * 0.5;
    return static_cast<int32_t>(std::sqrt(hw * hw + hh * hh));
}

RECT GetSpriteBounds(DrawParams* params)
{
    RECT r;
    if (params->angle == 0) {
        r.left = params->screenX - (params->width + 1) / 2;
        r.top = params->screenY - (params->height + 1) / 2;
        r.right = r.left + params->width;
        r.bottom = r.top + params->height;
        return r;
    }
    if (params->radius < 1) params->radius = SpriteRadius(params->width, params->height);
    r.left = params->screenX - params->radius;
    r.top = params->screenY - params->radius;
    r.right = params->screenX + params->radius;
    r.bottom = params->screenY + params->radius;
    return r;
}

RECT GetSpriteClip(const RasterTarget& dest, const DrawParams& params)
{
    // The clip rectangle is in the coordinates of the scene position; the screen centre is where that
    // position lands on the destination.
    int32_t dx = params.screenX - params.sceneX, dy = params.screenY - params.sceneY;
    RECT r{params.clipLeft + dx, params.clipTop + dy, params.clipRight + dx, params.clipBottom + dy};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, dest.width);
    r.bottom = std::min<LONG>(r.bottom, dest.height);
    if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
    return r;
}

uint32_t* ScaleRgbaNearest(const uint32_t* pixels, int32_t stride, int32_t srcX, int32_t srcY, int32_t srcWidth,
                           int32_t srcHeight, int32_t newWidth, int32_t newHeight)
{
    if (newWidth <= 0 || newHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || !pixels) return nullptr;
    uint32_t* out = new (std::nothrow) uint32_t[static_cast<size_t>(newWidth) * newHeight];
    if (!out) return nullptr;
    const uint32_t* base = pixels + static_cast<size_t>(srcY) * stride + srcX;
    if (newWidth == srcWidth && newHeight == srcHeight) {
        for (int32_t y = 0; y < newHeight; ++y)
            std::memcpy(out + static_cast<size_t>(y) * newWidth, base + static_cast<size_t>(y) * stride,
                        static_cast<size_t>(newWidth) * 4);
        return out;
    }
    int64_t stepX = (srcWidth >= 2 && newWidth >= 2) ? ((static_cast<int64_t>(srcWidth) << 10) - 1024) / (newWidth - 1) : 0;
    int64_t stepY =
        (srcHeight >= 2 && newHeight >= 2) ? ((static_cast<int64_t>(srcHeight) << 10) - 1024) / (newHeight - 1) : 0;
    int64_t q = 512;
    for (int32_t y = 0; y < newHeight; ++y, q += stepY) {
        int64_t sy = std::min<int64_t>(q >> 10, srcHeight - 1);
        if (sy < 0) sy = 0;
        const uint32_t* srow = base + static_cast<size_t>(sy) * stride;
        uint32_t* o = out + static_cast<size_t>(y) * newWidth;
        int64_t p = 512;
        for (int32_t x = 0; x < newWidth; ++x, p += stepX) o[x] = srow[std::min<int64_t>(p >> 10, srcWidth - 1)];
    }
    return out;
}

uint8_t* ScaleIndexedNearest(const uint8_t* pixels, int32_t stride, int32_t srcX, int32_t srcY, int32_t srcWidth,
                             int32_t srcHeight, int32_t newWidth, int32_t newHeight, uint32_t flags)
{
    if (newWidth <= 0 || newHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || !pixels) return nullptr;
    size_t bpp = (flags & IMAGE_FLAG_ALPHA) ? 2 : 1;
    uint8_t* out = new (std::nothrow) uint8_t[static_cast<size_t>(newWidth) * newHeight * bpp];
    if (!out) return nullptr;
    int64_t stepX = (static_cast<int64_t>(srcWidth) << 10) / newWidth;
    int64_t stepY = (static_cast<int64_t>(srcHeight) << 10) / newHeight;
    for (int32_t y = 0; y < newHeight; ++y) {
        int64_t sy = std::min<int64_t>((stepY * y) >> 10, srcHeight - 1);
        const uint8_t* srow = pixels + (static_cast<size_t>(srcY + sy) * stride + srcX) * bpp;
        uint8_t* o = out + static_cast<size_t>(y) * newWidth * bpp;
        for (int32_t x = 0; x < newWidth; ++x) {
            int64_t sx = std::min<int64_t>((stepX * x) >> 10, srcWidth - 1);
            std::memcpy(o + x * bpp, srow + sx * bpp, bpp);
        }
    }
    return out;
}

uint32_t SampleRgbaBilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy)
{
    return Bilinear(p00, p10, p01, p11, fx, fy);
}

uint32_t SampleRgbaClamped(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x, int32_t y)
{
    if (width <= 0 || height <= 0) return 0;
    bool clamped = false;
    if (x < 0) x = 0, clamped = true;
    if (y < 0) y = 0, clamped = true;
    if (x >= width) x = width - 1, clamped = true;
    if (y >= height) y = height - 1, clamped = true;
    uint32_t p = pixels[static_cast<size_t>(y) * stride + x];
    return clamped ? (p & 0xFFFFFFu) : p;
}

uint32_t SampleRgbaEdge(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x, int32_t y)
{
    return SampleRgbaClamped(pixels, stride, width, height, x, y);
}

void BlendRgbaPixel(uint32_t* dest, uint32_t sample, uint32_t globalAlpha255)
{
    uint32_t a = ((sample >> 24) * globalAlpha255) >> 8;
    uint32_t da = *dest >> 24;
    if (da != 0) {
        // The destination keeps at least its own coverage: an opaque surface stays opaque under a
        // soft edge.
        *dest = Mix(sample & 0xFFFFFFu, *dest, a) | (std::max(da, a) << 24);
    } else {
        *dest = (sample & 0xFFFFFFu) | (a << 24);
    }
}

void RasterizeSprite(const RasterTarget& dest, DrawParams* params, const ImageRecord& record, int32_t srcX,
                     int32_t srcY, int32_t srcWidth, int32_t srcHeight, double alpha, uint32_t matte)
{
    if (!dest.pixels || dest.width <= 0 || dest.height <= 0 || !params) return;
    if (!(alpha > 0)) return;
    if (!record.pixels || record.width == 0 || record.height == 0) return;

    bool paletted = (record.flags & (IMAGE_FLAG_PPS_PALETTE_BLOCK | IMAGE_FLAG_PALETTED)) != 0;
    bool hasAlpha = (record.flags & IMAGE_FLAG_ALPHA) != 0;
    uint32_t bpp = paletted ? (hasAlpha ? 2 : 1) : 4;

    // Source clipping, against the rows the buffer really holds.
    int64_t rows = record.frameCount > 1 ? static_cast<int64_t>(record.height) * record.frameCount : record.height;
    rows = std::min<int64_t>(rows, record.pixelBytes / (static_cast<uint64_t>(record.width) * bpp));
    if (srcX < 0 || srcY < 0) return;
    int64_t cutW = std::min<int64_t>(srcWidth, static_cast<int64_t>(record.width) - srcX);
    int64_t cutH = std::min<int64_t>(srcHeight, rows - srcY);
    if (cutW <= 0 || cutH <= 0) return;

    Kernel k{};
    k.dest = &dest;
    k.angle = params->angle;
    k.full = alpha >= 1;
    k.a = k.full ? 255 : static_cast<uint32_t>(alpha * 255);
    k.matte = matte;
    k.w = params->width;
    k.h = params->height;
    if (k.w <= 0 || k.h <= 0) return;
    k.clip = (params->flags & OBJECT_FLAG_CLIP) ? GetSpriteClip(dest, *params) : RECT{0, 0, dest.width, dest.height};
    if (k.clip.right <= k.clip.left || k.clip.bottom <= k.clip.top) return;

    bool invert = (params->flags & OBJECT_FLAG_INVERT) && (record.flags & IMAGE_FLAG_COLOR_KEY);
    // Sources without alpha turn only at whole degrees; the placement follows the same test as the kernel.
    bool rotated = invert || (hasAlpha ? params->angle != 0 : static_cast<int64_t>(params->angle) != 0);
    if (rotated) {
        if (params->radius <= 0) params->radius = SpriteRadius(params->width, params->height);
        k.radius = params->radius;
        k.cornerX = params->screenX - k.radius;
        k.cornerY = params->screenY - k.radius;
    } else {
        k.cornerX = params->screenX - (params->width + 1) / 2;
        k.cornerY = params->screenY - (params->height + 1) / 2;
    }
    bool smoothRotate = (params->flags & OBJECT_FLAG_SMOOTH_ROTATE) != 0;
    bool sameSize = params->width == srcWidth && params->height == srcHeight;

    if (paletted) {
        if (!record.palette) {
            ErrorLog("%s", "256color pic without rgbquad!");
            return;
        }
        // Every index 0..255 reads a defined entry, whatever the palette's length.
        uint8_t palette[256 * 3] = {};
        size_t paletteBytes = std::min<size_t>(record.paletteCount, 256) * 3;
        if (!(record.flags & IMAGE_FLAG_PALETTED)) paletteBytes = std::min<size_t>(paletteBytes, 32);
        std::memcpy(palette, record.palette, paletteBytes);
        k.palette = palette;
        k.key = record.colorKey;

        std::unique_ptr<uint8_t[]> scaled;
        if (sameSize) {
            k.src = {record.pixels, srcX, srcY, record.width, static_cast<int32_t>(cutW), static_cast<int32_t>(cutH)};
        } else {
            scaled.reset(ScaleIndexedNearest(record.pixels, record.width, srcX, srcY, static_cast<int32_t>(cutW),
                                             static_cast<int32_t>(cutH), k.w, k.h, record.flags));
            if (!scaled) return;
            k.src = {scaled.get(), 0, 0, k.w, k.w, k.h};
        }
        if (invert)
            InvertIndexed(k, hasAlpha);
        else if (!hasAlpha) {
            if (rotated)
                smoothRotate ? RotateIndexedSmooth(k) : RotateIndexed(k);
            else
                BlitIndexed(k);
        } else if (!rotated) {
            (params->flags & OBJECT_FLAG_MASKED) ? BlitIndexedAlphaMasked(k) : BlitIndexedAlpha(k);
        } else {
            smoothRotate ? RotateIndexedAlphaSmooth(k) : RotateIndexedAlpha(k);
        }
        return;
    }

    std::unique_ptr<uint32_t[]> scaled;
    const uint32_t* image = reinterpret_cast<const uint32_t*>(record.pixels);
    if (sameSize) {
        k.src = {record.pixels, srcX, srcY, record.width, static_cast<int32_t>(cutW), static_cast<int32_t>(cutH)};
    } else {
        if (params->flags & OBJECT_FLAG_SMOOTH_SCALE) {
            scaled.reset(new (std::nothrow) uint32_t[static_cast<size_t>(k.w) * k.h]);
            if (!scaled) return;
            BilinearScale(image, record.width, static_cast<int32_t>(rows), srcX, srcY, static_cast<int32_t>(cutW),
                          static_cast<int32_t>(cutH), scaled.get(), k.w, k.h);
        } else {
            scaled.reset(ScaleRgbaNearest(image, record.width, srcX, srcY, static_cast<int32_t>(cutW),
                                          static_cast<int32_t>(cutH), k.w, k.h));
        }
        if (!scaled) return;
        k.src = {reinterpret_cast<const uint8_t*>(scaled.get()), 0, 0, k.w, k.w, k.h};
    }
    if (invert)
        InvertRgba(k);
    else if (!hasAlpha) {
        if (rotated)
            smoothRotate ? RotateRgbaSmooth(k) : RotateRgbKeyed(k);
        else if ((record.flags & IMAGE_FLAG_COLOR_KEY) || !k.full)
            BlitRgbKeyed(k);
        else
            CopyRgb(k);
    } else if (!rotated) {
        (params->flags & OBJECT_FLAG_MASKED) ? BlitRgbaMasked(k) : BlitRgba(k);
    } else {
        smoothRotate ? RotateRgbaSmooth(k) : RotateRgba(k);
    }
}
