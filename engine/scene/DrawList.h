#pragma once
// The draw list: what the object module hands to the paint module at each update with changes (command
// LUMADEX_CMD_DRAW_LIST). The paint module owns the batch once it is sent and gives it back with
// FreeDrawBatch; the records are pieces of the object module's draw-record pool.

#include <cstdint>

#include "engine/scene/GeometryBlock.h"
#include "platform/base/Types.h"

class BlockPool;
class CImageRefBase;

struct DrawRecord {
    GeometryBlock geometry; // the object's geometry now, x and y relative to the view
    CImageRefBase* image;
    DrawRecord* next;
};

struct DrawBatch {
    int32_t viewCentreX;
    int32_t viewCentreY;
    BlockPool* recordPool;
    RECT* rects; // dirty rectangles relative to the view (new[])
    uint32_t rectCount;
    DrawRecord* first; // back to front
};

// Returns the records to their pool and frees the rectangles and the batch.
void FreeDrawBatch(DrawBatch* batch);
