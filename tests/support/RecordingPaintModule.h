/*
 * Update drains the command queue, and HandleCommand turns each draw-list batch into a record of
 * its own before freeing it. Tests can therefore inspect the lists after the batches are gone.
 */
#pragma once
// A paint module stand-in (id 1003) that records every draw list it is sent, then frees it as the real one does.

#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/scene/DrawList.h"

namespace enginebench {

struct RecordedDraw {
    GeometryBlock geometry;
    // Copied as a bare pointer without taking a reference, so it tells which image was drawn but
    // does not keep it alive.
    CImageRefBase* image;
};

struct RecordedDrawList {
    int32_t viewCentreX;
    int32_t viewCentreY;
    std::vector<RECT> rects;
    std::vector<RecordedDraw> draws;
};

class RecordingPaintModule : public EngineModule {
public:
    BOOL Init() override { return TRUE; }
    BOOL Release() override { return TRUE; }
    BOOL Update() override
    {
        DrainQueue();
        return TRUE;
    }
    uint32_t GetID() override { return LUMADEX_MODULE_PAINT; }
    const char* GetName() override { return "PaintModule"; }
    int32_t MaxQueue() override { return 999999; }
    int32_t HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam /*param2*/) override
    {
        if (cmd != LUMADEX_CMD_DRAW_LIST) return 0;
        DrawBatch* batch = FromModuleParam<DrawBatch>(param1);
        // A null batch is answered with 0 and not counted.
        if (!batch) return 0;
        RecordedDrawList list{batch->viewCentreX, batch->viewCentreY, {}, {}};
        list.rects.assign(batch->rects, batch->rects + batch->rectCount);
        for (const DrawRecord* r = batch->first; r; r = r->next)
            list.draws.push_back({r->geometry, r->image});
        // With m_bKeep off the copy is dropped, yet m_nLists still rises, so the counter can
        // exceed the number of stored lists.
        if (m_bKeep) m_vecLists.push_back(std::move(list));
        ++m_nLists;
        // Must come last, since the rectangles and the record chain are read from the batch above.
        FreeDrawBatch(batch);
        return 1;
    }

    std::vector<RecordedDrawList> m_vecLists;
    int m_nLists = 0;
    bool m_bKeep = true; // benchmarks only count
};

} // namespace enginebench
