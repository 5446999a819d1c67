/*
 * Locates, cuts, copies and frees decoded image pixels. ImagePixelIndex turns a frame and position
 * into a buffer index, and CutImageFrame takes its bounds from it. Pixels may still be decoding on
 * another thread, so reading goes through ImagePixelsReady and freeing through ForgetImagePixels,
 * either of which may block.
 */
#include "engine/image/ImageRecord.h"

#include <algorithm>
#include <cstring>

#include "engine/image/DeferredPixels.h"

uint32_t ImageBytesPerPixel(const ImageRecord& record)
{
    // Pixel queries take a record with a palette as paletted, whatever its flags say.
    if (!record.palette) return 4;
    return (record.flags & IMAGE_FLAG_ALPHA) ? 2 : 1;
}

// The index counts pixels, not bytes; a caller multiplies it by the bytes per pixel.
int64_t ImagePixelIndex(const ImageRecord& record, uint32_t frame, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= record.width || y >= record.height) return -1;
    if (record.frameCount == 0 || frame >= record.frameCount) return -1;
    // A picture whose pixels could not be decoded has none to read.
    if (!ImagePixelsReady(record.pixels)) return -1;
    int64_t w = record.width, h = record.height;
    int64_t index;
    if (record.framesPerRow > 1) {
        int64_t n = record.framesPerRow;
        // Full rows of the grid come first, then the frames to the left. With n 3, w 10, h 5,
        // frame 4 and pixel (2, 1): (1 * 5 + 1) * 3 + 1 = 19, and 19 * 10 + 2 = 192.
        index = ((static_cast<int64_t>(frame / n) * h + y) * n + frame % n) * w + x;
    } else {
        index = (h * frame + y) * w + x;
    }
    // Counts through the pixel's last byte: index 192 at 4 bytes a pixel needs a buffer of 772.
    uint64_t end = static_cast<uint64_t>(index + 1) * ImageBytesPerPixel(record);
    if (!record.pixels || end > record.pixelBytes) return -1;
    return index;
}

ImageRecord CutImageFrame(const ImageRecord& record, uint32_t frame)
{
    ImageRecord out{};
    out.width = record.width;
    out.height = record.height;
    out.colorKey = record.colorKey;
    out.hotSpotX = record.hotSpotX;
    out.hotSpotY = record.hotSpotY;
    out.flags = record.flags & ~IMAGE_FLAG_FRAME_DELAYS;
    out.frameCount = 1;
    out.framesPerRow = 1;
    if (ImageBytesPerPixel(record) != 4 || record.width == 0 || record.height == 0) return out;
    // The frame's last pixel must lie inside the buffer; rows in between then do too.
    if (ImagePixelIndex(record, frame, 0, 0) < 0 ||
        ImagePixelIndex(record, frame, record.width - 1, record.height - 1) < 0)
        return out;
    uint32_t rowBytes = static_cast<uint32_t>(record.width) * 4;
    // Cannot overflow 32 bits: the frame passed the check against pixelBytes, itself a 32-bit
    // count.
    out.pixelBytes = rowBytes * record.height;
    out.pixels = new uint8_t[out.pixelBytes];
    for (int32_t y = 0; y < record.height; ++y) {
        int64_t from = ImagePixelIndex(record, frame, 0, y);
        std::memcpy(out.pixels + static_cast<size_t>(y) * rowBytes, record.pixels + from * 4, rowBytes);
    }
    return out;
}

void FreeImageRecord(ImageRecord* record)
{
    if (!record) return;
    // Must come before the delete, or a decode on a worker could write into freed memory.
    ForgetImagePixels(record->pixels);
    if ((record->flags & IMAGE_FLAG_FRAME_DELAYS) && record->frameDelays) delete[] record->frameDelays;
    if ((record->flags & (IMAGE_FLAG_PALETTED | IMAGE_FLAG_PPS_PALETTE_BLOCK)) && record->palette)
        delete[] record->palette;
    delete[] record->pixels;
    *record = ImageRecord{};
}

void CopyImageRecord(const ImageRecord* source, ImageRecord* destination, bool withPixels)
{
    // Copying a record onto itself would free the source first.
    if (!source || !destination || source == destination) return;
    FreeImageRecord(destination);
    *destination = *source;
    // The assignment shared the source's pointers; without these resets both records would free
    // the same buffers.
    destination->frameDelays = nullptr;
    destination->palette = nullptr;
    destination->pixels = nullptr;
    if ((source->flags & IMAGE_FLAG_FRAME_DELAYS) && source->frameDelays && source->frameCount) {
        destination->frameDelays = new uint32_t[source->frameCount];
        std::copy(source->frameDelays, source->frameDelays + source->frameCount, destination->frameDelays);
    }
    if ((source->flags & IMAGE_FLAG_PALETTED) && source->palette && source->paletteCount) {
        destination->palette = new uint8_t[static_cast<size_t>(source->paletteCount) * 3];
        std::memcpy(destination->palette, source->palette, static_cast<size_t>(source->paletteCount) * 3);
    }
    // May run a decode or wait for one; a failed decode yields a copy without pixels.
    if (withPixels && source->pixels && source->pixelBytes && ImagePixelsReady(source->pixels)) {
        destination->pixels = new uint8_t[source->pixelBytes];
        std::memcpy(destination->pixels, source->pixels, source->pixelBytes);
    } else {
        destination->pixelBytes = 0;
    }
    destination->framesPerRow = 1;
    destination->registeredAt = 0;
}
