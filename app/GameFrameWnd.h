#pragma once
// The platform tier of the client's one top-level window: the engine's host window with the platform's duties. It
// hands each relayed notification to the notification handler under the engine's scene lock, takes the hall's
// copy-data messages, runs the frame timers (hall watch, tournament notices, delayed close, network statistics),
// applies the quit rules when the window is closed, and reports a lost connection. UI thread.

#include <functional>
#include <list>
#include <memory>

#include "app/NoticeDownload.h"
#include "app/QuitRules.h"
#include "engine/host/LumadexWnd.h"

constexpr UINT UM_STARTUP_DONE = 0x85B1;
constexpr UINT UM_RAISE_CHAT_TEXT = 0x85B5; // wParam a new[] text, this process only
constexpr UINT UM_URL_OPENED = 0x8618;      // wParam the web-page request, this process only
constexpr UINT_PTR FRAME_TIMER_HALL_WATCH = 1;
constexpr UINT_PTR FRAME_TIMER_NOTICE = 2;
constexpr UINT_PTR FRAME_TIMER_CLOSE = 3;
constexpr UINT_PTR FRAME_TIMER_NET_STATS = 5;
constexpr UINT HALL_WATCH_PERIOD_MS = 1000;
constexpr UINT DELAYED_CLOSE_MS = 3000;
constexpr UINT NET_STATS_PERIOD_SECONDS = 60;
constexpr DWORD FRAME_STYLE = 0x830A0000;
constexpr UINT EVT_NOTICE_TEXT = 80000064;
constexpr UINT EVT_LEAVE_ROOM = 80000082;

constexpr int WEB_PAGE_REQUEST_SIZE = 1028;

// What the web-page worker hands back to the frame with UM_URL_OPENED.
struct WebPageRequest {
    uint32_t dwMainWindow;
    char szUrl[WEB_PAGE_REQUEST_SIZE - 4];
};
static_assert(sizeof(WebPageRequest) == WEB_PAGE_REQUEST_SIZE);

class CGameApp;
class CRectPanelObject;
class CDialogBar;
struct NetMessage;
struct NetPacketHead;

class CGameFrameWnd : public CLumadexWnd {
    DECLARE_DYNCREATE(CGameFrameWnd)
public:
    CGameFrameWnd();
    ~CGameFrameWnd() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    virtual BOOL Create(LPCSTR pszTitle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd);
    virtual CDialogBar* GetDialogBar() { return nullptr; }
    virtual void RestartNetStatsTimer(UINT nSeconds);
    virtual void StartNetStatsTimer() { RestartNetStatsTimer(NET_STATS_PERIOD_SECONDS); }
    virtual void OnConnectionLost();
    // body word 3: the chair of the player who left.
    virtual void OnPlayerLeftGame(const BYTE* pBody, DWORD nLength);

    // The tournament notice timer; a period of 0 or less arms nothing.
    void StartNoticeTimer(int nSeconds);
    void StartNotifyDownload();
    BOOL IsConnected() const { return m_bConnected; }
    void SetConnected(BOOL b) { m_bConnected = b; }
    DWORD GetLastNotificationTick() const { return m_dwLastNotificationTick; }
    UINT_PTR GetTimerId(UINT_PTR nTimer) const;
    size_t GetPendingNoticeCount() const { return m_notices.size(); }

    // Carries out one handling of the hall's copy-data kinds (deciphered); TRUE when it was taken.
    BOOL HandleHallData(DWORD dwKind, const BYTE* pData, DWORD nLength);
    // The notification pair as UM_NET_PACKET hands it over; the frame owns and frees it.
    void OnNetPacket(NetPacketHead* pHead, NetMessage* pMessage);

    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnDestroy() override;
    void OnClose() override;
    // A signal: the client ends at once, as a close that the quit rules let through ends it.
    void OnEndSession(BOOL bEnding) override;
    // The quit rules with the given way of leaving; bWithMatch applies the tournament's rule first.
    void ApplyQuitRules(BOOL bWithMatch, const std::function<void()>& leave);
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI) override;
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct) override;
    BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void PostNcDestroy() override;

protected:
    CGameApp* App() const;
    void Leave();
    void OnNoticeFileDone(NoticeDownload* pRecord);

    UINT_PTR m_nHallWatchTimer = 0;
    UINT_PTR m_nNoticeTimer = 0;
    UINT_PTR m_nCloseTimer = 0;
    UINT_PTR m_nNetStatsTimer = 0;
    std::list<std::shared_ptr<NoticeDownload>> m_notices;
    DWORD m_dwLastNotificationTick = 0;
    BOOL m_bConnected = TRUE;
};
