#pragma once
// The 32-bit pixels of a top-level window: BGRA words (COLORREF order reversed, as a 32-bit DIB holds them),
// rows top-down. Child windows draw into their top-level window's surface.

#include "platform/base/Types.h"

#include <cstdint>
#include <vector>

class GdiSurface {
public:
    GdiSurface() = default;
    GdiSurface(int nWidth, int nHeight) { Resize(nWidth, nHeight); }

    void Resize(int nWidth, int nHeight)
    {
        m_nWidth = nWidth > 0 ? nWidth : 0;
        m_nHeight = nHeight > 0 ? nHeight : 0;
        m_pixels.assign(static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight), 0u);
    }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    uint32_t* Row(int y) { return m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nWidth); }
    const uint32_t* Row(int y) const
    {
        return m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nWidth);
    }
    // 0x00RRGGBB as the desktop shows it; outside the surface 0.
    uint32_t GetPixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
        return Row(y)[x] & 0x00FFFFFFu;
    }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }
    std::vector<uint32_t>& Pixels() { return m_pixels; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<uint32_t> m_pixels;
};
