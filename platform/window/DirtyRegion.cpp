/*
 * Keeps a bounded list of rectangles that covers what was added, merging where one box costs no
 * more pixels than two. Add first joins the new rectangle with those it meets, then folds the
 * cheapest pairs while the list is over its limit. The covered area can grow beyond what was
 * added, but does not lose any of it until Clip or Clear.
 */
#include "platform/window/DirtyRegion.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

int64_t AreaOf(const RECT& r)
{
    return IsRectEmpty(&r) ? 0 : static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
}

RECT Box(const RECT& a, const RECT& b)
{
    RECT u{0, 0, 0, 0};
    UnionRect(&u, &a, &b);
    return u;
}

bool Covers(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

} // namespace

void DirtyRegion::Add(const RECT& rcIn)
{
    if (IsRectEmpty(&rcIn)) return;
    RECT rc = rcIn;
    // Merging may make a rectangle that takes in others: go round until nothing more joins it.
    for (bool bJoined = true; bJoined;) {
        bJoined = false;
        for (size_t i = 0; i < m_rects.size(); ++i) {
            const RECT& e = m_rects[i];
            if (Covers(e, rc)) return;
            const RECT box = Box(e, rc);
            // Two 10x10 squares side by side have a box of 200 pixels, equal to their sum, and
            // join; one pixel apart the box is 210 and they stay separate.
            if (Covers(rc, e) || AreaOf(box) <= AreaOf(e) + AreaOf(rc)) {
                rc = box;
                m_rects.erase(m_rects.begin() + static_cast<std::ptrdiff_t>(i));
                bJoined = true;
                // The erase has shifted the list and rc has grown, so the scan must start again.
                break;
            }
        }
    }
    m_rects.push_back(rc);
    while (m_rects.size() > MAX_RECTS) {
        size_t bestA = 0, bestB = 1;
        int64_t bestWaste = std::numeric_limits<int64_t>::max();
        for (size_t a = 0; a < m_rects.size(); ++a) {
            for (size_t b = a + 1; b < m_rects.size(); ++b) {
                const int64_t waste = AreaOf(Box(m_rects[a], m_rects[b])) - AreaOf(m_rects[a]) - AreaOf(m_rects[b]);
                if (waste < bestWaste) {
                    bestWaste = waste;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        const RECT merged = Box(m_rects[bestA], m_rects[bestB]);
        // bestB is the larger index, so erasing it first leaves bestA pointing at the right entry.
        m_rects.erase(m_rects.begin() + static_cast<std::ptrdiff_t>(bestB));
        m_rects.erase(m_rects.begin() + static_cast<std::ptrdiff_t>(bestA));
        Add(merged);
    }
}

void DirtyRegion::Add(const DirtyRegion& other)
{
    for (const RECT& r : other.m_rects) Add(r);
}

RECT DirtyRegion::Bounds() const
{
    RECT box{0, 0, 0, 0};
    // UnionRect ignores an empty rectangle, so the zero start does not pull the box to the origin.
    for (const RECT& r : m_rects) UnionRect(&box, &box, &r);
    return box;
}

size_t DirtyRegion::Area() const
{
    int64_t n = 0;
    for (const RECT& r : m_rects) n += AreaOf(r);
    return static_cast<size_t>(n);
}

void DirtyRegion::Clip(const RECT& rc)
{
    std::vector<RECT> kept;
    for (const RECT& r : m_rects) {
        RECT in;
        if (IntersectRect(&in, &r, &rc)) kept.push_back(in);
    }
    m_rects.swap(kept);
}

} // namespace platform
