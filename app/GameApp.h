#pragma once
// The platform tier of the application: the one long-lived owner of a client session. It reads the settings,
// starts the daily log, parses the hall's command line, starts the communication thread, connects to the game
// server and checks the version, creates the frame window with the engine and the scene root, enters the room
// once the hall's start-up data is in, keeps the hall link, and at the end stops what it started. Every other
// part reaches the session and the shared objects through its getters. UI thread, unless a comment says otherwise.

#include <mutex>
#include <string>

#include "app/GameSession.h"
#include "app/HallLink.h"
#include "engine/core/EventRecord.h"
#include "net/NetApp.h"
#include "net/ZebKeyFile.h"
#include "platform/base/CString.h"
#include "platform/mfc/MfcWinApp.h"

struct ProfileRead;

class CCanvasObject;
class CGameApp;
class CEngineObject;
class CGameCommThread;
class CGameDataHolderBase;
class CGameFrameWnd;
class CMainGameBase;
class CNotifyHandlerBase;
class CRectPanelObject;
class CRequestSenderBase;
struct RoundHistoryRecord;

constexpr DWORD GAME_LOG_FLAGS = 0xA001D;
constexpr DWORD MAIN_WINDOW_STYLE = 0x23080000;
constexpr UINT IDI_MAIN_ICON = 128;
constexpr DWORD CONNECT_FAIL_WAIT_MS = 2000;
constexpr DWORD VERSION_FAIL_WAIT_MS = 3000;
constexpr DWORD TEXT_AND_QUIT_WAIT_MS = 5000;
constexpr DWORD COMM_THREAD_STOP_WAIT_MS = 1000;
constexpr UINT WEB_PAGE_TEXT_SECONDS = 15;
constexpr UINT EVT_SYSTEM_LINE = 80000057;

// Shows the text in the wait popup (show non-zero) or hides the popup; a copy of the text goes to the
// communication thread, which frees it. Nothing when the thread does not run. Any thread.
void PostStatusText(LPCSTR pszText, BOOL bShow);
// Shows the text and hides the popup after the seconds.
void PostStatusTextTimed(LPCSTR pszText, UINT nSeconds);
// The communication thread of the process, or null.
CGameCommThread* GetCommThread();
// The lower-cased host of a web address ("" when it names none).
std::string UrlHost(const char* pszUrl);
std::string ToLowerAscii(std::string s);
// Flashes the main window once when another window is in front.
void FlashMainWindow();

// The application of the process (AfxGetApp) as its platform tier, without a cast: the object registers itself
// while it lives. Null before it is built, after it is gone, or while the process's application is of another kind.
CGameApp* GetGameApp();

class CGameApp : public CWinApp, public CNetApp {
public:
    CGameApp(LPCSTR pszProgramName, int nDefaultPort, int nVersionMajor, int nVersionMinor);
    ~CGameApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    virtual BOOL IsPlaying() { return m_bPlaying; }
    virtual BOOL IsMatch() { return m_bMatch; }
    virtual void SetPlaying() { m_bPlaying = TRUE; }
    virtual void ClearPlaying() { m_bPlaying = FALSE; }
    virtual BOOL EnterRoom();
    virtual BOOL EnterMatchRoom();
    virtual BOOL EnterNormalRoom();
    virtual BOOL CreateMainWindow();
    virtual CMainGameBase* CreateMainView();
    virtual int GetChairCount() = 0;
    virtual CNotifyHandlerBase* GetNotifyHandler() { return nullptr; }
    virtual CRequestSenderBase* GetRequestSender() { return nullptr; }
    virtual RoundHistoryRecord* GetRoundHistory() { return nullptr; }
    virtual CGameDataHolderBase* GetGameDataHolder() { return nullptr; }
    virtual void PlayGameSound(UINT /*nResourceId*/, UINT /*nFlags*/) {}
    virtual BOOL IsSoundMuted() { return FALSE; }
    virtual CMainGameBase* GetRootObject();
    virtual CRectPanelObject* GetTableView();
    virtual CRectPanelObject* GetSubSystem();
    virtual void SetReplayMode(BOOL bReplay);
    virtual BOOL IsRecordingEnabled() { return m_session.IsRecordingAllowed(); }
    virtual BOOL IsReplayMode() { return m_bReplayMode; }
    virtual BOOL IsCardCounterEnabled() { return m_session.IsCardCounterEnabled(); }
    virtual BOOL RelaunchSelf();
    virtual BOOL StartGameHall();
    virtual void LeaveTable();
    virtual BOOL RestartWithArgs(LPCSTR pszArguments);

    // The session, as the connection and the rest of the client read it.
    int GetUserId() override { return m_session.GetUserId(); }
    int GetRoomId() override { return m_session.GetRoomId(); }
    int GetTableNo() override { return m_session.GetTableNo(); }
    int GetChairNo() override { return m_session.GetChairNo(); }
    int GetGameId() override { return m_session.GetGameId(); }
    BOOL IsLookOn() override { return m_session.IsLookOn(); }
    CString GetGameName() override { return m_session.GetGameName(); }
    int GetVersionMajor() override { return m_nVersionMajor; }
    int GetVersionMinor() override { return m_nVersionMinor; }
    int GetRoomWord128() override { return m_session.GetRoomWord128(); }
    int GetRoomWord130() override { return m_session.GetRoomWord130(); }
    int GetMatchExtra() override { return m_session.GetMatchExtra(); }
    BOOL IsRoomOptionBit40() override { return m_session.IsRoomOptionBit40(); }
    BOOL IsRoomOptionBit80() override { return m_session.IsRoomOptionBit80(); }
    BOOL IsForceExitOff() override { return m_session.IsForceExitOff(); }
    BOOL IsRandomSeatRoom() override { return m_session.IsRandomSeatRoom(); }
    BOOL CanMoveSilver() override { return m_session.CanMoveSilver(); }
    PlayerRecord* FindUser(int nUserId) override { return m_session.FindUser(nUserId); }
    int GetUserChair(int nUserId) override { return m_session.GetUserChair(nUserId); }
    void PackPlayerRecord(const PlayerRecord& record, CompactPlayerRecord& out) override
    {
        m_session.PackPlayerRecord(record, out);
    }
    void SetLoginState(int nState) override { m_nLoginState = nState; }
    void SetRoomTypeFlags(DWORD dwFlags) override { m_session.SetRoomTypeFlags(dwFlags); }
    void UpdateOtherPlayers(const SeatRecordsMessage& seats) override { m_session.UpdateOtherPlayers(seats); }
    BYTE* GetRoundHistoryBytes(DWORD* pSize) override;
    void AddSystemText(LPCSTR pszText) override;
    void ShowTextAndQuit(LPCSTR pszText) override;
    void GetLastNotification(DWORD out[4]) override;
    CString GetSkinIniPath() override;
    // On the communication thread: the hall's answer to a sign request.
    void OnHallSignReply(const COPYDATASTRUCT* pCopyData) override;

    CGameSession& GetSession() { return m_session; }
    CHallLink& GetHallLink() { return m_hallLink; }
    CGameFrameWnd* GetFrame() { return m_pFrame; }
    // The frame's window is gone.
    void ClearFrame()
    {
        m_pFrame = nullptr;
        m_pMainWnd = nullptr;
    }
    HWND GetHallWindow() const { return m_hallLink.GetHallWindow(); }
    BOOL IsStandalone() const { return m_bStandalone; }
    void SetStandalone(BOOL b) { m_bStandalone = b; }
    BOOL IsSmallScreen() const { return m_bSmallScreen; }
    int GetLoginState() const { return m_nLoginState; }
    BOOL IsHallReportOff() const { return m_bHallReportOff; }
    void SetHallReportOff() { m_bHallReportOff = TRUE; }
    int GetNewerMajor() const { return m_nNewerMajor; }
    int GetNewerMinor() const { return m_nNewerMinor; }
    int GetDefaultPort() const { return m_nDefaultPort; }
    LPCSTR GetProgramName() const { return m_strProgramName; }
    // The start-up has failed or a leave was accepted: the next WM_CLOSE closes without the quit rules.
    BOOL IsLeaving() const { return m_bLeaving; }
    void SetLeaving() { m_bLeaving = TRUE; }
    void SetLostDuringGame(BOOL b) { m_bLostDuringGame = b; }
    BOOL IsLostDuringGame() const { return m_bLostDuringGame; }

    // Start-up steps.
    BOOL ParseCommandLine();
    BOOL LoadKeys();
    BOOL ConnectGameServer();
    void CloseConnection();
    // Returns once the thread takes messages; WaitForCommThread until it has made its windows (the wait popup the
    // hall's sign requests reach), which is FALSE, the thread stopped, when it could not.
    BOOL StartCommThread();
    BOOL WaitForCommThread();
    void StopCommThread();

    // The hall link.
    void NotifyHallWindow(HWND hFrame);
    BOOL SendHallState(DWORD dwState);
    BOOL SendHallText(LPCSTR pszText, DWORD dwKind);
    CString RequestHallSign();
    CString BuildSignedUrl(LPCSTR pszUrl, BOOL bSign);
    // The start-up data (deciphered): normal or tournament form by the room mode; TRUE once it is loaded.
    BOOL LoadStartup(const BYTE* pData, DWORD nLength);

    // Settings files and paths.
    CString GetAppIniPath() const;
    CString GetHallIniPath() const;
    CString GetTempDir() const;
    CString GetPortraitDir() const;
    CString GetCharacterDir(int n) const;
    CString GetUserDataPath();
    CString GetAdvertUrl();
    CString GetPayUrl();
    COLORREF GetAdvHeaderColor() const { return m_colors[0]; }
    COLORREF GetAdvTextColor() const { return m_colors[1]; }
    COLORREF GetAdvBkColor() const { return m_colors[2]; }
    COLORREF GetAdvGridColor() const { return m_colors[3]; }
    COLORREF GetPlayerViewHeaderColor() const { return m_colors[4]; }
    COLORREF GetPlayerViewTextColor() const { return m_colors[5]; }
    COLORREF GetTitleTextColor() const { return m_colors[6]; }

    // Boxes and lines through the scene root and the system area; nothing while they do not exist.
    void ShowConfirmBox(LPCSTR pszText, const EventRecord* pOk, const EventRecord* pCancel, int nSeconds, int nStyle,
                        LPCSTR pszFace);
    void ShowMessageBox(LPCSTR pszText, int nSeconds, int nStyle, LPCSTR pszFace);
    // A line for the person who started the program from a terminal (GBK text, shown in UTF-8), also in the daily
    // log: what the window shows is not seen there.
    static void TellTerminal(LPCSTR pszText);
    // A chat line: the address could not open, the desktop has no web browser.
    void TellNoBrowser(LPCSTR pszUrl);
    void ShowTitledBox(LPCSTR pszText, LPCSTR pszLink, BOOL bLinkSigned, int nSeconds, int nStyle, LPCSTR pszFace,
                       LPCSTR pszOkImage, LPCSTR pszCancelImage);
    void RefreshAdvertBar();
    void RefreshUserList();
    void RefreshUserListRow();

    // The replies and notifications applied to the session (bodies bounded by their lengths).
    void CheckMinSilver(const BYTE* pBody, DWORD nLength) override;
    void CheckMaxSilver(const BYTE* pBody, DWORD nLength) override;
    void StopIdleKickTimer() override;
    void OnMatchEvent1(const BYTE* pBody, DWORD nLength) override;
    void OnMatchEvent2(const BYTE* pBody, DWORD nLength) override;
    void OnMatchEvent3(const BYTE* pBody, DWORD nLength) override;
    void OnMatchSeat(const BYTE* pBody, DWORD nLength) override;
    void ShowNoSignUp(const BYTE* pBody, DWORD nLength) override;
    void ShowWashout(const BYTE* pBody, DWORD nLength) override;
    void ShowMatchStarted(const BYTE* pBody, DWORD nLength) override;
    void ShowMatchEnd(const BYTE* pBody, DWORD nLength) override;
    void ShowMatchLate(const BYTE* pBody, DWORD nLength) override;
    void ShowSystemCancel(const BYTE* pBody, DWORD nLength) override;
    void ShowSelfCancel(const BYTE* pBody, DWORD nLength) override;
    void ShowWaitSignUpCheck(const BYTE* pBody, DWORD nLength) override;
    void ShowSystemRejected(const BYTE* pBody, DWORD nLength) override;
    virtual void ResetRoundHistory();
    // One value per chair below the chair count.
    virtual void AddRoundScores(const int32_t* pValues);
    virtual void ApplyGameResult(const BYTE* pBody, DWORD nLength);
    virtual void ApplyPlayerPenalty(const PenaltyBody& body);
    virtual void SetChairScore(const ChairScoreBody& body);
    virtual void SetChairTexts(const ChairTextsMessage& body);
    virtual void SortMatchRanking();
    virtual int GetMatchStartWord35();
    CString GetUserLabel(int nUserId) { return m_session.GetUserLabel(nUserId); }
    // The host of the platform's shop pages ([SHOP] "Host" of the program's settings).
    CString GetShopHost() const;

    // Opens the page in the browser on a worker thread; the popup shows "正在打开..." meanwhile.
    void OpenWebPage(LPCSTR pszUrl, BOOL bSign);

protected:
    // The room entry by the connection's request; a failure closes the window after its text has been shown.
    BOOL EnterWith(BOOL (CRequestSenderBase::*pfnEnter)(CString&));
    // The steps of CreateMainWindow with the given frame object (this tier's or a game's).
    BOOL CreateMainWindowWith(CGameFrameWnd* pFrame);
    void ReadSkinColors();
    // The skin file the program's settings name (their [SKIN] Path as read), else the default one in the program
    // folder (GetProgramFolder, worked out once by the caller for both files), else "".
    CString FindSkinIniPath(const ProfileRead& skinPath, const std::string& programFolder) const;
    // The program's settings file in that program folder.
    CString AppIniPathIn(const std::string& programFolder) const;
    // The platform folder (GetPlatformDir), worked out at the first use on whichever thread: the hall writes the
    // identity file that names it before it starts the client, and every avatar drawn asks for it.
    const std::string& PlatformDir() const;

    CString m_strProgramName;
    mutable std::string m_strPlatformDir;
    mutable std::once_flag m_platformDirOnce;
    CGameSession m_session;
    CHallLink m_hallLink;
    CString m_strSkinIniPath;
    COLORREF m_colors[7] = {};
    int m_nVersionMajor;
    int m_nVersionMinor;
    int m_nDefaultPort;
    BOOL m_bReplayMode = FALSE;
    BOOL m_bStandalone = FALSE;
    BOOL m_bSmallScreen = FALSE;
    BOOL m_bMatch = FALSE;
    BOOL m_bHallReportOff = FALSE;
    int m_nLoginState = 0;
    BOOL m_bPlaying = FALSE;
    int m_nNewerMajor = 0;
    int m_nNewerMinor = 0;
    BOOL m_bLostDuringGame = FALSE;
    BOOL m_bLeaving = FALSE;
    BOOL m_bSocketClassRegistered = FALSE;
    BOOL m_bCommThreadLeftRunning = FALSE;
    CGameFrameWnd* m_pFrame = nullptr;
    CZebKeyFile m_keys;
};
