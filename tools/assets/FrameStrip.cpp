/*
 * Draws frames through cairo onto one tall surface and turns that surface into file bytes.
 * OpenFrame hands out a drawing context for one frame, and the encoders then read the whole strip.
 * The engine and BMP encoders go through Pixels, which undoes cairo's premultiplied alpha, while
 * PNG is written by cairo itself and ICO wraps that PNG. Delay and hot spot affect only the engine
 * format, so they must be set before EncodePps.
 */
#include "tools/assets/FrameStrip.h"

#include <cairo.h>
#include <cstring>
#include <memory>

#include "engine/image/ImageRecord.h"
#include "engine/image/PpsImage.h"
#include "tools/assets/LittleEndian.h"

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

FrameStrip::FrameStrip(int width, int height, int frames)
    : m_nWidth(width), m_nHeight(height), m_nFrames(frames),
      m_pSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height * frames))
{
}

FrameStrip::~FrameStrip()
{
    cairo_surface_destroy(m_pSurface);
}

cairo_t* FrameStrip::OpenFrame(int frame)
{
    cairo_t* cr = cairo_create(m_pSurface);
    // The move comes before the rectangle, so the clip is given in frame coordinates. With frames
    // 32 high, frame 2 starts at row 64 of the surface.
    cairo_translate(cr, 0, static_cast<double>(frame) * m_nHeight);
    cairo_rectangle(cr, 0, 0, m_nWidth, m_nHeight);
    cairo_clip(cr);
    return cr;
}

std::vector<uint32_t> FrameStrip::Pixels() const
{
    // Cairo may hold back drawing, so it has to be flushed before the pixel memory is read
    // directly.
    cairo_surface_flush(m_pSurface);
    const int stride = cairo_image_surface_get_stride(m_pSurface);
    const uint8_t* data = cairo_image_surface_get_data(m_pSurface);
    const int rows = m_nHeight * m_nFrames;
    std::vector<uint32_t> out(static_cast<size_t>(m_nWidth) * rows);
    for (int y = 0; y < rows; ++y) {
        // The stride is in bytes and may exceed four times the width, so each row is found from it
        // and the result is packed without gaps.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < m_nWidth; ++x) {
            // cairo keeps premultiplied 0xAARRGGBB; the engine wants the colour itself beside its alpha.
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint32_t value = 0;
            if (a == 255) {
                value = p;
            } else if (a != 0) {
                // Dividing by alpha restores the colour, and adding a / 2 rounds to nearest. With
                // alpha 128 a stored 64 gives (64 * 255 + 64) / 128 = 128. Alpha 0 is handled
                // apart because it would divide by zero; such pixels become 0.
                auto un = [a](uint32_t c) { return (c * 255 + a / 2) / a; };
                value = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
            }
            out[static_cast<size_t>(y) * m_nWidth + x] = value;
        }
    }
    return out;
}

std::vector<uint8_t> FrameStrip::EncodePps() const
{
    std::vector<uint32_t> pixels = Pixels();
    // One pixel below full alpha is enough to mark the whole strip as having alpha.
    bool opaque = true;
    for (uint32_t p : pixels)
        if ((p >> 24) != 0xFF) opaque = false;
    // One delay for each frame, all equal. Like the pixels, this vector is only pointed to by the
    // record, so both must live until the encoder has returned.
    std::vector<uint32_t> delays(static_cast<size_t>(m_nFrames), m_nDelay);
    ImageRecord record{};
    // Width and height describe a single frame; the frame count and one frame per row tell that
    // the frames are stacked.
    record.width = static_cast<uint16_t>(m_nWidth);
    record.height = static_cast<uint16_t>(m_nHeight);
    record.frameCount = static_cast<uint16_t>(m_nFrames);
    record.framesPerRow = 1;
    record.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    record.pixelBytes = static_cast<uint32_t>(pixels.size() * 4);
    record.colorKey = IMAGE_DEFAULT_COLOR_KEY;
    if (!opaque) record.flags |= IMAGE_FLAG_ALPHA;
    if (m_nHotX || m_nHotY) {
        record.flags |= IMAGE_FLAG_HOT_SPOT;
        record.hotSpotX = static_cast<int16_t>(m_nHotX);
        record.hotSpotY = static_cast<int16_t>(m_nHotY);
    }
    if (m_nDelay) {
        record.flags |= IMAGE_FLAG_FRAME_DELAYS;
        record.frameDelays = delays.data();
    }
    uint32_t size = 0;
    // The encoder returns an array that this function owns and frees after copying it; a null
    // result becomes an empty vector.
    std::unique_ptr<uint8_t[]> file(EncodePpsImage(&record, nullptr, PPS_METHOD_BEST, &size));
    if (!file) return {};
    return std::vector<uint8_t>(file.get(), file.get() + size);
}

std::vector<uint8_t> FrameStrip::EncodePng() const
{
    std::vector<uint8_t> out;
    cairo_surface_flush(m_pSurface);
    if (cairo_surface_write_to_png_stream(m_pSurface, AppendBytes, &out) != CAIRO_STATUS_SUCCESS) return {};
    return out;
}

std::vector<uint8_t> FrameStrip::EncodeBmp() const
{
    const std::vector<uint32_t> pixels = Pixels();
    const int rows = m_nHeight * m_nFrames;
    // BMP rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes and takes 16.
    const uint32_t stride = (static_cast<uint32_t>(m_nWidth) * 3 + 3) & ~3u;
    const uint32_t imageBytes = stride * static_cast<uint32_t>(rows);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header.
    PutU32(out, 54 + imageBytes);
    PutU32(out, 0);
    PutU32(out, 54);
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(m_nWidth));
    PutU32(out, static_cast<uint32_t>(rows));
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);
    PutU32(out, imageBytes);
    PutU32(out, 2835);
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    // A positive height in the header means the rows are stored from the bottom up.
    for (int y = rows - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int x = 0; x < m_nWidth; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * m_nWidth + x];
            // The low byte is blue, so this order gives the B, G, R that BMP expects. Alpha is
            // dropped, and fully transparent pixels come out black.
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
        }
        out.resize(start + stride, 0);
    }
    return out;
}

std::vector<uint8_t> FrameStrip::EncodeIco() const
{
    const std::vector<uint8_t> png = EncodePng();
    std::vector<uint8_t> out;
    PutU16(out, 0);
    PutU16(out, 1); // an icon
    PutU16(out, 1); // one image
    // The size fields are one byte each, and 0 stands for 256.
    out.push_back(static_cast<uint8_t>(m_nWidth >= 256 ? 0 : m_nWidth));
    out.push_back(static_cast<uint8_t>(m_nHeight >= 256 ? 0 : m_nHeight));
    out.push_back(0);
    out.push_back(0);
    PutU16(out, 1);
    PutU16(out, 32);
    PutU32(out, static_cast<uint32_t>(png.size()));
    // The image follows the 6-byte header and its single 16-byte directory entry.
    PutU32(out, 22);
    out.insert(out.end(), png.begin(), png.end());
    return out;
}
