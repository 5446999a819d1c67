/*
 * Draws one player's details onto a single reused canvas, and places, fades and hides that canvas.
 * Drawing and showing are separate steps: DrawNormal and DrawMatch start with BeginDraw, which
 * makes the hidden board when needed and records whose details it holds, and PlaceBeside or
 * PlaceAtSide then makes it visible. The board pointer, the shown ids and the lock are shared by
 * these steps, and the pointer handlers do nothing while the lock is set. Clicks, refreshes and
 * server details go through the scene root instead of calling the local drawing methods directly.
 */
#include "app/PlayerDetailBoard.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "app/SystemAreaPort.h"
#include "app/services/TextHelpers.h"
#include "engine/core/EngineEvents.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "engine/widgets/CButtonObject.h"
#include "net/RequestSenderBase.h"
#include "platform/base/File.h"

namespace {

// The length is bounded by the field, so a text that fills it without a NUL is not read past its
// end.
std::string Name(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

} // namespace

// Builds both names in one buffer by noting the length before the extension is added. Id 7 with
// size 3 gives the entry "Character7Type3.imge" and a nameLength of 15. to_chars writes no NUL, so
// the last line must add it.
AvatarNames MakeAvatarNames(int nCharacterId, int nSize)
{
    AvatarNames names{};
    char* p = names.entry;
    char* const end = names.entry + sizeof(names.entry) - 1;
    const auto put = [&p](const char* text) {
        const size_t n = std::strlen(text);
        std::memcpy(p, text, n);
        p += n;
    };
    // 9 + 11 + 4 + 11 + 5 bytes at most, with room for the NUL.
    put("Character");
    p = std::to_chars(p, end, nCharacterId).ptr;
    put("Type");
    p = std::to_chars(p, end, nSize).ptr;
    names.nameLength = static_cast<int>(p - names.entry);
    put(".imge");
    *p = '\0';
    return names;
}

// Picks the detail's fields out of the record by word index, so the indices must follow the
// record's layout. The copy lengths are those of the detail's fields, which the record's fields
// must at least match.
MatchPlayerDetail MakeMatchPlayerDetail(const MatchPlayerRecord& r)
{
    MatchPlayerDetail d{};
    d.nUserId = MatchWord(r, 0);
    for (int i = 0; i < 3; ++i)
        d.nWords1[i] = MatchWord(r, 1 + i);
    d.nCharacterId = MatchWord(r, 4);
    std::memcpy(d.szName, r.szName, sizeof(d.szName));
    std::memcpy(d.szTag, r.szTag, sizeof(d.szTag));
    d.szName[sizeof(d.szName) - 1] = '\0';
    d.szTag[sizeof(d.szTag) - 1] = '\0';
    d.nLevel = MatchWord(r, 24);
    d.nRankPoints = MatchWord(r, 25);
    // This index is out of sequence with its neighbours: the value comes from word 66, not word
    // 26.
    d.nNextLevelPoints = MatchWord(r, 66);
    d.nWins = MatchWord(r, 27);
    d.nLosses = MatchWord(r, 28);
    d.nDraws = MatchWord(r, 29);
    d.nWords30[0] = MatchWord(r, 30);
    d.nWords30[1] = MatchWord(r, 31);
    for (int i = 0; i < 8; ++i)
        d.nWords46[i] = MatchWord(r, 46 + i);
    return d;
}

// Draws count as games, so 3 wins, 1 loss and 2 draws give 50.00%. Widening the first operand
// makes the whole sum 64-bit.
CString FormatWinRate(int nWins, int nLosses, int nDraws)
{
    // Counts from the hall's record: their sum need not fit an int.
    const int64_t nGames = int64_t{nWins} + nLosses + nDraws;
    if (nGames == 0) return CString("100%");
    CString s;
    s.Format("%.2f%%", static_cast<double>(nWins) / static_cast<double>(nGames) * 100);
    return s;
}

// Disconnects are not part of the divisor, so the rate can pass 100: 3 disconnects over 2 games
// give 150.00%.
CString FormatDisconnectRate(int nDisconnects, int nWins, int nLosses, int nDraws)
{
    const int64_t nGames = int64_t{nWins} + nLosses + nDraws;
    if (nGames == 0) return CString("0.00%");
    CString s;
    s.Format("%.2f%%", static_cast<double>(nDisconnects) / static_cast<double>(nGames) * 100);
    return s;
}

// Prepares an empty board for one player; on FALSE the callers must stop, since there is no canvas
// and the shown ids are unchanged. The canvas takes its size from the ground picture at the first
// draw and keeps it afterwards. A missing ground still gives a canvas of at least 1 by 1.
BOOL CPlayerDetailBoard::BeginDraw(int nUserId, int nCharacterId)
{
    ImageRefState ground{};
    m_root.FindResource(&ground, "bit_playerdetail", 0);
    if (!m_pBoard) {
        m_pBoard = m_root.CreateCanvas(std::max(1, ground.width), std::max(1, ground.height), IMAGE_DEFAULT_COLOR_KEY);
        if (!m_pBoard) return FALSE;
        m_pBoard->SetTopLayer();
        m_pBoard->SetDepth(70000.0);
        m_pBoard->MakeDraggable(TRUE);
        m_pBoard->SetInputEnabled(TRUE);
        // The events are addressed to the root's id, so this object hears of them only when the
        // root calls it.
        const uint32_t rootId = m_root.GetId();
        m_pBoard->Bind(LUMADEX_EVENT_MOUSE_ENTER, rootId, EVT_ROOT_DETAIL_ENTER, 0, 0);
        m_pBoard->Bind(LUMADEX_EVENT_MOUSE_LEAVE, rootId, EVT_ROOT_DETAIL_LEAVE, 0, 0);
        m_pBoard->Bind(LUMADEX_EVENT_RCLICK, rootId, EVT_ROOT_DETAIL_CLOSE, 0, 0);
        m_pClose = m_root.MakeButton("btn_redcrossEx", MakeEventRecord(rootId, EVT_ROOT_DETAIL_CLOSE));
        m_pBuy = m_root.MakeButton("btn_buycharacter", MakeEventRecord(rootId, EVT_ROOT_CLOTHES_PAGE));
        m_pClose->MoveTo(m_pBoard->GetRight() - m_pClose->GetWidth() / 2 - 10, m_pBoard->GetTop() + 19);
        m_pBuy->MoveTo(m_pBoard->GetLeft() + 75, m_pBoard->GetTop() + 290);
        // The buttons sit just above the board in depth and are linked to its body as children.
        // They are positioned from the board's edges before being linked.
        for (CButtonObject* p : {m_pClose, m_pBuy}) {
            p->SetDepth(m_pBoard->GetDepth() + 0.1);
            m_pBoard->AddChild(p, LINK_BODY);
        }
        m_pBoard->Hide();
    }
    m_nShownUserId = nUserId;
    m_nShownCharacterId = nCharacterId;
    m_pBoard->Clear();
    if (ground.record) m_pBoard->DrawImage(&ground, 0, 0, -1, -1, 0.0, 1.0);
    return TRUE;
}

// Size 3 is the large picture class, whose file is 135x270.png, matching the size drawn here.
// Without a picture the area keeps the ground.
void CPlayerDetailBoard::DrawAvatar(int nCharacterId)
{
    const CString strName = AvatarImageName(nCharacterId, 3);
    if (strName.IsEmpty()) return;
    ImageRefState state{};
    m_root.FindResource(&state, strName, 0);
    if (state.record) m_pBoard->DrawImage(&state, 10, 10, 135, 270, 0.0, 1.0);
}

void CPlayerDetailBoard::Line(int x, int y, COLORREF color, const CString& text)
{
    m_pBoard->SetColor(color, 1.0);
    m_pBoard->DrawText(x, y, text);
}

void CPlayerDetailBoard::DrawMatch(const MatchPlayerDetail& d)
{
    if (!BeginDraw(d.nUserId, d.nCharacterId)) return;
    DrawAvatar(d.nCharacterId);
    m_pBoard->SetFont(14, 700, "宋体");
    m_pBoard->SetColor(0x38d8e6, 1.0);
    m_pBoard->DrawTextCentred(190, 45, Name(d.szName, sizeof(d.szName)).c_str());
    m_pBoard->SetFont(12, 400, "宋体");
    const COLORREF c = 0xcdecd1;
    Line(155, 70, c, "段位");
    ImageRefState duan{};
    // A negative level is raised to 0, because the cast to unsigned would turn it into a huge
    // index.
    m_root.FindResource(&duan, "bit_Duan", static_cast<uint32_t>(std::max(0, d.nLevel)));
    if (duan.record) m_pBoard->DrawImage(&duan, 205, 65, -1, -1, 0.0, 1.0);
    CString s;
    Line(155, 100, c, "段位分");
    s.Format("%d/%d", d.nRankPoints, d.nNextLevelPoints);
    Line(205, 100, c, s);
    Line(155, 130, c, "赢");
    s.Format("%d", d.nWins);
    Line(205, 130, c, s);
    Line(155, 150, c, "输");
    s.Format("%d", d.nLosses);
    Line(205, 150, c, s);
    Line(155, 170, c, "和");
    s.Format("%d", d.nDraws);
    Line(205, 170, c, s);
    Line(155, 190, c, "胜率");
    Line(205, 190, c, FormatWinRate(d.nWins, d.nLosses, d.nDraws));
    Line(155, 220, c, "本场");
    // The colour tags take decimal numbers, so 0xff is written as <c=255>. Entries 3 to 5 are
    // words 49 to 51 of the match record when MakeMatchPlayerDetail filled the detail.
    s.Format("<c=%d>%d胜<c=%d>%d负<c=%d>%d平", 0xff, d.nWords46[3], 0xff00, d.nWords46[4], 0x1ce1fe, d.nWords46[5]);
    Line(205, 220, c, s);
    m_pBoard->Changed();
}

void CPlayerDetailBoard::DrawNormal(const PlayerRecord& r)
{
    if (!BeginDraw(r.nUserId, r.nCharacterId)) return;
    CGameApp* pApp = CMainGameBase::App();
    const BOOL bSilver = pApp && pApp->GetSession().IsSilverRoom();
    m_pBoard->SetFont(14, 700, "宋体");
    m_pBoard->SetColor(0x38d8e6, 1.0);
    m_pBoard->DrawTextCentred(195, 46, Name(r.szName, sizeof(r.szName)).c_str());
    m_pBoard->SetFont(12, 400, "宋体");
    CString silver, wealth, score, level, s;
    silver.Format("   银 子 ： %d 两", r.nSilver);
    wealth.Format("财富等级 ： %s", GetWealthTitle(r.nSilver));
    score.Format("   积 分 ： %d", r.nScore);
    level.Format("   级 别 ： %s", Name(r.szLevelText, sizeof(r.szLevelText)).c_str());
    const COLORREF hi = 0x5be8d6, lo = 0xcdecd1;
    // Silver rooms put silver and wealth in the two highlighted rows, other rooms score and level;
    // the other pair follows in the plain colour. Without an application the room counts as not
    // silver.
    if (bSilver) {
        Line(145, 70, hi, silver);
        Line(145, 88, hi, wealth);
        Line(145, 106, lo, score);
        Line(145, 124, lo, level);
    } else {
        Line(145, 70, hi, score);
        Line(145, 88, hi, level);
        Line(145, 106, lo, silver);
        Line(145, 124, lo, wealth);
    }
    s.Format("   经 验 ： %d", r.nExperience);
    Line(145, 142, lo, s);
    s.Format("断 线 率 ： %s", FormatDisconnectRate(r.nDisconnects, r.nWins, r.nLosses, r.nDraws).GetString());
    Line(145, 160, lo, s);
    s.Format("   网 速 ： %d", r.nNetSpeed);
    Line(145, 178, lo, s);
    s.Format("   赢 局 ： %d", r.nWins);
    Line(145, 196, lo, s);
    s.Format("   输 局 ： %d", r.nLosses);
    Line(145, 214, lo, s);
    s.Format("   和 局 ： %d", r.nDraws);
    Line(145, 232, lo, s);
    s.Format("   胜 率 ： %s", FormatWinRate(r.nWins, r.nLosses, r.nDraws).GetString());
    Line(145, 250, lo, s);
    DrawAvatar(r.nCharacterId);
    m_pBoard->Changed();
}

// Works on a copy so that both texts can be terminated before drawing. Drawing comes before
// placing, as PlaceAtSide shows nothing until a board exists.
void CPlayerDetailBoard::OnMatchDetail(const MatchPlayerDetail& detail)
{
    MatchPlayerDetail d = detail;
    d.szName[sizeof(d.szName) - 1] = '\0';
    d.szTag[sizeof(d.szTag) - 1] = '\0';
    m_root.DrawMatchPlayerDetail(d);
    m_root.PlaceUserDetailAtSide(d.nUserId, TRUE);
}

// The lock is stored even when there is no board yet. MoveTo takes the centre, hence the half
// sizes throughout.
void CPlayerDetailBoard::PlaceAtSide(int /*nUserId*/, BOOL bLock)
{
    m_bLocked = bLock;
    if (!m_pBoard) return;
    m_pBoard->SetDepth(70000.0);
    m_pBoard->Show();
    m_pBoard->SetAlpha(1.0);
    RECT rc{};
    m_root.GetTableViewRect(&rc);
    const double hw = m_pBoard->GetWidth() / 2, hh = m_pBoard->GetHeight() / 2;
    const double x = rc.right - hw;
    double y;
    CEngineObject* pList = m_root.GetSubSystemObject() ? m_root.FindObjectByName("UserListBar") : nullptr;
    if (pList) {
        // Lines the board's top up with the list's, unless its bottom would pass the table's. With
        // a list top of 400, a board height of 300 and a table bottom of 600, the centre is
        // min(550, 450) = 450.
        y = std::min(pList->GetTop() + hh, rc.bottom - hh);
    } else {
        y = rc.top + (rc.bottom - rc.top) / 3;
    }
    m_pBoard->MoveTo(x, y);
    m_pBoard->Changed();
}

// Needs a board already drawn for the player, since it only moves and shows it. A point right of
// the table's middle opens the board leftwards: in a table from 0 to 800, x = 600 and a board 300
// wide give a centre of 450.
void CPlayerDetailBoard::PlaceBeside(int nUserId, int x, int y, BOOL bGameTier)
{
    if (!m_pBoard) return;
    RECT rc{};
    m_root.GetTableViewRect(&rc);
    const double hw = m_pBoard->GetWidth() / 2, hh = m_pBoard->GetHeight() / 2;
    ImageRefState small{};
    m_root.FindResource(&small, "PlayerBoardSmall", 0);
    const int m = small.height;
    double cx = x > (rc.left + rc.right) / 2 ? x - hw : x + hw;
    double cy = y > (rc.top + rc.bottom) / 2 ? y - hh : y + hh;
    if (bGameTier) {
        // The order decides which edge wins when the table is too small: the top margin is applied
        // after the bottom one, so the board's top stays inside.
        cy = std::min(cy, rc.bottom - hh - m);
        cy = std::max(cy, rc.top + hh + m);
        cx = std::max(cx, rc.left + hw + m);
        // A point in the system area keeps the board's right side free.
        if (!(x > rc.right)) cx = std::min(cx, rc.right - hw - m);
    } else {
        cy = std::max(std::min(cy, rc.bottom - hh - m), rc.top + hh + m);
        cx = std::max(cx, rc.left + hw + m);
    }
    m_pBoard->SetDepth(70000.0);
    m_pBoard->Show();
    m_pBoard->SetAlpha(1.0);
    m_pBoard->MoveTo(cx, cy);
    m_pBoard->Changed();
    if (bGameTier && m_pBuy) {
        CGameApp* pApp = CMainGameBase::App();
        // The player's own board offers no buy button. Outside the game tier the button is left as
        // it was.
        if (pApp && nUserId == pApp->GetUserId()) {
            m_pBuy->Hide();
        } else {
            m_pBuy->Show();
        }
        m_pBuy->Changed();
    }
}

void CPlayerDetailBoard::OnAvatarClick(int nUserId, int /*x*/, int /*y*/)
{
    CGameApp* pApp = CMainGameBase::App();
    if (!pApp) return;
    CGameSession& session = pApp->GetSession();
    // Seated players in a random seating room may open only their own details; onlookers are not
    // held to this.
    if (session.IsRandomSeatRoom() && !session.IsLookOn() && nUserId != pApp->GetUserId()) return;
    if (pApp->IsMatch()) {
        MatchPlayerRecord* pRecord = session.FindMatchPlayer(nUserId);
        if (!pRecord) {
            // With the ids at -1, Refresh has no player to ask for, and a late FadeOut for the
            // former player is ignored.
            m_nShownUserId = m_nShownCharacterId = -1;
            Hide();
            return;
        }
        m_root.DrawMatchPlayerDetail(MakeMatchPlayerDetail(*pRecord));
        return;
    }
    m_root.ShowUserInfo(nUserId, TRUE);
}

// A request for a player no longer shown is dropped, so it cannot fade a board that has since been
// redrawn for someone else. Timed events are stopped first so that an earlier fade does not work
// against this one.
void CPlayerDetailBoard::FadeOut(int nUserId)
{
    if (!m_pBoard || nUserId != m_nShownUserId) return;
    m_root.StopTimedEventsOf(m_pBoard->GetId());
    const EventRecord hide = MakeEventRecord(m_pBoard->GetId(), LUMADEX_EVENT_HIDE);
    m_root.FadeTo(m_pBoard, -0.2, 0.0, 0, &hide);
}

void CPlayerDetailBoard::OnMouseEnter()
{
    if (m_bLocked || !m_pBoard) return;
    // Stops a fade-out under way before bringing the board back to full opacity.
    m_root.StopTimedEventsOf(m_pBoard->GetId());
    m_root.FadeTo(m_pBoard, 0.2, 1.0, 0, nullptr);
}

void CPlayerDetailBoard::OnMouseLeave(const InputState* pInput)
{
    if (m_bLocked || !m_pBoard) return;
    // A leave event with the pointer still within the board's rectangle is ignored. The left and
    // top edges count as inside, the right and bottom ones do not. Without input data the pointer
    // is taken to have left.
    if (pInput && m_pBoard->GetLeft() <= pInput->x && pInput->x < m_pBoard->GetRight() &&
        m_pBoard->GetTop() <= pInput->y && pInput->y < m_pBoard->GetBottom())
        return;
    m_root.FadeOutPlayerDetail(m_nShownUserId);
}

// Releases the lock as well, which Hide alone does not, so the pointer handlers work again.
void CPlayerDetailBoard::Close()
{
    m_bLocked = FALSE;
    Hide();
}

void CPlayerDetailBoard::Hide()
{
    if (!m_pBoard) return;
    m_pBoard->Hide();
    m_pBoard->Changed();
}

BOOL CPlayerDetailBoard::IsShownFor(int nUserId)
{
    return m_pBoard && m_pBoard->IsVisible() && m_nShownUserId == nUserId;
}

// Id 0 never matches, and neither do the ids of the two buttons.
BOOL CPlayerDetailBoard::IsBoardObject(uint32_t nId) const { return m_pBoard && nId && m_pBoard->GetId() == nId; }

void CPlayerDetailBoard::Refresh()
{
    if (m_pBoard && m_pBoard->IsVisible() && m_nShownUserId >= 0) m_root.ShowUserInfo(m_nShownUserId, FALSE);
}

// Only sends the request for the shown player; nothing is redrawn here.
void CPlayerDetailBoard::RefreshShownMatchPlayer()
{
    if (!m_pBoard || !m_pBoard->IsVisible()) return;
    CGameApp* pApp = CMainGameBase::App();
    if (CRequestSenderBase* pSender = pApp ? pApp->GetRequestSender() : nullptr)
        pSender->SendRequest201230(m_nShownUserId);
}

// Tries a loaded resource, then the character's own file, then character 0 in the same size. The
// recursion ends there, because id 0 does not call again, and an empty string means that no
// picture was found.
CString CPlayerDetailBoard::AvatarImageName(int nCharacterId, int nSize)
{
    CGameApp* pApp = CMainGameBase::App();
    if (!pApp) return CString();
    const AvatarNames names = MakeAvatarNames(nCharacterId, nSize);
    if (m_root.FindResourceEntry(names.entry)) return CString(names.entry, names.nameLength);
    CString strPath = pApp->GetCharacterDir(nCharacterId);
    // Sizes other than 1 and 2 all use the large picture.
    strPath += nSize == 1 ? "32x32.png" : nSize == 2 ? "48x48.png" : "135x270.png";
    if (::GetFileAttributes(strPath) != INVALID_FILE_ATTRIBUTES) {
        const CString strName(names.entry, names.nameLength);
        if (m_root.AddResourceFile(strPath, strName)) return strName;
    }
    if (nCharacterId != 0) return AvatarImageName(0, nSize);
    return CString();
}
