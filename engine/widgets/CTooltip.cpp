/*
 * Sizes, paints, places and fades a small text canvas in answer to events from a target object.
 * Attach subscribes the tip to the target's enter and leave, so entering arrives in OnEvent as a
 * show that carries the target's pointer, and leaving as a hide. OnCreate has to make the body
 * canvas first, since layout and drawing reach it through GetBody.
 */
#include "engine/widgets/CTooltip.h"

#include <cstring>

#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/ObjectModule.h"

void CTooltip::OnCreate()
{
    // The 10 by 10 size is only a start, as Layout resizes the canvas to its text; the font set
    // here is what Layout measures with.
    CCanvasObject* canvas = CreateCanvas(10, 10, 0xFFFFFF);
    if (!canvas) return;
    canvas->SetTopLayer();
    canvas->SetFont(12, 400, "宋体");
    canvas->SetColor(0x000000, 1.0);
    canvas->Changed();
    SetBody(canvas, LINK_BODY);
}

CCanvasObject* CTooltip::GetCanvas()
{
    return dynamic_cast<CCanvasObject*>(GetBody());
}

int CTooltip::Layout(const char* text, int maxWidth)
{
    CCanvasObject* canvas = GetCanvas();
    if (!canvas || !text) return 0;
    TextStyle style;
    canvas->GetTextStyle(&style);
    // The width is guessed at half the font size per byte: 20 bytes at size 12 give 120, which a
    // maxWidth of 100 cuts to 100. The height is then measured at that width.
    const uint32_t estimate = static_cast<uint32_t>(style.size) * static_cast<uint32_t>(std::strlen(text)) / 2;
    const int w = estimate < static_cast<uint32_t>(maxWidth) ? static_cast<int>(estimate) : maxWidth;
    const int h = canvas->MeasureText(text, w);
    canvas->ResizeSurface(w + 2 * TOOLTIP_MARGIN, h + 2 * TOOLTIP_MARGIN);
    canvas->Resize(w + 2 * TOOLTIP_MARGIN, h + 2 * TOOLTIP_MARGIN);
    canvas->SetMargins(TOOLTIP_MARGIN, TOOLTIP_MARGIN);
    return TOOLTIP_MARGIN;
}

void CTooltip::DrawFrame()
{
    CCanvasObject* canvas = GetCanvas();
    if (!canvas) return;
    canvas->Clear();
    canvas->DrawBorder(TOOLTIP_BORDER, 1);
}

void CTooltip::Create(const char* text, int maxWidth)
{
    CCanvasObject* canvas = GetCanvas();
    if (!canvas || !text) return;
    const int m = Layout(text, maxWidth);
    // DrawFrame clears the canvas, so it has to run before the text is drawn.
    DrawFrame();
    canvas->DrawText(m, m, text);
    canvas->Changed();
}

void CTooltip::Attach(CEngineObject* target, const char* text, int maxWidth)
{
    if (!target) return;
    Create(text, maxWidth);
    const EventRecord show = MakeEventRecord(GetId(), LUMADEX_EVENT_SHOW, ToEventParam(target), 0);
    target->Subscribe(LUMADEX_EVENT_MOUSE_ENTER, &show);
    const EventRecord hide = MakeEventRecord(GetId(), LUMADEX_EVENT_HIDE);
    target->Subscribe(LUMADEX_EVENT_MOUSE_LEAVE, &hide);
}

void CTooltip::PlaceNear(CEngineObject* target)
{
    if (!target) return;
    const double hw = GetWidth() * 0.5;
    const double hh = GetHeight() * 0.5;
    // Positions are centres, so adding half the tip's width puts its left edge on the target's
    // centre: a tip 100 wide over a target at 300 goes to 350.
    int32_t x = static_cast<int32_t>(target->GetX() + hw);
    int32_t y = static_cast<int32_t>(target->GetTop() - hh);
    const int32_t viewWidth = GetViewWidth();
    // In a view 320 wide that 350 becomes 270. The left check comes second, so a tip wider than
    // the view keeps its left edge visible.
    if (x + hw > viewWidth) x = static_cast<int32_t>(viewWidth - hw);
    if (x - hw < 0) x = static_cast<int32_t>(hw);
    if (y - hh < 0) y = static_cast<int32_t>(hh);
    BringToFront();
    MoveTo(x, y);
    Changed();
}

void CTooltip::FadeIn(double step, int hideAfter)
{
    // An earlier fade is stopped first so that two do not work on the alpha together. A visible
    // tip keeps its present alpha; a hidden one starts from 0.
    StopTimedEventsOf(GetId());
    if (!IsVisible()) {
        SetAlpha(0.0);
        Show();
    }
    BeginGroup();
    FadeTo(this, step, 1.0, 0, nullptr);
    if (hideAfter) {
        // The hide goes in a second group so that it waits for the fade to end.
        NextGroup();
        ShowHideLater(this, FALSE, nullptr);
    }
    EndGroup();
}

void CTooltip::HideTip()
{
    StopTimedEventsOf(GetId());
    Hide();
    Changed();
}

uint32_t CTooltip::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    switch (record->code) {
    case LUMADEX_EVENT_SHOW: {
        // The target raised the show; it may have gone before the event arrived.
        auto* target = FromEventParam<CEngineObject>(record->param1);
        ObjectModule* objects = GetObjectModule();
        // The pointer is looked up among the registered objects before anything is read through
        // it.
        if (!objects || !objects->IsRegistered(target)) return 1;
        PlaceNear(target);
        FadeIn(0.2, 0);
        return 1;
    }
    case LUMADEX_EVENT_HIDE:
        HideTip();
        return 1;
    default:
        return CPanelObject::OnEvent(record);
    }
}
