/*
 * Both calls hand Tell an event code and a system cursor; it looks for the drawing object afresh
 * each time and uses just one of the two.
 */
#include "engine/widgets/HoverCursor.h"

#include <cstdint>

#include "engine/core/EngineDesktop.h"
#include "engine/core/EngineEvents.h"
#include "engine/host/ServiceObject.h"

namespace {

void Tell(CServiceObject* from, uint32_t code, HCURSOR system)
{
    if (!from) return;
    if (CEngineObject* drawn = from->FindObjectByName("object_cursor")) {
        const EventRecord record = MakeEventRecord(drawn->GetId(), code);
        from->DispatchEvent(&record);
        // Without this return the system cursor would be set over the drawn one as well.
        return;
    }
    from->SetCursor(system);
}

} // namespace

void HoverCursor::ShowHand(CServiceObject* from)
{
    Tell(from, LUMADEX_EVENT_CURSOR_HAND, GetEngineDesktop().GetHandCursor());
}

void HoverCursor::Restore(CServiceObject* from)
{
    Tell(from, LUMADEX_EVENT_CURSOR_NORMAL, GetEngineDesktop().GetArrowCursor());
}
