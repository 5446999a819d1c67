/*
 * Puts a page's canvas into the scene and turns what happens on it into calls on the view. Create
 * binds the canvas's pointer and wheel events to this object's id under its own codes; the poll
 * ticks and the posted link command come back through the same OnEvent. MoveWindow does nothing
 * until Create has made the canvas, and once the view is forgotten events go to the base class.
 */
#include "panels/CHtmlViewWindow.h"

#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "panels/CFixHtmlView.h"

CHtmlViewWindow::~CHtmlViewWindow()
{
    if (m_pView) m_pView->ForgetWindow();
}

BOOL CHtmlViewWindow::Create(int nWidth, int nHeight)
{
    m_pCanvas = CreateCanvas(nWidth > 0 ? nWidth : 1, nHeight > 0 ? nHeight : 1, 0xffffff);
    if (!m_pCanvas) return FALSE;
    m_pCanvas->SetBackColor(0xffffff);
    m_pCanvas->Clear();
    SetBody(m_pCanvas, LINK_BODY);
    const uint32_t id = GetId();
    m_pCanvas->Bind(LUMADEX_EVENT_MOUSE_MOVE, id, HTMLWND_EVT_MOVE, 0, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_LBUTTON_DOWN, id, HTMLWND_EVT_DOWN, 0, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_LBUTTON_UP, id, HTMLWND_EVT_UP, 0, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_MOUSE_LEAVE, id, HTMLWND_EVT_LEAVE, 0, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_WHEEL_UP, id, HTMLWND_EVT_WHEEL_UP, 0, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_WHEEL_DOWN, id, HTMLWND_EVT_WHEEL_DOWN, 0, 0);
    return TRUE;
}

void CHtmlViewWindow::MoveWindow(int x, int y, int w, int h)
{
    if (!m_pCanvas || w < 1 || h < 1) return;
    // A plain move skips the resize; when the size differs, the surface and the object on it are
    // changed together.
    if (m_pCanvas->GetSurfaceWidth() != w || m_pCanvas->GetSurfaceHeight() != h) {
        m_pCanvas->ResizeSurface(w, h);
        m_pCanvas->Resize(w, h);
    }
    // MoveTo takes the centre, so a window 301 wide at x 10 goes to 160.5; dividing by 2.0 keeps
    // that half pixel.
    MoveTo(x + w / 2.0, y + h / 2.0);
    Changed();
}

void CHtmlViewWindow::StartPolling()
{
    // m_nPoll is both the timer's handle and the running flag; a second start would overwrite the
    // handle and leave the first timer with no way to stop it.
    if (m_nPoll) return;
    const EventRecord tick = MakeEventRecord(GetId(), HTMLWND_EVT_POLL);
    m_nPoll = RepeatEvent(HTMLWND_POLL_MS, -1, &tick);
}

void CHtmlViewWindow::StopPolling()
{
    if (!m_nPoll) return;
    StopTimedEvent(m_nPoll);
    m_nPoll = 0;
}

void CHtmlViewWindow::PostWebLink()
{
    const EventRecord record = MakeEventRecord(GetId(), HTMLWND_EVT_WEB_LINK);
    PostEvent(&record);
}

uint32_t CHtmlViewWindow::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    const InputState* state = FromEventParam<const InputState>(record->param2);
    // The pointer comes in scene coordinates and the view wants them from the canvas's corner: 340
    // with the canvas's left at 100 becomes 240.
    const int x = (state && m_pCanvas) ? static_cast<int>(state->x - m_pCanvas->GetLeft()) : 0;
    const int y = (state && m_pCanvas) ? static_cast<int>(state->y - m_pCanvas->GetTop()) : 0;
    if (!m_pView) return CPanelObject::OnEvent(record);
    switch (record->code) {
    case HTMLWND_EVT_MOVE:
        m_pView->OnPointerMove(x, y);
        return 1;
    case HTMLWND_EVT_DOWN:
        m_pView->OnLeftDown(x, y);
        return 1;
    case HTMLWND_EVT_UP:
        m_pView->OnLeftUp(x, y);
        return 1;
    case HTMLWND_EVT_LEAVE:
        m_pView->OnPointerLeave();
        return 1;
    case HTMLWND_EVT_WHEEL_UP:
        m_pView->ScrollBy(-HTMLVIEW_WHEEL_STEP);
        return 1;
    case HTMLWND_EVT_WHEEL_DOWN:
        m_pView->ScrollBy(HTMLVIEW_WHEEL_STEP);
        return 1;
    case HTMLWND_EVT_POLL:
        // False from CollectFetches ends the ticks, so a later fetch needs StartPolling again.
        if (!m_pView->CollectFetches()) StopPolling();
        return 1;
    case HTMLWND_EVT_WEB_LINK:
        m_pView->DeliverWebLinks();
        return 1;
    default:
        return CPanelObject::OnEvent(record);
    }
}
