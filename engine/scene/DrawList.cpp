/*
 * Takes a draw batch apart, reading each record's next pointer before the pool can reuse it.
 */
#include "engine/scene/DrawList.h"

#include "engine/core/BlockPool.h"

void FreeDrawBatch(DrawBatch* batch)
{
    if (!batch) return;
    for (DrawRecord* r = batch->first; r;) {
        DrawRecord* next = r->next;
        if (batch->recordPool) batch->recordPool->Free(r);
        r = next;
    }
    delete[] batch->rects;
    delete batch;
}
