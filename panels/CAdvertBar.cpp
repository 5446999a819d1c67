/*
 * Switches one area between a web page and a drawn table of round scores. OnCreate builds the
 * parts and, outside random-seat play, ends on the scores; Layout places them. A change of the
 * history goes through DrawScoreHistory, which sizes the canvas and posts one redraw event, and
 * OnEvent then has PaintScores draw it. Scrolling runs through the bar: SetScroll sets its state,
 * and its position notice comes back to OnEvent, where ScrollTo moves the canvas. m_nTab holds the
 * current tab, 0 for the advert and 1 for the scores.
 */
#include "panels/CAdvertBar.h"

#include <algorithm>
#include <cstdio>

#include "app/GameApp.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "game/rules/RoundHistoryRecord.h"
#include "panels/CUserBlockPanel.h"
#include "panels/PanelApp.h"
#include "panels/PanelEvents.h"
#include "panels/WebWhitelist.h"
#include "platform/base/Profile.h"

namespace {

constexpr int MAX_ROUND_COLUMNS = 30;
constexpr int SCROLL_SNAP = 100;

CButtonObject* MakeTab(CPanelObject* bar, const char* image, uint32_t code)
{
    auto* tab = new CButtonObject();
    if (!bar->AddObject(tab)) {
        delete tab;
        return nullptr;
    }
    ImageRefState state;
    bar->FindResource(&state, image, 0);
    const EventRecord click = MakeEventRecord(bar->GetId(), code);
    tab->Create(&state, &click, 0, 4);
    // Entering the tab with the mouse sends the same code as a click, so hovering is enough to
    // switch.
    tab->Bind(LUMADEX_EVENT_MOUSE_ENTER, bar->GetId(), code, 0, 0);
    tab->Show();
    tab->SetDown(0);
    bar->AddChild(tab, LINK_FOLLOWER);
    return tab;
}

} // namespace

int CAdvertBar::Setting(uint32_t id, int fallback)
{
    return GetPanelSetting(this, id, fallback);
}

int CAdvertBar::GetRowCount()
{
    return std::max(4, m_app.GetChairCount());
}

int CAdvertBar::ScrollBarHeight()
{
    // A setting of 0 or more is the height, so 0 counts as given; the -1 fallback means unset, and
    // then the bar picture's own height is used.
    const int h = Setting(SETTING_HSCROLL_HEIGHT, -1);
    if (h >= 0) return h;
    ImageRefState back;
    FindResource(&back, "ScrollBar_HorzBack", 0);
    return back.height;
}

void CAdvertBar::OnCreate()
{
    SetName("AdvertBar");
    CGameApp* pApp = m_app.App();
    // The sizes of 10 here and for the canvas below are only starting values: Layout sizes the web
    // window and DrawScoreHistory the canvas.
    if (m_web.Create(this, 0, 0, 10, 10)) {
        m_web.SetFilterEnabled(TRUE);
        m_web.SetWhitelistFile(webwhitelist::GetAdvertDomainFile().c_str());
    }
    m_pAdvertTab = MakeTab(this, "btnAdvertTab", EVT_ADVERT_SHOW_ADVERT);
    if (pApp && pApp->IsRandomSeatRoom() && !pApp->IsLookOn()) {
        // The advert is all a seated player of such a room gets.
        if (m_pAdvertTab) m_pAdvertTab->SetDown(1);
        m_web.ShowWindow(TRUE);
        // Leaving here keeps the second tab, the canvas and the scroll bar null and m_nTab at 0,
        // so the other methods have to test those pointers before use.
        return;
    }
    m_pSecondTab = MakeTab(this, pApp && pApp->GetSession().IsSilverRoom() ? "btnDepositTab" : "btnScoreTab",
                           EVT_ADVERT_SHOW_SCORES);
    m_pScroll = new CUserBlockPanel();
    if (AddObject(m_pScroll)) {
        m_pScroll->Create(GetId(), 100, std::max(1, ScrollBarHeight()), 0, 0);
        m_pScroll->SetPicturesFromSettings(SETTING_HSCROLL_IMAGES);
    } else {
        delete m_pScroll;
        m_pScroll = nullptr;
    }
    m_pScores = CreateCanvas(10, 10, 0xff00ff);
    if (m_pScores) {
        AddChild(m_pScores, 0x1);
        DrawScoreHistory();
        if (m_pScroll) m_pScores->AddChild(m_pScroll, LINK_LIST_PART);
        m_pScores->Bind(LUMADEX_EVENT_LBUTTON_DOWN, GetId(), EVT_ADVERT_TABLE_PRESS, 0, 0);
    }
    // Read before ShowScores below, which already spends one of the automatic returns: a count of
    // 3 leaves 2 after creation.
    if (pApp) {
        const CString ini = pApp->GetAppIniPath();
        m_nAutoDelay = static_cast<int>(GetPrivateProfileInt("GAMESET", "AdvertACSencond", 10, ini));
        m_nAutoCount = static_cast<int>(GetPrivateProfileInt("GAMESET", "AdvertACMaxCount", 3, ini));
    }
    ShowScores();
}

void CAdvertBar::OpenDefaultPage()
{
    CGameApp* pApp = m_app.App();
    if (!pApp) return;
    if (pApp->IsStandalone()) {
        char szShop[1024] = {};
        GetPrivateProfileString("ADVERT", "Shop", "", szShop, sizeof szShop, pApp->GetAppIniPath());
        if (szShop[0]) m_web.Navigate(szShop);
        return;
    }
    m_web.Navigate(pApp->GetAdvertUrl());
}

void CAdvertBar::Layout()
{
    const int W = static_cast<int>(GetWidth());
    const double left = GetLeft(), top = GetTop(), right = GetRight(), bottom = GetBottom();
    const int th = Setting(SETTING_TAB_HEIGHT, 28), hh = Setting(SETTING_HEADER_HEIGHT, 22);
    const int rh = Setting(SETTING_ROW_HEIGHT, 26), sb = ScrollBarHeight();
    const int n = GetRowCount();
    // An odd table height puts the canvas's centre on a half pixel, and the tabs then go 1 lower.
    // With 4 rows of 26 and a header of 22 the height is 126 and the shift 0; a header of 21 gives
    // 125 and a shift of 1.
    const double odd = ((n * rh + hh) % 2) ? 1 : 0;
    if (m_pAdvertTab) {
        m_pAdvertTab->MoveTo(left + m_pAdvertTab->GetWidth() / 2, top + th - m_pAdvertTab->GetHeight() / 2 + odd);
        m_pAdvertTab->Changed();
        if (m_pSecondTab) {
            const int edge = static_cast<int>(m_pAdvertTab->GetRight()) + 1;
            m_pSecondTab->MoveTo(edge + m_pSecondTab->GetWidth() / 2, m_pAdvertTab->GetY());
            m_pSecondTab->Changed();
        }
    }
    m_web.MoveWindow(static_cast<int>(left), static_cast<int>(top + th), W, n * rh + sb + hh);
    if (m_pScores) {
        m_pScores->SetClipRect(static_cast<int>(left), static_cast<int>(top + th), static_cast<int>(right),
                               static_cast<int>(bottom));
        // The vertical centre comes from the row settings, not from the canvas, which may keep its
        // old height until DrawScoreHistory below. ScrollTo later changes only the horizontal
        // place.
        m_pScores->MoveTo(left + m_pScores->GetWidth() / 2, top + th + (n * rh + hh) / 2.0);
    }
    if (m_pScroll && m_pScores) {
        m_pScroll->Resize(W, m_pScroll->GetHeight());
        m_pScroll->MoveTo(GetX(), m_pScores->GetBottom() + m_pScroll->GetHeight() / 2);
        m_pScroll->SetState(m_pScroll->GetScrollState().position, W, m_pScores->GetWidth(), -1.0);
        m_pScroll->NotifyPosition();
    }
    // The history is at least as wide as the panel, so a new panel width can ask for a new canvas
    // size; resizing it also sets the bar back to the start.
    DrawScoreHistory();
}

void CAdvertBar::DrawScoreHistory()
{
    if (!m_pScores) return;
    // The size is known at once (the scroll bar and the layout read it); the pixels follow before the frame.
    int width = 0, height = 0;
    ScoresSize(&width, &height);
    // A surface of another size holds the drawing scaled: it is drawn afresh, even back at the size it was drawn at.
    if (width != m_pScores->GetSurfaceWidth() || height != m_pScores->GetSurfaceHeight()) m_strScoresKey.clear();
    // Most changes leave the size: sized, scrolled to the start and placed so already, it is left so.
    if (!SizedAs(width, height)) {
        // Surface and canvas take the same size, so the drawing is not scaled. The bar then gets
        // the new total, and its notice puts the canvas's left edge back at the panel's.
        m_pScores->ResizeSurface(width, height);
        m_pScores->Resize(width, height);
        if (m_pScroll) {
            m_pScroll->SetState(0, GetWidth(), width, -1.0);
            m_pScroll->NotifyPosition();
        }
    }
    // Hidden behind the advert, nobody sees it: it is drawn when the tab shows it (ShowScores).
    if (!m_pScores->IsVisible()) return;
    // One pending event covers the changes until it is handled: the first change posts it, later
    // ones return here, and PaintScores reads the history as it is by then.
    if (m_bRedrawPosted) return;
    const EventRecord redraw = MakeEventRecord(GetId(), EVT_ADVERT_REDRAW_SCORES);
    m_bRedrawPosted = PostEvent(&redraw) != 0;
    if (!m_bRedrawPosted) PaintScores();
}

bool CAdvertBar::SizedAs(int nWidth, int nHeight)
{
    // What the sizing leaves: the surface and the canvas at that size, the scroll bar at the start over it, and the
    // canvas where the bar's notice of that start places it.
    if (m_pScores->GetSurfaceWidth() != nWidth || m_pScores->GetSurfaceHeight() != nHeight ||
        m_pScores->GetWidth() != nWidth || m_pScores->GetHeight() != nHeight)
        return false;
    if (m_pScroll) {
        const ScrollState& s = m_pScroll->GetScrollState();
        if (s.position != 0 || s.page != GetWidth() || s.total != nWidth) return false;
        // Written the way ScrollTo computes it for position 0, so that differing arithmetic does
        // not upset the exact comparison.
        if (m_pScores->GetX() != GetLeft() - 0.0 + m_pScores->GetWidth() / 2) return false;
    }
    return true;
}

void CAdvertBar::ScoresSize(int* pWidth, int* pHeight)
{
    const RoundHistoryRecord* history = m_app.GetRoundHistory();
    const int R = history ? std::max(0, history->nRoundCount) : 0;
    // One column for the totals and one per round, up to 30 rounds; without rounds there are still
    // 2. At a step of 70, 5 rounds give 6 columns and a width of 6 * 70 + 110 = 530, unless the
    // panel is wider.
    const int cols = R == 0 ? 2 : std::min(R + 1, MAX_ROUND_COLUMNS + 1);
    *pHeight = GetRowCount() * Setting(SETTING_ROW_HEIGHT, 26) + Setting(SETTING_HEADER_HEIGHT, 22);
    *pWidth = std::max(cols * Setting(SETTING_SCROLL_STEP, 70) + ADVERT_NAME_COLUMN, static_cast<int>(GetWidth()));
}

// Draws in layers: background, title picture, grid, header texts, then the players' rows. It does
// not test visibility itself: DrawScoreHistory and OnEvent do so first, and ShowScores has just
// shown the canvas.
void CAdvertBar::PaintScores()
{
    if (!m_pScores) return;
    int width = 0, height = 0;
    ScoresSize(&width, &height);
    CGameApp* pApp = m_app.App();
    const RoundHistoryRecord* history = m_app.GetRoundHistory();
    const int R = history ? std::max(0, history->nRoundCount) : 0;
    const int hh = Setting(SETTING_HEADER_HEIGHT, 22), rh = Setting(SETTING_ROW_HEIGHT, 26);
    const int step = Setting(SETTING_SCROLL_STEP, 70);
    const int n = GetRowCount();
    const int cols = R == 0 ? 2 : std::min(R + 1, MAX_ROUND_COLUMNS + 1);
    ImageRefState title, line;
    FindResource(&title, "bitHistoryTitle", 0);
    FindResource(&line, "jf_line", 0);
    const bool bSilver = pApp && pApp->GetSession().IsSilverRoom();
    const int shown = std::min(R, MAX_ROUND_COLUMNS);
    // Every player change, seat and score refreshes the history: drawn as it shows already, it is left so.
    std::string key = ScoresKey(width, height, title, line, bSilver);
    if (key == m_strScoresKey) return;
    m_strScoresKey = std::move(key);
    m_pScores->SetBackColor(pApp ? pApp->GetAdvBkColor() : 0xE5F1E1);
    m_pScores->Clear();
    if (title.record) m_pScores->DrawImage(&title, 0, 0, width, hh, 0.0, 1.0);
    m_pScores->SetColor(pApp ? pApp->GetAdvGridColor() : 0xD9E6D8, 1.0);
    m_pScores->DrawLine(ADVERT_NAME_COLUMN, 0, ADVERT_NAME_COLUMN, height);
    for (int i = 0; i < cols; ++i)
        m_pScores->DrawLine(ADVERT_NAME_COLUMN + i * step, 0, ADVERT_NAME_COLUMN + i * step, height);
    m_pScores->DrawLine(0, hh, width, hh);
    for (int k = 1; k <= n; ++k)
        m_pScores->DrawLine(0, hh + k * rh, width, hh + k * rh);
    m_pScores->SetColor(pApp ? pApp->GetAdvHeaderColor() : 0x355808, 1.0);
    m_pScores->SetFont(12, 400, "宋体");
    m_pScores->DrawText(9, 5, "用户名");
    if (line.record)
        for (int i = 0; i < cols; ++i)
            m_pScores->DrawImage(&line, ADVERT_NAME_COLUMN + i * step, std::max(0, (hh - line.height) / 2 + 1), -1, -1,
                                 0.0, 1.0);
    m_pScores->DrawTextCentred(ADVERT_NAME_COLUMN + step / 2, rh / 2 - 1, bSilver ? "总银子" : "总积分");
    char text[32];
    for (int j = 0; j < shown; ++j) {
        // Newest round first: with 35 rounds the columns run from 35 down to 6.
        std::snprintf(text, sizeof text, "第%d局", R - j);
        m_pScores->DrawTextCentred(ADVERT_NAME_COLUMN + step / 2 + (j + 1) * step, rh / 2 - 1, text);
    }
    m_pScores->SetColor(pApp ? pApp->GetAdvTextColor() : 0, 1.0);
    // k counts the rows drawn while chair counts seats, so empty chairs are skipped without
    // leaving a gap. Without an application or a history the grid stays empty.
    int k = 0;
    for (int chair = 0; chair < n && pApp && history; ++chair) {
        if (!pApp->GetSession().IsChairTaken(chair)) continue;
        const PlayerRecord* p = pApp->GetSession().ChairSlot(chair);
        const std::string name(p->szName, strnlen(p->szName, sizeof p->szName));
        m_pScores->DrawText(9, hh + 7 + k * rh, name.c_str());
        // If there are more rows than chairs in the history, the index stops at the last one and
        // stays inside the arrays.
        const int slotChair = std::min(chair, ROUND_HISTORY_CHAIRS - 1);
        std::snprintf(text, sizeof text, "%d", history->nTotals[slotChair]);
        m_pScores->DrawTextCentred(ADVERT_NAME_COLUMN + step / 2, hh + rh / 2 + k * rh, text);
        for (int j = 0; j < shown; ++j) {
            // nHistory is one flat array with a run of ROUND_HISTORY_GAMES slots per chair;
            // RoundHistorySlot gives the round's place in that run.
            const int slot = RoundHistorySlot(R - j);
            std::snprintf(text, sizeof text, "%d", history->nHistory[slotChair * ROUND_HISTORY_GAMES + slot]);
            m_pScores->DrawTextCentred(ADVERT_NAME_COLUMN + step / 2 + (j + 1) * step, hh + rh / 2 + k * rh, text);
        }
        ++k;
    }
    m_pScores->Changed();
}

// Joins the raw bytes of these values into one string, which PaintScores compares with the last
// one. Whatever PaintScores draws from must go in here too, with the same fallbacks, or a change
// of it alone leaves the old picture.
std::string CAdvertBar::ScoresKey(int width, int height, const ImageRefState& title, const ImageRefState& line,
                                  bool bSilver)
{
    // What PaintScores draws from: the canvas and its size, the colours, the settings that place the grid, the two
    // pictures, the rounds shown and each seated player's name, total and shown rounds.
    CGameApp* pApp = m_app.App();
    const RoundHistoryRecord* history = m_app.GetRoundHistory();
    const int R = history ? std::max(0, history->nRoundCount) : 0;
    const int n = GetRowCount();
    std::string key;
    const auto add = [&key](const void* p, size_t size) { key.append(static_cast<const char*>(p), size); };
    const int32_t head[] = {static_cast<int32_t>(m_pScores->GetId()),
                            m_pScores->GetSurfaceWidth(),
                            m_pScores->GetSurfaceHeight(),
                            width,
                            height,
                            static_cast<int32_t>(pApp ? pApp->GetAdvBkColor() : 0xE5F1E1),
                            static_cast<int32_t>(pApp ? pApp->GetAdvGridColor() : 0xD9E6D8),
                            static_cast<int32_t>(pApp ? pApp->GetAdvHeaderColor() : 0x355808),
                            static_cast<int32_t>(pApp ? pApp->GetAdvTextColor() : 0),
                            Setting(SETTING_HEADER_HEIGHT, 22),
                            Setting(SETTING_ROW_HEIGHT, 26),
                            Setting(SETTING_SCROLL_STEP, 70),
                            n,
                            R,
                            bSilver ? 1 : 0};
    add(head, sizeof head);
    // Fields are added one by one, not as the whole struct, whose padding, if it has some, could
    // differ between equal pictures and cause needless drawing.
    for (const ImageRefState* image : {&title, &line}) {
        add(&image->record, sizeof image->record);
        const uint32_t state[] = {image->imageId, image->frame, static_cast<uint32_t>(image->width),
                                  static_cast<uint32_t>(image->height)};
        add(state, sizeof state);
    }
    const int shown = std::min(R, MAX_ROUND_COLUMNS);
    for (int chair = 0; chair < n && pApp && history; ++chair) {
        if (!pApp->GetSession().IsChairTaken(chair)) continue;
        const PlayerRecord* p = pApp->GetSession().ChairSlot(chair);
        add(&chair, sizeof chair);
        key.append(p->szName, strnlen(p->szName, sizeof p->szName));
        // The NUL marks where a name of varying length ends, so its bytes cannot be mistaken for
        // the numbers after it.
        key += '\0';
        const int slotChair = std::min(chair, ROUND_HISTORY_CHAIRS - 1);
        add(&history->nTotals[slotChair], sizeof history->nTotals[slotChair]);
        for (int j = 0; j < shown; ++j)
            add(&history->nHistory[slotChair * ROUND_HISTORY_GAMES + RoundHistorySlot(R - j)], sizeof(int32_t));
    }
    return key;
}

void CAdvertBar::RefreshScores()
{
    DrawScoreHistory();
}

void CAdvertBar::ScrollTo(const ScrollState* pState)
{
    if (!pState || !m_pScores) return;
    // The canvas goes left by the scroll position, and Position reads it back. With the panel's
    // left edge at 600, a canvas 530 wide and position 170, the centre is 695 and the canvas
    // starts at 430; 600 - 430 gives 170 again.
    m_pScores->MoveTo(GetLeft() - pState->position + m_pScores->GetWidth() / 2, m_pScores->GetY());
    m_pScores->Changed();
}

int CAdvertBar::Position()
{
    return m_pScores ? static_cast<int>(GetLeft() - m_pScores->GetLeft()) : 0;
}

void CAdvertBar::SetScroll(int nPosition)
{
    if (!m_pScroll || !m_pScores) return;
    m_pScroll->SetState(nPosition, GetWidth(), m_pScores->GetWidth(), -1.0);
    m_pScroll->NotifyPosition();
}

void CAdvertBar::ScrollLeft()
{
    int p = Position() - Setting(SETTING_SCROLL_STEP, 70);
    // Less than 100 from the start snaps to it. With a step of 70, 170 goes to 100, and 100, which
    // would become 30, goes to 0.
    if (p < SCROLL_SNAP) p = 0;
    SetScroll(p);
}

void CAdvertBar::ScrollRight()
{
    if (!m_pScores) return;
    int p = Position() + Setting(SETTING_SCROLL_STEP, 70);
    // The counterpart of ScrollLeft's snap: the first step from 0 gives 70 and is raised to 100.
    // The clamp comes after it, so the end wins: a canvas 530 wide in a panel of 400 stops at 130.
    if (p >= 1 && p < SCROLL_SNAP) p = SCROLL_SNAP;
    p = std::max(0, std::min(p, static_cast<int>(m_pScores->GetWidth() - GetWidth())));
    SetScroll(p);
}

void CAdvertBar::ShowAdvert()
{
    if (!m_pSecondTab) return;
    if (m_pAdvertTab) {
        m_pAdvertTab->Show();
        m_pAdvertTab->SetDown(1);
        m_pAdvertTab->Changed();
    }
    m_pSecondTab->Show();
    m_pSecondTab->SetDown(0);
    m_pSecondTab->Changed();
    m_web.ShowWindow(TRUE);
    m_web.UpdateWindow();
    if (m_pScores) {
        m_pScores->Hide();
        m_pScores->Changed();
    }
    m_nTab = 0;
}

void CAdvertBar::ShowScores()
{
    if (m_pAdvertTab) {
        m_pAdvertTab->SetDown(0);
        m_pAdvertTab->Changed();
    }
    if (m_pSecondTab) {
        m_pSecondTab->SetDown(1);
        m_pSecondTab->Changed();
    }
    m_web.ShowWindow(FALSE);
    if (m_pScores) {
        m_pScores->Show();
        // What changed while the advert showed (drawn as it shows already, it is left so).
        PaintScores();
        m_pScores->Changed();
    }
    m_nTab = 1;
    // Each showing of the scores schedules one return while the count lasts, the showing in
    // OnCreate included; at 0 no further one is scheduled. The delay setting is multiplied by
    // 1000, so 10 gives 10000, and a negative one counts as 0.
    if (m_nAutoCount > 0) {
        --m_nAutoCount;
        const EventRecord back = MakeEventRecord(GetId(), EVT_ADVERT_AUTO_RETURN);
        Delay(static_cast<uint32_t>(std::max(0, m_nAutoDelay)) * 1000u, &back);
    }
}

void CAdvertBar::OnAutoReturn()
{
    if (m_nTab != 1) return;
    InputState state{};
    GetInputState(&state);
    // While the pointer is over the panel or the canvas, the return is put off by another full
    // delay, and m_nAutoCount is left alone.
    if (HitTest(state.x, state.y) || (m_pScores && m_pScores->HitTest(state.x, state.y))) {
        const EventRecord back = MakeEventRecord(GetId(), EVT_ADVERT_AUTO_RETURN);
        Delay(static_cast<uint32_t>(std::max(0, m_nAutoDelay)) * 1000u, &back);
        return;
    }
    ShowAdvert();
}

BOOL CAdvertBar::IsAdvertShown()
{
    return (m_pAdvertTab && m_pAdvertTab->IsVisible() && m_nTab == 0) ? TRUE : FALSE;
}

void CAdvertBar::HideWebWindow()
{
    // m_nTab stays as it is, which lets ShowWebIfAdvert bring the window back only if the advert
    // is the current tab.
    m_web.ShowWindow(FALSE);
}

void CAdvertBar::ShowWebIfAdvert()
{
    if (!IsAdvertShown()) return;
    m_web.ShowWindow(TRUE);
    m_web.UpdateWindow();
}

void CAdvertBar::ClickPageLink(const char* pszText)
{
    if (m_web.GetWindow()) m_web.ClickLinksByText(pszText);
}

void CAdvertBar::RefreshPage()
{
    if (m_web.GetWindow()) m_web.Refresh2(3);
}

void CAdvertBar::NavigateTo(const char* pszUrl)
{
    m_web.Navigate(pszUrl);
}

uint32_t CAdvertBar::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    switch (record->code) {
    case LUMADEX_EVENT_SCROLL_POS:
        ScrollTo(FromEventParam<const ScrollState>(record->param1));
        break;
    case LUMADEX_EVENT_SCROLL_BUTTON_4:
        ScrollRight();
        break;
    case LUMADEX_EVENT_SCROLL_BUTTON_3:
        ScrollLeft();
        break;
    case EVT_ADVERT_SHOW_ADVERT:
        ShowAdvert();
        break;
    case EVT_ADVERT_SHOW_SCORES:
        ShowScores();
        break;
    case EVT_ADVERT_AUTO_RETURN:
        OnAutoReturn();
        break;
    case EVT_ADVERT_TABLE_PRESS:
        // Once the user works with the table, later showings schedule no return.
        m_nAutoCount = 0;
        break;
    case EVT_ADVERT_REFRESH_SCORES:
        RefreshScores();
        break;
    case EVT_ADVERT_REDRAW_SCORES:
        // Cleared before the visibility test: left set after a skipped drawing, it would make
        // DrawScoreHistory wait for an event that is no longer on its way.
        m_bRedrawPosted = false;
        // Hidden since the redraw was asked for: ShowScores draws it.
        if (m_pScores && m_pScores->IsVisible()) PaintScores();
        break;
    default:
        break;
    }
    return CPanelObject::OnEvent(record);
}
