#pragma once
// The areas to redraw at the next draw list, kept inside the view. A new rectangle merges with the first
// stored one it covers, is covered by, or lines up with (same left and right, or same top and bottom);
// otherwise it is appended. While no draw list goes out (a minimised window) the list would grow with every
// animation step, so past a small count it collapses into the one rectangle that holds them all.

#include <cstdint>
#include <vector>

#include "platform/base/Types.h"

constexpr uint32_t DIRTY_RECT_LIMIT = 64;

class DirtyRectList {
public:
    // Clips to the view first; nothing is added when nothing is left.
    void Add(const RECT& rect, const RECT& view);
    void Clear() { m_vecRects.clear(); }
    bool IsEmpty() const { return m_vecRects.empty(); }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_vecRects.size()); }
    const std::vector<RECT>& GetRects() const { return m_vecRects; }

private:
    std::vector<RECT> m_vecRects;
};
