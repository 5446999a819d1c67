/*
 * Wraps the plain POINT, SIZE and RECT structures with constructors and small helpers; no fields
 * are added, so the objects can be handed to the Win32-style calls as they are.
 */
#pragma once
// The small value classes MFC handlers take: CPoint, CSize, CRect.

#include "platform/base/Types.h"

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x, int y) : POINT{x, y} {}
    CPoint(POINT pt) : POINT(pt) {}
    // From the packed coordinates of a mouse message.
    explicit CPoint(LPARAM lParam) : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} {}
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx, int cy) : SIZE{cx, cy} {}
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rc) : RECT(rc) {}
    // Right and bottom lie just outside the rectangle, so 10 to 30 is 20 wide; the result is
    // negative when the edges are swapped.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // A point on the right or bottom edge counts as outside.
    BOOL PtInRect(POINT pt) const { return ::PtInRect(this, pt); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
