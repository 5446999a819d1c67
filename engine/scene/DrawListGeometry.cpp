/*
 * Turns an object's centre, size and angle into the pixels it may touch, and screen points back
 * into its own frame. BoundingRect is the base of the other tests: ScreenRect cuts it,
 * ObjectReachRect widens it, and RectMeetsObject turns it. Scene y grows downwards, so the
 * rotations flip y before and after the trigonometry. The functions keep no state, and rotated
 * positions are rounded to whole pixels around a centre that the tests truncate first.
 */
#include "engine/scene/DrawListGeometry.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double EPSILON = 0.0000001;

int Sign(double v)
{
    if (std::fabs(v) < EPSILON) return 0;
    return v > 0 ? 1 : -1;
}

bool Opposite(int a, int b)
{
    return (a == 1 && b == -1) || (a == -1 && b == 1);
}

// A dot product whose magnitude is below epsilon counts as 0.
bool NotPositive(double v)
{
    return std::fabs(v) < EPSILON || v <= 0.0;
}
} // namespace

// 2.5 gives 3 and -2.5 gives -3, so offsets on both sides of a centre round alike.
int32_t RoundAway(double v)
{
    return static_cast<int32_t>(v > 0 ? v + 0.5 : v - 0.5);
}

// Unturned, the half size is rounded up and the far edge is counted from the near one, so the
// width stays exact: width 5 at x 10 gives 7 to 12. Turned, the half diagonal is the radius of a
// square that fits every angle: 30 x 40 gives 25. An empty size gives radius 0.
RECT BoundingRect(const GeometryBlock& g)
{
    RECT r;
    if (g.angle == 0.0) {
        int32_t hw = (static_cast<int32_t>(g.width) + 1) / 2;
        int32_t hh = (static_cast<int32_t>(g.height) + 1) / 2;
        r.left = static_cast<int32_t>(g.x - hw);
        r.top = static_cast<int32_t>(g.y - hh);
        r.right = static_cast<int32_t>(r.left + g.width);
        r.bottom = static_cast<int32_t>(r.top + g.height);
    } else {
        double radius = (g.width <= 0 || g.height <= 0)
                            ? 0.0
                            : std::sqrt((g.width * 0.5) * (g.width * 0.5) + (g.height * 0.5) * (g.height * 0.5));
        r.left = static_cast<int32_t>(g.x - radius);
        r.top = static_cast<int32_t>(g.y - radius);
        r.right = static_cast<int32_t>(radius + g.x);
        r.bottom = static_cast<int32_t>(radius + g.y);
    }
    return r;
}

RECT ScreenRect(const GeometryBlock& g)
{
    RECT r = BoundingRect(g);
    if (g.flags & OBJECT_FLAG_CLIP) {
        RECT clip{g.clipLeft, g.clipTop, g.clipRight, g.clipBottom};
        RECT out;
        IntersectRect(&out, &r, &clip);
        return out;
    }
    return r;
}

bool SameGeometry(const GeometryBlock& a, const GeometryBlock& b)
{
    const auto bits = [](double v) {
        uint64_t u;
        std::memcpy(&u, &v, sizeof(u));
        return u;
    };
    return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.depth) == bits(b.depth) &&
           bits(a.angle) == bits(b.angle) && bits(a.alpha) == bits(b.alpha) && bits(a.width) == bits(b.width) &&
           bits(a.height) == bits(b.height) && a.flags == b.flags && a.layer == b.layer && a.visible == b.visible &&
           a.clipLeft == b.clipLeft && a.clipTop == b.clipTop && a.clipRight == b.clipRight &&
           a.clipBottom == b.clipBottom && a.reserved == b.reserved;
}

bool SameDrawnPlace(const GeometryBlock& a, const GeometryBlock& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.angle == b.angle;
}

// The sign tells on which side of the line from o to a the point b lies; 0 means on the line.
double Cross(PlanePoint o, PlanePoint a, PlanePoint b)
{
    return (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
}

// For o on the line through a and b, a result of 0 or less means o lies between them or on an end.
double Dot(PlanePoint o, PlanePoint a, PlanePoint b)
{
    return (a.x - o.x) * (b.x - o.x) + (a.y - o.y) * (b.y - o.y);
}

// Angle 0 truncates the point and skips the rounding. Otherwise (cx + 10, cy) turned 90 degrees
// counter-clockwise has dx 10 and dy 0, so a is about 0 and b about 10, giving (cx, cy - 10),
// which is upwards on screen.
POINT RotatePoint(double px, double py, double cx, double cy, double degrees, int counterClockwise)
{
    if (degrees == 0.0) return POINT{static_cast<LONG>(px), static_cast<LONG>(py)};
    double r = degrees * DEGREES_TO_RADIANS;
    double dx = px - cx;
    double dy = cy - py;
    double a;
    double b;
    if (counterClockwise) {
        a = dx * std::cos(r) - dy * std::sin(r);
        b = dx * std::sin(r) + dy * std::cos(r);
    } else {
        a = dx * std::cos(r) + dy * std::sin(r);
        b = dy * std::cos(r) - dx * std::sin(r);
    }
    return POINT{static_cast<LONG>(cx + RoundAway(a)), static_cast<LONG>(cy - RoundAway(b))};
}

RECT ObjectReachRect(const GeometryBlock& g)
{
    RECT reach = BoundingRect(g);
    if (g.angle == 0.0) return reach;
    // The turned square reaches at most half its side beyond the square itself (and the rounding a pixel).
    int32_t margin = (reach.right - reach.left) / 2 + 2;
    InflateRect(&reach, margin, margin);
    return reach;
}

// For a turned object the shape tested is its bounding square turned by the angle, not its own
// outline, so a rectangle close to the object can count as meeting it.
bool RectMeetsObject(const RECT& rect, const GeometryBlock& g)
{
    RECT b = BoundingRect(g);
    if (g.angle == 0.0) return RectsMeet(b, rect);
    // Most dirty rectangles are far from most objects.
    if (!RectsMeet(ObjectReachRect(g), rect)) return false;

    double cx = static_cast<int32_t>(g.x);
    double cy = static_cast<int32_t>(g.y);
    const double cornersB[4][2] = {{double(b.left), double(b.top)},
                                   {double(b.left), double(b.bottom)},
                                   {double(b.right), double(b.bottom)},
                                   {double(b.right), double(b.top)}};
    PlanePoint p[4];
    for (int i = 0; i < 4; ++i) {
        POINT q = RotatePoint(cornersB[i][0], cornersB[i][1], cx, cy, g.angle, 1);
        p[i] = {double(q.x), double(q.y)};
    }
    const PlanePoint r[4] = {{double(rect.left), double(rect.top)},
                             {double(rect.left), double(rect.bottom)},
                             {double(rect.right), double(rect.bottom)},
                             {double(rect.right), double(rect.top)}};
    // Each edge of the square is tried against each edge of the rectangle. They cross when each
    // one's ends lie on opposite sides of the other; an end lying on the other edge counts as
    // well.
    for (int i = 0; i < 4; ++i) {
        PlanePoint p1 = p[i];
        PlanePoint p2 = p[(i + 1) % 4];
        for (int j = 0; j < 4; ++j) {
            PlanePoint r1 = r[j];
            PlanePoint r2 = r[(j + 1) % 4];
            int s1 = Sign(Cross(p1, p2, r1));
            int s2 = Sign(Cross(p1, p2, r2));
            int s3 = Sign(Cross(r1, r2, p1));
            int s4 = Sign(Cross(r1, r2, p2));
            if (Opposite(s1, s2) && Opposite(s3, s4)) return true;
            if (s1 == 0 && NotPositive(Dot(r1, p1, p2))) return true;
            if (s2 == 0 && NotPositive(Dot(r2, p1, p2))) return true;
            if (s3 == 0 && NotPositive(Dot(p1, r1, r2))) return true;
            if (s4 == 0 && NotPositive(Dot(p2, r1, r2))) return true;
        }
    }
    // With no edges touching, one shape may still hold the other. The square's centre inside the
    // rectangle shows one case; the rectangle's middle, turned back into the unturned square,
    // shows the other.
    POINT centre{static_cast<LONG>(cx), static_cast<LONG>(cy)};
    if (PtInRect(&rect, centre)) return true;
    POINT mid = RotatePoint((rect.left + rect.right + 1) / 2, (rect.top + rect.bottom + 1) / 2, cx, cy, g.angle, 0);
    return PtInRect(&b, mid) != FALSE;
}

// The offset matches BoundingRect: with width 5 at x 10 the left edge is 7, and x 7 gives u = 3 +
// (7 - 10) = 0, while x 11 gives 4.
void PointToObjectFrame(const GeometryBlock& g, int32_t x, int32_t y, int32_t* u, int32_t* v)
{
    // The point is turned back around the object's centre, taken as whole pixels.
    int32_t ix = static_cast<int32_t>(g.x);
    int32_t iy = static_cast<int32_t>(g.y);
    double px = x;
    double py = y;
    if (g.angle != 0.0) {
        double r = g.angle * DEGREES_TO_RADIANS;
        double dx = x - ix;
        double dy = iy - y;
        px = ix + RoundAway(dx * std::cos(r) + dy * std::sin(r));
        py = iy - RoundAway(dy * std::cos(r) - dx * std::sin(r));
    }
    *u = static_cast<int32_t>((g.width + 1.0) * 0.5 + (px - g.x));
    *v = static_cast<int32_t>((g.height + 1.0) * 0.5 + (py - g.y));
}
