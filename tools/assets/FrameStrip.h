#pragma once
// The frames of one picture on one cairo surface, stacked vertically as the engine stores them, and their
// encodings: the engine's image format, PNG, BMP and ICO.

#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class FrameStrip {
public:
    FrameStrip(int width, int height, int frames);
    ~FrameStrip();
    FrameStrip(const FrameStrip&) = delete;
    FrameStrip& operator=(const FrameStrip&) = delete;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetFrames() const { return m_nFrames; }
    // A context whose origin is the frame's top-left corner, clipped to the frame; the caller destroys it.
    cairo_t* OpenFrame(int frame);
    // Every frame shown this long (an animation); 0 leaves the picture without delays.
    void SetDelay(uint32_t ms) { m_nDelay = ms; }
    // The engine's hot spot, written with the engine format; a stretched picture's end caps are half its length
    // plus the hot spot, so a negative one leaves a middle to stretch.
    void SetHotSpot(int x, int y)
    {
        m_nHotX = x;
        m_nHotY = y;
    }

    // Straight-alpha B, G, R, A pixels of the whole strip.
    std::vector<uint32_t> Pixels() const;
    std::vector<uint8_t> EncodePps() const;
    std::vector<uint8_t> EncodePng() const;
    std::vector<uint8_t> EncodeBmp() const; // 24-bit, opaque
    std::vector<uint8_t> EncodeIco() const; // one PNG image

private:
    int m_nWidth;
    int m_nHeight;
    int m_nFrames;
    uint32_t m_nDelay = 0;
    int m_nHotX = 0;
    int m_nHotY = 0;
    cairo_surface_t* m_pSurface;
};
