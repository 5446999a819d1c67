#pragma once
// ".pps", the engine's own image file: frames of 32-bit pixels with alpha or palette indices (optionally with
// alpha), frame delays and a hot spot; every frame coded raw, run-length, zlib or the smaller of the two,
// optionally as the XOR difference from the frame before. All integers little-endian.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/image/ImageRecord.h"

struct PpsHeader {
    char magic[3];  // "pps"
    uint8_t method;
    uint32_t flags;  // the image record's flags
    uint16_t frameCount;
    uint16_t width;   // of one frame
    uint16_t height;  // of one frame
    uint16_t reserved1;
    uint32_t colorKey;
    uint32_t pixelBytes;  // decoded bytes of all frames
    uint32_t fileSize;
    uint16_t paletteCount;
    uint16_t reserved2;
};
static_assert(sizeof(PpsHeader) == 32);
static_assert(offsetof(PpsHeader, flags) == 4 && offsetof(PpsHeader, frameCount) == 8);
static_assert(offsetof(PpsHeader, colorKey) == 16 && offsetof(PpsHeader, fileSize) == 24);
static_assert(offsetof(PpsHeader, paletteCount) == 28);

struct PpsFrameRecord {
    uint32_t frameFlags;
    uint32_t delay;  // ms
    uint32_t sizeA;
    uint32_t sizeB;
    uint32_t frameBytes;  // decoded bytes of this frame
};
static_assert(sizeof(PpsFrameRecord) == 20);

constexpr uint32_t PPS_HEADER_SIZE = 32;
constexpr uint32_t PPS_PALETTE_BLOCK_SIZE = 32;
constexpr uint32_t PPS_FRAME_RECORD_SIZE = 20;

constexpr uint8_t PPS_METHOD_RAW = 1;
constexpr uint8_t PPS_METHOD_RLE = 3;
constexpr uint8_t PPS_METHOD_RLE_ZLIB = 4;
constexpr uint8_t PPS_METHOD_ZLIB = 5;
constexpr uint8_t PPS_METHOD_BEST = 6;

constexpr uint32_t PPS_FRAME_PALETTED = 0x01;
constexpr uint32_t PPS_FRAME_ALPHA = 0x04;
constexpr uint32_t PPS_FRAME_RLE = 0x10;
constexpr uint32_t PPS_FRAME_ZLIB = 0x20;
constexpr uint32_t PPS_FRAME_DELTA = 0x40;

// The longest run-length segment, in units.
constexpr uint32_t PPS_RLE_MAX_SEGMENT = 0x3FFF;

// The whole file in a new[] block the caller deletes (its length is the header's file size, also given in
// *outSize when asked). paletteBlock gives the 32 bytes stored for images with IMAGE_FLAG_PPS_PALETTE_BLOCK.
// Null when the image's pixel buffer does not hold its frames.
uint8_t* EncodePpsImage(const ImageRecord* image, const uint8_t* paletteBlock, uint8_t method,
                        uint32_t* outSize = nullptr);

// Where each frame of a file lies, as ReadPpsImage found it.
struct PpsLayout {
    struct Frame {
        PpsFrameRecord record;  // its kind set from the image's flags
        uint32_t offset = 0;    // of its first plane in the file
    };
    uint8_t method = 0;
    std::vector<Frame> frames;
};

// The first half of DecodePpsImage: checks the whole file as it does and fills every field of `out` but the
// pixels, which are allocated and not written; the frames' places go into `layout`. Answers the pixel bytes, or
// 0 (out zeroed) for a file DecodePpsImage refuses before it decodes a plane.
uint32_t ReadPpsImage(const uint8_t* file, uint32_t size, ImageRecord* out, PpsLayout* layout);
// The second half: writes every pixel of the image from the file ReadPpsImage read. False for a damaged plane,
// the pixels then zeroed; the record stays the caller's to free.
bool DecodePpsFrames(const uint8_t* file, const PpsLayout& layout, const ImageRecord& image);

// Decodes `size` bytes of a file into `out` (which it owns from then on; the id, frames per row and times are
// the caller's). Answers the total pixel bytes, or 0 when the block is not a whole, consistent ".pps" file:
// wrong magic, a header or frame that reaches past the data, sizes that disagree with the frame's shape, a
// palette of more than 256 entries or a damaged zlib plane. On failure `out` is left zeroed.
uint32_t DecodePpsImage(const uint8_t* file, uint32_t size, ImageRecord* out);

// Writes the block's first file-size bytes to the path when it starts with "pps"; 0 and nothing written
// otherwise.
int SavePpsFile(const uint8_t* file, const char* path);
