/*
 * Draws a narrow bar with an arrow and, when the arrow is pressed, gives the side panel's width to
 * the window or takes it back. OnCreate makes the two canvases and binds the arrow's mouse events
 * to this panel, so they arrive in OnEvent. m_nState, 0 for expanded and 1 for collapsed, chooses
 * both the arrow's picture and the width reported to the scene root.
 */
#include "panels/CSplitterBar.h"

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "panels/PanelApp.h"
#include "panels/PanelEvents.h"

void CSplitterBar::OnCreate()
{
    SetName("SplitterBar");
    ImageRefState arrow;
    FindResource(&arrow, "箭头右", 0);
    // Should the picture report no size, 6 by 85 is used so that the canvases still get a usable
    // one.
    const int w = arrow.width > 0 ? arrow.width : 6;
    const int h = arrow.height > 0 ? arrow.height : 85;
    m_pBody = CreateCanvas(w, 10, 0xff00ff);
    if (!m_pBody) return;
    SetBody(m_pBody, LINK_BODY);
    m_pBody->Show();
    m_pArrow = CreateCanvas(w, h, 0xff00ff);
    if (!m_pArrow) return;
    m_pArrow->Bind(LUMADEX_EVENT_MOUSE_ENTER, GetId(), EVT_SPLITTER_ARROW_ENTER, 0, 0);
    m_pArrow->Bind(LUMADEX_EVENT_MOUSE_LEAVE, GetId(), EVT_SPLITTER_ARROW_LEAVE, 0, 0);
    m_pArrow->Bind(LUMADEX_EVENT_LBUTTON_DOWN, GetId(), EVT_SPLITTER_ARROW_PRESS, 0, 0);
    m_pBody->AddChild(m_pArrow, LINK_FOLLOWER);
    m_pArrow->Show();
}

void CSplitterBar::Layout()
{
    if (!m_pBody) return;
    const int w = static_cast<int>(GetWidth()), h = static_cast<int>(GetHeight());
    // The surface keeps its former size while the bar's width or height is still zero.
    if (w > 0 && h > 0) m_pBody->ResizeSurface(w, h);
    if (m_pArrow) {
        m_pArrow->MoveTo(GetX(), GetY());
        m_pArrow->SetDepth(GetDepth() + 0.001);
    }
    Redraw();
}

void CSplitterBar::DrawArrow(uint32_t frame)
{
    if (!m_pArrow) return;
    ImageRefState arrow;
    FindResource(&arrow, ArrowImage(), frame);
    m_pArrow->Clear();
    if (arrow.record) m_pArrow->DrawImage(&arrow, 0, 0, 0, 0, 0.0, 1.0);
    m_pArrow->Changed();
}

void CSplitterBar::Redraw()
{
    if (!m_pBody) return;
    ImageRefState back;
    FindResource(&back, "左右分隔条_bg", 0);
    m_pBody->Clear();
    if (back.record) m_pBody->DrawImage(&back, 0, 0, 0, 0, 0.0, 1.0);
    m_pBody->Changed();
    DrawArrow(0);
}

void CSplitterBar::SetCollapsed(BOOL bCollapsed)
{
    // Changes only the state and the picture. Unlike a press on the arrow, it does not tell the
    // scene root to lay out again.
    SetState(bCollapsed ? 1 : 0);
    Redraw();
}

uint32_t CSplitterBar::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    switch (record->code) {
    case EVT_SPLITTER_ARROW_ENTER:
        DrawArrow(1);
        PlaySound("SndTouchButton", 1, nullptr);
        return 1;
    case EVT_SPLITTER_ARROW_LEAVE:
        DrawArrow(0);
        return 1;
    case EVT_SPLITTER_ARROW_PRESS:
        if (!m_pArrow) return 1;
        PlaySound("SndHitButton", 1, nullptr);
        // The state must flip first: the width handed to the root and the picture drawn afterwards
        // both follow from the new value. Going from 0 to 1 passes a width of 0; going back passes
        // GetSideWidth().
        m_nState = m_nState == 0 ? 1 : 0;
        if (CGameApp* pApp = m_app.App())
            if (CMainGameBase* pRoot = pApp->GetRootObject()) {
                // Collapsed, the side panel keeps its width but takes none of the window's.
                pRoot->SetSideFields(pRoot->GetSideWidthField(), m_nState == 1 ? 0 : pRoot->GetSideWidth());
                pRoot->OnViewResized();
            }
        // The plain frame is drawn even with the mouse still over the arrow; the highlighted one
        // returns with the next enter event.
        DrawArrow(0);
        return 1;
    default:
        return CPanelObject::OnEvent(record);
    }
}
