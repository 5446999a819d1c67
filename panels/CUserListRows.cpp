/*
 * Keeps the rows of the player list, paints them on one canvas and turns mouse and menu events
 * into actions on a row's player. ClearRows and AddRow fill the list and RedrawBeforeFrame posts a
 * redraw; RedrawAll then makes a plan for each row and paints those whose plan differs from what
 * the canvas shows. A click finds its row with RowAt and stores it in m_nMenuRow, which the popup
 * menu's later events read, so ClearRows resets that index when the rows are replaced.
 */
#include "panels/CUserListRows.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/GameApp.h"
#include "app/services/TextHelpers.h"
#include "engine/core/EngineEvents.h"
#include "engine/host/RectPanelObject.h"
#include "engine/paint/CCanvasObject.h"
#include "net/RequestSenderBase.h"
#include "panels/CPopupMenu.h"
#include "panels/CPopupMenuList.h"
#include "panels/ChatText.h"
#include "panels/PanelApp.h"
#include "panels/PanelEvents.h"

namespace {

// These are positions in the entries table of BuildPlayerMenu, separators not counted; reordering
// that table means changing them too.
constexpr int MENU_ENTRY_AVATAR = 0;
constexpr int MENU_ENTRY_SILVER = 2;
constexpr int MENU_ENTRY_SCORE = 3;
constexpr int MENU_ENTRY_LEVEL = 4;
constexpr int MENU_ENTRY_LOOKON = 5;
constexpr int MENU_ENTRY_CALL = 6;
constexpr int MENU_ENTRY_COPY = 7;

std::string Cut(const std::string& text, int n)
{
    char out[64] = {};
    CutTextToWidth(text.c_str(), out, n);
    return out;
}

} // namespace

int CUserListRows::GetRowHeight()
{
    ImageRefState block;
    FindResource(&block, "UserListBlock", 0);
    return block.height;
}

void CUserListRows::Create(int nWidth, int nHeight)
{
    SetSize(nWidth, nHeight);
    m_pCanvas = CreateCanvas(nWidth > 0 ? nWidth : 1, nHeight > 0 ? nHeight : 1, 0xff00ff);
    // Without a canvas no mouse event is bound, and RedrawAll and DrawRow return early.
    if (!m_pCanvas) return;
    m_pCanvas->SetColor(0, 1.0);
    SetBody(m_pCanvas, LINK_BODY);
    const uint32_t id = GetId();
    // Mouse events of the canvas come back to this object under the list's own codes, with the
    // input state in param2, as OnEvent reads it.
    m_pCanvas->Bind(LUMADEX_EVENT_LBUTTON_DOWN, id, LIST_EVT_LBUTTON_DOWN, 0, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_RBUTTON_DOWN, id, LIST_EVT_RBUTTON_DOWN, 0, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_MOUSE_LEAVE, id, LIST_EVT_LEAVE, 0, 0);
    m_pCanvas->Bind(LUMADEX_EVENT_MOUSE_MOVE, id, LIST_EVT_MOUSE_MOVE, 0, 0);
    SetInputEnabled(TRUE);
}

void CUserListRows::BuildPlayerMenu()
{
    m_pMenu = new CPopupMenu();
    if (!AddObject(m_pMenu)) {
        delete m_pMenu;
        m_pMenu = nullptr;
        return;
    }
    AddChild(m_pMenu, 0x1);
    m_pMenu->Create(162, 30, 12, 0xF0F0F0);
    m_pMenu->SetInputEnabled(TRUE);
    m_pMenu->SetDepth(GetDepth() + 100);
    const uint32_t id = GetId();
    // Entries with an empty text are information lines: ShowPlayerMenu writes their captions, and
    // a click on one just closes the menu.
    const struct {
        const char* text;
        uint32_t code;
        BOOL bold;
        bool separator;
    } entries[] = {
        {"", LIST_EVT_MENU_INFO, FALSE, true},           {"查看详细", LIST_EVT_SHOW_DETAILS, TRUE, true},
        {"", LIST_EVT_MENU_INFO, FALSE, false},          {"", LIST_EVT_MENU_INFO, FALSE, false},
        {"", LIST_EVT_MENU_INFO, FALSE, true},           {"允许旁观看牌", LIST_EVT_TOGGLE_LOOKON, TRUE, false},
        {"呼叫玩家", LIST_EVT_CALL_PLAYER, TRUE, false}, {"复制玩家名", LIST_EVT_COPY_NAME, TRUE, false},
    };
    for (const auto& e : entries) {
        const EventRecord click = MakeEventRecord(id, e.code);
        m_pMenu->AddItem(e.text, &click, 0, e.bold);
        if (e.separator) m_pMenu->AddSeparator();
    }
    m_pMenu->Hide();
    m_nMenuRow = -1;
}

void CUserListRows::SetMenuRow(int nRow)
{
    m_nMenuRow = nRow;
    PlaySound("SndSelectBlock", 1, nullptr);
}

void CUserListRows::HideMenu()
{
    if (!m_pMenu) return;
    m_pMenu->Hide();
    m_pMenu->Changed();
}

// Needs SetMenuRow first, since the captions and the enabled entries come from the row stored
// there.
void CUserListRows::ShowPlayerMenu(BOOL bShow, int x, int y)
{
    if (!m_pMenu) return;
    if (!bShow) {
        HideMenu();
        return;
    }
    SetFocusObject(m_pMenu->GetId());
    const double w = m_pMenu->GetWidth(), h = m_pMenu->GetHeight();
    double cx, cy;
    if (x >= 0 && y >= 0) {
        // MoveTo takes the centre. For x 200 and width 162 the centre is 200 + 81 + 1 = 282, so
        // the menu's left edge lies at 201, just beside the pointer.
        cx = x + static_cast<int>(w + 1) / 2 + 1;
        cy = y + static_cast<int>(h + 1) / 2 + 1;
        RECT area{0, 0, 0, 0};
        if (auto* sub = dynamic_cast<CRectPanelObject*>(FindObjectByName("SubSystem"))) sub->GetRect(&area);
        // The menu is pushed back inside the SubSystem panel: at width 162 and a right edge of
        // 800, a centre of 780 becomes 719. If the panel is not found the area stays zero and
        // nothing is limited.
        if (area.right > 0 && cx + w / 2 > area.right) cx = area.right - w / 2;
        if (area.bottom > 0 && cy + h / 2 > area.bottom) cy = area.bottom - h / 2;
    } else {
        cx = GetRight() - 10;
        cy = GetTop() + h / 2;
    }
    m_pMenu->MoveTo(cx, cy);
    m_pMenu->Show();
    CGameApp* pApp = m_app.App();
    const UserListRowRecord* row = IsValid(m_nMenuRow) ? &m_rows[static_cast<size_t>(m_nMenuRow)] : nullptr;
    // Without a valid row the zeroed record stands in: the numbers show 0, and user id 0 gives
    // chair -1, which disables calling and the look-on entry.
    const PlayerRecord empty{};
    const PlayerRecord& p = row ? row->player : empty;
    if (CPopupMenuList* entry = m_pMenu->ItemAt(MENU_ENTRY_AVATAR)) {
        ImageRefState avatar;
        FindResource(&avatar, m_app.GetAvatarImageName(p.nCharacterId, 1), 0);
        avatar.height = avatar.record ? 30 : 0;
        entry->SetIcon(avatar);
        entry->SetCaption(FieldText(p.szName, sizeof p.szName).c_str());
        entry->SetState(0);
    }
    char text[64];
    std::snprintf(text, sizeof text, "银子：%d两", p.nSilver);
    if (CPopupMenuList* e = m_pMenu->ItemAt(MENU_ENTRY_SILVER)) e->SetCaption(text);
    std::snprintf(text, sizeof text, "积分：%d分", p.nScore);
    if (CPopupMenuList* e = m_pMenu->ItemAt(MENU_ENTRY_SCORE)) e->SetCaption(text);
    std::snprintf(text, sizeof text, "级别：%s", FieldText(p.szLevelText, sizeof p.szLevelText).c_str());
    if (CPopupMenuList* e = m_pMenu->ItemAt(MENU_ENTRY_LEVEL)) e->SetCaption(text);
    const bool bLookingOn = pApp && pApp->IsLookOn();
    const int nMyChair = pApp ? pApp->GetChairNo() : -1;
    const int nRowChair = pApp && p.nUserId ? pApp->GetUserChair(p.nUserId) : -1;
    const bool bRowLooker = p.nLookOn != 0;
    // For a user on chair 2, the player on chair 3 can be called and so can a looker at chair 2,
    // but not the user's own row; one who looks on can call nobody.
    const bool bCall = !bLookingOn && nRowChair >= 0 && (nRowChair != nMyChair || bRowLooker);
    m_pMenu->EnableItemsFor(GetId(), LIST_EVT_CALL_PLAYER, bCall ? TRUE : FALSE);
    // The user decides about the cards while playing, and just for lookers at the own chair.
    const bool bLookOn = pApp && pApp->IsPlaying() && bRowLooker && !bLookingOn && nRowChair == nMyChair;
    if (CPopupMenuList* e = m_pMenu->ItemAt(MENU_ENTRY_LOOKON)) {
        const bool bAllowed = m_lookOn.count(static_cast<uint32_t>(p.nUserId)) != 0;
        e->SetCaption(bLookOn && bAllowed ? "禁止旁观看牌" : "允许旁观看牌");
    }
    m_pMenu->EnableItemsFor(GetId(), LIST_EVT_TOGGLE_LOOKON, bLookOn ? TRUE : FALSE);
    if (CPopupMenuList* e = m_pMenu->ItemAt(MENU_ENTRY_COPY)) e->SetState(0);
    m_pMenu->Changed();
}

void CUserListRows::ClearRows()
{
    m_rows.clear();
    // The stored index would point to another player once the list is refilled; the menu actions
    // test it and then find no player.
    m_nMenuRow = -1;
}

int CUserListRows::AddRow(const UserListRowRecord& row)
{
    m_rows.push_back(row);
    TerminatePlayerTexts(m_rows.back().player);
    return static_cast<int>(m_rows.size());
}

void CUserListRows::RedrawAll()
{
    if (!m_pCanvas) return;
    std::vector<RowPlan> plans(m_rows.size());
    for (size_t i = 0; i < plans.size(); ++i) plans[i] = PlanRow(static_cast<int>(i));
    // Every seat, score and player change refreshes the list: only the rows that show otherwise now are drawn
    // again, each over its own place. The whole canvas is drawn anew when the rows no longer cover it as drawn.
    const uint32_t nCanvas = m_pCanvas->GetId();
    const int32_t nWidth = m_pCanvas->GetSurfaceWidth(), nHeight = m_pCanvas->GetSurfaceHeight();
    // A row's band on the canvas is reused just while the canvas, its surface size, the row count
    // and each row's place are unchanged; otherwise old bands could remain where no plan covers
    // them.
    bool bWhole = nCanvas != m_nDrawnCanvas || nWidth != m_nDrawnWidth || nHeight != m_nDrawnHeight ||
                  plans.size() != m_drawnPlans.size();
    for (size_t i = 0; i < plans.size() && !bWhole; ++i)
        bWhole = plans[i].y != m_drawnPlans[i].y || plans[i].height != m_drawnPlans[i].height;
    if (bWhole) {
        m_pCanvas->Clear();
        for (const RowPlan& plan : plans) DrawPlan(plan);
        m_pCanvas->Changed();
    } else {
        // m_drawnKnown is false for rows DrawRow painted in between. A row lit by hovering and
        // then refreshed unlit has the same plan as the stored one, yet the canvas still shows the
        // light; the flag forces the drawing.
        for (size_t i = 0; i < plans.size(); ++i)
            if (!m_drawnKnown[i] || !SamePlan(plans[i], m_drawnPlans[i])) DrawPlan(plans[i]);
    }
    m_drawnPlans = std::move(plans);
    m_drawnKnown.assign(m_drawnPlans.size(), true);
    m_nDrawnCanvas = nCanvas;
    m_nDrawnWidth = nWidth;
    m_nDrawnHeight = nHeight;
}

void CUserListRows::RedrawBeforeFrame()
{
    // Ten refreshes before a frame post one event; the flag is cleared when it arrives. If posting
    // fails the rows are drawn at once.
    if (m_bRedrawPosted) return;
    const EventRecord redraw = MakeEventRecord(GetId(), LIST_EVT_REDRAW);
    m_bRedrawPosted = PostEvent(&redraw) != 0;
    if (!m_bRedrawPosted) RedrawAll();
}

void CUserListRows::DrawRow(int nRow)
{
    if (!IsValid(nRow) || !m_pCanvas) return;
    DrawPlan(PlanRow(nRow));
    // The stored plan is left as it was, so the row is marked as unknown for the next RedrawAll.
    if (static_cast<size_t>(nRow) < m_drawnKnown.size()) m_drawnKnown[static_cast<size_t>(nRow)] = false;
}

// Lists what a row is drawn from without touching the canvas, so that plans can be compared first.
// The row must be valid and the canvas must exist; RedrawAll and DrawRow see to both.
CUserListRows::RowPlan CUserListRows::PlanRow(int nRow)
{
    RowPlan plan;
    plan.height = GetRowHeight();
    plan.y = plan.height * nRow;
    plan.width = m_pCanvas->GetSurfaceWidth();
    CGameApp* pApp = m_app.App();
    plan.colour = pApp ? pApp->GetPlayerViewTextColor() : 0;
    const int y = plan.y;
    const UserListRowRecord& row = m_rows[static_cast<size_t>(nRow)];
    const auto image = [&plan, this](const char* name, uint32_t frame, int32_t x, int32_t at, int32_t w, int32_t h) {
        RowStep step;
        FindResource(&step.image, name, frame);
        // A picture that is not found adds no step. DrawPlan therefore takes a step with an image
        // record as a picture and one without as a text.
        if (!step.image.record) return;
        step.x = x;
        step.y = at;
        step.width = w;
        step.height = h;
        plan.steps.push_back(std::move(step));
    };
    const auto text = [&plan](int32_t x, int32_t at, std::string s) {
        RowStep step;
        step.x = x;
        step.y = at;
        step.text = std::move(s);
        plan.steps.push_back(std::move(step));
    };
    // Frame 0 is the lit row; shade 1 uses frame 2 and shade 2 uses frame 1.
    image("UserListBlock", row.nHover ? 0 : static_cast<uint32_t>(row.nShade % 2 + 1), 0, y, plan.width, plan.height);
    const PlayerRecord& p = row.player;
    if (p.nUserId == 0) return plan;
    plan.weight = pApp && p.nUserId == pApp->GetUserId() ? 700 : 400;
    int x = 0;
    char number[32];
    // The columns as they are (a choice between them and a temporary list made a copy of them for every row).
    static const std::vector<UserListColumn> NO_COLUMNS;
    const std::vector<UserListColumn>& columns = m_pColumns ? *m_pColumns : NO_COLUMNS;
    // Room for the background, two steps for one name column and one for each other column.
    plan.steps.reserve(columns.size() + 2);
    for (const UserListColumn& column : columns) {
        switch (column.nKind) {
        case USERLIST_COLUMN_NAME:
            if (p.nLookOn) {
                // The icon is looked up first to centre it in a field of 32 by 30: at 16 by 16 it
                // goes to x + 9, y + 10. A player's avatar is instead drawn at the full 32 by 30.
                ImageRefState icon;
                FindResource(&icon, "bit_LookOn", 0);
                if (icon.record)
                    image("bit_LookOn", 0, x + 1 + (32 - icon.width) / 2, y + 3 + (30 - icon.height) / 2, -1, -1);
            } else {
                image(m_app.GetAvatarImageName(p.nCharacterId, 1), 0, x + 1, y + 1, 32, 30);
            }
            text(x + 34, y + 12, FieldText(p.szName, sizeof p.szName));
            break;
        case USERLIST_COLUMN_SCORE:
            std::snprintf(number, sizeof number, "%d", p.nScore);
            text(x + 4, y + 12, number);
            break;
        case USERLIST_COLUMN_SILVER:
            std::snprintf(number, sizeof number, "%d", p.nSilver);
            text(x + 4, y + 12, number);
            break;
        case USERLIST_COLUMN_LEVEL:
            text(x + 4, y + 12, Cut(FieldText(p.szLevelText, sizeof p.szLevelText), 10));
            break;
        case USERLIST_COLUMN_WEALTH:
            text(x + 4, y + 12, Cut(GetWealthTitle(p.nSilver), 10));
            break;
        case USERLIST_COLUMN_WATCHED:
            if (p.nLookOn && pApp) text(x + 4, y + 12, Cut(pApp->GetSession().GetChairUserName(p.nChairNo).GetString(), 10));
            break;
        case USERLIST_COLUMN_TAG:
            text(x + 4, y + 12, Cut(FieldText(p.szTag, sizeof p.szTag), 12));
            break;
        case USERLIST_COLUMN_GENDER:
            // Values other than 0 and 1 leave the column blank.
            if (p.nCarried1 == 1 || p.nCarried1 == 0) text(x + 4, y + 12, p.nCarried1 == 1 ? "美女" : "帅哥");
            break;
        default:
            break;
        }
        // The offset grows also for blank and unknown columns, so the following ones stay under
        // their titles.
        x += column.nWidth;
    }
    return plan;
}

void CUserListRows::DrawPlan(const RowPlan& plan)
{
    // The band is cleared first because a row may be painted over its earlier drawing without a
    // clear of the whole canvas.
    m_pCanvas->ClearRect(0, plan.y, plan.width, plan.y + plan.height);
    m_pCanvas->SetColor(plan.colour, 1.0);
    if (plan.weight) m_pCanvas->SetFont(12, plan.weight, "宋体");
    for (const RowStep& step : plan.steps)
        if (step.image.record)
            m_pCanvas->DrawImage(&step.image, step.x, step.y, step.width, step.height, 0.0, 1.0);
        else
            m_pCanvas->DrawText(step.x, step.y, step.text.c_str());
    m_pCanvas->Changed();
}

bool CUserListRows::SamePlan(const RowPlan& a, const RowPlan& b)
{
    // Everything a row is drawn from: its place, colour, font, pictures (with their frames) and texts.
    if (a.y != b.y || a.height != b.height || a.width != b.width || a.colour != b.colour || a.weight != b.weight ||
        a.steps.size() != b.steps.size())
        return false;
    // Steps are compared in drawing order. A field added to RowPlan or RowStep that changes the
    // drawing has to be compared here too, or RedrawAll would leave the old row standing.
    for (size_t i = 0; i < a.steps.size(); ++i) {
        const RowStep& s = a.steps[i];
        const RowStep& t = b.steps[i];
        if (s.x != t.x || s.y != t.y || s.width != t.width || s.height != t.height || s.text != t.text ||
            s.image.record != t.image.record || s.image.imageId != t.image.imageId ||
            s.image.frame != t.image.frame || s.image.width != t.image.width || s.image.height != t.image.height)
            return false;
    }
    return true;
}

void CUserListRows::Resize(int nWidth, int nHeight)
{
    if (nWidth < 1 || nHeight < 1) return;
    SetSize(nWidth, nHeight);
    if (m_pCanvas) {
        m_pCanvas->ResizeSurface(nWidth, nHeight);
        m_pCanvas->Resize(nWidth, nHeight);
    }
}

int CUserListRows::RowAt(int x, int y)
{
    RECT clip{0, 0, 0, 0};
    GetClipRect(&clip);
    // An empty clip rectangle counts as no clipping. Otherwise points over the header or the
    // scroll bars are refused, although rows may lie beneath them.
    const bool clipped = clip.right > clip.left && clip.bottom > clip.top;
    if (clipped && (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)) return -1;
    if (!m_pCanvas) return -1;
    const int rx = static_cast<int>(x - m_pCanvas->GetLeft());
    // The canvas has moved with the scroll position, so no offset is added: with its top at 36 and
    // rows 34 high, y 100 gives 64 / 34, row 1.
    const int ry = static_cast<int>(y - m_pCanvas->GetTop());
    // The lower edge itself passes and may give the number after the last row, so callers test
    // IsValid.
    if (rx < 0 || ry < 0 || rx > m_pCanvas->GetWidth() || ry > m_pCanvas->GetHeight()) return -1;
    const int R = GetRowHeight();
    return R > 0 ? ry / R : -1;
}

CString CUserListRows::GetRowName(int nRow)
{
    if (!IsValid(nRow)) return CString();
    const PlayerRecord& p = m_rows[static_cast<size_t>(nRow)].player;
    return CString(FieldText(p.szName, sizeof p.szName).c_str());
}

uint32_t CUserListRows::GetRowUserId(int nRow)
{
    // 0 stands for an invalid row as well as an empty one; CallPlayer and ToggleLookOn rely on
    // that to stop.
    return IsValid(nRow) ? static_cast<uint32_t>(m_rows[static_cast<size_t>(nRow)].player.nUserId) : 0;
}

int CUserListRows::GetRowAvatarId(int nRow)
{
    return IsValid(nRow) ? m_rows[static_cast<size_t>(nRow)].player.nCharacterId : 0;
}

int CUserListRows::GetRowSilver(int nRow)
{
    return IsValid(nRow) ? m_rows[static_cast<size_t>(nRow)].player.nSilver : 0;
}

int CUserListRows::GetRowScore(int nRow)
{
    return IsValid(nRow) ? m_rows[static_cast<size_t>(nRow)].player.nScore : 0;
}

CString CUserListRows::GetRowLevelText(int nRow)
{
    if (!IsValid(nRow)) return CString();
    const PlayerRecord& p = m_rows[static_cast<size_t>(nRow)].player;
    return CString(FieldText(p.szLevelText, sizeof p.szLevelText).c_str());
}

void CUserListRows::SetHover(int nRow, int nOn)
{
    if (!IsValid(nRow)) return;
    m_rows[static_cast<size_t>(nRow)].nHover = nOn;
    DrawRow(nRow);
}

void CUserListRows::CallPlayer()
{
    CGameApp* pApp = m_app.App();
    const int nTarget = static_cast<int>(GetRowUserId(m_nMenuRow));
    if (!pApp || nTarget == 0 || pApp->IsRandomSeatRoom()) return;
    const int nTargetChair = pApp->GetUserChair(nTarget);
    if (nTargetChair < 0) return;
    PlaySound("SndFa", 1, nullptr);
    if (CRequestSenderBase* pSender = pApp->GetRequestSender()) pSender->HailPlayer(nTarget);
    const HailBody hail{{pApp->GetUserId(), pApp->GetRoomId(), pApp->GetTableNo(), pApp->GetChairNo()}, nTarget,
                        nTargetChair, {}};
    m_app.ShowHailLocally(this, hail);
}

void CUserListRows::ToggleLookOn()
{
    CGameApp* pApp = m_app.App();
    const uint32_t nLooker = GetRowUserId(m_nMenuRow);
    // The player may have stopped looking on while the menu was open.
    if (!pApp || nLooker == 0 || !pApp->GetSession().IsLookerId(static_cast<int>(nLooker))) return;
    const bool bAllow = m_lookOn.count(nLooker) == 0;
    CRequestSenderBase* pSender = pApp->GetRequestSender();
    // The set is changed after the request went out, so a failed send leaves the permission and
    // the menu's caption as they were.
    if (!pSender || !pSender->SendRequest229560(static_cast<int>(nLooker), bAllow ? 1 : 0)) return;
    if (bAllow)
        m_lookOn.insert(nLooker);
    else
        m_lookOn.erase(nLooker);
    const std::string me = chattext::EscapePlayerText(pApp->GetSession().GetUserName(pApp->GetUserId()), 64);
    const std::string looker = chattext::EscapePlayerText(GetRowName(m_nMenuRow), 64);
    pApp->AddSystemText(chattext::LookOnNotice(me, bAllow, looker).c_str());
}

uint32_t CUserListRows::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    const InputState* state = FromEventParam<const InputState>(record->param2);
    switch (record->code) {
    case LIST_EVT_REDRAW:
        // Cleared before drawing, so that a refresh raised meanwhile can post again.
        m_bRedrawPosted = false;
        RedrawAll();
        return 1;
    case LIST_EVT_MOUSE_MOVE: {
        if (!state) return 1;
        const int row = RowAt(state->x, state->y);
        // Moving over an empty row changes nothing: the last lit row stays lit until another
        // player's row is entered or the mouse leaves.
        if (IsValid(row) && row != m_nHoverRow && !IsEmpty(row)) {
            if (IsValid(m_nHoverRow)) SetHover(m_nHoverRow, 0);
            m_nHoverRow = row;
            SetHover(row, 1);
        }
        return 1;
    }
    case LIST_EVT_LEAVE:
        if (IsValid(m_nHoverRow)) SetHover(m_nHoverRow, 0);
        m_nHoverRow = -1;
        return 1;
    case LIST_EVT_LBUTTON_DOWN: {
        const int row = state ? RowAt(state->x, state->y) : -1;
        if (IsValid(row) && !IsEmpty(row)) {
            SetMenuRow(row);
            HideMenu();
            m_app.ShowPlayerDetails(static_cast<int>(GetRowUserId(row)));
        }
        return 1;
    }
    case LIST_EVT_RBUTTON_DOWN: {
        const int row = state ? RowAt(state->x, state->y) : -1;
        if (IsValid(row) && !IsEmpty(row)) {
            SetMenuRow(row);
            ShowPlayerMenu(TRUE, state->x, state->y);
        }
        return 1;
    }
    case LIST_EVT_COPY_NAME:
        // The index is -1 if the list was refilled while the menu was open; then nothing is
        // copied.
        if (IsValid(m_nMenuRow)) m_app.CopyNameToClipboard(GetRowName(m_nMenuRow));
        HideMenu();
        return 1;
    case LIST_EVT_CLOSE_MENU:
        HideMenu();
        return 1;
    case LIST_EVT_MENU_INFO:
        if (m_pMenu && m_pMenu->IsVisible()) HideMenu();
        return 1;
    case LIST_EVT_SHOW_DETAILS:
        // Hiding the menu leaves m_nMenuRow alone, so the row is still known for the next step and
        // for the two actions below.
        HideMenu();
        if (IsValid(m_nMenuRow)) m_app.ShowPlayerDetails(static_cast<int>(GetRowUserId(m_nMenuRow)));
        return 1;
    case LIST_EVT_CALL_PLAYER:
        HideMenu();
        CallPlayer();
        return 1;
    case LIST_EVT_TOGGLE_LOOKON:
        HideMenu();
        ToggleLookOn();
        return CPanelObject::OnEvent(record);
    default:
        return CPanelObject::OnEvent(record);
    }
}
