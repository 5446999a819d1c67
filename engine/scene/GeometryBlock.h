#pragma once
// Where a scene object is and how it is drawn: the part of the object that the object module files to know
// where it was last drawn and that every draw record carries. Coordinates are scene pixels, x and y the
// centre of the object's rectangle; angles in degrees, positive counter-clockwise on screen.

#include <cstdint>

struct GeometryBlock {
    double x;
    double y;
    double depth; // order within a layer; higher is nearer the viewer
    double angle;
    double alpha; // 1.0 opaque
    double width;
    double height;
    uint32_t flags; // OBJECT_FLAG_*
    uint32_t layer;
    uint32_t visible;
    int32_t clipLeft;
    int32_t clipTop;
    int32_t clipRight;
    int32_t clipBottom;
    uint32_t reserved;
};
static_assert(sizeof(GeometryBlock) == 88, "seven doubles and eight 32-bit words, no padding");

// A block copied and compared field by field. The object module copies an object's block at every change it is
// told of and compares it with what it filed; as one range each such copy was a checked call of its own in the
// sanitizers' builds, where the fields' loads and stores are checked inline.
inline void CopyGeometry(GeometryBlock& to, const GeometryBlock& from)
{
    to.x = from.x;
    to.y = from.y;
    to.depth = from.depth;
    to.angle = from.angle;
    to.alpha = from.alpha;
    to.width = from.width;
    to.height = from.height;
    to.flags = from.flags;
    to.layer = from.layer;
    to.visible = from.visible;
    to.clipLeft = from.clipLeft;
    to.clipTop = from.clipTop;
    to.clipRight = from.clipRight;
    to.clipBottom = from.clipBottom;
    to.reserved = from.reserved;
}

// Object flags.
constexpr uint32_t OBJECT_FLAG_INPUT = 0x1;     // can be hit by the mouse and receive input events
constexpr uint32_t OBJECT_FLAG_CLIP = 0x2;      // drawing and hit tests limited to the clip rectangle
constexpr uint32_t OBJECT_FLAG_PIXEL_HIT = 0x4; // hit test through the object's image
constexpr uint32_t OBJECT_FLAG_MASKED = 0x8;    // drawn only over opaque destination pixels
constexpr uint32_t OBJECT_FLAG_SMOOTH_ROTATE = 0x20;
constexpr uint32_t OBJECT_FLAG_TOP_LAYER = 0x40;
constexpr uint32_t OBJECT_FLAG_PASS_THROUGH = 0x80; // mouse hit tests skip the object itself
constexpr uint32_t OBJECT_FLAG_FOCUSABLE = 0x100;
constexpr uint32_t OBJECT_FLAG_FOCUSED = 0x200;    // set and cleared by the input module
constexpr uint32_t OBJECT_FLAG_CLIP_MOVES = 0x400; // the clip rectangle moves with the object
constexpr uint32_t OBJECT_FLAG_INVERT = 0x800;
constexpr uint32_t OBJECT_FLAG_DISABLED = 0x1000; // left out of drawing
constexpr uint32_t OBJECT_FLAG_SMOOTH_SCALE = 0x4000;
constexpr uint32_t OBJECT_FLAG_CONFINE_CURSOR = 0x8000; // cursor kept in the clip rectangle while left is held

// Link flags of a child: which of the parent's operations reach it.
constexpr uint32_t LINK_DESTROY = 0x1;
constexpr uint32_t LINK_ROTATE = 0x2;
constexpr uint32_t LINK_ALPHA = 0x8;
constexpr uint32_t LINK_INPUT_ENABLE = 0x10;
constexpr uint32_t LINK_CHANGED = 0x20;
constexpr uint32_t LINK_SCALE = 0x40;
constexpr uint32_t LINK_SIZE = 0x80;
constexpr uint32_t LINK_REMEMBERED_HIDE = 0x1000;  // hidden with the parent, shown again only if so hidden
constexpr uint32_t LINK_HIDDEN_BY_PARENT = 0x2000; // the memory bit of LINK_REMEMBERED_HIDE
constexpr uint32_t LINK_CLIP = 0x4000;
constexpr uint32_t LINK_DEPTH = 0x8000;
constexpr uint32_t LINK_MOVE = 0x10000;
constexpr uint32_t LINK_BROADCAST = 0x20000;
constexpr uint32_t LINK_INPUT_SUBSCRIPTIONS = 0x40000;
constexpr uint32_t LINK_SHOW = 0x80000;
constexpr uint32_t LINK_HIDE = 0x100000;
// A widget's body: destroyed with it and following every change of it.
constexpr uint32_t LINK_BODY = 0x1BC0EB;

constexpr uint32_t OBJECT_MAX_LAYER = 1000000;
constexpr uint32_t OBJECT_TOP_LAYER = 1000100;
constexpr double OBJECT_MAX_DEPTH = 999989.0;
// Pi taken as 3.14159, as the engine has always turned.
constexpr double DEGREES_TO_RADIANS = 0.01745327777777778;

// Object kinds answered by GetKind.
constexpr uint32_t OBJECT_KIND_ELEMENT = 1;
constexpr uint32_t OBJECT_KIND_PICTURE = 2;
constexpr uint32_t OBJECT_KIND_CANVAS = 3;
constexpr uint32_t OBJECT_KIND_PANEL = 4;
constexpr uint32_t OBJECT_KIND_CHECK_BOX = 6;
constexpr uint32_t OBJECT_KIND_BUTTON = 8;
