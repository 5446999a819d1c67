#pragma once
// Image records built in tests, owning their buffers the way decoded records do.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/image/ImageRecord.h"

namespace testimages {

// A record whose buffers come from new[], freed with FreeImageRecord (OwnedImage does it).
class OwnedImage {
public:
    OwnedImage() = default;
    ~OwnedImage() { FreeImageRecord(&m_record); }
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    ImageRecord& operator*() { return m_record; }
    ImageRecord* operator->() { return &m_record; }
    ImageRecord* get() { return &m_record; }

private:
    ImageRecord m_record{};
};

// 32-bit frames of width x height from BGRA words (0xAARRGGBB), frames stacked.
inline void MakeRgba(ImageRecord* r, uint16_t width, uint16_t height, const std::vector<uint32_t>& pixels,
                     uint32_t flags = 0, uint16_t frames = 1)
{
    *r = ImageRecord{};
    r->width = width;
    r->height = height;
    r->frameCount = frames;
    r->framesPerRow = 1;
    r->flags = flags;
    r->pixelBytes = static_cast<uint32_t>(pixels.size() * 4);
    r->pixels = new uint8_t[r->pixelBytes];
    std::memcpy(r->pixels, pixels.data(), r->pixelBytes);
}

// Paletted frames: index bytes, or index and alpha pairs when flags has IMAGE_FLAG_ALPHA.
inline void MakeIndexed(ImageRecord* r, uint16_t width, uint16_t height, const std::vector<uint8_t>& bytes,
                        const std::vector<uint8_t>& palette, uint32_t flags, uint32_t key, uint16_t frames = 1)
{
    *r = ImageRecord{};
    r->width = width;
    r->height = height;
    r->frameCount = frames;
    r->framesPerRow = 1;
    r->flags = flags | IMAGE_FLAG_PALETTED;
    r->colorKey = key;
    r->pixelBytes = static_cast<uint32_t>(bytes.size());
    r->pixels = new uint8_t[bytes.size()];
    std::memcpy(r->pixels, bytes.data(), bytes.size());
    r->paletteCount = static_cast<uint16_t>(palette.size() / 3);
    r->palette = new uint8_t[palette.size() ? palette.size() : 1];
    if (!palette.empty()) std::memcpy(r->palette, palette.data(), palette.size());
}

inline void SetDelays(ImageRecord* r, const std::vector<uint32_t>& delays)
{
    r->flags |= IMAGE_FLAG_FRAME_DELAYS;
    r->frameDelays = new uint32_t[delays.size()];
    std::memcpy(r->frameDelays, delays.data(), delays.size() * 4);
}

}  // namespace testimages
