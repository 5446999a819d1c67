/*
 * Paints a clickable caption on a single canvas and turns pointer input into changes of look and a
 * dispatched record. Create binds the canvas's mouse events to the item's own id, so they come
 * back through OnEvent, which offers each to HandlePressableEvent first and deals with a left
 * click itself if that declines it. SetState repaints from the stored caption, colours and font
 * size, so a setter changes its field and then calls it.
 */
#include "engine/widgets/CTextItem.h"

#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "engine/widgets/HoverCursor.h"
#include "engine/widgets/PressableEvents.h"

CTextItem::CTextItem() = default;

CCanvasObject* CTextItem::Create(const char* caption, int width, int height, int fontSize, COLORREF backColour,
                                 COLORREF frameColour, const EventRecord* click)
{
    // The caption, colours and size are stored before the canvas exists because the SetState call
    // at the end draws from them.
    m_strCaption = caption ? caption : "";
    m_crBack = backColour;
    m_crFrame = frameColour;
    m_nFontSize = fontSize;
    m_pCanvas = CreateCanvas(width, height, backColour);
    if (!m_pCanvas) return nullptr;
    m_pCanvas->DrawBorder(frameColour, 1);
    m_pCanvas->SetTopLayer();
    m_pCanvas->SetInputEnabled(TRUE);
    m_pCanvas->Changed();
    SetBody(m_pCanvas, LINK_BODY);
    const uint32_t id = GetId();
    for (uint32_t code :
         {LUMADEX_EVENT_MOUSE_ENTER, LUMADEX_EVENT_MOUSE_LEAVE, LUMADEX_EVENT_LBUTTON_DOWN, LUMADEX_EVENT_LCLICK})
        m_pCanvas->Bind(code, id, code, 0, 0);
    // The record is copied, so the caller's need not outlive the call. With null the stored one
    // stays, and while its code is 0 OnClick dispatches nothing.
    if (click) m_click = *click;
    SetState(TEXT_ITEM_STATE_NORMAL);
    return m_pCanvas;
}

bool CTextItem::InputAccepted()
{
    return m_pCanvas && m_pCanvas->IsInputEnabled();
}

COLORREF CTextItem::InvertedFrameColour() const
{
    // The top byte is kept and the lower three are flipped: 0x00E7BFC8 gives 0x00184037.
    return (m_crFrame & 0xFF000000u) | (~m_crFrame & 0xFFFFFFu);
}

void CTextItem::DrawCaption()
{
    m_pCanvas->FitText(m_strCaption, m_nFontSize, 0, 0);
}

void CTextItem::SetState(int state)
{
    if (!m_pCanvas) return;
    m_pCanvas->Clear();
    switch (state) {
    case TEXT_ITEM_STATE_NORMAL:
        m_pCanvas->DrawBorder(m_crFrame, 1);
        DrawCaption();
        break;
    case TEXT_ITEM_STATE_HOVER:
        m_pCanvas->DrawBorder(InvertedFrameColour(), 1);
        DrawCaption();
        break;
    case TEXT_ITEM_STATE_PRESSED:
        // The order matters: the border drawn after the blend keeps its full colour here, while
        // the disabled look draws it first so that it is dimmed with the caption.
        DrawCaption();
        m_pCanvas->BlendColor(0x000000, 0.5);
        m_pCanvas->DrawBorder(InvertedFrameColour(), 1);
        break;
    case TEXT_ITEM_STATE_DISABLED:
        DrawCaption();
        m_pCanvas->DrawBorder(m_crFrame, 1);
        m_pCanvas->BlendColor(0x000000, 0.2);
        break;
    default:
        break;
    }
    m_pCanvas->Changed();
}

void CTextItem::OnMouseEnter()
{
    if (InputAccepted()) SetState(TEXT_ITEM_STATE_HOVER);
    if (m_nHandCursor) ShowHandCursor();
}

void CTextItem::OnMouseLeave()
{
    if (InputAccepted()) SetState(TEXT_ITEM_STATE_NORMAL);
    if (m_nHandCursor) RestoreCursor();
}

void CTextItem::OnMouseDown()
{
    if (InputAccepted()) SetState(TEXT_ITEM_STATE_PRESSED);
}

void CTextItem::OnClick()
{
    // The pointer is still over the item after a click, so the pressed look gives way to hover,
    // not normal.
    SetState(TEXT_ITEM_STATE_HOVER);
    if (m_click.code) DispatchEvent(&m_click);
}

void CTextItem::SetClickEvent(const EventRecord* click)
{
    if (click) m_click = *click;
}

BOOL CTextItem::HitTest(int32_t x, int32_t y)
{
    return m_pCanvas ? m_pCanvas->HitTest(x, y) : FALSE;
}

void CTextItem::SetTextColor(COLORREF colour)
{
    if (m_pCanvas) m_pCanvas->SetColor(colour, 1.0);
    SetState(TEXT_ITEM_STATE_NORMAL);
}

void CTextItem::SetCaption(const char* text)
{
    m_strCaption = text ? text : "";
    SetState(TEXT_ITEM_STATE_NORMAL);
}

void CTextItem::ShowHandCursor()
{
    HoverCursor::ShowHand(this);
}

void CTextItem::RestoreCursor()
{
    HoverCursor::Restore(this);
}

uint32_t CTextItem::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    auto showLook = [this](PressLook look) {
        // Looks other than Hover and Disabled fall back to normal.
        SetState(look == PressLook::Hover      ? TEXT_ITEM_STATE_HOVER
                 : look == PressLook::Disabled ? TEXT_ITEM_STATE_DISABLED
                                               : TEXT_ITEM_STATE_NORMAL);
    };
    if (HandlePressableEvent(*this, *record, m_pCanvas, showLook)) return 0;
    switch (record->code) {
    case LUMADEX_EVENT_LCLICK: {
        // The click may carry its input state in param2; without one the current state is read
        // into now, which must live as long as state points at it.
        const InputState* state = FromEventParam<const InputState>(record->param2);
        InputState now{};
        if (!state) state = GetInputState(&now);
        if (HitTest(state->x, state->y) && InputAccepted()) OnClick();
        return 0;
    }
    default:
        return CPanelObject::OnEvent(record);
    }
}
