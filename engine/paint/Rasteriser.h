#pragma once
// The software rasteriser: draws one sprite (a rectangle of one frame of an image record) into a 32-bit
// buffer with the object's position, angle, size, clip rectangle, global alpha, matte colour and drawing
// flags. Plain code over memory, no state between calls. Per-pixel work is integer: 10-bit fixed point for
// nearest scaling and rotation, 16.16 for the bilinear samplers.

#include <cstddef>
#include <cstdint>

#include "engine/image/ImageRecord.h"
#include "platform/base/Types.h"

// A destination: width x height pixels of bytes blue, green, red, alpha. Rows are `stride` pixels apart, or
// width pixels when stride is 0 (a stride below the width is taken as the width).
struct RasterTarget {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride = 0;

    size_t RowPixels() const { return static_cast<size_t>(stride > width ? stride : width); }
};

// What the rasteriser reads of a draw record. Sixteen words: the angle takes two.
struct DrawParams {
    double angle;     // degrees, counter-clockwise on screen
    int32_t screenX;  // centre of the object on the destination
    int32_t screenY;
    int32_t reserved1;
    int32_t sceneX;  // position truncated, in the coordinates of the clip rectangle
    int32_t sceneY;
    int32_t reserved2;
    int32_t width;  // size to draw
    int32_t height;
    int32_t radius;  // half the diagonal; filled in when a rotated placement needs it
    uint32_t flags;  // object flags
    int32_t clipLeft;
    int32_t clipTop;
    int32_t clipRight;
    int32_t clipBottom;
};
static_assert(sizeof(DrawParams) == 64);

// The matte colour that means none: the sprite is blended with the destination.
constexpr uint32_t RASTER_NO_MATTE = 0xff00ff;

// Half the diagonal of a width x height box, truncated; 0 unless both are above 0.
int32_t SpriteRadius(int32_t width, int32_t height);

// Angle 0: the width x height box centred on the screen centre. Otherwise the square of side 2 x radius
// (the radius computed and stored first when it is below 1).
RECT GetSpriteBounds(DrawParams* params);
// The object's clip rectangle on the destination, intersected with the destination.
RECT GetSpriteClip(const RasterTarget& dest, const DrawParams& params);

// Nearest-neighbour copy of a source rectangle to newWidth x newHeight 32-bit pixels (stride in pixels).
// A new[] buffer the caller deletes; null when either new size is 0 or the rectangle is empty.
uint32_t* ScaleRgbaNearest(const uint32_t* pixels, int32_t stride, int32_t srcX, int32_t srcY, int32_t srcWidth,
                           int32_t srcHeight, int32_t newWidth, int32_t newHeight);
// The same into out, newWidth x newHeight pixels of the caller's; false (out untouched) for the cases above.
bool ScaleRgbaNearestInto(uint32_t* out, const uint32_t* pixels, int32_t stride, int32_t srcX, int32_t srcY,
                          int32_t srcWidth, int32_t srcHeight, int32_t newWidth, int32_t newHeight);
// The same for palette indices, 1 byte a pixel, or index and alpha pairs when flags has IMAGE_FLAG_ALPHA.
uint8_t* ScaleIndexedNearest(const uint8_t* pixels, int32_t stride, int32_t srcX, int32_t srcY, int32_t srcWidth,
                             int32_t srcHeight, int32_t newWidth, int32_t newHeight, uint32_t flags);

// Bilinear sample of the 2 x 2 block whose top-left pixel is p00; fx and fy are 0..255.
uint32_t SampleRgbaBilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy);
// The pixel at (x, y) of a width x height buffer, the coordinates clamped into it; a clamped sample gets
// alpha 0.
uint32_t SampleRgbaClamped(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x,
                           int32_t y);
// The nearest pixel for border positions of the smooth rotation; alpha 0 when clamped.
uint32_t SampleRgbaEdge(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t x, int32_t y);
// The smooth rotation blend of one sample into one destination pixel; globalAlpha255 is 0..255.
void BlendRgbaPixel(uint32_t* dest, uint32_t sample, uint32_t globalAlpha255);

// The instruction sets the rasteriser's inner loops are built for. Every path draws the same pixels; the
// scalar one is the per-pixel rule itself, kept as the reference the others are tested against. AVX512 is
// the AVX2 loops with the plain copy in AVX-512 stores.
enum class RasterPath { SCALAR, SSE2, AVX2, AVX512 };

// AVX2 and AVX512 only where the processor runs them.
bool CanUseRasterPath(RasterPath path);
// For tests and benchmarks: every later draw in the process takes this path. False, and nothing changes,
// when the machine cannot run it.
bool SetRasterPath(RasterPath path);
RasterPath GetRasterPath();
// The path a process starts with: the widest the machine runs.
RasterPath FastestRasterPath();

// A glyph's coverage (w x h bytes, rows coverageStride apart) in one colour (0x00RRGGBB) over pixels (rows
// destStride apart), as the alpha blend draws an image of that colour with the coverage as its alpha: the text
// renderer's blend (CoverageBlend) in this process's row loops.
void BlendCoverage(const uint8_t* coverage, size_t coverageStride, uint32_t colour, uint32_t* dest, size_t destStride,
                   int32_t w, int32_t h, uint32_t ga, bool full);

// Draws. srcY already includes the frame's offset (height x frame). An alpha of 0 or less draws nothing,
// 1 or more is opaque.
void RasterizeSprite(const RasterTarget& dest, DrawParams* params, const ImageRecord& record, int32_t srcX,
                     int32_t srcY, int32_t srcWidth, int32_t srcHeight, double alpha, uint32_t matte);
