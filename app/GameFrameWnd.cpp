/*
 * Connects the application object to the outside: network packets, hall copy-data, timers and
 * close requests arrive here as window messages and leave as calls on the session, the request
 * sender and the root object. Hall data is checked and deciphered in OnCopyData, then validated
 * and stored by HandleHallData. A tournament notice runs from its timer through
 * StartNotifyDownload to OnNoticeFileDone, with m_notices holding the record in between. Closing
 * runs from OnClose through ApplyQuitRules to Leave and DestroyWindow; OnDestroy then gives up
 * timers and downloads, and PostNcDestroy deletes the object.
 */
#include "app/GameFrameWnd.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/GameApp.h"
#include "app/MainGameBase.h"
#include "app/SystemAreaPort.h"
#include "app/NotifyHandlerBase.h"
#include "app/services/HallLinkRecords.h"
#include "app/services/LogFile.h"
#include "app/services/TextHelpers.h"
#include "net/CardRequestSender.h"
#include "net/GameDataHolderBase.h"
#include "net/RequestSenderBase.h"
#include "net/ZebSocketClient.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "platform/mfc/Afx.h"
#include "platform/window/Cursor.h"
#include "platform/window/Input.h"
#include "platform/window/IpcLink.h"

IMPLEMENT_DYNCREATE(CGameFrameWnd, CLumadexWnd)

namespace {

// The text comes from new[], so it needs delete[]; the UM_RAISE_CHAT_TEXT case in OnMessage frees
// it the same way, and the two have to stay in step.
void DeleteChatText(UINT, WPARAM wParam, LPARAM) { delete[] reinterpret_cast<char*>(wParam); }
void DeleteWebPageRequest(UINT, WPARAM wParam, LPARAM) { delete reinterpret_cast<WebPageRequest*>(wParam); }

// The messages whose parameters are this process's pointers: never taken from another process.
void RegisterFrameMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterPostedRecordDeleter(UM_RAISE_CHAT_TEXT, DeleteChatText);
        RegisterPostedRecordDeleter(UM_URL_OPENED, DeleteWebPageRequest);
        // No deleter for these two: UM_NOTIFY_FILE_DONE carries a bare pointer to a record that
        // m_notices owns, and the UM_STARTUP_DONE handler reads no parameter.
        platform::RegisterLocalMessage(UM_NOTIFY_FILE_DONE);
        platform::RegisterLocalMessage(UM_STARTUP_DONE);
    });
}

// A player record from the hall that names a user, a look-on flag and a chair a record can have.
bool IsPlausibleRecord(const PlayerRecord& r)
{
    // Chair -1 passes as well as 0 to 7, so a record without a seat is accepted while 8 is
    // refused. The memchr asks for a zero byte within szName, which makes the name usable as a C
    // string; szTag and szLevelText are not looked at here.
    return r.nUserId > 0 && (r.nLookOn == 0 || r.nLookOn == 1) && r.nChairNo >= -1 && r.nChairNo < 8 &&
           std::memchr(r.szName, '\0', sizeof(r.szName)) != nullptr;
}

// Holds the engine's tick lock for one hand-over; released on every path.
class SceneLock {
public:
    explicit SceneLock(CEngineObject* pRoot) : m_pRoot(pRoot)
    {
        if (m_pRoot) m_pRoot->LockCore();
    }
    ~SceneLock() { Release(); }
    void Release()
    {
        // Clearing the pointer lets a second call do nothing: OnNetPacket releases early in its
        // catch block, and the destructor then finds nothing left to unlock.
        if (m_pRoot) m_pRoot->UnlockCore();
        m_pRoot = nullptr;
    }
    SceneLock(const SceneLock&) = delete;
    SceneLock& operator=(const SceneLock&) = delete;

private:
    CEngineObject* m_pRoot;
};

} // namespace

CGameFrameWnd::CGameFrameWnd() { RegisterFrameMessages(); }

CGameFrameWnd::~CGameFrameWnd() = default;

CGameApp* CGameFrameWnd::App() const { return GetGameApp(); }

BOOL CGameFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CLumadexWnd::PreCreateWindow(cs)) return FALSE;
    // The base class's style is replaced outright, and the window starts on the work area, the
    // screen without the taskbar. With a taskbar 60 pixels wide at the left of a 1920-pixel
    // screen, rc runs from 60 to 1920, giving x 60 and a width of 1860.
    cs.style = static_cast<LONG>(FRAME_STYLE);
    RECT rc{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rc, 0);
    cs.x = rc.left;
    cs.y = rc.top;
    cs.cx = rc.right - rc.left;
    cs.cy = rc.bottom - rc.top;
    return TRUE;
}

BOOL CGameFrameWnd::Create(LPCSTR pszTitle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd)
{
    LPCSTR pszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
    return CreateEx(0, pszClass, pszTitle, dwStyle, rect, pParentWnd, 0, nullptr);
}

int CGameFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    const int nResult = CLumadexWnd::OnCreate(lpCreateStruct);
    if (nResult == -1) return -1;
    m_nHallWatchTimer = SetTimer(FRAME_TIMER_HALL_WATCH, HALL_WATCH_PERIOD_MS);
    return nResult;
}

void CGameFrameWnd::OnDestroy()
{
    // All of this has to happen while m_hWnd still names the window, therefore before the base
    // class's OnDestroy. Zeroing each id lets GetTimerId report the timer as stopped.
    for (UINT_PTR* p : {&m_nHallWatchTimer, &m_nNoticeTimer, &m_nCloseTimer, &m_nNetStatsTimer}) {
        if (*p) KillTimer(*p);
        *p = 0;
    }
    platform::IpcForgetWindow(m_hWnd);
    // A notice still on its way is not waited for: its worker ends with the window.
    StopNoticeDownloads(HwndToId(m_hWnd));
    // Once the list is empty, a UM_NOTIFY_FILE_DONE that still arrives matches no record and is
    // ignored by OnNoticeFileDone.
    m_notices.clear();
    CLumadexWnd::OnDestroy();
}

void CGameFrameWnd::PostNcDestroy()
{
    if (CGameApp* pApp = App()) {
        // The application's pointer is cleared only if it still names this frame, so a frame that
        // has replaced it stays registered.
        if (pApp->GetFrame() == this) pApp->ClearFrame();
    }
    // The frame owns itself: it has to be created with new, and no member may be touched after
    // this line.
    delete this;
}

UINT_PTR CGameFrameWnd::GetTimerId(UINT_PTR nTimer) const
{
    switch (nTimer) {
    case FRAME_TIMER_HALL_WATCH: return m_nHallWatchTimer;
    case FRAME_TIMER_NOTICE: return m_nNoticeTimer;
    case FRAME_TIMER_CLOSE: return m_nCloseTimer;
    case FRAME_TIMER_NET_STATS: return m_nNetStatsTimer;
    default: return 0;
    }
}

void CGameFrameWnd::RestartNetStatsTimer(UINT nSeconds)
{
    if (m_nNetStatsTimer) KillTimer(m_nNetStatsTimer);
    m_nNetStatsTimer = SetTimer(FRAME_TIMER_NET_STATS, nSeconds * 1000);
}

void CGameFrameWnd::StartNoticeTimer(int nSeconds)
{
    // A period of 0 would download without pause.
    if (nSeconds <= 0) return;
    if (m_nNoticeTimer) KillTimer(m_nNoticeTimer);
    m_nNoticeTimer = SetTimer(FRAME_TIMER_NOTICE, static_cast<UINT>(nSeconds) * 1000);
}

void CGameFrameWnd::OnTimer(UINT_PTR nIDEvent)
{
    CGameApp* pApp = App();
    switch (nIDEvent) {
    case FRAME_TIMER_HALL_WATCH:
        // PostQuitMessage ends the message loop directly, so neither OnClose nor the quit rules
        // get a say when the hall has vanished. A standalone client has no hall to watch.
        if (pApp && !pApp->IsStandalone() && !pApp->GetHallLink().IsHallAlive()) {
            ZebLogWrite("the hall window is gone: the client ends");
            ::PostQuitMessage(0);
        }
        return;
    case FRAME_TIMER_NOTICE:
        StartNotifyDownload();
        return;
    case FRAME_TIMER_CLOSE:
        // A Win32 timer repeats until killed, so this one is stopped on its first tick to act
        // once.
        KillTimer(m_nCloseTimer);
        m_nCloseTimer = 0;
        // Posting WM_CLOSE leads into OnClose, so the quit rules still decide whether the window
        // really goes.
        if (m_bConnected && AfxGetMainWnd()) PostMessage(WM_CLOSE);
        return;
    case FRAME_TIMER_NET_STATS:
        if (pApp && pApp->GetRequestSender()) pApp->GetRequestSender()->ReportNetStats();
        return;
    default:
        CLumadexWnd::OnTimer(nIDEvent);
    }
}

void CGameFrameWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    CGameApp* pApp = App();
    CMainGameBase* pRoot = pApp ? pApp->GetRootObject() : nullptr;
    // A root object that does not fill the work area limits the maximised window to its own
    // default size. In the other cases, including the time before a root object exists, the work
    // area is the limit.
    if (pRoot && !pRoot->IsFillingWorkArea()) {
        lpMMI->ptMaxSize.x = pRoot->GetDefaultWindowWidth();
        lpMMI->ptMaxSize.y = pRoot->GetDefaultWindowHeight();
        return;
    }
    RECT rc{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rc, 0);
    lpMMI->ptMaxSize.x = rc.right - rc.left;
    lpMMI->ptMaxSize.y = rc.bottom - rc.top;
}

BOOL CGameFrameWnd::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct)
{
    CGameApp* pApp = App();
    const DWORD dwKind = pCopyDataStruct ? static_cast<DWORD>(pCopyDataStruct->dwData) : 0;
    const bool bHallKind = dwKind == HALL_DATA_STARTUP || dwKind == HALL_DATA_LOOKER_JOIN ||
                           dwKind == HALL_DATA_PLAYER_LEFT || dwKind == HALL_DATA_SHOW_USER ||
                           dwKind == HALL_DATA_IGNORED;
    if (bHallKind && pApp) {
        std::vector<BYTE> plain;
        std::string strError;
        // The sender is checked before the payload is deciphered, so another process's bytes are
        // dropped unread. The plain bytes live in a local vector, and HandleHallData has to copy
        // what it wants to keep.
        if (!pApp->GetHallLink().IsFromHall()) {
            ZebLogWrite("hall message of kind %u from another process than the hall's dropped", dwKind);
        } else if (!pApp->GetHallLink().DecipherPayload(pCopyDataStruct, plain, strError)) {
            ZebLogWrite("hall message of kind %u dropped: %s", dwKind, strError.c_str());
        } else {
            HandleHallData(dwKind, plain.data(), static_cast<DWORD>(plain.size()));
        }
    }
    CLumadexWnd::OnCopyData(pWnd, pCopyDataStruct);
    return TRUE;
}

BOOL CGameFrameWnd::HandleHallData(DWORD dwKind, const BYTE* pData, DWORD nLength)
{
    CGameApp* pApp = App();
    if (!pApp) return FALSE;
    CGameSession& session = pApp->GetSession();
    CMainGameBase* pRoot = pApp->GetRootObject();
    switch (dwKind) {
    case HALL_DATA_STARTUP:
        return pApp->LoadStartup(pData, nLength);
    case HALL_DATA_LOOKER_JOIN:
    case HALL_DATA_SHOW_USER: {
        PlayerRecord record;
        if (nLength < sizeof(record)) {
            ZebLogWrite("hall message of kind %u dropped: %u bytes, a player record has 320", dwKind, nLength);
            return FALSE;
        }
        std::memcpy(&record, pData, sizeof(record));
        if (!IsPlausibleRecord(record)) {
            ZebLogWrite("hall message of kind %u dropped: its record names no user, chair or look-on state", dwKind);
            return FALSE;
        }
        // IsPlausibleRecord has checked the end of szName alone, so the other two texts are given
        // theirs here before anything reads them.
        TerminatePlayerTexts(record);
        if (dwKind == HALL_DATA_LOOKER_JOIN) {
            if (session.AddLooker(record) < 0) {
                ZebLogWrite("a looker joined, but no looker slot is free");
                return FALSE;
            }
            if (pRoot) pRoot->OnLookerJoined(record);
            return TRUE;
        }
        if (pRoot) {
            // Asked before DrawPlayerDetail, since drawing may change the answer. A detail already
            // on screen is redrawn where it stands; a new one is placed at the cursor, whose
            // screen position is turned into client coordinates first.
            const BOOL bShownAlready = pRoot->IsPlayerDetailShown(record.nUserId);
            pRoot->DrawPlayerDetail(record);
            if (!bShownAlready) {
                POINT pt{};
                ::GetCursorPos(&pt);
                ScreenToClient(&pt);
                pRoot->PlaceUserDetail(record.nUserId, pt.x, pt.y);
            }
        }
        return TRUE;
    }
    case HALL_DATA_PLAYER_LEFT: {
        HallPlayerLeft left;
        if (nLength < sizeof(left)) {
            ZebLogWrite("hall message of kind 6 dropped: %u bytes", nLength);
            return FALSE;
        }
        std::memcpy(&left, pData, sizeof(left));
        // A message counts only for the table and hall window of this session, and its chair must
        // be 0 to 7, because the chair later selects the name to show.
        if (!m_bConnected || left.nTableNo != session.GetTableNo() || left.dwHallWindow != session.GetHallWindow() ||
            left.nChairNo < 0 || left.nChairNo >= SESSION_CHAIRS) {
            ZebLogWrite("hall message of kind 6 dropped: not this table's, or no chair");
            return FALSE;
        }
        if (!session.IsLookOn()) {
            if (CRequestSenderBase* pSender = pApp->GetRequestSender()) pSender->SendQuitGame(left.nUserId, left.nChairNo);
        }
        OnPlayerLeftGame(pData, nLength);
        return TRUE;
    }
    case HALL_DATA_IGNORED:
        return TRUE;
    default:
        return FALSE;
    }
}

void CGameFrameWnd::OnPlayerLeftGame(const BYTE* pBody, DWORD nLength)
{
    CGameApp* pApp = App();
    if (!pApp || !pBody || nLength < 16) return;
    int32_t nChair;
    std::memcpy(&nChair, pBody + 12, 4);
    CString strText;
    strText.Format("%s已经退出,游戏结束。", pApp->GetSession().GetChairUserLabel(nChair).GetString());
    // Text and timer share one constant: 3000 ms gives 3 seconds of text, after which OnTimer
    // posts the close. A second departure in that time restarts the 3 seconds.
    PostStatusTextTimed(strText, DELAYED_CLOSE_MS / 1000);
    if (m_nCloseTimer) KillTimer(m_nCloseTimer);
    m_nCloseTimer = SetTimer(FRAME_TIMER_CLOSE, DELAYED_CLOSE_MS);
}

void CGameFrameWnd::OnConnectionLost()
{
    CGameApp* pApp = App();
    if (!pApp) return;
    // Read before CloseConnection and used for both the lost-game mark and the wording: a seated
    // player in a running game is told the area and room to return to, others just that the
    // connection is gone.
    const BOOL bPlaying = pApp->IsPlaying();
    pApp->SetLostDuringGame(bPlaying);
    pApp->CloseConnection();
    CString strText;
    if (bPlaying && !pApp->GetSession().IsLookOn()) {
        strText.Format("断线了！请尽快重入房间续玩。\r\n\r\n您的位置【%s_%s】。",
                       pApp->GetSession().GetAreaName().GetString(), pApp->GetSession().GetRoomName().GetString());
    } else {
        strText = "与服务器连接断开。";
    }
    ZebLogWrite("%s", strText.GetString());
    if (AfxGetMainWnd()) pApp->ShowMessageBox(strText, 30, 0x31, "kwf大哭");
}

void CGameFrameWnd::OnNetPacket(NetPacketHead* pHead, NetMessage* pMessage)
{
    m_dwLastNotificationTick = GetTickCount();
    CGameApp* pApp = App();
    CRequestSenderBase* pSender = pApp ? pApp->GetRequestSender() : nullptr;
    // A message of an earlier connection is dropped.
    if (pSender && pHead && pMessage && pHead->dwConnectionId == static_cast<DWORD>(pSender->GetConnectionId())) {
        const DWORD dwId = pMessage->GetId();
        if (dwId == NET_MSG_CLOSED || dwId == NET_MSG_ERROR) {
            OnConnectionLost();
        } else if (CNotifyHandlerBase* pHandler = pApp->GetNotifyHandler()) {
            {
                // The lock covers OnNotify alone. The inner block ends before AfterNotify, which
                // therefore runs without the tick lock, and it also runs when OnNotify has thrown.
                SceneLock lock(pApp->GetRootObject());
                try {
                    pHandler->OnNotify(dwId, pMessage->pBody, pMessage->dwBodyLength);
                } catch (...) {
                    // Released before the failed notification is reported, so the engine's tick
                    // need not wait for the sending.
                    lock.Release();
                    pSender->SendClientStatus(dwId, pMessage->pBody, pMessage->dwBodyLength);
                }
            }
            pHandler->AfterNotify(dwId, pMessage->pBody, pMessage->dwBodyLength);
        }
    }
    // Reached on the dropped path too, as the frame owns the pair from the moment it arrives.
    FreeNetPacket(pHead, pMessage);
}

BOOL CGameFrameWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    CGameApp* pApp = App();
    *pResult = 0;
    switch (message) {
    case UM_NET_PACKET:
        OnNetPacket(reinterpret_cast<NetPacketHead*>(wParam), reinterpret_cast<NetMessage*>(lParam));
        return TRUE;
    case UM_STARTUP_DONE:
        if (CMainGameBase* pRoot = pApp ? pApp->GetRootObject() : nullptr) {
            pRoot->OnStartupComplete();
            // The advert page's address comes with the start-up data (the room's first web host).
            if (CSystemAreaPort* pArea = pRoot->GetSubSystemPort()) pArea->LoadAdvert();
        }
        return TRUE;
    case UM_RAISE_CHAT_TEXT: {
        auto* pText = reinterpret_cast<char*>(wParam);
        if (pApp && pText) pApp->AddSystemText(pText);
        delete[] pText;
        return TRUE;
    }
    case UM_URL_OPENED:
        delete reinterpret_cast<WebPageRequest*>(wParam);
        PostStatusText(nullptr, FALSE);
        return TRUE;
    case UM_NOTIFY_FILE_DONE:
        OnNoticeFileDone(reinterpret_cast<NoticeDownload*>(wParam));
        return TRUE;
    default:
        return CLumadexWnd::OnMessage(message, wParam, lParam, pResult);
    }
}

void CGameFrameWnd::StartNotifyDownload()
{
    CGameApp* pApp = App();
    if (!pApp) return;
    const CGameSession& session = pApp->GetSession();
    auto pRecord = std::make_shared<NoticeDownload>();
    pRecord->dwWindow = HwndToId(m_hWnd);
    CopyGbkField(pRecord->szHost, session.GetWebHost2().GetString());
    // For area 3 and game 12 the server path is /notify/game/12.txt, and the local file is the
    // temp directory's text followed by 3_12.txt.
    std::snprintf(pRecord->szPath, sizeof(pRecord->szPath), "/notify/game/%d.txt", session.GetGameId());
    std::snprintf(pRecord->szLocalFile, sizeof(pRecord->szLocalFile), "%s%d_%d.txt", pApp->GetTempDir().GetString(),
                  session.GetAreaId(), session.GetGameId());
    if (!StartNoticeDownload(pRecord)) {
        ZebLogWrite("the tournament notice cannot be fetched from the host the room names");
        return;
    }
    // Added after the start has succeeded, so a refused download leaves no entry. The completion
    // message cannot overtake this line, because it is handled by the same thread's message loop.
    m_notices.push_back(pRecord);
}

void CGameFrameWnd::OnNoticeFileDone(NoticeDownload* pRecord)
{
    // The pointer is only compared, not followed, until it is found in the list: a late message
    // may name a record that is already gone.
    auto it = std::find_if(m_notices.begin(), m_notices.end(), [pRecord](const auto& p) { return p.get() == pRecord; });
    if (it == m_notices.end()) return;
    std::shared_ptr<NoticeDownload> pKept = *it;
    m_notices.erase(it);
    if (!pKept->bDone || pKept->nError) return;
    std::vector<uint8_t> bytes;
    const BOOL bRead = ReadAllBytes(pKept->szLocalFile, bytes, NOTICE_MAX_BYTES);
    ::DeleteFile(pKept->szLocalFile);
    if (!bRead) return;
    const std::string strText(bytes.begin(), bytes.end());
    CGameApp* pApp = App();
    CRectPanelObject* pArea = pApp ? pApp->GetSubSystem() : nullptr;
    if (!pArea) return;
    EventRecord record = MakeEventRecord(pArea->GetId(), EVT_NOTICE_TEXT, ToEventParam(strText.c_str()), 0);
    pArea->OnEvent(&record);
}

void CGameFrameWnd::OnClose()
{
    CGameApp* pApp = App();
    if (!pApp || pApp->IsLeaving()) {
        if (pApp) pApp->StopCommThread();
        DestroyWindow();
        return;
    }
    ApplyQuitRules(TRUE, [this] { Leave(); });
}

void CGameFrameWnd::ApplyQuitRules(BOOL bWithMatch, const std::function<void()>& leave)
{
    CGameApp* pApp = App();
    if (!pApp) return;
    CGameSession& session = pApp->GetSession();
    CGameDataHolderBase* pHolder = pApp->GetGameDataHolder();
    CRequestSenderBase* pSender = pApp->GetRequestSender();
    CMainGameBase* pRoot = pApp->GetRootObject();
    QuitState state{};
    state.bMatch = bWithMatch && pApp->IsMatch();
    state.nMatchState = session.GetMatchState();
    state.bLookOn = session.IsLookOn();
    state.bPlaying = pApp->IsPlaying();
    state.dwLastExitRequestTick = pHolder ? pHolder->m_dwLastExitRequestTick : 0;
    state.dwNow = GetTickCount();
    state.nExitRequests = pHolder ? pHolder->m_nExitRequestCount : 0;
    state.bForceExitOff = session.IsForceExitOff();
    state.bNoQuitRoom = session.IsNoQuitRoom();
    int nSeconds = 0;
    // The exit query is passed as a callback, so it is sent only if the rules come to need it; it
    // writes the refreshed flags into the very state object that was passed in. nSeconds comes
    // back for the waiting line.
    const QuitAction action = DecideQuit(
        state,
        [&] {
            const BOOL bInGame = pSender && pSender->SendExitQuery();
            // The exit query's answer may have changed the room's flags.
            state.bForceExitOff = session.IsForceExitOff();
            state.bNoQuitRoom = session.IsNoQuitRoom();
            return bInGame;
        },
        &nSeconds);
    switch (action) {
    case QuitAction::ShowQuitBoard:
        if (pRoot) pRoot->ShowQuitBoard();
        return;
    case QuitAction::Leave:
        leave();
        return;
    case QuitAction::ShowWaitLine: {
        CString strLine;
        strLine.Format(" <c=%d>已经请求退出，请耐心等候其他玩家回应(%d秒)。\r\n", 2906200, nSeconds);
        pApp->AddSystemText(strLine);
        return;
    }
    case QuitAction::ShowForceExitBox:
        if (pRoot) pRoot->ShowForceExitBox();
        return;
    case QuitAction::ShowNoQuitBox:
        pApp->ShowConfirmBox("生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)",
                             nullptr, nullptr, 5, 0x31, "kwf打牌");
        return;
    case QuitAction::ShowPenaltyConfirm: {
        // The confirm box gets an event instead of calling leave(): leaving then goes on through
        // EVT_LEAVE_ROOM, addressed to the root object, or to id 0 without one.
        const EventRecord ok = MakeEventRecord(pRoot ? pRoot->GetId() : 0, EVT_LEAVE_ROOM);
        pApp->ShowConfirmBox("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", &ok, nullptr, 5, 0x35,
                             "kwf疑问");
        return;
    }
    }
}

void CGameFrameWnd::OnEndSession(BOOL bEnding)
{
    if (!bEnding) return;
    CGameApp* pApp = App();
    ZebLogWrite("ending on a signal");
    // IsLeaving keeps the hall from being told twice: Leave may already have sent the state and
    // set the mark. No quit rule is asked on this path.
    if (pApp && !pApp->IsLeaving()) {
        pApp->SendHallState(HwndToId(m_hWnd));
        pApp->SetLeaving();
    }
    if (pApp) pApp->StopCommThread();
    DestroyWindow();
}

void CGameFrameWnd::Leave()
{
    CGameApp* pApp = App();
    CRequestSenderBase* pSender = pApp->GetRequestSender();
    CString strText;
    // A TRUE answer stops the leaving: its text is shown and the client stays open.
    if (pSender && pSender->AskQuitGame(strText, pApp->GetUserId(), pApp->GetChairNo())) {
        const EventRecord none{};
        pApp->ShowConfirmBox(strText, &none, &none, 5, 0, nullptr);
        return;
    }
    // The hall gets the window's id while the window still exists, and SetLeaving comes before
    // DestroyWindow so that a close arriving meanwhile takes OnClose's short path.
    pApp->SendHallState(HwndToId(m_hWnd));
    pApp->StopCommThread();
    pApp->SetLeaving();
    DestroyWindow();
}
