/*
 * Reports a scroll bar's position to the owner stored by Create and dresses the bar with its
 * pictures. The orientation passed to Create decides the event's second parameter, the default
 * picture names and which pair of buttons is filled, so Create has to come before the other steps.
 */
#include "panels/CUserBlockPanel.h"

#include "engine/core/EngineEvents.h"

namespace {

const char* const VERTICAL_DEFAULTS[5] = {"ScrollBar_VertBack", "ScrollBar_VertBtn", "ScrollBar_VertPattern",
                                          "ScrollBar_VertUpBtn", "ScrollBar_VertDownBtn"};
const char* const HORIZONTAL_DEFAULTS[5] = {"ScrollBar_HorzBack", "ScrollBar_HorzBtn", "ScrollBar_HorzPattern",
                                            "ScrollBar_HorzLeftBtn", "ScrollBar_HorzRightBtn"};

} // namespace

void CUserBlockPanel::Create(uint32_t owner, int width, int height, uint32_t vertical, uint32_t reserved)
{
    m_nOwnerId = owner;
    CScrollBar::Create(owner, width, height, vertical, reserved);
}

void CUserBlockPanel::NotifyPosition()
{
    // The handler may set the bar again while the event runs; the copy keeps the values it was
    // sent.
    ScrollState copy = GetScrollState();
    const EventRecord record = MakeEventRecord(m_nOwnerId, LUMADEX_EVENT_SCROLL_POS, ToEventParam(&copy),
                                               IsVertical() ? 1 : 0);
    DispatchEvent(&record);
}

int CUserBlockPanel::GetMaxPosition() const
{
    const ScrollState& s = GetScrollState();
    // Total 300 with page 120 gives 180; total 100 gives -20, so a caller that needs a position
    // raises it to 0.
    return static_cast<int>(s.total - s.page);
}

int CUserBlockPanel::GetPosition() const
{
    return static_cast<int>(GetScrollState().position);
}

void CUserBlockPanel::SetPicturesFromSettings(uint32_t nFirstSetting)
{
    const char* const* defaults = IsVertical() ? VERTICAL_DEFAULTS : HORIZONTAL_DEFAULTS;
    ImageRefState images[5];
    for (uint32_t i = 0; i < 5; ++i) {
        // A null or empty setting falls back to the default for that picture alone.
        const char* name = GetString(nFirstSetting + i);
        FindResource(&images[i], (name && *name) ? name : defaults[i], 0);
    }
    SetTrackImage(images[0]);
    SetThumbImage(images[1]);
    SetThumbPattern(images[2]);
    if (IsVertical()) {
        SetUpButton(images[3]);
        SetDownButton(images[4]);
    } else {
        SetLeftButton(images[3]);
        SetRightButton(images[4]);
    }
}
