#include "panels/CMatchListBar.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "engine/core/EngineEvents.h"
#include "engine/core/GameCore.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "net/protocol/MatchRecords.h"
#include "panels/CMatchList.h"
#include "panels/CMatchRankItem.h"
#include "panels/PanelApp.h"
#include "panels/PanelEvents.h"

namespace {

// Where the application keeps the seconds of the tournament (negative: how long it has been running).
constexpr int MATCH_STATUS_CLOCK_WORD = 8;
// The games a tournament player has played (byte 208 of the record).
constexpr int MATCH_GAMES_WORD = 52;

const MatchRankingHeader* Header(CGameApp* pApp, MatchRankingHeader* out)
{
    if (!pApp) return nullptr;
    std::memcpy(out, pApp->GetSession().Data().ranking.head, sizeof *out);
    out->nEntryCount = std::max(0, std::min(out->nEntryCount, RANKING_ENTRIES));
    return out;
}

MatchRankingEntry Entry(CGameApp* pApp, int i)
{
    MatchRankingEntry e{};
    std::memcpy(&e, pApp->GetSession().Data().ranking.entries[i], sizeof e);
    e.szName[sizeof e.szName - 1] = '\0';
    return e;
}

} // namespace

int CMatchListBar::RollStep(int nFrom, int nTo)
{
    const int64_t nDistance = static_cast<int64_t>(nTo) - nFrom;
    return static_cast<int>(std::min<int64_t>((nDistance < 0 ? -nDistance : nDistance) / 5, INT_MAX));
}

std::string CMatchListBar::RoundLine(uint32_t nElapsed, int nGameNo)
{
    const unsigned h = nElapsed / 3600, m = (nElapsed % 3600) / 60, s = nElapsed % 60;
    char text[256];
    if (nGameNo >= 0)
        std::snprintf(text, sizeof text,
                      " <rgb=115,226,149>总第<rgb=198,255,10> %02d <rgb=115,226,149>局   比赛进行:<rgb=198,255,10>"
                      "%02u小时%02u分%02u秒",
                      nGameNo + 1, h, m, s);
    else
        std::snprintf(text, sizeof text, "           <rgb=115,226,149>比赛进行:<rgb=198,255,10>%02u小时%02u分%02u秒", h,
                      m, s);
    return text;
}

int CMatchListBar::MatchNameFontSize(int nBytes, int nTitleWidth)
{
    if (nBytes <= 0) return 0;
    return nBytes * 16 > nTitleWidth - 30 ? 2 * ((nTitleWidth - 30) / nBytes) : 32;
}

void CMatchListBar::OnCreate()
{
    SetName("MatchListBar");
    ImageRefState body;
    FindResource(&body, "SystemMatchListBar", 0);
    if (!body.record) {
        if (GetCore()) GetCore()->SendCommand(1010, 1002, 0, 0);
        return;
    }
    CPictureObject* picture = CreatePicture(&body);
    if (!picture) return;
    SetBody(picture, LINK_BODY);
    picture->Show();
    m_pRank = new CNumberDisplay();
    if (AddObject(m_pRank)) {
        m_pRank->CreateDigits("digitUserRank", 4);
        AddChild(m_pRank, 0x1);
    } else {
        delete m_pRank;
        m_pRank = nullptr;
    }
    m_pRest = new CNumberDisplay();
    if (AddObject(m_pRest)) {
        m_pRest->CreateDigits("digitUserRest", 1);
        AddChild(m_pRest, 0x1);
    } else {
        delete m_pRest;
        m_pRest = nullptr;
    }
    ImageRefState division;
    FindResource(&division, "bitDivision", 0);
    m_pDivision = CreatePicture(&division);
    if (m_pDivision) AddChild(m_pDivision, 0x1);
    m_pAvatar = CreateCanvas(48, 48, 0xff00ff);
    CGameApp* pApp = m_app.App();
    CEngineObject* area = FindObjectByName("SubSystem");
    if (m_pAvatar) {
        AddChild(m_pAvatar, 0x1);
        const EventParam me = static_cast<EventParam>(pApp ? pApp->GetUserId() : 0);
        const uint32_t target = area ? area->GetId() : 0;
        for (uint32_t code : {LUMADEX_EVENT_LBUTTON_DOWN, LUMADEX_EVENT_RBUTTON_DOWN, LUMADEX_EVENT_HOVER_TIME})
            m_pAvatar->Bind(code, target, EVT_SYSBAR_PLAYER_QUERY, me, 0);
    }
    m_pList = new CMatchList(m_app);
    if (AddObject(m_pList)) {
        AddChild(m_pList, 0x1);
        m_pList->Create(100, 50, 0x409, 0x200);
        m_pList->BuildPlayerMenu();
        m_pList->SetBackColor(0xff00ff);
        m_pList->Show();
        m_pList->SetMaxFontSize(30);
        m_pList->SetFontSize(12);
        m_pList->SetTextColor(0);
    } else {
        delete m_pList;
        m_pList = nullptr;
    }
    m_pTitle = CreateCanvas(body.width, 40, 0xff00ff);
    m_pTime = CreateCanvas(230, 20, 0xff00ff);
    if (m_pTitle) {
        AddChild(m_pTitle, 0x1);
        m_pTitle->Show();
    }
    if (m_pTime) {
        m_pTime->SetFont(12, 400, "宋体");
        m_pTime->SetColor(0xFFFF, 1.0);
        if (m_pTitle) {
            m_pTitle->AddChild(m_pTime, LINK_EDIT_PART);
            m_pTime->SetDepth(m_pTitle->GetDepth() + 0.0001);
        }
        m_pTime->Show();
    }
    Layout();
}

void CMatchListBar::Layout()
{
    const double X = GetX(), L = GetLeft(), T = GetTop(), B = GetBottom();
    const int W = static_cast<int>(GetWidth());
    if (m_pTitle) m_pTitle->MoveTo(X, T + 30);
    if (m_pTime) m_pTime->MoveTo(X, T + 67);
    if (m_pAvatar) {
        m_pAvatar->Show();
        m_pAvatar->MoveTo(L + 36, T + 120);
    }
    PlaceRankDigits();
    if (m_pList && W - 12 >= 0) {
        m_pList->MoveTo(X, B - 90);
        m_pList->SetTextAreaSize(W - 12, 168);
        m_pList->SetBackSize(W - 12, 168);
        m_pList->SetDepth(GetDepth() + 10);
        m_pList->SetLineSpacing(0);
    }
}

void CMatchListBar::PlaceRankDigits()
{
    CGameApp* pApp = m_app.App();
    MatchRankingHeader head{};
    const bool bAny = Header(pApp, &head) && head.nEntryCount > 0;
    auto hide = [](CEngineObject* o) {
        if (o) {
            o->Hide();
            o->Changed();
        }
    };
    if (!bAny) {
        hide(m_pRank);
        hide(m_pRest);
        hide(m_pDivision);
        return;
    }
    const MatchRankingEntry mine = Entry(pApp, 0);
    const double L = GetLeft(), T = GetTop();
    if (mine.nState == -4 || mine.nState == -2 || mine.nState == -1) {
        if (m_pRank) {
            m_pRank->MoveTo(L + 180 - m_pRank->GetWidth() / 2, T + 125);
            m_pRank->Show();
        }
        hide(m_pRest);
        hide(m_pDivision);
        return;
    }
    if (m_pRank) {
        m_pRank->MoveTo(L + 170 - m_pRank->GetWidth() / 2, T + 115);
        m_pRank->Show();
    }
    if (m_pDivision) {
        m_pDivision->MoveTo(L + 178, T + 125);
        m_pDivision->Show();
    }
    if (m_pRest) {
        m_pRest->MoveTo(L + 185 + m_pRest->GetWidth() / 2, T + 127);
        m_pRest->Show();
    }
}

void CMatchListBar::BuildRankItems()
{
    if (!m_pList) return;
    CGameApp* pApp = m_app.App();
    m_pList->Clear();
    MatchRankingHeader head{};
    if (!Header(pApp, &head)) return;
    if (head.nRemaining > 0 && head.nEntryCount > 0) {
        const MatchRankingEntry mine = Entry(pApp, 0);
        if (m_pRank) m_pRank->RollTo(mine.nRank, RollStep(m_pRank->GetValue(), mine.nRank), 0, nullptr);
        if (m_pRest) m_pRest->RollTo(head.nRemaining, RollStep(m_pRest->GetValue(), head.nRemaining), 0, nullptr);
        PlaceRankDigits();
    } else {
        for (CEngineObject* o : {static_cast<CEngineObject*>(m_pRank), static_cast<CEngineObject*>(m_pRest),
                                 static_cast<CEngineObject*>(m_pDivision)})
            if (o) o->Hide();
    }
    ImageRefState block;
    FindResource(&block, "MatchListBlock", 0);
    // The rows are drawn once their width is settled: made at the list's width, they are fitted to the narrower
    // text area (and drawn there) when the scroll bar comes, and the others are drawn at the end.
    std::vector<uint32_t> made;
    made.reserve(static_cast<size_t>(head.nEntryCount));
    for (int i = 0; i < head.nEntryCount; ++i) {
        auto* item = new CMatchRankItem();
        if (!AddObject(item)) {
            delete item;
            break;
        }
        int style = i % 2 + 3;
        if (i == 0)
            style = 5;
        else if (head.nPromotionFlag && i < head.nPromotedCount)
            style = i % 2 + 1;
        item->Create(m_pList->GetId(), m_pList->GetTextAreaWidth(), block.height, Entry(pApp, i), style, false);
        made.push_back(item->GetId());
        m_pList->AppendObjectItem(item);
    }
    m_pList->SyncScroll();
    m_pList->UpdateScrollBars();
    for (uint32_t id : made)
        if (auto* item = dynamic_cast<CMatchRankItem*>(FindObjectById(id)); item && !item->IsDrawn()) item->Draw();
    if (CCanvasObject* canvas = m_pList->GetTextCanvas()) canvas->DrawBorder(0x000000, 5);
}

void CMatchListBar::DrawMatchName()
{
    if (!m_pTitle) return;
    CGameApp* pApp = m_app.App();
    m_pTitle->Clear();
    m_pTitle->SetColor(0x95E273, 1.0);
    const CString name = pApp ? pApp->GetSession().GetMatchName() : CString();
    const int size = MatchNameFontSize(name.GetLength(), m_pTitle->GetSurfaceWidth());
    if (size <= 0) return;
    m_pTitle->SetFont(size, 700, "宋体");
    m_pTitle->DrawTextCentred(m_pTitle->GetSurfaceWidth() / 2, 15, name);
    m_pTitle->Changed();
}

void CMatchListBar::DrawMyAvatar()
{
    if (!m_pAvatar) return;
    CGameApp* pApp = m_app.App();
    m_pAvatar->Clear();
    const PlayerRecord* me = pApp ? pApp->FindUser(pApp->GetUserId()) : nullptr;
    if (me) {
        ImageRefState avatar;
        FindResource(&avatar, m_app.GetAvatarImageName(me->nCharacterId, 2), 0);
        if (avatar.record) m_pAvatar->DrawImage(&avatar, 0, 0, 48, 48, 0.0, 1.0);
    }
    m_pAvatar->Changed();
}

void CMatchListBar::StartClock()
{
    // A second start would tick twice a second.
    StopClock();
    m_nElapsed = 0;
    const EventRecord tick = MakeEventRecord(GetId(), EVT_MATCHBAR_CLOCK_TICK);
    m_nClock = RepeatEvent(1000, -1, &tick);
}

void CMatchListBar::StopClock()
{
    if (m_nClock) StopTimedEvent(m_nClock);
    m_nClock = 0;
}

void CMatchListBar::ResumeClock()
{
    CGameApp* pApp = m_app.App();
    const int32_t seconds = pApp ? pApp->GetSession().Data().matchStatus[MATCH_STATUS_CLOCK_WORD] : 0;
    if (seconds >= 0) return;
    StopClock();
    m_nElapsed = static_cast<uint32_t>(-static_cast<int64_t>(seconds));
    const EventRecord tick = MakeEventRecord(GetId(), EVT_MATCHBAR_CLOCK_TICK);
    m_nClock = RepeatEvent(1000, -1, &tick);
}

void CMatchListBar::DrawRoundLine()
{
    if (!m_pTime) return;
    ++m_nElapsed;
    CGameApp* pApp = m_app.App();
    const MatchPlayerRecord* me = pApp ? pApp->GetSession().FindMatchPlayer(pApp->GetUserId()) : nullptr;
    const std::string line = RoundLine(m_nElapsed, me ? MatchWord(*me, MATCH_GAMES_WORD) : -1);
    m_pTime->Clear();
    m_pTime->DrawText(0, 4, line.c_str());
    m_pTime->SetColor(0x426E11, 1.0);
    m_pTime->DrawLine(74, 0, 74, 20);
    m_pTime->SetColor(0x2C4D09, 1.0);
    m_pTime->DrawLine(75, 0, 75, 20);
    m_pTime->SetColor(0xFFFF, 1.0);
    m_pTime->Changed();
}

void CMatchListBar::DrawSignUpCount(int nCount)
{
    CGameApp* pApp = m_app.App();
    if (!m_pTime || (pApp && pApp->GetSession().IsMatchStateFrom500())) return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "    <rgb=115,226,149>本场比赛当前<rgb=255,255,255> %d <rgb=115,226,149>人报名。", nCount);
    m_pTime->Clear();
    m_pTime->DrawText(0, 4, text);
    m_pTime->Changed();
}

uint32_t CMatchListBar::OnEvent(const EventRecord* record)
{
    if (record && record->code == EVT_MATCHBAR_CLOCK_TICK) {
        DrawRoundLine();
        return 1;
    }
    return CPanelObject::OnEvent(record);
}
