#pragma once
// Which pixels an object covers, for redrawing and hit tests: its bounding rectangle (a square that holds
// it at every angle when turned), its screen rectangle, and whether a dirty rectangle meets a turned object.
// Angles in degrees, pi taken as 3.14159.

#include <cstdint>

#include "engine/scene/GeometryBlock.h"
#include "platform/base/Types.h"

struct PlanePoint {
    double x;
    double y;
};

// Adds 0.5 to a positive value, subtracts 0.5 from one that is 0 or less, then truncates towards zero.
int32_t RoundAway(double v);

RECT BoundingRect(const GeometryBlock& g);
// The bounding rectangle, cut by the clip rectangle when OBJECT_FLAG_CLIP is set.
RECT ScreenRect(const GeometryBlock& g);
// Equal for redrawing: the same x, y, width, height and angle.
bool SameDrawnPlace(const GeometryBlock& a, const GeometryBlock& b);
// Byte for byte, as memcmp compares (a double's -0.0 differs from 0.0, a NaN equals its own bits), field by field.
bool SameGeometry(const GeometryBlock& a, const GeometryBlock& b);
// True when the rectangles share at least one pixel (an empty one meets nothing). Inline: the draw list asks it
// for every object and dirty rectangle.
inline bool RectsMeet(const RECT& a, const RECT& b)
{
    return (a.left > b.left ? a.left : b.left) < (a.right < b.right ? a.right : b.right) &&
           (a.top > b.top ? a.top : b.top) < (a.bottom < b.bottom ? a.bottom : b.bottom);
}

double Cross(PlanePoint o, PlanePoint a, PlanePoint b);
double Dot(PlanePoint o, PlanePoint a, PlanePoint b);
// Turns (px, py) around (cx, cy); counterClockwise non-zero for the counter-clockwise form.
POINT RotatePoint(double px, double py, double cx, double cy, double degrees, int counterClockwise);

// A rectangle that holds every pixel RectMeetsObject can find the object on: a dirty rectangle that misses it
// misses the object.
RECT ObjectReachRect(const GeometryBlock& g);
// Whether the rectangle (scene coordinates) meets the object, turned by its angle.
bool RectMeetsObject(const RECT& rect, const GeometryBlock& g);

// The point (scene coordinates) in the object's own frame: u from its left edge, v from its top edge.
void PointToObjectFrame(const GeometryBlock& g, int32_t x, int32_t y, int32_t* u, int32_t* v);
