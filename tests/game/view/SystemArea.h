#pragma once
// The system area beside a bench's table, as the frame places it in a 1024 wide window.
#include "panels/CSubSystem.h"
#include "tests/game/view/ViewBench.h"

namespace viewbench {

inline CSubSystem* AttachSystemArea(ViewBench& b)
{
    auto* pArea = new CSubSystem(&b.App());
    b.Root()->AttachSubSystem(pArea);
    const RECT rcArea{1024 - 286, 25, 1020, 764};
    pArea->SetRect(&rcArea);
    pArea->OnViewResized();
    return pArea;
}

} // namespace viewbench
