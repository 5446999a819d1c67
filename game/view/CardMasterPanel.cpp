/*
 * Draws a draggable card counter: a canvas with the pool of remaining cards in columns by rank, a
 * sheet per seat with the cards noted for that player, and a popup menu that opens and closes the
 * sheets. Drawing reads the stored card lists, so a changed list shows after the next Redraw or
 * DrawPlayerSheet. Sheets and card lists are indexed by seat, while names and menu events go by
 * chair; SeatOf converts. The popup and the sheets are built on first use, then hidden and shown
 * again.
 */
#include "game/view/CardMasterPanel.h"

#include <algorithm>
#include <cstdio>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/GeometryBlock.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CItemList.h"
#include "engine/widgets/CMenuItem.h"
#include "game/rules/CardModel.h"
#include "game/view/CardTableView.h"
#include "game/view/GameViewBase.h"
#include "platform/base/Path.h"

namespace {

constexpr char PANEL_IMAGE[] = "bit_cardmaster";
constexpr char SHEET_IMAGE[] = "bit_cardmaster_player";
constexpr char RANK_IMAGE[] = "bit_cardrank";
constexpr char FACE_IMAGE[] = "牌正面50x68";
constexpr char BACK_IMAGE[] = "牌背面50x68";
constexpr COLORREF KEY = 0xFF00FF;
constexpr COLORREF WHITE = 0xFFFFFF;
constexpr uint32_t POPUP_LINK = 0x118020;
constexpr int JOKER_SMALL_VALUE = 14;
constexpr int JOKER_BIG_VALUE = 15;
constexpr int CORNER_WIDTH = 12;
constexpr int CORNER_HEIGHT = 28;

void HideAndMark(CEngineObject* p)
{
    if (!p) return;
    p->Hide();
    p->Changed();
}

} // namespace

// A slot is empty only when it holds CARDMASTER_FREE, and AddPoolCard and AddSeatCard search for
// that marker, so both tables must be filled with it before the first card comes.
CCardMasterPanel::CCardMasterPanel(CGameApp* pApp) : m_pApp(pApp)
{
    std::fill(&m_nPool[0], &m_nPool[0] + CARDMASTER_CARDS, CARDMASTER_FREE);
    std::fill(&m_nSeatCards[0][0], &m_nSeatCards[0][0] + CARDMASTER_SEATS * CARDMASTER_CARDS, CARDMASTER_FREE);
    std::fill(&m_nColumn[0], &m_nColumn[0] + CARDMASTER_CARDS, -1);
}

// If no canvas can be made, the panel stays without buttons, but the pool can still be kept
// because Redraw checks m_pCanvas before it draws.
void CCardMasterPanel::OnCreate()
{
    const std::string strPack = GetProgramFolder() + "skins\\replay.kwr";
    LoadResourcePack(strPack.c_str());

    ImageRefState state;
    FindResource(&state, PANEL_IMAGE, 0);
    m_pCanvas = CreateCanvas(state.width, state.height, KEY);
    if (!m_pCanvas) return;
    m_pCanvas->SetSize(state.width, state.height);
    m_pCanvas->SetColorKey(KEY);
    m_pCanvas->DrawImage(&state, 0, 0, -1, -1, 0.0, 1.0);
    m_pCanvas->SetTopLayer();
    m_pCanvas->SetDepth(CARDMASTER_DEPTH);
    m_pCanvas->MakeDraggable(TRUE);
    SetBody(m_pCanvas, LINK_BODY);

    const double depth = m_pCanvas->GetDepth() + 0.1;
    auto* pClose = new CButtonObject();
    AddObject(pClose);
    EventRecord click = MakeEventRecord(GetId(), LUMADEX_EVENT_HIDE);
    pClose->Create(FindResource(&state, "btn_redcross", 0), &click, 0, 4);
    pClose->SetDepth(depth);
    // FindResource has refilled state with the button's picture by now, so width and height are
    // the button's, not the panel's; moving this line above Create would place the button by the
    // wrong size.
    pClose->MoveTo(m_pCanvas->GetRight() - state.width / 2 - 13, m_pCanvas->GetTop() + state.height / 2 + 6);
    AddChild(pClose, LINK_BODY);

    auto* pMenu = new CButtonObject();
    AddObject(pMenu);
    click = MakeEventRecord(GetId(), EVT_CARDMASTER_MENU);
    pMenu->Create(FindResource(&state, "btn_popmenu", 0), &click, 0, 4);
    pMenu->SetFireOnPress();
    pMenu->SetDepth(depth);
    pMenu->MoveTo(m_pCanvas->GetX(), m_pCanvas->GetTop() + state.height / 2 + 6);
    AddChild(pMenu, LINK_BODY);

    const EventRecord relay = MakeEventRecord(GetId(), LUMADEX_EVENT_RBUTTON_DOWN);
    m_pCanvas->Subscribe(LUMADEX_EVENT_RBUTTON_DOWN, &relay);
}

uint32_t CCardMasterPanel::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    switch (record->code) {
    case EVT_CARDMASTER_SHOW_PLAYER:
        ShowPlayerSheet(static_cast<int>(record->param1));
        HidePopup();
        return 1;
    case EVT_CARDMASTER_MENU:
        if (m_pPopup && m_pPopup->IsVisible())
            HidePopup();
        else
            ShowPopupMenu(static_cast<int>(GetX()), static_cast<int>(GetTop()));
        return 1;
    case EVT_CARDMASTER_EXPAND_ALL: {
        const int nOwn = OwnChair();
        for (int nChair = 0; nChair < CARDMASTER_SEATS; ++nChair)
            if (nChair != nOwn) ShowPlayerSheet(nChair);
        HidePopup();
        return 1;
    }
    // Works by seat and starts at 1, unlike the expand case, which goes by chair and leaves out
    // the player's own; a sheet at seat 0 is left as it is.
    case EVT_CARDMASTER_CLOSE_ALL:
        for (int nSeat = 1; nSeat < CARDMASTER_SEATS; ++nSeat)
            if (m_pSheets[nSeat] && m_pSheets[nSeat]->IsVisible()) HideAndMark(m_pSheets[nSeat]);
        HidePopup();
        return 1;
    case LUMADEX_EVENT_RBUTTON_DOWN: {
        InputState state{};
        const InputState* pState = FromEventParam<const InputState>(record->param2);
        if (!pState) pState = GetInputState(&state);
        if (pState) ShowPopupMenu(pState->x, pState->y);
        return 1;
    }
    default:
        return CPanelObject::OnEvent(record);
    }
}

// Gives -1 when no card table view named MainGame is found or when the chair or its seat is out of
// range, so callers must test the result before indexing m_pSheets or m_nSeatCards.
int CCardMasterPanel::SeatOf(int nChair)
{
    auto* pView = dynamic_cast<CCardTableView*>(FindObjectByName("MainGame"));
    if (!pView || nChair < 0 || nChair >= CARDMASTER_SEATS) return -1;
    const int nSeat = pView->ChairToSeat(nChair);
    return nSeat >= 0 && nSeat < CARDMASTER_SEATS ? nSeat : -1;
}

int CCardMasterPanel::OwnChair()
{
    CGameApp* pApp = m_pApp;
    return pApp ? pApp->GetChairNo() : 0;
}

int CCardMasterPanel::GetSeatCard(int nSeat, int i) const
{
    if (nSeat < 0 || nSeat >= CARDMASTER_SEATS || i < 0 || i >= CARDMASTER_CARDS) return CARDMASTER_FREE;
    return m_nSeatCards[nSeat][i];
}

// Keeps the sheet objects for reuse and only hides them. The main canvas is not repainted here, so
// the old cards stay on it until Redraw.
void CCardMasterPanel::Reset()
{
    std::fill(&m_nPool[0], &m_nPool[0] + CARDMASTER_CARDS, CARDMASTER_FREE);
    std::fill(&m_nSeatCards[0][0], &m_nSeatCards[0][0] + CARDMASTER_SEATS * CARDMASTER_CARDS, CARDMASTER_FREE);
    for (CCanvasObject* pSheet : m_pSheets)
        HideAndMark(pSheet);
    m_nPoolCount = 0;
}

// Takes the first free slot and returns the new count. With a full pool the card is dropped and
// the count comes back unchanged.
int CCardMasterPanel::AddPoolCard(int nCard)
{
    for (int& entry : m_nPool) {
        if (entry != CARDMASTER_FREE) continue;
        entry = nCard;
        return ++m_nPoolCount;
    }
    return m_nPoolCount;
}

void CCardMasterPanel::RemovePoolCard(int nCard)
{
    for (int& entry : m_nPool) {
        // The second test keeps a call with CARDMASTER_FREE from lowering the count for slots that
        // are already empty.
        if (entry != nCard || entry == CARDMASTER_FREE) continue;
        entry = CARDMASTER_FREE;
        --m_nPoolCount;
    }
    // Carries the gap to the end: 5, free, 7, 9 becomes 5, 7, 9, free. Redraw reads just the first
    // m_nPoolCount entries, so a gap among them would cost it the last card.
    for (int i = 1; i < CARDMASTER_CARDS; ++i)
        if (m_nPool[i - 1] == CARDMASTER_FREE) std::swap(m_nPool[i - 1], m_nPool[i]);
    if (IsVisible()) Redraw();
}

// A known card takes the first slot that is unseen or free: unseen, unseen, free with card 17
// becomes 17, unseen, free. An unseen card takes free slots only. Slots fill from the front
// without gaps, which lets DrawPlayerSheet stop at the first free one; a full list ignores the
// card.
void CCardMasterPanel::AddSeatCard(int nChair, int nCard)
{
    const int nSeat = SeatOf(nChair);
    if (nSeat < 0) return;
    for (int& entry : m_nSeatCards[nSeat]) {
        if (entry == CARDMASTER_FREE || (entry == CARDMASTER_UNSEEN && nCard != CARDMASTER_UNSEEN)) {
            entry = nCard;
            return;
        }
    }
}

// Sorts the pool itself, not a copy, and does so before the canvas check, so m_nPool is in display
// order even when nothing can be drawn.
void CCardMasterPanel::Redraw()
{
    const int n = std::clamp(m_nPoolCount, 0, CARDMASTER_CARDS);
    // Highest first: the sort value, then the suit.
    int keys[CARDMASTER_CARDS];
    for (int i = 0; i < n; ++i)
        keys[i] = GetCardSortValue(m_nPool[i], 1, 0) * 1000 + GetCardSuit(m_nPool[i], 0);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (keys[j] > keys[i]) {
                std::swap(keys[i], keys[j]);
                std::swap(m_nPool[i], m_nPool[j]);
            }

    if (!m_pCanvas) return;
    ImageRefState state;
    m_pCanvas->Clear();
    m_pCanvas->DrawImage(FindResource(&state, PANEL_IMAGE, 0), 0, 0, -1, -1, 0.0, 1.0);
    m_pCanvas->SetFont(14, 400, "宋体");
    m_pCanvas->SetColor(WHITE, 1.0);
    char szHeading[32];
    std::snprintf(szHeading, sizeof(szHeading), "剩余%d张", n);
    m_pCanvas->DrawTextCentred(50, 16, szHeading);

    int nInColumn[CARDMASTER_CARDS + 1] = {};
    int nColumn = 0;
    // Starting at the big joker's value makes the first ordinary card differ, so it opens column 1
    // and column 0 stays for the jokers. Values 15, 14, 13, 13, 12 get columns 0, 0, 1, 1, 2, and
    // the second 13 is drawn at x 26, y 44.
    int nLastValue = JOKER_BIG_VALUE;
    std::fill(&m_nColumn[0], &m_nColumn[0] + CARDMASTER_CARDS, -1);
    for (int i = 0; i < n; ++i) {
        const int nValue = GetCardValue(m_nPool[i], 0);
        int nAt = 0;
        if (nValue != JOKER_SMALL_VALUE && nValue != JOKER_BIG_VALUE) {
            if (nValue != nLastValue) ++nColumn;
            nLastValue = nValue;
            nAt = nColumn;
        }
        m_nColumn[i] = nAt;
        if (nValue < 1 || nValue > JOKER_BIG_VALUE) continue;
        m_pCanvas->DrawImage(FindResource(&state, RANK_IMAGE, static_cast<uint32_t>(nValue - 1)), 16 * nAt + 10,
                             14 * nInColumn[nAt] + 30, 16, 13, 0.0, 1.0);
        ++nInColumn[nAt];
    }
    m_pCanvas->Changed();
}

void CCardMasterPanel::ShowPopupMenu(int x, int y)
{
    // Built once. Each player item stores its chair number in the click event, so captions can
    // change later without changing which sheet a click opens.
    if (!m_pPopup) {
        m_pPopup = new CItemList();
        AddObject(m_pPopup);
        m_pPopup->Create(100, 30, 12, WHITE);
        CGameApp* pApp = m_pApp;
        const int nOwn = OwnChair();
        for (int nChair = 0; nChair < CARDMASTER_SEATS; ++nChair) {
            if (nChair == nOwn) continue;
            const CString strName = pApp ? pApp->GetSession().GetChairUserName(nChair) : CString();
            const EventRecord click = MakeEventRecord(GetId(), EVT_CARDMASTER_SHOW_PLAYER, nChair);
            m_pPopup->AddItem(strName, &click, 0, 0);
        }
        EventRecord click = MakeEventRecord(GetId(), EVT_CARDMASTER_EXPAND_ALL);
        m_pPopup->AddItem("全部展开", &click, 0, 0);
        click = MakeEventRecord(GetId(), EVT_CARDMASTER_CLOSE_ALL);
        m_pPopup->AddItem("全部关闭", &click, 0, 0);
        click = MakeEventRecord(m_pPopup->GetId(), LUMADEX_EVENT_HIDE);
        m_pPopup->AddItem("取消", &click, 0, 0);
        m_pPopup->SetDepth(GetDepth() + 100);
        AddChild(m_pPopup, POPUP_LINK);
        m_pPopup->Bind(LUMADEX_EVENT_FOCUS_LOST, m_pPopup->GetId(), LUMADEX_EVENT_HIDE, 0, 0);
    }
    SetFocusObject(m_pPopup->GetId());
    const double w = m_pPopup->GetWidth();
    const double h = m_pPopup->GetHeight();
    // The popup's lower left corner goes to the given point, moved left if it would pass the right
    // edge: with a 100 by 120 popup, a view 800 wide and the point 760, 300, the centre 810, 240
    // becomes 750, 240.
    int cx = static_cast<int>(x + w / 2);
    int cy = static_cast<int>(y - h / 2);
    if (cx + w / 2 > GetViewWidth()) cx = static_cast<int>(GetViewWidth() - w / 2);
    if (cy - h / 2 < 0) cy = static_cast<int>(h);
    m_pPopup->MoveTo(cx, cy);
    m_pPopup->Show();
    m_pPopup->Changed();
}

void CCardMasterPanel::HidePopup() { HideAndMark(m_pPopup); }

// Walks the chairs in the order ShowPopupMenu used, so entry and chair stay in step: with own
// chair 0, entry 0 is chair 1. The own chair must be the same as when the menu was built.
void CCardMasterPanel::RefreshPlayerNames()
{
    if (!m_pPopup) return;
    CGameApp* pApp = m_pApp;
    const int nOwn = OwnChair();
    int nEntry = 0;
    for (int nChair = 0; nChair < CARDMASTER_SEATS; ++nChair) {
        if (nChair == nOwn) continue;
        if (CMenuItem* pItem = m_pPopup->ItemAt(nEntry++))
            pItem->SetCaption(pApp ? pApp->GetSession().GetChairUserName(nChair) : CString());
    }
}

void CCardMasterPanel::ShowPlayerSheet(int nChair)
{
    const int nSeat = SeatOf(nChair);
    if (nSeat < 0) return;
    if (!m_pSheets[nSeat]) {
        ImageRefState state;
        FindResource(&state, SHEET_IMAGE, 0);
        CCanvasObject* pSheet = CreateCanvas(state.width, state.height, KEY);
        if (!pSheet) return;
        pSheet->SetSize(state.width, state.height);
        pSheet->SetColorKey(KEY);
        pSheet->SetTopLayer();
        // Whole steps between chairs leave room for each close button, 0.1 above its own sheet, to
        // stay below the next chair's depth.
        pSheet->SetDepth(CARDMASTER_DEPTH + nChair);
        pSheet->MakeDraggable(TRUE);
        pSheet->Hide();
        auto* pClose = new CButtonObject();
        AddObject(pClose);
        const EventRecord click = MakeEventRecord(pSheet->GetId(), LUMADEX_EVENT_HIDE);
        pClose->Create(FindResource(&state, "btn_redcross", 0), &click, 0, 4);
        pClose->SetDepth(pSheet->GetDepth() + 0.1);
        pClose->MoveTo(pSheet->GetRight() - state.width / 2 - 7, pSheet->GetTop() + state.height / 2 + 3);
        pSheet->AddChild(pClose, LINK_BODY);
        m_pSheets[nSeat] = pSheet;
    }
    DrawPlayerSheet(nChair);
    PlaceSheet(nSeat);
}

void CCardMasterPanel::DrawPlayerSheet(int nChair)
{
    const int nSeat = SeatOf(nChair);
    CCanvasObject* pSheet = nSeat >= 0 ? m_pSheets[nSeat] : nullptr;
    if (!pSheet) return;
    ImageRefState state;
    pSheet->Clear();
    pSheet->DrawImage(FindResource(&state, SHEET_IMAGE, 0), 0, 0, -1, -1, 0.0, 1.0);
    pSheet->SetFont(12, 400, "宋体");
    pSheet->SetColor(WHITE, 1.0);
    CGameApp* pApp = m_pApp;
    const CString strName = pApp ? pApp->GetSession().GetChairUserName(nChair) : CString();
    pSheet->DrawTextCentred(static_cast<int>(pSheet->GetWidth()) / 2, 10, strName);
    for (int i = 0; i < CARDMASTER_CARDS; ++i) {
        const int nCard = m_nSeatCards[nSeat][i];
        if (nCard == CARDMASTER_FREE) break;
        if (nCard == CARDMASTER_UNSEEN)
            FindResource(&state, BACK_IMAGE, 0);
        else if (nCard >= 0)
            FindResource(&state, FACE_IMAGE, static_cast<uint32_t>(nCard % CARDMASTER_CARDS));
        else
            continue;
        // The rank and suit in the card's top-left corner.
        state.width = std::min(state.width, CORNER_WIDTH);
        state.height = std::min(state.height, CORNER_HEIGHT);
        // Ten cards to a row: slot 23 goes to x 49, y 76. The crop does not carry over, since each
        // card's lookup refills state.
        pSheet->DrawImage(&state, 13 + 12 * (i % 10), 20 + 28 * (i / 10), CORNER_WIDTH, CORNER_HEIGHT, 0.0, 1.0);
    }
    pSheet->Changed();
}

// Centres the sheet on the seat's name board, then pushes it inside the table area: with left edge
// 0 and a sheet 200 wide, a board at x 50 gives x 100. Without a board it returns before Show, so
// a new sheet stays hidden.
void CCardMasterPanel::PlaceSheet(int nSeat)
{
    if (nSeat < 0 || nSeat >= CARDMASTER_SEATS || !m_pSheets[nSeat]) return;
    CCanvasObject* pSheet = m_pSheets[nSeat];
    char szName[32];
    std::snprintf(szName, sizeof(szName), "玩家姓名板%d", nSeat);
    CEngineObject* pBoard = FindObjectByName(szName);
    if (!pBoard) return;
    double x = pBoard->GetX();
    double y = pBoard->GetY();
    RECT rc{0, 0, GetViewWidth(), GetViewHeight()};
    if (CMainGameBase* pRoot = GetMainGameObject(m_pApp)) pRoot->GetTableViewRect(&rc);
    const int hw = static_cast<int>(pSheet->GetWidth() / 2);
    const int hh = static_cast<int>(pSheet->GetHeight() / 2);
    if (x - hw < rc.left) x = rc.left + hw;
    if (x + hw > rc.right) x = rc.right - hw;
    if (y - hh < rc.top) y = rc.top + hh;
    if (y + hh > rc.bottom) y = rc.bottom - hh;
    pSheet->MoveTo(x, y);
    pSheet->Show();
    pSheet->Changed();
}

// Hidden sheets are skipped because PlaceSheet would show them. The panel goes to the lower right
// corner, 30 pixels above the bottom: a 240 by 160 panel in a 1000 by 700 view gets its centre at
// 880, 590.
void CCardMasterPanel::Relayout()
{
    for (int nSeat = 0; nSeat < CARDMASTER_SEATS; ++nSeat)
        if (m_pSheets[nSeat] && m_pSheets[nSeat]->IsVisible()) PlaceSheet(nSeat);
    auto* pView = dynamic_cast<CCardTableView*>(FindObjectByName("MainGame"));
    const double vw = pView ? pView->GetWidth() : GetViewWidth();
    const double vh = pView ? pView->GetHeight() : GetViewHeight();
    MoveTo(vw - GetWidth() / 2, vh - 30 - GetHeight() / 2);
    Changed();
}
