#pragma once
// The changed part of a window as a short list of rectangles, so that a frame in which a few small things moved
// paints, blits and uploads only those. Rectangles that overlap enough to waste no pixels are merged as they
// come; past the limit the two whose bounding box wastes the least become one.

#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

namespace platform {

class DirtyRegion {
public:
    static constexpr size_t MAX_RECTS = 16;

    void Add(const RECT& rc);
    void Add(const DirtyRegion& other);
    void Clear() { m_rects.clear(); }
    bool IsEmpty() const { return m_rects.empty(); }
    const std::vector<RECT>& Rects() const { return m_rects; }
    // The box of every rectangle; empty when the region is.
    RECT Bounds() const;
    // Pixels covered, counting overlaps once per rectangle.
    size_t Area() const;
    // Keeps the parts inside rc; rectangles left empty go.
    void Clip(const RECT& rc);

private:
    std::vector<RECT> m_rects;
};

} // namespace platform
