#pragma once
// One decoded image: frames of equal size in one pixel buffer, an optional palette and frame delay table, a
// colour key and a hot spot. In memory only. A record owns its pixels (new uint8_t[]), its palette
// (new uint8_t[], when IMAGE_FLAG_PALETTED or IMAGE_FLAG_PPS_PALETTE_BLOCK) and its delays (new uint32_t[], when
// IMAGE_FLAG_FRAME_DELAYS).
//
// Pixel formats: 32-bit B, G, R, A (IMAGE_FLAG_PALETTED clear); 8-bit palette index (PALETTED); index then
// alpha, 2 bytes (PALETTED | ALPHA). Frames are stacked vertically when framesPerRow is 1; with n > 1 they lie
// in a grid n frames wide.

#include <cstddef>
#include <cstdint>

// The own surface of a canvas; never in the image cache, whose ids start at 2.
constexpr uint32_t CANVAS_IMAGE_ID = 1;

constexpr uint32_t IMAGE_FLAG_COLOR_KEY = 0x1;
constexpr uint32_t IMAGE_FLAG_PPS_PALETTE_BLOCK = 0x2; // a ".pps" kind the paint module refuses
constexpr uint32_t IMAGE_FLAG_PALETTED = 0x4;
constexpr uint32_t IMAGE_FLAG_ALPHA = 0x8;
constexpr uint32_t IMAGE_FLAG_FRAME_DELAYS = 0x10;
constexpr uint32_t IMAGE_FLAG_HOT_SPOT = 0x20;
constexpr uint32_t IMAGE_FLAG_CHANGED = 0x200;

// The transparent index of a paletted image without one: no index matches it.
constexpr uint32_t IMAGE_NO_TRANSPARENT_INDEX = 256;
constexpr uint32_t IMAGE_DEFAULT_COLOR_KEY = 0xff00ff;
constexpr uint32_t IMAGE_MAX_PALETTE = 256;

struct ImageRecord {
    uint32_t imageId; // 0 = not registered
    uint16_t width;   // of one frame
    uint16_t height;  // of one frame
    uint8_t* pixels;
    uint32_t pixelBytes;
    uint32_t colorKey;   // COLORREF for 32-bit images; the transparent index for paletted ones
    uint16_t frameCount; // at least 1
    uint32_t flags;
    uint8_t* palette;      // paletteCount entries of red, green, blue
    uint16_t paletteCount; // at most 256
    uint32_t* frameDelays; // ms per frame
    int16_t hotSpotX;
    int16_t hotSpotY;
    int32_t framesPerRow;
    uint32_t registeredAt; // engine ms at which the record entered the cache
};

// Bytes of one pixel: 4 without a palette; with one, 2 when IMAGE_FLAG_ALPHA is set, else 1.
uint32_t ImageBytesPerPixel(const ImageRecord& record);
// Element index of pixel (x, y) of a frame under the record's frame layout, or -1 when it lies outside the
// frame or the pixel buffer.
int64_t ImagePixelIndex(const ImageRecord& record, uint32_t frame, int32_t x, int32_t y);

// One frame copied into a new 32-bit single-frame record (id 0, no palette, no delays). A source that is not
// 32-bit, or whose buffer does not hold the frame, gives a record without pixels.
ImageRecord CutImageFrame(const ImageRecord& record, uint32_t frame);
// Frees what the record owns and zeroes every field; a null record is ignored.
void FreeImageRecord(ImageRecord* record);
// Frees the destination, then makes it a copy with its own palette and delays, and its own pixels when
// withPixels is set (else none). The copy has frames per row 1 and is not registered.
void CopyImageRecord(const ImageRecord* source, ImageRecord* destination, bool withPixels);
