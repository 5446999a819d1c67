#pragma once
// In-memory images for picture and animation tests: 32-bit records with frames stacked vertically and an
// optional delay table, owned by the holder (never by the paint module's cache).

#include <cstdint>
#include <vector>

#include "engine/image/CImageRef.h"
#include "engine/image/ImageRecord.h"

namespace enginebench {

class TestFrames {
public:
    // Frames of w x h, every pixel the colour (B, G, R, A bytes) and alpha; delays of 0 mean no delay table.
    TestFrames(uint32_t imageId, uint16_t w, uint16_t h, uint16_t frames, uint32_t delay, uint8_t alpha = 255)
        : m_pixels(static_cast<size_t>(w) * h * frames * 4, 0), m_delays(frames, delay)
    {
        for (size_t i = 3; i < m_pixels.size(); i += 4)
            m_pixels[i] = alpha;
        m_record.imageId = imageId;
        m_record.width = w;
        m_record.height = h;
        m_record.pixels = m_pixels.data();
        m_record.pixelBytes = static_cast<uint32_t>(m_pixels.size());
        m_record.colorKey = IMAGE_DEFAULT_COLOR_KEY;
        m_record.frameCount = frames;
        m_record.framesPerRow = 1;
        if (delay) {
            m_record.flags |= IMAGE_FLAG_FRAME_DELAYS;
            m_record.frameDelays = m_delays.data();
        }
    }
    TestFrames(const TestFrames&) = delete;
    TestFrames& operator=(const TestFrames&) = delete;

    ImageRefState State(uint32_t frame = 0)
    {
        ImageRefState s{};
        s.imageId = m_record.imageId;
        s.record = &m_record;
        s.width = m_record.width;
        s.height = m_record.height;
        s.frame = frame;
        s.matteColor = IMAGE_DEFAULT_COLOR_KEY;
        return s;
    }
    ImageRecord* Record() { return &m_record; }
    std::vector<uint32_t>& Delays() { return m_delays; }

private:
    std::vector<uint8_t> m_pixels;
    std::vector<uint32_t> m_delays;
    ImageRecord m_record{};
};

} // namespace enginebench
