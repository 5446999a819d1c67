#include "engine/paint/Rasteriser.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>


#include "engine/core/RunLog.h"
#include "engine/paint/RasterRows.h"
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
            *d = MixColour(t.color, under, k.a) | 0xFF000000u;
        }
    }
};

struct PlotAlpha {
    template <typename F>
    static void Put(const Kernel& k, uint32_t* d, const Texel& t)
    {
        uint32_t a = k.full ? t.alpha : (t.alpha * k.a) >> 8;
        if (k.matte != RASTER_NO_MATTE) {
            *d = MixColour(t.color, MatteWord(k.matte), a) | 0xFF000000u;
            return;
        }
        uint32_t da = *d >> 24;
        if (da != 0)
            *d = MixColour(t.color, *d, a) | (std::max(da, a) << 24);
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
        *d = MixColour(t.color, under, a) | (da << 24);
    }
};

inline uint32_t* DestRow(const Kernel& k, int32_t y)
{
    return k.dest->pixels + static_cast<size_t>(y) * k.dest->RowPixels();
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

// Visits the rows of the rotated square that lie in the clip rectangle. For each, run(row, first, last, a, b,
// da, db) gets the columns [first, last) whose source position (A, B), in 10-bit (shift 10) or 16.16 (shift 16)
// fixed point, can fall in aLo <= A < aHi and bLo <= B < bHi, the position (a, b) at the first of them, and its
// step (da, db) from one column to the next.
template <int SHIFT, typename Run>
void RotateRuns(const Kernel& k, int64_t aLo, int64_t aHi, int64_t bLo, int64_t bHi, Run run)
{
    int64_t side = 2 * static_cast<int64_t>(k.radius);
    Turn turn = TurnOf(k.angle, int64_t{1} << SHIFT);
    int64_t x0 = std::max<int64_t>(k.cornerX, k.clip.left), x1 = std::min<int64_t>(k.cornerX + side, k.clip.right);
    int64_t y0 = std::max<int64_t>(k.cornerY, k.clip.top), y1 = std::min<int64_t>(k.cornerY + side, k.clip.bottom);
    int64_t ux = -static_cast<int64_t>(k.cornerX) - k.radius;  // u = x + ux
    for (int64_t y = y0; y < y1; ++y) {
        int64_t v = y - k.cornerY - k.radius;
        // A = u cos - v sin and B = -u sin - v cos are linear in x.
        int64_t first = x0, last = x1;
        NarrowSpan(ux * turn.cos - v * turn.sin, turn.cos, aLo, aHi, &first, &last);
        NarrowSpan(-ux * turn.sin - v * turn.cos, -turn.sin, bLo, bHi, &first, &last);
        if (first >= last) continue;
        int64_t u = first + ux;
        run(DestRow(k, static_cast<int32_t>(y)), first, last, u * turn.cos - v * turn.sin, -u * turn.sin - v * turn.cos,
            turn.cos, -turn.sin);
    }
}

// The same, pixel by pixel: visit(destination pixel, A, B); the visitor still tests each position.
template <int SHIFT, typename Visit>
void RotateWalk(const Kernel& k, int64_t aLo, int64_t aHi, int64_t bLo, int64_t bHi, Visit visit)
{
    RotateRuns<SHIFT>(k, aLo, aHi, bLo, bHi,
                      [&](uint32_t* row, int64_t first, int64_t last, int64_t a, int64_t b, int64_t da, int64_t db) {
        for (int64_t x = first; x < last; ++x, a += da, b += db) visit(row + x, a, b);
    });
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
            sample = BilinearPixel(SmoothTexel<F>(k, sx, sy), SmoothTexel<F>(k, sx + 1, sy),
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
void BlitRgba(const Kernel& k) { BlitLoop<FetchRgb, PlotAlpha>(k); }
void BlitRgbKeyed(const Kernel& k) { BlitLoop<FetchRgbKeyed, PlotOpaque>(k); }
void BlitRgbaMasked(const Kernel& k) { BlitLoop<FetchRgb, PlotMasked>(k); }
void RotateRgba(const Kernel& k) { RotateLoop<FetchRgb, PlotAlpha>(k); }
void InvertRgba(const Kernel& k) { RotateLoop<NoMatte<FetchRgb>, PlotInvert>(k); }

// The plain copy of unkeyed opaque 32-bit sources.
void CopyRgb(const Kernel& k)
{
    const auto [x0, y0, x1, y1] = VisibleBox(k);
    if (x1 <= x0) return;
    for (int32_t y = y0; y < y1; ++y)
        std::memcpy(DestRow(k, y) + x0,
                    k.src.pixels + (static_cast<size_t>(k.src.y + (y - k.cornerY)) * k.src.stride +
                                    static_cast<size_t>(k.src.x + (x0 - k.cornerX))) * 4,
                    static_cast<size_t>(x1 - x0) * 4);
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
            o[i] = BilinearPixel(p00[0], p00[1], p00[stride], p00[stride + 1], static_cast<uint32_t>(p >> 8) & 0xFF,
                                      fy);
        }
    }
}

// The fast paths: the pixels of the kernels above, drawn through the row loops of one instruction set.

const uint32_t* Source32(const KernelSource& src, int32_t x, int32_t y)
{
    return reinterpret_cast<const uint32_t*>(src.pixels) + static_cast<size_t>(y) * static_cast<size_t>(src.stride) +
           x;
}

// Positions inside a source below this size fit 32-bit lanes, also in 16.16.
constexpr int32_t FAST_MAX_SIZE = 16384;

// What the kernel choice of a 32-bit source depends on.
struct RgbChoice {
    bool hasAlpha;
    bool keyed;
    bool rotated;
    bool invert;
    bool smooth;
    bool masked;
};

// The unrotated box through one box loop: op(source, source stride, destination, destination stride, w, h).
template <typename Op>
void DrawBox(const Kernel& k, Op op)
{
    const auto [x0, y0, x1, y1] = VisibleBox(k);
    if (x1 <= x0 || y1 <= y0) return;
    op(Source32(k.src, k.src.x + (x0 - k.cornerX), k.src.y + (y0 - k.cornerY)), static_cast<size_t>(k.src.stride),
       DestRow(k, y0) + x0, k.dest->RowPixels(), x1 - x0, y1 - y0);
}

// The widest run of a rotated square on the destination.
int32_t RunWidth(const Kernel& k)
{
    int64_t x0 = std::max<int64_t>(k.cornerX, k.clip.left);
    int64_t x1 = std::min<int64_t>(k.cornerX + 2 * static_cast<int64_t>(k.radius), k.clip.right);
    return static_cast<int32_t>(std::max<int64_t>(x1 - x0, 0));
}

// The samples of one run of a turned draw. False when the sizes do not fit the lanes; no buffer when
// nothing is drawn (or there is no memory for it).
bool MakeRunBuffer(const Kernel& k, std::unique_ptr<uint32_t[]>* samples)
{
    if (k.w >= FAST_MAX_SIZE || k.h >= FAST_MAX_SIZE) return false;
    int32_t width = RunWidth(k);
    if (width > 0) samples->reset(new (std::nothrow) uint32_t[static_cast<size_t>(width)]);
    return true;
}

// Nearest rotation of a 32-bit source: each run's samples are gathered, then put(samples, destination, n)
// draws them. False when the sizes do not fit the lanes.
template <typename Put>
bool RotateNearestFast(const RasterRows& rows, const Kernel& k, Put put)
{
    std::unique_ptr<uint32_t[]> samples;
    if (!MakeRunBuffer(k, &samples)) return false;
    if (!samples) return true;
    int32_t w = std::min(k.w, k.src.availWidth), h = std::min(k.h, k.src.availHeight);
    int64_t cx = (k.w + 1) / 2, cy = (k.h + 1) / 2;
    const uint32_t* base = Source32(k.src, k.src.x, k.src.y);
    const size_t stride = static_cast<size_t>(k.src.stride);
    RotateRuns<10>(k, -cx * 1024, (w - cx) * 1024, (cy - h + 1) * 1024, (cy + 1) * 1024,
                   [&](uint32_t* row, int64_t first, int64_t last, int64_t a, int64_t b, int64_t da, int64_t db) {
        int32_t n = static_cast<int32_t>(last - first);
        rows.RotateNearest(base, stride, static_cast<int32_t>(cx), static_cast<int32_t>(cy), static_cast<int32_t>(a),
                           static_cast<int32_t>(da), static_cast<int32_t>(b), static_cast<int32_t>(db), samples.get(), n);
        put(samples.get(), row + first, n);
    });
    return true;
}

// Smooth rotation of a 32-bit source: the samples of a run are the nearest pixels on the source's border and
// bilinear inside, then blended.
bool RotateSmoothFast(const RasterRows& rows, const Kernel& k)
{
    std::unique_ptr<uint32_t[]> samples;
    if (!MakeRunBuffer(k, &samples)) return false;
    if (!samples) return true;
    int32_t w = std::min(k.w, k.src.availWidth), h = std::min(k.h, k.src.availHeight);
    int64_t cx = static_cast<int64_t>(k.w + 1) << 15, cy = static_cast<int64_t>(k.h + 1) << 15;
    uint32_t ga = k.full ? 255 : k.a;
    const uint32_t* base = Source32(k.src, k.src.x, k.src.y);
    const size_t stride = static_cast<size_t>(k.src.stride);
    RotateRuns<16>(k, -cx, (static_cast<int64_t>(w) << 16) - cx, cy - (static_cast<int64_t>(h) << 16) + 1, cy + 1,
                   [&](uint32_t* row, int64_t first, int64_t last, int64_t a, int64_t b, int64_t da, int64_t db) {
        int64_t n = last - first;
        // The inner run, 1 <= X >> 16 <= w - 2 and 1 <= Y >> 16 <= h - 2, samples bilinearly.
        int64_t in0 = 0, in1 = n;
        NarrowSpan(a, da, 65536 - cx, (static_cast<int64_t>(w - 1) << 16) - cx, &in0, &in1);
        NarrowSpan(b, db, cy - (static_cast<int64_t>(h - 1) << 16) + 1, cy - 65536 + 1, &in0, &in1);
        if (in1 < in0) in1 = in0;
        uint32_t* out = samples.get();
        for (int64_t i = 0; i < n; ++i) {
            if (i == in0) i = in1;
            if (i >= n) break;
            int64_t x = (a + i * da + cx) >> 16, y = (cy - (b + i * db)) >> 16;
            out[i] = base[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
        }
        if (in1 > in0)
            rows.RotateBilinear(base, stride, static_cast<int32_t>(a + in0 * da + cx), static_cast<int32_t>(da),
                                static_cast<int32_t>(cy - (b + in0 * db)), static_cast<int32_t>(-db), out + in0,
                                static_cast<int32_t>(in1 - in0));
        rows.BlendSmooth(out, row + first, static_cast<int32_t>(n), ga);
    });
    return true;
}

// Draws a 32-bit source that is at the size drawn: the row loops where the mode has them, the kernels
// elsewhere (rows null: the kernels alone).
void DrawRgbAtSize(const RasterRows* rows, const Kernel& k, const RgbChoice& c)
{
    const bool plain = rows && k.matte == RASTER_NO_MATTE;
    if (c.invert) {
        InvertRgba(k);
    } else if (c.rotated && c.smooth) {
        if (!rows || !RotateSmoothFast(*rows, k)) RotateRgbaSmooth(k);
    } else if (!c.hasAlpha) {
        if (c.rotated) {
            bool drawn = plain && k.full && RotateNearestFast(*rows, k, [rows](const uint32_t* s, uint32_t* d, int32_t n) {
                rows->CopyKeyed(s, 0, d, 0, n, 1);
            });
            if (!drawn) RotateRgbKeyed(k);
        } else if (c.keyed || !k.full) {
            if (plain && k.full)
                DrawBox(k, rows->CopyKeyed);
            else
                BlitRgbKeyed(k);
        } else {
            if (rows)
                DrawBox(k, rows->Copy);
            else
                CopyRgb(k);
        }
    } else if (!c.rotated) {
        if (c.masked)
            BlitRgbaMasked(k);
        else if (plain)
            DrawBox(k, [&k, rows](const uint32_t* s, size_t ss, uint32_t* d, size_t ds, int32_t w, int32_t h) {
                rows->BlendRgba(s, ss, d, ds, w, h, k.a, k.full);
            });
        else
            BlitRgba(k);
    } else {
        bool drawn = plain && RotateNearestFast(*rows, k, [&k, rows](const uint32_t* s, uint32_t* d, int32_t n) {
            rows->BlendRgba(s, 0, d, 0, n, 1, k.a, k.full);
        });
        if (!drawn) RotateRgba(k);
    }
}

// A 32-bit source rectangle scaled to the drawn size, made a row at a time: the columns [i0, i0 + n) of any
// row of the scaled picture, nearest-neighbour or bilinear by the same rules as the whole-picture scalers.
class ScaledRows {
public:
    ScaledRows(const RasterRows& rows, const uint32_t* image, int32_t stride, int32_t srcX, int32_t srcY, int32_t sw,
               int32_t sh, int32_t dw, int32_t dh, bool smooth)
        : m_rows(rows), m_image(image), m_stride(static_cast<size_t>(stride)), m_readable(stride), m_srcY(srcY), m_sh(sh),
          m_smooth(smooth)
    {
        m_nSrcX = srcX;
        m_nSw = sw;
        if (smooth) {
            m_stepX = (sw >= 2 && dw >= 2) ? ((static_cast<int64_t>(sw) << 16) - 0x10000) / (dw - 1) : 0;
            m_stepY = (sh >= 2 && dh >= 2) ? ((static_cast<int64_t>(sh) << 16) - 0x10000) / (dh - 1) : 0;
        } else {
            m_stepX = (sw >= 2 && dw >= 2) ? ((static_cast<int64_t>(sw) << 10) - 1024) / (dw - 1) : 0;
            m_stepY = (sh >= 2 && dh >= 2) ? ((static_cast<int64_t>(sh) << 10) - 1024) / (dh - 1) : 0;
        }
    }

    // The column tables of [i0, i0 + n); false when there is no memory for them.
    bool SetColumns(int32_t i0, int32_t n)
    {
        m_n = n;
        m_cols.reset(new (std::nothrow) int32_t[static_cast<size_t>(n)]);
        if (!m_cols) return false;
        if (!m_smooth) {
            int64_t p = 512 + m_stepX * i0;
            for (int32_t i = 0; i < n; ++i, p += m_stepX)
                m_cols[i] = m_nSrcX + static_cast<int32_t>(std::min<int64_t>(p >> 10, m_nSw - 1));
            return true;
        }
        m_fx.reset(new (std::nothrow) uint64_t[static_cast<size_t>(n)]);
        if (!m_fx) return false;
        // Columns 0 and sw - 1 take the nearest pixel; those between form one run, as the columns only grow.
        m_in0 = n;
        m_in1 = n;
        int64_t p = m_stepX * i0;
        for (int32_t i = 0; i < n; ++i, p += m_stepX) {
            int32_t col = static_cast<int32_t>(p >> 16);
            m_cols[i] = m_nSrcX + col;
            m_fx[i] = (static_cast<uint64_t>(p >> 8) & 0xFF) * 0x0001000100010001ull;
            if (col >= 1 && m_in0 == n) m_in0 = i;
            if (col >= m_nSw - 1 && m_in1 == n) m_in1 = i;
        }
        if (m_in1 < m_in0) m_in1 = m_in0;
        return true;
    }

    // Rows of the scaled picture with the same key are the same pixels.
    int64_t Key(int32_t j) const
    {
        if (m_smooth) return (m_stepY * j) >> 8;
        return std::max<int64_t>(std::min<int64_t>((512 + m_stepY * j) >> 10, m_sh - 1), 0);
    }

    void Make(int32_t j, uint32_t* out) const
    {
        if (!m_smooth) {
            m_rows.Gather(m_image + static_cast<size_t>(m_srcY + Key(j)) * m_stride, m_readable, m_cols.get(), out, m_n);
            return;
        }
        int64_t q = m_stepY * j;
        int32_t row = static_cast<int32_t>(q >> 16);
        const uint32_t* top = m_image + static_cast<size_t>(m_srcY + row) * m_stride;
        if (row == 0 || row >= m_sh - 1 || m_in0 == m_in1) {
            m_rows.Gather(top, m_readable, m_cols.get(), out, m_n);
            return;
        }
        m_rows.Gather(top, m_readable, m_cols.get(), out, m_in0);
        m_rows.BilinearRow(top, m_stride, m_cols.get() + m_in0, m_fx.get() + m_in0, static_cast<uint32_t>(q >> 8) & 0xFF,
                           out + m_in0, m_in1 - m_in0);
        m_rows.Gather(top, m_readable, m_cols.get() + m_in1, out + m_in1, m_n - m_in1);
    }

private:
    const RasterRows& m_rows;
    const uint32_t* m_image;
    size_t m_stride;
    int32_t m_readable; // pixels that may be read from the start of any row: the width of the image
    int32_t m_nSrcX = 0;
    int32_t m_srcY;
    int32_t m_nSw = 0;
    int32_t m_sh;
    bool m_smooth;
    int64_t m_stepX = 0;
    int64_t m_stepY = 0;
    int32_t m_n = 0;
    int32_t m_in0 = 0;
    int32_t m_in1 = 0;
    std::unique_ptr<int32_t[]> m_cols;
    std::unique_ptr<uint64_t[]> m_fx;
};

// An unrotated scaled draw, a row at a time: only the visible part of the scaled picture is made, each row
// into a small buffer that the kernel then draws (or, for the plain copy, straight into the destination).
// boxes and key (the picture and its scaling, without the box) when an opaque draw may keep its box.
void DrawScaledRows(const RasterRows& rows, const Kernel& k, ScaledRows& scaled, const RgbChoice& c,
                    ScaledBoxCache* boxes = nullptr, ScaledBoxCache::Key key = {})
{
    const auto [x0, y0, x1, y1] = VisibleBox(k);
    if (x1 <= x0 || y1 <= y0) return;
    const int32_t n = x1 - x0;
    const bool opaque = !c.hasAlpha && !c.keyed && k.full;
    const size_t rowBytes = static_cast<size_t>(n) * 4;
    if (opaque && boxes) {
        key.boxX = x0 - k.cornerX;
        key.boxY = y0 - k.cornerY;
        key.boxW = n;
        key.boxH = y1 - y0;
        if (static_cast<int64_t>(n) * key.boxH > ScaledBoxCache::MAX_BOX_PIXELS) {
            boxes = nullptr;
        } else if (const uint32_t* kept = boxes->Find(key)) {
            for (int32_t y = y0; y < y1; ++y)
                std::memcpy(DestRow(k, y) + x0, kept + static_cast<size_t>(y - y0) * n, rowBytes);
            return;
        }
    }
    if (!scaled.SetColumns(x0 - k.cornerX, n)) return;
    int64_t lastKey = -1;
    if (opaque) {
        for (int32_t y = y0; y < y1; ++y) {
            uint32_t* d = DestRow(k, y) + x0;
            int64_t rowKey = scaled.Key(y - k.cornerY);
            if (rowKey == lastKey)
                std::memcpy(d, DestRow(k, y - 1) + x0, rowBytes);
            else
                scaled.Make(y - k.cornerY, d);
            lastKey = rowKey;
        }
        if (uint32_t* keep = boxes ? boxes->Keep(key) : nullptr)
            for (int32_t y = y0; y < y1; ++y)
                std::memcpy(keep + static_cast<size_t>(y - y0) * n, DestRow(k, y) + x0, rowBytes);
        return;
    }
    std::unique_ptr<uint32_t[]> line(new (std::nothrow) uint32_t[static_cast<size_t>(n)]);
    if (!line) return;
    // A one-row source whose first pixel is the box's first column.
    Kernel one = k;
    one.src = {reinterpret_cast<const uint8_t*>(line.get()), k.cornerX - x0, 0, n, k.w, 1};
    one.h = 1;
    // The common modes go straight to their row loop; the others through the kernel choice, a row at a time.
    const bool plain = k.matte == RASTER_NO_MATTE && !c.masked;
    const bool blend = plain && c.hasAlpha, keyedCopy = plain && !c.hasAlpha && k.full;
    for (int32_t y = y0; y < y1; ++y) {
        int64_t key = scaled.Key(y - k.cornerY);
        if (key != lastKey) scaled.Make(y - k.cornerY, line.get());
        lastKey = key;
        if (blend) {
            rows.BlendRgba(line.get(), 0, DestRow(k, y) + x0, 0, n, 1, k.a, k.full);
        } else if (keyedCopy) {
            rows.CopyKeyed(line.get(), 0, DestRow(k, y) + x0, 0, n, 1);
        } else {
            one.cornerY = y;
            DrawRgbAtSize(&rows, one, c);
        }
    }
}

// The path in use, and the row loops of each.
struct PathState {
    const RasterRows* pAvx2 = Avx2RasterRows();
    const RasterRows* pAvx512 = Avx512RasterRows();
    std::atomic<RasterPath> path{pAvx512 ? RasterPath::AVX512 : pAvx2 ? RasterPath::AVX2 : RasterPath::SSE2};
};

PathState& Paths()
{
    static PathState s_state;
    return s_state;
}

const RasterRows* ActiveRows()
{
    PathState& state = Paths();
    switch (state.path.load(std::memory_order_relaxed)) {
    case RasterPath::AVX512:
        return state.pAvx512;
    case RasterPath::AVX2:
        return state.pAvx2;
    case RasterPath::SSE2:
        return &Sse2RasterRows();
    case RasterPath::SCALAR:
        break;
    }
    return nullptr;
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
    if (out) ScaleRgbaNearestInto(out, pixels, stride, srcX, srcY, srcWidth, srcHeight, newWidth, newHeight);
    return out;
}

bool ScaleRgbaNearestInto(uint32_t* out, const uint32_t* pixels, int32_t stride, int32_t srcX, int32_t srcY,
                          int32_t srcWidth, int32_t srcHeight, int32_t newWidth, int32_t newHeight)
{
    if (newWidth <= 0 || newHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || !pixels || !out) return false;
    const uint32_t* base = pixels + static_cast<size_t>(srcY) * stride + srcX;
    if (newWidth == srcWidth && newHeight == srcHeight) {
        for (int32_t y = 0; y < newHeight; ++y)
            std::memcpy(out + static_cast<size_t>(y) * newWidth, base + static_cast<size_t>(y) * stride,
                        static_cast<size_t>(newWidth) * 4);
        return true;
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
    return true;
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
    return BilinearPixel(p00, p10, p01, p11, fx, fy);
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
        *dest = MixColour(sample & 0xFFFFFFu, *dest, a) | (std::max(da, a) << 24);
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

    const RgbChoice choice{hasAlpha,          (record.flags & IMAGE_FLAG_COLOR_KEY) != 0,    rotated, invert,
                           smoothRotate,      (params->flags & OBJECT_FLAG_MASKED) != 0};
    const RasterRows* fast = ActiveRows();
    const uint32_t* image = reinterpret_cast<const uint32_t*>(record.pixels);
    if (sameSize) {
        k.src = {record.pixels, srcX, srcY, record.width, static_cast<int32_t>(cutW), static_cast<int32_t>(cutH)};
        DrawRgbAtSize(fast, k, choice);
        return;
    }
    const bool smoothScale = (params->flags & OBJECT_FLAG_SMOOTH_SCALE) != 0;
    std::unique_ptr<uint32_t[]> scaled;
    if (fast) {
        ScaledRows rowsOf(*fast, image, record.width, srcX, srcY, static_cast<int32_t>(cutW), static_cast<int32_t>(cutH),
                          k.w, k.h, smoothScale);
        k.src = {nullptr, 0, 0, k.w, k.w, k.h};
        if (!rotated) {
            // Registered images only: a canvas (and any record outside the image cache) may be drawn into.
            ScaledBoxCache* boxes = record.imageId > CANVAS_IMAGE_ID ? dest.boxes : nullptr;
            ScaledBoxCache::Key key{};
            key.pixels = record.pixels;
            key.imageId = record.imageId;
            key.registeredAt = record.registeredAt;
            key.path = fast;
            key.stride = record.width;
            key.srcX = srcX;
            key.srcY = srcY;
            key.srcW = static_cast<int32_t>(cutW);
            key.srcH = static_cast<int32_t>(cutH);
            key.width = k.w;
            key.height = k.h;
            key.smooth = smoothScale;
            DrawScaledRows(*fast, k, rowsOf, choice, boxes, key);
            return;
        }
        // A turned draw reads the scaled picture anywhere: make all of it.
        scaled.reset(new (std::nothrow) uint32_t[static_cast<size_t>(k.w) * k.h]);
        if (!scaled || !rowsOf.SetColumns(0, k.w)) return;
        for (int32_t j = 0; j < k.h; ++j) rowsOf.Make(j, scaled.get() + static_cast<size_t>(j) * k.w);
    } else if (smoothScale) {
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
    DrawRgbAtSize(fast, k, choice);
}

const uint32_t* ScaledBoxCache::Find(const Key& key)
{
    for (Entry& e : m_entries) {
        if (e.used && e.kept && e.key == key) {
            e.lastUse = ++m_nUse;
            ++m_nHits;
            return e.pixels.get();
        }
    }
    return nullptr;
}

uint32_t* ScaledBoxCache::Keep(const Key& key)
{
    Entry* slot = nullptr;
    for (Entry& e : m_entries)
        if (e.used && e.key == key) slot = &e;
    if (!slot) {
        // Seen once: only the key, so that boxes drawn once (a card on its way) cost no copy.
        slot = &m_entries[0];
        for (Entry& e : m_entries) {
            if (!e.used) {
                slot = &e;
                break;
            }
            if (e.lastUse < slot->lastUse) slot = &e;
        }
        slot->key = key;
        slot->used = true;
        slot->kept = false;
        slot->lastUse = ++m_nUse;
        return nullptr;
    }
    const size_t need = static_cast<size_t>(key.boxW) * static_cast<size_t>(key.boxH);
    if (slot->capacity < need) {
        slot->pixels.reset(new (std::nothrow) uint32_t[need]);
        slot->capacity = slot->pixels ? need : 0;
        if (!slot->pixels) {
            slot->used = false;
            return nullptr;
        }
    }
    slot->kept = true;
    slot->lastUse = ++m_nUse;
    return slot->pixels.get();
}

void ScaledBoxCache::Clear()
{
    for (Entry& e : m_entries)
        e.used = false;
}

bool CanUseRasterPath(RasterPath path)
{
    switch (path) {
    case RasterPath::AVX512:
        return Paths().pAvx512 != nullptr;
    case RasterPath::AVX2:
        return Paths().pAvx2 != nullptr;
    case RasterPath::SSE2:
    case RasterPath::SCALAR:
        break;
    }
    return true;
}

bool SetRasterPath(RasterPath path)
{
    if (!CanUseRasterPath(path)) return false;
    Paths().path.store(path, std::memory_order_relaxed);
    return true;
}

RasterPath GetRasterPath()
{
    return Paths().path.load(std::memory_order_relaxed);
}

RasterPath FastestRasterPath()
{
    return Paths().pAvx512 ? RasterPath::AVX512 : Paths().pAvx2 ? RasterPath::AVX2 : RasterPath::SSE2;
}

void BlendCoverage(const uint8_t* coverage, size_t coverageStride, uint32_t colour, uint32_t* dest, size_t destStride,
                   int32_t w, int32_t h, uint32_t ga, bool full)
{
    if (ActiveRows()) {
        BlendCoverageSse2(coverage, coverageStride, colour, dest, destStride, w, h, ga, full);
        return;
    }
    // The per-pixel rule, BlendRgba's for the colour with the coverage as its alpha.
    colour &= 0xFFFFFFu;
    for (int32_t y = 0; y < h; ++y, coverage += coverageStride, dest += destStride) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = coverage[x];
            if (!c) continue;
            const uint32_t a = full ? c : (c * ga) >> 8;
            const uint32_t da = dest[x] >> 24;
            dest[x] = da != 0 ? MixColour(colour, dest[x], a) | (std::max(da, a) << 24) : colour | (a << 24);
        }
    }
}
