/*
 * Shows the table's players as a scrollable list under a fixed header. Columns are added first,
 * then Layout builds the parts and ends in Arrange, which fits the columns, places the parts,
 * draws the header and calls RefreshList. RefreshList copies the session's chairs and lookers into
 * the rows object and lays out again only if some size or place differs. The scroll bars answer
 * through position events, handled in OnScroll, which moves the rows and the header; wheel and
 * button events reach the same path through Step.
 */
#include "panels/CUserListBar.h"

#include <algorithm>
#include <cstring>

#include "app/GameApp.h"
#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/paint/CCanvasObject.h"
#include "panels/CUserBlockPanel.h"
#include "panels/CUserListRows.h"
#include "panels/PanelApp.h"
#include "panels/PanelEvents.h"

namespace {

constexpr int HORIZONTAL_STEP = 10;
constexpr int CHAIR_SLOTS = 8;
constexpr int LOOKER_SLOTS = 64;

// The object's top-left corner to (x, y).
void PlaceTopLeft(CEngineObject* o, double x, double y)
{
    // MoveTo takes the centre, so half the size is added: an object 100 wide that should start at
    // x 20 is moved to 70.
    o->MoveTo(x + o->GetWidth() / 2, y + o->GetHeight() / 2);
}

int ImageHeight(CServiceObject* from, const char* name)
{
    ImageRefState s;
    from->FindResource(&s, name, 0);
    return s.height;
}

} // namespace

void CUserListBar::OnCreate()
{
    SetName("UserListBar");
}

int CUserListBar::HeaderHeight()
{
    return ImageHeight(this, "SystemUserListBar");
}

int CUserListBar::RowHeight()
{
    return ImageHeight(this, "UserListBlock");
}

int CUserListBar::AddColumnRecord(const UserListColumn& column)
{
    // FitNameColumn stretches the column at index 0 whatever its kind, so the name column has to
    // be added first, and all columns before Layout sizes the surfaces from the total.
    m_columns.push_back(column);
    m_nTotalWidth += column.nWidth;
    return static_cast<int>(m_columns.size());
}

int CUserListBar::AddColumn(int nKind, int nWidth, const char* pszTitle)
{
    return AddColumnRecord(UserListColumn{nKind, nWidth, pszTitle});
}

int CUserListBar::GetRowCount()
{
    // With 4 chairs, 3 players and 1 looker the count is 4 and the result 7. In a random seat room
    // RefreshList may list fewer players than are counted here; it then sets the size from its own
    // count.
    CGameApp* pApp = m_app.App();
    int n = 0;
    if (pApp) {
        CGameSession& session = pApp->GetSession();
        for (int i = 0; i < CHAIR_SLOTS; ++i)
            n += session.IsChairTaken(i) ? 1 : 0;
        for (int i = 0; i < LOOKER_SLOTS; ++i)
            n += session.LookerSlot(i)->nUserId != 0 ? 1 : 0;
    }
    return std::max(n, m_app.GetChairCount() + 3);
}

void CUserListBar::Layout()
{
    ImageRefState header;
    FindResource(&header, "SystemUserListBar", 0);
    if (!header.record) {
        // Without the header picture nothing is built: the core gets a command and m_pRows stays
        // null, which Arrange, PlaceRows and RefreshList test before doing anything.
        if (GetCore()) GetCore()->SendCommand(1010, 1002, 0, 0);
        return;
    }
    const int H = header.height, R = RowHeight();
    const uint32_t id = GetId();
    m_pRows = new CUserListRows(m_app);
    if (!AddObject(m_pRows)) {
        // An object the engine did not take still belongs to this class, so it is deleted and its
        // pointer cleared; the scroll bars below are treated alike.
        delete m_pRows;
        m_pRows = nullptr;
        return;
    }
    AddChild(m_pRows, 0x1);
    m_pRows->Create(std::max(1, m_nTotalWidth), std::max(1, R * GetRowCount()));
    // The rows work from the address of this vector, so widths changed later by FitNameColumn show
    // at their next redraw without another call.
    m_pRows->SetColumns(&m_columns);
    m_pRows->BuildPlayerMenu();
    m_pRows->SetDepth(GetDepth() + 0.005);
    m_pRows->Show();
    m_pHeader = CreateCanvas(std::max(1, m_nTotalWidth), H, 0xff00ff);
    if (m_pHeader) {
        m_pHeader->SetDepth(GetDepth() + 0.005);
        m_pHeader->Show();
        // The wheel over the header, and over the rows' body further down, arrives at this bar as
        // step events, which OnEvent turns into ScrollUp and ScrollDown.
        m_pHeader->Bind(LUMADEX_EVENT_WHEEL_UP, id, LUMADEX_EVENT_SCROLL_STEP_UP, 0, 0);
        m_pHeader->Bind(LUMADEX_EVENT_WHEEL_DOWN, id, LUMADEX_EVENT_SCROLL_STEP_DOWN, 0, 0);
        AddChild(m_pHeader, 0x1);
    }
    ImageRefState hback, vback;
    const char* hname = GetString(SETTING_HSCROLL_IMAGES);
    const char* vname = GetString(SETTING_VSCROLL_IMAGES);
    FindResource(&hback, hname && *hname ? hname : "ScrollBar_HorzBack", 0);
    FindResource(&vback, vname && *vname ? vname : "ScrollBar_VertBack", 0);
    m_pHorz = new CUserBlockPanel();
    if (AddObject(m_pHorz)) {
        m_pHorz->Create(id, 100, std::max(1, hback.height), 0, 0);
        m_pHorz->SetPicturesFromSettings(SETTING_HSCROLL_IMAGES);
        m_pRows->AddChild(m_pHorz, LINK_LIST_PART);
    } else {
        delete m_pHorz;
        m_pHorz = nullptr;
    }
    m_pVert = new CUserBlockPanel();
    if (AddObject(m_pVert)) {
        m_pVert->Create(id, std::max(1, vback.width), 100, 1, 0);
        m_pVert->SetPicturesFromSettings(SETTING_VSCROLL_IMAGES);
        m_pRows->AddChild(m_pVert, LINK_LIST_PART);
    } else {
        delete m_pVert;
        m_pVert = nullptr;
    }
    m_pRows->Show();
    const int vw = m_pVert ? static_cast<int>(m_pVert->GetWidth()) : 0;
    const int hh = m_pHorz ? static_cast<int>(m_pHorz->GetHeight()) : 0;
    m_pFiller = CreateCanvas(std::max(1, vw), std::max(1, H), 0xff00ff);
    m_pCorner = CreateCanvas(std::max(1, vw), std::max(1, hh), 0xff00ff);
    for (CCanvasObject* c : {m_pFiller, m_pCorner})
        if (c) {
            c->SetDepth(GetDepth() + 0.001);
            c->Show();
            AddChild(c, 0x1);
        }
    m_pRows->GetBody()->Bind(LUMADEX_EVENT_WHEEL_UP, id, LUMADEX_EVENT_SCROLL_STEP_UP, 0, 0);
    m_pRows->GetBody()->Bind(LUMADEX_EVENT_WHEEL_DOWN, id, LUMADEX_EVENT_SCROLL_STEP_DOWN, 0, 0);
    Arrange();
}

void CUserListBar::PlaceRows()
{
    if (!m_pRows) return;
    const int H = HeaderHeight();
    const int vw = m_pVert ? static_cast<int>(m_pVert->GetWidth()) : 0;
    const int hh = m_pHorz ? static_cast<int>(m_pHorz->GetHeight()) : 0;
    const int L = static_cast<int>(GetLeft()), T = static_cast<int>(GetTop());
    const int Rt = static_cast<int>(GetRight()), B = static_cast<int>(GetBottom());
    // The rows object is as large as the whole list and slides behind this clip rectangle. With
    // top 50, header 20 and position 34 its top goes to 36, and what lies above 70 is cut off.
    m_pRows->SetClipRect(L, T + H, Rt - vw, B - hh);
    const double x = L - (m_pHorz ? m_pHorz->GetScrollState().position : 0);
    const double y = T + H - (m_pVert ? m_pVert->GetScrollState().position : 0);
    PlaceTopLeft(m_pRows, x, y);
}

void CUserListBar::Arrange()
{
    if (GetWidth() < 0 || !m_pRows) return;
    const int W = static_cast<int>(GetWidth()), Hb = static_cast<int>(GetHeight());
    const int L = static_cast<int>(GetLeft()), T = static_cast<int>(GetTop());
    const int Rt = static_cast<int>(GetRight()), B = static_cast<int>(GetBottom());
    const int H = HeaderHeight();
    const int vw = m_pVert ? static_cast<int>(m_pVert->GetWidth()) : 0;
    const int hh = m_pHorz ? static_cast<int>(m_pHorz->GetHeight()) : 0;
    // The fit comes first because it sets the total width and the rows' width, from which the
    // header surface and the horizontal bar's state are taken below.
    FitNameColumn(W - vw);
    if (m_pHeader && m_pFiller) {
        m_nTotalWidth = std::max(m_nTotalWidth, W - vw);
        if (static_cast<int>(m_pHeader->GetWidth()) != m_nTotalWidth) {
            m_pHeader->ResizeSurface(m_nTotalWidth, H);
            m_pHeader->Resize(m_nTotalWidth, H);
        }
        m_pHeader->SetClipRect(L, T, Rt - vw, T + H); // the filler, not a column title, lies over the scroll bar
        // The header goes to its unscrolled place here; the horizontal bar's notification below
        // runs OnScroll at once and shifts it to the scroll position.
        PlaceTopLeft(m_pHeader, L, T);
        m_pFiller->MoveTo(Rt - m_pFiller->GetWidth() / 2, T + m_pFiller->GetHeight() / 2);
    }
    PlaceRows();
    if (m_pHorz) {
        m_pHorz->Resize(W - vw, hh);
        m_pHorz->MoveTo(L + (W - vw) / 2.0, B - hh / 2.0);
        m_pHorz->SetState(m_pHorz->GetScrollState().position, W - vw, m_pRows->GetWidth(), -1.0);
        m_pHorz->NotifyPosition();
    }
    if (m_pVert) {
        // Height 300 with a header of 20 and a horizontal bar of 16 leaves 264. With nothing left
        // the bar keeps its former size.
        const int vh = Hb - H - hh;
        if (vh > 0) m_pVert->Resize(vw, vh);
        m_pVert->MoveTo(Rt - vw / 2.0, T + H + vh / 2.0);
        m_pVert->SetState(m_pVert->GetScrollState().position, vh, m_pRows->GetHeight(), -1.0);
        m_pVert->NotifyPosition();
    }
    if (m_pCorner) m_pCorner->MoveTo(Rt - m_pCorner->GetWidth() / 2, B - m_pCorner->GetHeight() / 2);
    DrawHeader();
    RefreshList();
}

void CUserListBar::FitNameColumn(int nVisible)
{
    if (m_columns.empty() || nVisible <= 0) return;
    // The width as added is remembered once, because the column's own width is overwritten below;
    // measured from that, the column could grow but not shrink back.
    if (m_nNameWidth == 0) m_nNameWidth = m_columns[0].nWidth;
    int nBeside = 0;
    // Whole columns are counted until one does not fit. Name 100, others 60, 60 and 80, visible
    // 250: the first two fit (220), the third would make 300, so the name gets 250 - 120 = 130 and
    // the total is 330, the last column starting exactly at the visible edge.
    for (size_t i = 1; i < m_columns.size() && m_nNameWidth + nBeside + m_columns[i].nWidth <= nVisible; ++i)
        nBeside += m_columns[i].nWidth;
    const int nName = std::max(m_nNameWidth, nVisible - nBeside);
    int nTotal = 0;
    m_columns[0].nWidth = nName;
    for (const UserListColumn& c : m_columns) nTotal += c.nWidth;
    m_nTotalWidth = nTotal;
    if (m_pRows) m_pRows->Resize(std::max(1, m_nTotalWidth), std::max(1, static_cast<int>(m_pRows->GetHeight())));
}

void CUserListBar::RefreshList()
{
    if (!m_pRows) return;
    m_pRows->ClearRows();
    CGameApp* pApp = m_app.App();
    int n = 0;
    auto list = [&](const PlayerRecord& record) {
        UserListRowRecord row{};
        row.player = record;
        row.nShade = n % 2 + 1;
        m_pRows->AddRow(row);
        ++n;
    };
    if (pApp) {
        CGameSession& session = pApp->GetSession();
        // In a random seat room a seated user sees no other seated players; someone looking on
        // sees them all, and lookers are listed in both cases.
        const bool bOnlyMine = pApp->IsRandomSeatRoom() && !pApp->IsLookOn();
        for (int i = 0; i < CHAIR_SLOTS; ++i) {
            if (!session.IsChairTaken(i)) continue;
            const PlayerRecord* p = session.ChairSlot(i);
            if (bOnlyMine && p->nUserId != pApp->GetUserId()) continue;
            list(*p);
        }
        for (int i = 0; i < LOOKER_SLOTS; ++i)
            if (session.LookerSlot(i)->nUserId != 0) list(*session.LookerSlot(i));
    }
    // Empty rows fill the list up to the chair count plus 3. Their zeroed user id makes the rows
    // object draw the background alone.
    while (n < m_app.GetChairCount() + 3) {
        UserListRowRecord row{};
        row.nShade = n % 2 + 1;
        m_pRows->AddRow(row);
        ++n;
    }
    const int nRowsWidth = std::max(1, m_nTotalWidth), nRowsHeight = std::max(1, RowHeight() * n);
    // Every seat, score and player change refreshes the list, most of them with as many rows as before: laid out
    // again from places as this layout left them, nothing would move.
    if (m_bLaidOut && Places(nRowsWidth, nRowsHeight) == m_laidOut) {
        m_pRows->RedrawBeforeFrame();
        return;
    }
    m_pRows->Resize(nRowsWidth, nRowsHeight);
    const int W = static_cast<int>(GetWidth()), Hb = static_cast<int>(GetHeight());
    const int vw = m_pVert ? static_cast<int>(m_pVert->GetWidth()) : 0;
    const int hh = m_pHorz ? static_cast<int>(m_pHorz->GetHeight()) : 0;
    PlaceRows();
    if (m_pVert) {
        m_pVert->SetState(m_pVert->GetScrollState().position, Hb - HeaderHeight() - hh, m_pRows->GetHeight(), -1.0);
        m_pVert->NotifyPosition();
    }
    if (m_pHorz) {
        m_pHorz->SetState(m_pHorz->GetScrollState().position, W - vw, m_pRows->GetWidth(), -1.0);
        m_pHorz->NotifyPosition();
    }
    // Taken after the notifications, since OnScroll moves the rows; an earlier snapshot could
    // differ at the next refresh and the layout would run again.
    m_laidOut = Places(nRowsWidth, nRowsHeight);
    m_bLaidOut = true;
    m_pRows->RedrawBeforeFrame();
}

CUserListBar::ListPlaces CUserListBar::Places(int nRowsWidth, int nRowsHeight)
{
    // The slots have a fixed order: 3 sizes, 4 each for the bar, header and rows, 2 for the
    // surface, 4 for the clip and 7 for each scroll bar, 35 in all. A missing object fills its
    // slots with -1 to keep the count. Another put needs a larger ListPlaces, as the index is not
    // checked.
    ListPlaces out{};
    size_t i = 0;
    const auto put = [&out, &i](double v) { out[i++] = v; };
    const auto place = [&put](CEngineObject* p) {
        put(p ? p->GetLeft() : -1.0);
        put(p ? p->GetTop() : -1.0);
        put(p ? p->GetWidth() : -1.0);
        put(p ? p->GetHeight() : -1.0);
    };
    put(nRowsWidth);
    put(nRowsHeight);
    put(HeaderHeight());
    place(this);
    place(m_pHeader);
    place(m_pRows);
    CCanvasObject* canvas = m_pRows ? m_pRows->GetCanvas() : nullptr;
    put(canvas ? canvas->GetSurfaceWidth() : -1);
    put(canvas ? canvas->GetSurfaceHeight() : -1);
    RECT clip{-1, -1, -1, -1};
    if (m_pRows) m_pRows->GetClipRect(&clip);
    put(clip.left);
    put(clip.top);
    put(clip.right);
    put(clip.bottom);
    for (CUserBlockPanel* bar : {m_pHorz, m_pVert}) {
        place(bar);
        const ScrollState s = bar ? bar->GetScrollState() : ScrollState{-1.0, -1.0, -1.0};
        put(s.position);
        put(s.page);
        put(s.total);
    }
    return out;
}

void CUserListBar::DrawHeader()
{
    if (!m_pHeader) return;
    CGameApp* pApp = m_app.App();
    ImageRefState strip, divide, corner;
    FindResource(&strip, "SystemUserListBar", 0);
    FindResource(&divide, "SystemDivide", 0);
    m_pHeader->Clear();
    m_pHeader->SetColor(pApp ? pApp->GetPlayerViewHeaderColor() : 0, 1.0);
    m_pHeader->SetFont(12, 400, "宋体");
    if (strip.record) m_pHeader->DrawImage(&strip, 0, 0, 0, 0, 0.0, 1.0);
    int x = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const char* title = m_columns[i].pszTitle ? m_columns[i].pszTitle : "";
        if (i == 0) {
            m_pHeader->DrawText(3, 3, title);
        } else {
            if (divide.record) m_pHeader->DrawImage(&divide, x, 2, -1, -1, 0.0, 1.0);
            // Titles start 4 pixels after their column's divider: with widths 130 and 60 the third
            // column has its divider at 190 and its title at 194.
            m_pHeader->DrawText(x + 4, 3, title);
        }
        x += m_columns[i].nWidth;
    }
    m_pHeader->Changed();
    if (m_pFiller) {
        m_pFiller->Clear();
        if (strip.record) m_pFiller->DrawImage(&strip, 0, 0, 0, 0, 0.0, 1.0);
        m_pFiller->Changed();
    }
    if (m_pCorner) {
        m_pCorner->Clear();
        if (FindResourceEntry("滚动角.imge")) {
            FindResource(&corner, "滚动角", 0);
            m_pCorner->DrawImage(&corner, 0, 0, 0, 0, 0.0, 1.0);
        }
        m_pCorner->Changed();
    }
}

void CUserListBar::Step(CUserBlockPanel* pBar, int nDelta, bool bOnlyWhenMoved)
{
    if (!pBar) return;
    const int now = pBar->GetPosition();
    // The inner max turns a negative largest position, when all rows fit, into 0. At 170 of 180 a
    // step of 34 ends at 180; at 10 a step of -34 ends at 0.
    const int target = std::max(0, std::min(now + nDelta, std::max(0, pBar->GetMaxPosition())));
    // Left and up steps stop here at the start; right and down steps notify even at the end, which
    // places the rows again.
    if (bOnlyWhenMoved && target == now) return;
    const ScrollState& s = pBar->GetScrollState();
    pBar->SetState(target, s.page, s.total, -1.0);
    pBar->NotifyPosition();
}

void CUserListBar::ScrollLeft()
{
    Step(m_pHorz, -HORIZONTAL_STEP, true);
}

void CUserListBar::ScrollRight()
{
    Step(m_pHorz, HORIZONTAL_STEP, false);
}

void CUserListBar::ScrollUp()
{
    Step(m_pVert, -RowHeight(), true);
}

void CUserListBar::ScrollDown()
{
    Step(m_pVert, RowHeight(), false);
}

void CUserListBar::OnScroll(const ScrollState* pState, BOOL bVertical)
{
    if (!pState || !m_pRows) return;
    if (bVertical) {
        PlaceTopLeft(m_pRows, m_pRows->GetLeft(), GetTop() + HeaderHeight() - pState->position);
    } else {
        PlaceTopLeft(m_pRows, GetLeft() - pState->position, m_pRows->GetTop());
        // The header follows sideways so that the titles stay over their columns.
        if (m_pHeader) PlaceTopLeft(m_pHeader, GetLeft() - pState->position, m_pHeader->GetTop());
    }
    m_pRows->Changed();
    if (m_pHeader) m_pHeader->Changed();
}

uint32_t CUserListBar::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    switch (record->code) {
    case LUMADEX_EVENT_SCROLL_POS:
        OnScroll(FromEventParam<const ScrollState>(record->param1), record->param2 ? TRUE : FALSE);
        return 1;
    case LUMADEX_EVENT_SCROLL_BUTTON_4:
        ScrollRight();
        return 1;
    case LUMADEX_EVENT_SCROLL_BUTTON_3:
        ScrollLeft();
        return 1;
    case LUMADEX_EVENT_SCROLL_STEP_UP:
        ScrollUp();
        return 1;
    case LUMADEX_EVENT_SCROLL_STEP_DOWN:
        ScrollDown();
        return 1;
    case EVT_USERLIST_REFRESH:
        RefreshList();
        return 1;
    case EVT_USERLIST_RESET_LOOKON:
        // Forgets which lookers were allowed to see the cards, then still passes the event on to
        // the base.
        if (m_pRows) m_pRows->GetLookOnSet().clear();
        return CPanelObject::OnEvent(record);
    default:
        return CPanelObject::OnEvent(record);
    }
}
