#pragma once
// In-memory images registered with a resource module as engine image files (name.pps), as packs and loose files
// would bring them.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/ImageRecord.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"

namespace testimages {

// frames of w x h stacked top to bottom, as 0xAARRGGBB words; the hot spot moves the caps of stretched drawing;
// delays, when given, are the frames' delays in ms; without alpha the alpha bytes are not read (opaque images).
inline void RegisterImageFrames(ResourceModule* resources, const char* name, uint16_t w, uint16_t h, uint16_t frames,
                                const std::vector<uint32_t>& argb, int16_t hotSpotX = 0, int16_t hotSpotY = 0,
                                std::vector<uint32_t> delays = {}, bool alpha = true)
{
    if (!resources) return;
    ImageRecord record{};
    record.width = w;
    record.height = h;
    record.frameCount = frames;
    record.framesPerRow = 1;
    std::vector<uint32_t> pixels(argb);
    pixels.resize(static_cast<size_t>(w) * h * frames, 0);
    record.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    record.pixelBytes = static_cast<uint32_t>(pixels.size() * 4);
    record.colorKey = IMAGE_DEFAULT_COLOR_KEY;
    record.flags = alpha ? IMAGE_FLAG_ALPHA : 0;
    record.hotSpotX = hotSpotX;
    record.hotSpotY = hotSpotY;
    if (!delays.empty()) {
        delays.resize(frames, delays.back());
        record.flags |= IMAGE_FLAG_FRAME_DELAYS;
        record.frameDelays = delays.data();
    }
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> file(EncodePpsImage(&record, nullptr, PPS_METHOD_RAW, &size));
    if (!file) return;
    uint8_t* block = AllocResourceData(size);
    std::memcpy(block, file.get(), size);
    resources->AddBuffer(nullptr, (std::string(name) + ".pps").c_str(), block, size);
}

} // namespace testimages
