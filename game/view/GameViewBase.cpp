/*
 * Carries what the table view needs whatever card game is played: its name and rectangle, the
 * replay panel and the idle-kick timer. LoadIdleKickSeconds has to run before StartIdleKickTimer,
 * since the timer starts only with a positive time; when it runs out, OnEvent shows the message
 * box. The free functions reach the scene root through the application and answer null, an empty
 * string or the window's size when there is nothing to ask.
 */
#include "game/view/GameViewBase.h"

#include <cstring>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "engine/host/PanelObject.h"
#include "game/rules/RoundHistoryRecord.h"
#include "game/view/ReplayPanelPort.h"
#include "net/RequestSenderBase.h"
#include "net/WireBytes.h"
#include "platform/mfc/Afx.h"

namespace {

constexpr char IDLE_KICK_TEXT[] = "由于您长时间没有开始游戏，系统请您离开游戏";
constexpr char IDLE_KICK_FACE[] = "kwf抱歉";
// The idle-kick time in seconds, in the game block that the enter-room reply stored.
constexpr size_t GAME_BLOCK_IDLE_KICK_OFFSET = 56;

BOOL HasIdleKickOptions(CGameApp* pApp) { return pApp && pApp->IsRoomOptionBit40() && pApp->IsRoomOptionBit80(); }

} // namespace

// pFrom must not be null. The lookup depends on the name that OnCreate gives a view which has none
// yet.
RECT FindTableRect(CServiceObject* pFrom)
{
    if (auto* pView = dynamic_cast<CGameViewBase*>(pFrom->FindObjectByName("MainGame"))) return pView->GetTableRect();
    return RECT{0, 0, pFrom->GetViewWidth(), pFrom->GetViewHeight()};
}

CGameViewBase::CGameViewBase() : CGameViewBase(GetGameApp()) {}

CMainGameBase* GetMainGameObject(CGameApp* pApp)
{
    return pApp ? pApp->GetRootObject() : nullptr;
}

CEventQueueObject* GetMainGameEventQueue(CGameApp* pApp)
{
    // The scene root keeps one only in tournament rooms.
    CMainGameBase* pRoot = GetMainGameObject(pApp);
    return pRoot ? pRoot->GetEventQueue() : nullptr;
}

CString GetAvatarImagePath(CGameApp* pApp, int nAvatarId, int nType)
{
    CMainGameBase* pRoot = GetMainGameObject(pApp);
    return pRoot && nAvatarId >= 0 ? pRoot->GetAvatarImageName(nAvatarId, nType) : CString();
}

// The array's length sets the upper bound, so 20 gives the last numeral while 21 and -1 give "N".
CString NumberToChinese(int n)
{
    static const char* const NUMERALS[] = {"零",   "一",   "二",   "三",   "四",   "五",   "六",
                                           "七",   "八",   "九",   "十",   "十一", "十二", "十三",
                                           "十四", "十五", "十六", "十七", "十八", "十九", "二十"};
    if (n < 0 || n >= static_cast<int>(sizeof(NUMERALS) / sizeof(NUMERALS[0]))) return CString("N");
    return CString(NUMERALS[n]);
}

void CGameViewBase::OnCreate()
{
    if (!GetName()) SetName("MainGame");
}

// A rectangle without width or height counts as not set yet, and the window's size stands in for
// it.
RECT CGameViewBase::GetTableRect()
{
    RECT rc{};
    GetRect(&rc);
    if (rc.right <= rc.left || rc.bottom <= rc.top) rc = RECT{0, 0, GetViewWidth(), GetViewHeight()};
    return rc;
}

// m_pReplayPanel is set only once the factory has delivered a panel with an engine object, so a
// failed call leaves it null and a later one can try again. A replay shows the panel; a recording
// keeps it hidden.
void CGameViewBase::CreateReplayRecorder()
{
    if (m_pReplayPanel) return;
    CGameApp* pApp = m_pApp;
    if (!pApp || (!pApp->IsRecordingEnabled() && !pApp->IsReplayMode())) return;
    ReplayPanelFactory factory = GetReplayPanelFactory();
    CReplayPanelPort* pPanel = factory ? factory(pApp->IsMatch()) : nullptr;
    CPanelObject* pObject = pPanel ? pPanel->GetPanelObject() : nullptr;
    if (!pObject) return;
    m_pReplayPanel = pPanel;
    AddObject(pObject);
    AddChild(pObject, LINK_DESTROY);
    pObject->SetTopLayer();
    pObject->SetDepth(REPLAY_PANEL_DEPTH);
    pPanel->SetMaxGap(REPLAY_PANEL_MAX_GAP_MS);
    if (pApp->IsReplayMode())
        pObject->Show();
    else
        pObject->Hide();
    pObject->Changed();
}

// Without the room options or the block the seconds keep their earlier value, at first -1, and
// StartIdleKickTimer then starts nothing.
void CGameViewBase::LoadIdleKickSeconds()
{
    CGameApp* pApp = m_pApp;
    if (!HasIdleKickOptions(pApp)) return;
    auto* pBlock = reinterpret_cast<const BYTE*>(pApp->GetRoundHistory());
    if (!pBlock) return;
    // The four bytes read start at offset 56, so the record must hold at least 60.
    static_assert(sizeof(RoundHistoryRecord) >= GAME_BLOCK_IDLE_KICK_OFFSET + 4);
    m_idleKickSeconds = static_cast<int32_t>(ReadLE32(pBlock + GAME_BLOCK_IDLE_KICK_OFFSET));
}

// Stopping first makes the wait start again in full: 30 seconds become a delay of 30000 ms from
// now.
void CGameViewBase::StartIdleKickTimer()
{
    StopIdleKickTimer();
    if (!HasIdleKickOptions(m_pApp) || m_idleKickEvent != 0 || m_idleKickSeconds <= 0) return;
    const EventRecord record = MakeEventRecord(GetId(), EVT_VIEW_IDLE_KICK);
    m_idleKickEvent = Delay(static_cast<uint32_t>(m_idleKickSeconds) * 1000u, &record);
}

// The id goes back to 0, which means no timer, so a second call does nothing.
void CGameViewBase::StopIdleKickTimer()
{
    if (m_idleKickEvent == 0) return;
    StopTimedEvent(m_idleKickEvent);
    m_idleKickEvent = 0;
}

void CGameViewBase::SendPlatformRequest201302()
{
    CGameApp* pApp = m_pApp;
    if (!pApp || !pApp->IsForceExitOff()) return;
    CRequestSenderBase* pSender = pApp->GetRequestSender();
    if (!pSender) return;
    CString strError;
    pSender->SendRequest201302(strError);
}

uint32_t CGameViewBase::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    switch (record->code) {
    case EVT_VIEW_TEXT_NOTICE: {
        // A notice without a text says nothing.
        const auto* pBody = FromEventParam<const TextEventBody>(record->param1);
        if (pBody && !FieldView(pBody->szText).empty()) OnTextNotice(*pBody);
        break;
    }
    case EVT_VIEW_IDLE_KICK:
        if (CGameApp* pApp = m_pApp)
            pApp->ShowMessageBox(IDLE_KICK_TEXT, IDLE_KICK_BOX_SECONDS, IDLE_KICK_BOX_STYLE, IDLE_KICK_FACE);
        break;
    default:
        break;
    }
    return 1;
}
