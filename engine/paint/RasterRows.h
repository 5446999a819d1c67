#pragma once
// The inner loops of the rasteriser over 32-bit pixels, one table per instruction set: SSE2 everywhere on
// x86-64, AVX2 where the processor has it. Every entry writes exactly the pixels the per-pixel rule of the
// rasteriser writes; the rasteriser walks placement, clipping and source rectangles and hands these loops
// plain runs of pixels. Strides are in pixels. Internal to engine/paint.

#include <cstddef>
#include <cstdint>
#include <cstring>

struct RasterRows {
    // The normal blend (no matte) of a w x h box of pixels with alpha: pixels of alpha 0 are left alone;
    // a' is the source alpha when full, else source alpha x ga >> 8.
    void (*BlendRgba)(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h,
                      uint32_t ga, bool full);
    // Every pixel whose alpha byte is not 0 is copied whole.
    void (*CopyKeyed)(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h);
    void (*Copy)(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h);
    // The smooth rotation blend of n samples: a = sample alpha x ga >> 8, every sample drawn.
    void (*BlendSmooth)(const uint32_t* s, uint32_t* d, int32_t n, uint32_t ga);
    // out[i] = row[cols[i]], the columns rising; readable pixels may be read from row on.
    void (*Gather)(const uint32_t* row, int32_t readable, const int32_t* cols, uint32_t* out, int32_t n);
    // Bilinear samples along one row: out[i] blends the 2 x 2 block whose top-left pixel is top[cols[i]]
    // (the second row stride pixels below) with fx = fx4[i] & 0xFF and fy.
    void (*BilinearRow)(const uint32_t* top, size_t stride, const int32_t* cols, const uint64_t* fx4, uint32_t fy,
                        uint32_t* out, int32_t n);
    // Nearest samples along a turned line: pixel i is src[(cy - (B >> 10)) x stride + (A >> 10) + cx] with
    // A = a + i x da and B = b + i x db; every sample lies inside the source.
    void (*RotateNearest)(const uint32_t* src, size_t stride, int32_t cx, int32_t cy, int32_t a, int32_t da,
                          int32_t b, int32_t db, uint32_t* out, int32_t n);
    // Bilinear samples along a turned line in 16.16: with X = x + i x dx and Y = y + i x dy, the block at
    // (X >> 16, Y >> 16) with the fractions (X >> 8) & 0xFF and (Y >> 8) & 0xFF; every block lies inside.
    void (*RotateBilinear)(const uint32_t* src, size_t stride, int32_t x, int32_t dx, int32_t y, int32_t dy,
                           uint32_t* out, int32_t n);
};

// The boxes the vector copies leave to the library's copy, which knows the caches: rows that follow each
// other without a gap (one copy of the whole), and rows of 512 pixels or more. False, and nothing copied,
// for any other box.
inline bool CopyWithLibrary(const uint32_t* s, size_t sStride, uint32_t* d, size_t dStride, int32_t w, int32_t h)
{
    if (sStride == dStride && sStride == static_cast<size_t>(w)) {
        std::memcpy(d, s, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        return true;
    }
    if (w < 512) return false;
    for (int32_t y = 0; y < h; ++y, s += sStride, d += dStride) std::memcpy(d, s, static_cast<size_t>(w) * 4);
    return true;
}

// A glyph's coverage (w x h bytes) in one colour (0x00RRGGBB) by BlendRgba's rule, the colour with the coverage
// as its alpha: four pixels at a time, a row's last ones among four too; every x86-64 processor runs it.
void BlendCoverageSse2(const uint8_t* c, size_t cStride, uint32_t colour, uint32_t* d, size_t dStride, int32_t w,
                       int32_t h, uint32_t ga, bool full);
const RasterRows& Sse2RasterRows();
// Null when the processor (or the system) cannot run AVX2.
const RasterRows* Avx2RasterRows();
using RasterCopy = decltype(RasterRows::Copy);
// The plain copy in AVX-512 stores; null when the processor (or the system) cannot run them.
RasterCopy Avx512Copy();
// The AVX2 loops with that copy; null without either.
const RasterRows* Avx512RasterRows();

// The bilinear rule on one 2 x 2 block: weights w11 = fx fy >> 8, w10 = fx - w11, w01 = fy - w11,
// w00 = 256 - fx - fy + w11, two channels to a multiplication.
inline uint32_t BilinearPixel(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy)
{
    uint32_t w11 = (fx * fy) >> 8;
    uint32_t w10 = fx - w11;
    uint32_t w01 = fy - w11;
    uint32_t w00 = 256 - fx - fy + w11;
    constexpr uint32_t M = 0x00FF00FFu;
    uint32_t rb = ((p00 & M) * w00 + (p10 & M) * w10 + (p01 & M) * w01 + (p11 & M) * w11) >> 8;
    uint32_t ga =
        (((p00 >> 8) & M) * w00 + ((p10 >> 8) & M) * w10 + ((p01 >> 8) & M) * w01 + ((p11 >> 8) & M) * w11) >> 8;
    return (rb & M) | ((ga & M) << 8);
}

// The colour bytes (0x00RRGGBB) of (S a + D (255 - a)) >> 8.
inline uint32_t MixColour(uint32_t s, uint32_t d, uint32_t a)
{
    uint32_t na = 255 - a;
    uint32_t rb = (((s & 0xFF00FFu) * a + (d & 0xFF00FFu) * na) >> 8) & 0xFF00FFu;
    uint32_t g = (((s & 0xFF00u) * a + (d & 0xFF00u) * na) >> 8) & 0xFF00u;
    return rb | g;
}
