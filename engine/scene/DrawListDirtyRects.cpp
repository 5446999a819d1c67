/*
 * Gathers dirty rectangles, stopping at the first stored one that can absorb the newcomer.
 */
#include "engine/scene/DrawListDirtyRects.h"

void DirtyRectList::Add(const RECT& rect, const RECT& view)
{
    RECT r;
    if (!IntersectRect(&r, &rect, &view)) return;
    if (m_vecRects.empty()) {
        m_vecRects.push_back(r);
        return;
    }
    for (RECT& e : m_vecRects) {
        RECT u;
        UnionRect(&u, &r, &e);
        if (EqualRect(&u, &r)) {
            e = r;
            return;
        }
        if (EqualRect(&u, &e)) return;
        // Rectangles (10,0,20,5) and (10,50,20,60) become (10,0,20,60): the gap between them is
        // redrawn too.
        if ((r.left == e.left && r.right == e.right) || (r.top == e.top && r.bottom == e.bottom)) {
            e = u;
            return;
        }
    }
    if (m_vecRects.size() >= DIRTY_RECT_LIMIT) {
        RECT all = r;
        for (const RECT& e : m_vecRects)
            UnionRect(&all, &all, &e);
        m_vecRects.assign(1, all);
        return;
    }
    m_vecRects.push_back(r);
}
