/*
 * Shows a value from 0 to 1 as the left part of a fill image, with an optional thumb at its edge
 * and an optional text layer above. SetPosition, the timed steps of AnimateTo and mouse input all
 * change m_dValue and then call Redraw, which clamps it and moves the thumb. Create comes first,
 * then SetThumb, which also sets the owner that drag and press records go to, then EnableDrag,
 * which needs the thumb.
 */
#include "engine/widgets/CSlider.h"

#include <cmath>

#include "engine/core/GameCore.h"
#include "engine/host/TimedAnimations.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/ScrollState.h"

void CSlider::Create(ImageRefState bar, ImageRefState fill, double initial)
{
    CPictureObject* body = CreatePicture(&bar);
    if (!body) return;
    SetBody(body, LINK_BODY);
    m_fillImage = fill;
    m_pBarCanvas = CreateCanvas(fill.width, fill.height, IMAGE_DEFAULT_COLOR_KEY);
    if (m_pBarCanvas) {
        m_pBarCanvas->MoveTo(body->GetX(), body->GetY());
        m_pBarCanvas->SetDepth(body->GetDepthAbove());
        body->AddChild(m_pBarCanvas, LINK_BODY);
    }
    SetPosition(initial);
}

void CSlider::StartFrames()
{
    // Ends a loop that may still be running, so that SetThumb and Show can both start the frames
    // without two loops driving the same thumb.
    StopTimedEventsOf(m_pThumb->GetId());
    PlayFrames(m_pThumb, FRAMES_LOOP, -1, 0, 0, nullptr);
}

void CSlider::SetThumb(ImageRefState image, uint32_t owner)
{
    if (!m_pBarCanvas) return;
    if (!m_pThumb) {
        m_pThumb = CreatePicture(&image);
        if (!m_pThumb) return;
    } else {
        // Keeping the same picture object also keeps the mouse bindings EnableDrag made on it.
        m_pThumb->SetImage(&image, TRUE);
    }
    m_pThumb->SetDepth(m_pBarCanvas->GetDepth() + 0.01);
    if (IsVisible()) {
        m_pThumb->Show();
        StartFrames();
    }
    m_pThumb->Changed();
    GetBody()->AddChild(m_pThumb, LINK_BODY);
    m_nOwner = owner;
    Redraw();
}

void CSlider::SetPosition(double value)
{
    // While the user holds the thumb, values set from code are dropped, so they cannot pull it
    // away from the pointer.
    if (m_nDragging) return;
    if (value > 1.0) value = 1.0;
    m_dValue = value;
    Redraw();
    m_done = EventRecord{};
}

void CSlider::WaitForStep()
{
    const EventRecord step =
        MakeEventRecord(GetId(), SLIDER_ID_ANIMATION_STEP, static_cast<uint32_t>(m_nAnimationCounter), 0);
    WaitElapsed(m_nInterval, &step);
}

// Moves the value towards target by step per interval, the first move coming after one interval,
// and dispatches the record on arrival. The target must lie in 0 to 1, because Redraw clamps the
// value and it could not come near a target well outside. The sign of step is ignored; the
// direction follows from the target.
void CSlider::AnimateTo(double target, double step, uint32_t interval, const EventRecord* record)
{
    m_done = record ? *record : EventRecord{};
    m_dStep = std::fabs(step);
    if (m_dStep == 0) m_dStep = 0.01;
    m_dTarget = target;
    m_nInterval = interval;
    // Gives the new run its own tag, so the step still waiting from an earlier run no longer
    // matches and ends there.
    m_nAnimationCounter += 100;
    WaitForStep();
}

void CSlider::OnAnimationStep(const EventRecord* record)
{
    // A step of an animation replaced since carries an old tag.
    if (record->param1 != static_cast<uint32_t>(m_nAnimationCounter) || (m_nAnimationCounter >> 32) != 0) return;
    // Closer than one step, the value snaps to the target and cannot overshoot. From 0.2 to 0.5 by
    // 0.2 it goes to 0.4, then straight to 0.5.
    if (std::fabs(m_dValue - m_dTarget) < m_dStep) {
        m_dValue = m_dTarget;
        Redraw();
        // Copied and cleared before the dispatch, so a receiver that starts another animation does
        // not have its new record wiped.
        const EventRecord done = m_done;
        m_done = EventRecord{};
        DispatchEvent(&done);
        return;
    }
    m_dValue += m_dValue < m_dTarget ? m_dStep : -m_dStep;
    Redraw();
    ++m_nAnimationCounter;
    WaitForStep();
}

void CSlider::Redraw()
{
    if (m_dValue < 0.0) m_dValue = 0.0;
    if (m_dValue > 1.0) m_dValue = 1.0;
    if (!m_pBarCanvas) return;
    m_pBarCanvas->Clear();
    // With a fill 200 wide and a value of 0.25, the first 50 columns are drawn and the thumb is
    // centred 50 from the left edge.
    const int32_t w = static_cast<int32_t>(m_fillImage.width * m_dValue);
    if (w > 0) {
        // Only the copy is narrowed; m_fillImage must keep its full width, from which the next
        // share is taken.
        ImageRefState part = m_fillImage;
        part.width = w;
        m_pBarCanvas->DrawImage(&part, 0, 0, w, 0, 0.0, 1.0);
    }
    m_pBarCanvas->Changed();
    if (m_pThumb) {
        m_pThumb->MoveTo(m_pBarCanvas->GetLeft() + w, m_pBarCanvas->GetY());
        m_pThumb->Changed();
    }
}

void CSlider::CreateTextLayer()
{
    if (!m_pBarCanvas || m_pTextLayer) return;
    m_pTextLayer =
        CreateCanvas(m_pBarCanvas->GetSurfaceWidth(), m_pBarCanvas->GetSurfaceHeight(), IMAGE_DEFAULT_COLOR_KEY);
    if (!m_pTextLayer) return;
    m_pTextLayer->Resize(m_pBarCanvas->GetWidth(), m_pBarCanvas->GetHeight());
    m_pTextLayer->SetDepth(m_pBarCanvas->GetDepthAbove());
    m_pTextLayer->MoveTo(GetX(), GetY());
    // The text may take up two thirds of the layer's height: on a layer of 30 the limit is 20, so
    // a setting of 16 is used and one of 24 becomes 20.
    const double most = 0.6666666666666666 * m_pTextLayer->GetHeight();
    int32_t height = GetInt(LUMADEX_SETTING_FONT_HEIGHT);
    // The setting is missing (negative) before the core's defaults are in.
    if (height <= 0 || height > most) height = static_cast<int32_t>(most);
    m_pTextLayer->SetFont(height, 400, "宋体");
    if (m_pBarCanvas->IsVisible()) m_pTextLayer->Show();
    m_pBarCanvas->AddChild(m_pTextLayer, LINK_BODY);
}

CCanvasObject* CSlider::GetTextLayer()
{
    if (!m_pTextLayer) CreateTextLayer();
    return m_pTextLayer;
}

void CSlider::SetText(const char* text, COLORREF colour, int fontHeight)
{
    CCanvasObject* layer = GetTextLayer();
    if (!layer || !text) return;
    TextStyle style;
    // Saved so that a fontHeight given for this text does not carry over to the next one; a
    // fontHeight of 0 uses the layer's own font.
    layer->GetTextStyle(&style);
    if (fontHeight) layer->SetFont(fontHeight, 400, "宋体");
    layer->SetColor(colour, 1.0);
    layer->Clear();
    layer->DrawTextCentred(static_cast<int32_t>(layer->GetWidth() * 0.5),
                           static_cast<int32_t>(layer->GetHeight() * 0.5), text);
    layer->SetFont(style.size, 400, "宋体");
    layer->Changed();
}

void CSlider::EnableDrag(int on)
{
    if (!m_pThumb) return;
    CEngineObject* body = GetBody();
    if (on) {
        const uint32_t id = GetId();
        m_pThumb->Bind(LUMADEX_EVENT_DRAG, id, SLIDER_ID_THUMB_DRAG, 0, 0);
        m_pThumb->Bind(LUMADEX_EVENT_LCLICK, id, SLIDER_ID_THUMB_RELEASE, 0, 0);
        // The canvas lies over the body, so both are bound to the same press id and a press on
        // either sets the value.
        if (m_pBarCanvas) m_pBarCanvas->Bind(LUMADEX_EVENT_LBUTTON_DOWN, id, SLIDER_ID_PRESS, 0, 0);
        body->Bind(LUMADEX_EVENT_LBUTTON_DOWN, id, SLIDER_ID_PRESS, 0, 0);
    } else {
        m_pThumb->Unsubscribe(LUMADEX_EVENT_DRAG);
        m_pThumb->Unsubscribe(LUMADEX_EVENT_LCLICK);
        if (m_pBarCanvas) m_pBarCanvas->Unsubscribe(LUMADEX_EVENT_LBUTTON_DOWN);
        body->Unsubscribe(LUMADEX_EVENT_LBUTTON_DOWN);
    }
}

// Limits x to the bar and returns its share of the width, with the distance from the left edge in
// offset. For a bar from 100 to 300, x = 150 gives offset 50 and 0.25. Callers check m_pBarCanvas
// first.
double CSlider::ValueAt(double x, double* offset)
{
    const double left = m_pBarCanvas->GetLeft();
    const double right = m_pBarCanvas->GetRight();
    if (x < left) x = left;
    if (x > right) x = right;
    *offset = x - left;
    const double width = m_pBarCanvas->GetWidth();
    // A bar without a fill image has no width to take a share of.
    return width > 0 ? *offset / width : 0.0;
}

void CSlider::Show()
{
    CPanelObject::Show();
    if (m_pThumb) StartFrames();
}

void CSlider::Hide()
{
    CPanelObject::Hide();
    if (m_pThumb) StopTimedEventsOf(m_pThumb->GetId());
}

uint32_t CSlider::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    const InputState* input = FromEventParam<const InputState>(record->param2);
    switch (record->code) {
    case SLIDER_ID_THUMB_DRAG: {
        if (!input || !m_pThumb || !m_pBarCanvas) return 1;
        m_nDragging = 1;
        double offset = 0;
        m_dValue = ValueAt(m_pThumb->GetX() + input->dx, &offset);
        Redraw();
        // During a drag the owner gets the distance along the bar with the bar's width as total,
        // while the release record points to the 0 to 1 value. This state is a local, readable
        // only during the dispatch.
        ScrollState where{offset, 0.0, m_pBarCanvas->GetWidth()};
        const EventRecord moved = MakeEventRecord(m_nOwner, LUMADEX_EVENT_SCROLL_POS, ToEventParam(&where), 0);
        DispatchEvent(&moved);
        return 1;
    }
    case SLIDER_ID_THUMB_RELEASE: {
        m_nDragging = 0;
        const EventRecord released =
            MakeEventRecord(m_nOwner, LUMADEX_EVENT_SLIDER_RELEASE, ToEventParam(&m_dValue), 0);
        DispatchEvent(&released);
        return 1;
    }
    // A press moves the value at once and reports it as a release; m_nDragging is left alone, so
    // SetPosition is not blocked by it.
    case SLIDER_ID_PRESS: {
        if (!input || !m_pBarCanvas) return 1;
        double offset = 0;
        m_dValue = ValueAt(input->x, &offset);
        Redraw();
        const EventRecord released =
            MakeEventRecord(m_nOwner, LUMADEX_EVENT_SLIDER_RELEASE, ToEventParam(&m_dValue), 0);
        DispatchEvent(&released);
        return 1;
    }
    case SLIDER_ID_ANIMATION_STEP:
        OnAnimationStep(record);
        return 1;
    default:
        // The base class's result is dropped: this handler answers 1 for every record.
        CPanelObject::OnEvent(record);
        return 1;
    }
}
