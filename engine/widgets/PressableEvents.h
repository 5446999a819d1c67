#pragma once
// The events a button and a text item answer alike. The pointer's enter, leave and press go to the widget's own
// handlers; when its panel is activated, the widget's input object takes input again and shows the hover or the
// normal look as the pointer lies; when deactivated, it drops input and shows the disabled look.

#include "engine/core/EngineEvents.h"
#include "engine/core/EventRecord.h"
#include "engine/scene/EngineObject.h"
#include "engine/scene/InputState.h"

enum class PressLook { Normal, Hover, Disabled };

// True when the record was one of these events. showLook(PressLook) sets the widget's look.
template <typename Widget, typename ShowLook>
bool HandlePressableEvent(Widget& widget, const EventRecord& record, CEngineObject* pInput, ShowLook showLook)
{
    switch (record.code) {
    case LUMADEX_EVENT_MOUSE_ENTER:
        widget.OnMouseEnter();
        return true;
    case LUMADEX_EVENT_MOUSE_LEAVE:
        widget.OnMouseLeave();
        return true;
    case LUMADEX_EVENT_LBUTTON_DOWN:
        widget.OnMouseDown();
        return true;
    case LUMADEX_EVENT_PANEL_ACTIVATE: {
        InputState state{};
        widget.GetInputState(&state);
        if (pInput) {
            showLook(state.hoverId == pInput->GetId() ? PressLook::Hover : PressLook::Normal);
            pInput->SetInputEnabled(TRUE);
            pInput->Changed();
        }
        return true;
    }
    case LUMADEX_EVENT_PANEL_DEACTIVATE:
        if (pInput) {
            pInput->SetInputEnabled(FALSE);
            showLook(PressLook::Disabled);
            pInput->Changed();
        }
        return true;
    default:
        return false;
    }
}
