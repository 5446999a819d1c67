#pragma once
// The 32-bit pixels of a top-level window: BGRA words (COLORREF order reversed, as a 32-bit DIB holds them),
// rows top-down. Child windows draw into their top-level window's surface. A new surface is black; a window-sized
// one is memory of its own from the system, touched first where the window first paints.

#include "platform/base/LargeBuffer.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <cstring>
#include <utility>

class GdiSurface {
public:
    GdiSurface() = default;
    GdiSurface(int nWidth, int nHeight) { Resize(nWidth, nHeight); }
    GdiSurface(const GdiSurface& other) { *this = other; }
    GdiSurface& operator=(const GdiSurface& other)
    {
        if (this != &other) {
            Resize(other.m_nWidth, other.m_nHeight);
            if (!m_pixels.Empty()) std::memcpy(m_pixels.Data(), other.m_pixels.Data(), m_pixels.Size());
        }
        return *this;
    }
    GdiSurface(GdiSurface&& other) noexcept { *this = std::move(other); }
    GdiSurface& operator=(GdiSurface&& other) noexcept
    {
        m_nWidth = std::exchange(other.m_nWidth, 0);
        m_nHeight = std::exchange(other.m_nHeight, 0);
        m_pixels = std::move(other.m_pixels);
        return *this;
    }

    // Every pixel black; a size whose pixels cannot be had makes an empty surface.
    void Resize(int nWidth, int nHeight)
    {
        m_nWidth = nWidth > 0 ? nWidth : 0;
        m_nHeight = nHeight > 0 ? nHeight : 0;
        m_pixels = LargeBuffer(PixelCount() * sizeof(uint32_t));
        if (m_pixels.Empty()) m_nWidth = m_nHeight = 0;
    }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    size_t PixelCount() const { return static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight); }
    uint32_t* Row(int y) { return m_pixels.As<uint32_t>() + static_cast<size_t>(y) * static_cast<size_t>(m_nWidth); }
    const uint32_t* Row(int y) const
    {
        return m_pixels.As<uint32_t>() + static_cast<size_t>(y) * static_cast<size_t>(m_nWidth);
    }
    // 0x00RRGGBB as the desktop shows it; outside the surface 0.
    uint32_t GetPixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
        return Row(y)[x] & 0x00FFFFFFu;
    }
    // The window is shown and paints its surface whole: its pages are made ready on a thread of their own.
    void Prefault() { m_pixels.Prefault(); }
    uint8_t* Bytes() { return m_pixels.Data(); }
    const uint8_t* Bytes() const { return m_pixels.Data(); }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    LargeBuffer m_pixels;
};
