#pragma once
// The software rasteriser: draws one sprite (a rectangle of one frame of an image record) into a 32-bit
// buffer with the object's position, angle, size, clip rectangle, global alpha, matte colour and drawing
// flags. Plain code over memory, with no state between calls but what a destination's box cache keeps.
// Per-pixel work is integer: 10-bit fixed point for nearest scaling and rotation, 16.16 for the bilinear
// samplers.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/image/ImageRecord.h"
#include "platform/base/Types.h"

class ScaledBoxCache;

// A destination: width x height pixels of bytes blue, green, red, alpha. Rows are `stride` pixels apart, or
// width pixels when stride is 0 (a stride below the width is taken as the width). With boxes, opaque scaled
// draws of registered images keep what they made there for the same draw again.
struct RasterTarget {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride = 0;
    ScaledBoxCache* boxes = nullptr;

    size_t RowPixels() const { return static_cast<size_t>(stride > width ? stride : width); }
};

// The last few boxes of opaque pictures scaled to a drawn size, as the draws made them: a sign pulsing in front
// of a scaled table redraws the same small box of the table at every step, and a copy of it costs a fraction of
// scaling it again from a picture long out of the caches. Only registered images are kept (their pixels do not
// change once registered, and their ids are not reused while the module lives); whoever frees an image record
// clears the cache first, so a new image at the same address is never taken for the old one.
class ScaledBoxCache {
public:
    struct Key {
        const uint8_t* pixels;
        uint32_t imageId;
        uint32_t registeredAt;
        const void* path;                                      // the row loops that made it
        int32_t stride, srcX, srcY, srcW, srcH, width, height; // the source rectangle and the drawn size
        int32_t boxX, boxY, boxW, boxH;                        // the box, from the drawn picture's corner
        bool smooth;
        bool operator==(const Key&) const = default;
    };
    // Boxes larger than this many pixels are made each time (the two side seats' signs share one dirty
    // rectangle across the table, 680 x 28 at 1280 x 1024).
    static constexpr int32_t MAX_BOX_PIXELS = 32768;
    static constexpr size_t ENTRIES = 8;

    // The kept pixels of the box, boxW a row, or null.
    const uint32_t* Find(const Key& key);
    // For a box just made: the first time only its key is noted (in the place of the entry used longest ago)
    // and null answered; the second time, room for its pixels. Null too when there is no memory.
    uint32_t* Keep(const Key& key);
    void Clear();
    size_t Hits() const { return m_nHits; }

private:
    struct Entry {
        Key key{};
        bool used = false;
        bool kept = false; // the pixels are the box's; else only its key was seen
        uint64_t lastUse = 0;
        std::unique_ptr<uint32_t[]> pixels;
        size_t capacity = 0;
    };
    Entry m_entries[ENTRIES];
    uint64_t m_nUse = 0;
    size_t m_nHits = 0;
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
