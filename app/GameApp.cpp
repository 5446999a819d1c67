/*
 * Carries the game client from start to exit and applies what the server and the hall send to the
 * session data. InitInstance parses the command line, loads the keys, starts the communication
 * thread and connects; ExitInstance takes this down and may start the program anew. Status texts
 * travel as heap copies posted to the communication thread, which owns them once posted. The
 * handlers for server bodies first change the session's records and then tell the root object and
 * its boards, which are looked up at each call and may be absent.
 */
#include "app/GameApp.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/GameFrameWnd.h"
#include "app/MainGameBase.h"
#include "app/SystemAreaPort.h"
#include "app/TableViewPort.h"
#include "app/NotifyHandlerBase.h"
#include "app/StaticTextPainter.h"
#include "app/services/LogFile.h"
#include "panels/boxes/CSystemInfoBox.h"
#include "app/services/MachineIdentity.h"
#include "app/services/TextHelpers.h"
#include "engine/core/EventRecord.h"
#include "engine/text/FontGlyphSource.h"
#include "engine/widgets/EngineBoards.h"
#include "game/rules/RoundHistoryRecord.h"
#include "net/GameCommThread.h"
#include "net/RequestSenderBase.h"
#include "net/protocol/WireRecord.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Time.h"
#include "platform/base/Profile.h"
#include "platform/mfc/Afx.h"
#include "platform/sockets/Socket.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/IpcLink.h"

namespace {

std::atomic<CGameCommThread*> g_pCommThread{nullptr};
std::atomic<CGameApp*> g_pGameApp{nullptr};

// A start-up that cannot go on says why in the daily log and on the terminal.
void LogStartFailure(const char* pszWhat, const std::string& strWhy)
{
    ZebLogWrite("%s: %s", pszWhat, strWhy.c_str());
    std::fprintf(stderr, "vesk: %s: %s\n", pszWhat, strWhy.c_str());
}

// An address shown in a chat line as its characters: the chat's markup would read '<', '>' and '#' (none of them
// is ever the second byte of a GBK character).
std::string MarkupSafeAddress(const std::string& strUrl)
{
    // Each markup character gets a '#' before it: a<b#c becomes a#<b##c.
    std::string out;
    for (const char c : strUrl) {
        if (c == '<' || c == '>' || c == '#') out += '#';
        out += c;
    }
    return out;
}

} // namespace

void CGameApp::TellTerminal(LPCSTR pszText)
{
    // The log gets the GBK bytes as they are, while the terminal gets them converted to UTF-8.
    if (!pszText) return;
    ZebLogWrite("%s", pszText);
    std::fprintf(stderr, "vesk: %s\n", GbkToUtf8(pszText).c_str());
}

namespace {

// Runs on a worker thread of its own.
UINT OpenWebPageWorker(LPVOID pParam)
{
    // The worker owns the request until it is posted; from then on it belongs to the receiver of
    // UM_URL_OPENED.
    auto* pRequest = static_cast<WebPageRequest*>(pParam);
    CWaitCursor wait;
    // ShellExecute reports failure by a value of 32 or less, and then the desktop's handler for
    // the address is tried.
    if (ShellExecute(nullptr, nullptr, "iexplore", pRequest->szUrl, nullptr, SW_SHOWNORMAL) <= 32)
        ShellExecute(nullptr, "open", pRequest->szUrl, nullptr, nullptr, SW_SHOWNORMAL);
    const HWND hMain = HwndFromId(pRequest->dwMainWindow);
    // Without a main window (nothing to tell) the request is freed here; a message to no window would stay unread.
    if (!hMain || !::PostMessage(hMain, UM_URL_OPENED, reinterpret_cast<WPARAM>(pRequest), 0)) delete pRequest;
    return 0;
}

// The boxes' links: the player's sign goes only to the platform's own pages (the room's two web hosts); any other
// address opens without it.
void OpenBoxLink(const char* pszUrl, BOOL bSign)
{
    CGameApp* pApp = GetGameApp();
    if (!pApp || !pszUrl) return;
    BOOL bSignHere = FALSE;
    if (bSign) {
        // The whole host name has to be equal, in lower case and without port or user information.
        // An address in which UrlHost finds no host is opened unsigned, even when the caller asked
        // for a sign.
        const std::string strHost = UrlHost(pszUrl);
        const CGameSession& session = pApp->GetSession();
        for (const CString& strOwn : {session.GetWebHost1(), session.GetWebHost2()})
            if (!strHost.empty() && !strOwn.IsEmpty() && strHost == ToLowerAscii(strOwn.GetString())) bSignHere = TRUE;
    }
    pApp->OpenWebPage(pszUrl, bSignHere);
}

} // namespace

std::string UrlHost(const char* pszUrl)
{
    std::string s = pszUrl ? pszUrl : "";
    const size_t nScheme = s.find("://");
    if (nScheme == std::string::npos) return std::string();
    s = s.substr(nScheme + 3);
    // The authority ends at the first of these; user information before '@' is not the host.
    const size_t nEnd = s.find_first_of("/?#\\");
    s = s.substr(0, nEnd);
    // The last '@' counts, so an earlier one inside the user information does not end it.
    const size_t nAt = s.rfind('@');
    if (nAt != std::string::npos) s = s.substr(nAt + 1);
    const size_t nColon = s.find(':');
    if (nColon != std::string::npos) s = s.substr(0, nColon);
    return ToLowerAscii(s);
}

// Changes the bytes 'A' to 'Z' only and does not depend on the locale.
std::string ToLowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Shows or hides the popup of the communication thread. A null pointer in the message means hide,
// so a null text with bShow set is sent as an empty string instead. Without a thread the call does
// nothing.
void PostStatusText(LPCSTR pszText, BOOL bShow)
{
    CGameCommThread* pThread = g_pCommThread.load();
    if (!pThread) return;
    char* pCopy = nullptr;
    if (bShow) {
        const size_t n = pszText ? std::strlen(pszText) : 0;
        // The buffer is zeroed, so the copied text is terminated without a further step.
        pCopy = new char[n + 2]();
        if (n) std::memcpy(pCopy, pszText, n);
    }
    // A posted copy belongs to the thread; one that could not be posted is freed here.
    if (!pThread->PostThreadMessage(UM_COMM_WAIT_TEXT, reinterpret_cast<WPARAM>(pCopy), 0)) delete[] pCopy;
}

// As PostStatusText, but the message also carries the number of seconds, where the other sends 0.
// It has no hide form: a null text is posted as an empty string.
void PostStatusTextTimed(LPCSTR pszText, UINT nSeconds)
{
    CGameCommThread* pThread = g_pCommThread.load();
    if (!pThread) return;
    const size_t n = pszText ? std::strlen(pszText) : 0;
    char* pCopy = new char[n + 2]();
    if (n) std::memcpy(pCopy, pszText, n);
    if (!pThread->PostThreadMessage(UM_COMM_WAIT_TEXT, reinterpret_cast<WPARAM>(pCopy), static_cast<LPARAM>(nSeconds)))
        delete[] pCopy;
}

CGameCommThread* GetCommThread() { return g_pCommThread.load(); }

void FlashMainWindow()
{
    CWnd* pMain = AfxGetMainWnd();
    if (pMain && pMain->m_hWnd && ::GetForegroundWindow() != pMain->m_hWnd) pMain->FlashWindow(TRUE);
}

CGameApp::CGameApp(LPCSTR pszProgramName, int nDefaultPort, int nVersionMajor, int nVersionMinor)
    : CWinApp(pszProgramName), m_strProgramName(pszProgramName), m_nVersionMajor(nVersionMajor),
      m_nVersionMinor(nVersionMinor), m_nDefaultPort(nDefaultPort)
{
    g_pGameApp = this;
    // The program's settings file is named and looked at once for both of its values read here.
    ProfileRead reads[2] = {{"SKIN", "Path"}, {"Test", "IsMatch"}};
    const std::string strProgramFolder = GetProgramFolder();
    ReadPrivateProfile(reads, AppIniPathIn(strProgramFolder));
    // The path has to be known before ReadSkinColors, which reads the colours from it.
    m_strSkinIniPath = FindSkinIniPath(reads[0], strProgramFolder);
    ReadSkinColors();
    m_bMatch = reads[1].Int(0) != 0;
}

CGameApp::~CGameApp()
{
    // The window may be gone already, so the handle is checked before it is destroyed.
    if (m_pFrame && m_pFrame->m_hWnd && ::IsWindow(m_pFrame->m_hWnd)) m_pFrame->DestroyWindow();
    m_pFrame = nullptr;
    CGameApp* pSelf = this;
    // Leaves the pointer alone if another application object has replaced it.
    g_pGameApp.compare_exchange_strong(pSelf, nullptr);
}

CGameApp* GetGameApp()
{
    CGameApp* pApp = g_pGameApp.load();
    // Gives null unless the framework's current application is this same object, so callers must
    // test the result.
    return pApp && AfxGetApp() == pApp ? pApp : nullptr;
}

void CGameApp::ReadSkinColors()
{
    struct Key {
        const char* pszKey;
        COLORREF dflt;
    };
    // A COLORREF holds blue, green and red from the high byte down: 0x355808 is red 0x08, green
    // 0x58, blue 0x35. The order of the keys is the order of m_colors.
    static const Key keys[7] = {{"AdvHeader", 0x355808},    {"AdvText", 0},        {"AdvBk", 0xE5F1E1},
                                {"AdvGrid", 0xD9E6D8},      {"PlayerViewHeader", 0}, {"PlayerViewText", 0},
                                {"TitleText", 0}};
    for (int i = 0; i < 7; ++i) {
        char szValue[257] = {};
        // Without a skin file the value stays empty and is handed on together with the key's
        // default.
        if (!m_strSkinIniPath.IsEmpty())
            GetPrivateProfileString("CommColors", keys[i].pszKey, "", szValue, sizeof(szValue), m_strSkinIniPath);
        m_colors[i] = ParseColorTriplet(szValue, keys[i].dflt);
    }
}

BOOL CGameApp::InitInstance()
{
    ZebLogInit("Game", GAME_LOG_FLAGS);
    // Bodies the protocol refuses are told in the daily log.
    SetWireLog(ZebLogWriteLine);
    // The display and the fonts are set up on threads of their own while the start goes on (the server's answers,
    // the font configuration): the main window waits for what is left of them, and the engine's first text finds
    // the fonts ready.
    // The converter of the first frame's text is loaded first, while no thread of the start holds the loader's
    // lock: the fonts' and the display's threads open libraries for milliseconds at a time.
    GbkToUtf32("A");
    platform::StartDisplay();
    FontGlyphSource::PrepareShared();
    if (!ParseCommandLine()) return FALSE;
    CSystemInfoBox::SetLinkOpener(OpenBoxLink);
    CSystemInfoBox::SetDefaultCaption(m_session.GetGameName());
    AfxEnableControlContainer();
    Enable3dControls();
    InstallStaticTextPainter();
    EngineBoards::Install();
    m_bSocketClassRegistered = RegisterZebSocketWindowClass();
    WSADATA wsa{};
    if (WSAStartup(MAKEWORD(1, 1), &wsa) != 0) {
        AfxMessageBox("Windows通信端口初始化失败。", MB_ICONERROR);
        return FALSE;
    }
    // The keys come after the command line, which decides whether there is a hall at all; a
    // standalone run needs neither keys nor server.
    if (!m_bStandalone && !LoadKeys()) return FALSE;
    // The thread makes its windows while the server is reached: like the main window's, they wait for the
    // display's first answers, and what is posted to the thread meanwhile waits in its queue.
    if (!StartCommThread()) {
        AfxMessageBox("通讯线程创建失败。", MB_ICONERROR);
        return FALSE;
    }
    // The result is kept instead of returned at once, so that the thread is waited for in either
    // case. The start goes on only when both have succeeded.
    const BOOL bConnected = ConnectGameServer();
    if (!WaitForCommThread()) {
        AfxMessageBox("通讯线程创建失败。", MB_ICONERROR);
        return FALSE;
    }
    return bConnected;
}

BOOL CGameApp::ParseCommandLine()
{
    if (m_bStandalone) return TRUE;
    std::string strError;
    const CommandLineResult result = m_session.ParseCommandLine(m_lpCmdLine, m_nDefaultPort, strError);
    // A program started by hand ends here as well; the player is only offered the hall to start
    // from. A field out of range is logged without a question.
    if (result == CommandLineResult::TooFewFields) {
        LogStartFailure("the command line is not the hall's", strError);
        if (AfxMessageBox("该程序必须从游戏大厅中启动,是否启动游戏大厅？\r\n\r\n(frame2.0)", MB_YESNO | MB_ICONINFORMATION) ==
            IDYES)
            StartGameHall();
        return FALSE;
    }
    if (result == CommandLineResult::OutOfRange) {
        LogStartFailure("the command line is refused", strError);
        return FALSE;
    }
    // The window id from the command line becomes the hall link's target, which must exist now;
    // otherwise the start is refused.
    m_hallLink.SetHallWindow(HwndFromId(m_session.GetHallWindow()));
    if (!m_hallLink.IsHallAlive()) {
        LogStartFailure("the command line is refused",
                        "no hall window " + std::to_string(m_session.GetHallWindow()) + " exists");
        return FALSE;
    }
    return TRUE;
}

BOOL CGameApp::LoadKeys()
{
    std::string strPath;
    const std::string strFile = PlatformDir() + CZebKeyFile::FILE_NAME;
    std::string strError;
    if (!ResolvePath(strFile, strPath) || !m_keys.Load(strPath, strError)) {
        LogStartFailure("the key file cannot be used", strError.empty() ? "its path is not valid" : strError);
        return FALSE;
    }
    // A file that loads but lacks the hall key is refused, since the hall link is given that key
    // below.
    if (!m_keys.HasHallKey()) {
        LogStartFailure("the key file cannot be used", "it holds no HallIpcKey");
        return FALSE;
    }
    m_hallLink.SetKey(m_keys.GetHallKey());
    // The sender may not exist yet at this point; ConnectGameServer sets the packet key again
    // before it connects.
    if (CRequestSenderBase* pSender = GetRequestSender()) pSender->SetPacketKey(m_keys.GetPacketKey());
    return TRUE;
}

BOOL CGameApp::StartCommThread()
{
    // Created suspended, so that the ownership flag and the application pointer are set before the
    // thread runs its first instruction.
    auto* pThread = dynamic_cast<CGameCommThread*>(
        AfxBeginThread(RUNTIME_CLASS(CGameCommThread), 0, 0, CREATE_SUSPENDED));
    if (!pThread) return FALSE;
    // Stopping it waits for its handle and then deletes it here.
    pThread->m_bAutoDelete = FALSE;
    pThread->SetApp(this);
    pThread->ResumeThread();
    // Published before the wait, because StopCommThread finds the thread through this pointer if
    // the wait runs out.
    g_pCommThread = pThread;
    if (!pThread->WaitUntilStarted(COMM_THREAD_STOP_WAIT_MS * 5)) {
        StopCommThread();
        return FALSE;
    }
    return TRUE;
}

// The second half of the start: StartCommThread has waited only until the thread was started, and
// this waits until it is ready. A thread that is not ready in time is stopped and the start fails.
BOOL CGameApp::WaitForCommThread()
{
    CGameCommThread* pThread = g_pCommThread.load();
    if (pThread && pThread->WaitUntilReady(COMM_THREAD_STOP_WAIT_MS * 5)) return TRUE;
    StopCommThread();
    return FALSE;
}

void CGameApp::StopCommThread()
{
    // Taking the pointer out in one step makes a second call find null, so the thread object is
    // deleted once at most. From here on the status text functions find no thread and post
    // nothing.
    CGameCommThread* pThread = g_pCommThread.exchange(nullptr);
    if (!pThread) return;
    HANDLE hThread = pThread->m_hThread;
    pThread->PostThreadMessage(UM_COMM_QUIT, 0, 0);
    // The object is deleted only after its handle is signalled, when the thread no longer runs in
    // it; after a timeout it is not deleted.
    if (WaitForSingleObject(hThread, COMM_THREAD_STOP_WAIT_MS) == WAIT_OBJECT_0) {
        delete pThread;
        return;
    }
    // A thread that does not end in time is left to the end of the process: stopping it by force is not safe.
    TerminateThread(hThread, 0);
    m_bCommThreadLeftRunning = TRUE;
    ZebLogWrite("the communication thread did not end within %u ms", COMM_THREAD_STOP_WAIT_MS);
}

BOOL CGameApp::ConnectGameServer()
{
    if (m_bStandalone) return TRUE;
    CRequestSenderBase* pSender = GetRequestSender();
    if (!pSender) return FALSE;
    PostStatusText("正在连接游戏服务器......", TRUE);
    pSender->LoadProxySettings(GetHallIniPath());
    // Key, codec and notification thread are set before ConnectServer, so the connection starts
    // with all of them in place.
    pSender->SetPacketKey(m_keys.GetPacketKey());
    pSender->InitCodec();
    CGameCommThread* pThread = GetCommThread();
    pSender->SetNotifyThreadId(pThread ? pThread->m_nThreadID : 0);
    // Filled by ConnectServer; it decides whether the player is told of the proxy or of the game
    // server.
    int nProxyFailed = 0;
    if (!pSender->ConnectServer("", m_session.GetServerHost(), static_cast<UINT>(m_session.GetServerPort()),
                                &nProxyFailed)) {
        CString strText;
        if (nProxyFailed) {
            strText.Format("无法连接代理服务器【%s】，请检查设置是否正确。", pSender->GetProxyHost().GetString());
        } else {
            strText = "无法连接游戏服务器，请稍后再试。";
        }
        ZebLogWrite("%s", strText.GetString());
        PostStatusText(strText, TRUE);
        // Holds this thread so that the text can be read; the popup is the communication thread's
        // and does not depend on this one.
        Sleep(CONNECT_FAIL_WAIT_MS);
        SendHallState(0);
        return FALSE;
    }
    CString strError;
    // A refused version also fills the two newer version numbers. SendHallState carries them to
    // the hall, so it must come after this call.
    if (!pSender->CheckVersion(strError, &m_nNewerMajor, &m_nNewerMinor)) {
        ZebLogWrite("%s", strError.GetString());
        PostStatusText(strError, TRUE);
        Sleep(VERSION_FAIL_WAIT_MS);
        SendHallState(0);
        return FALSE;
    }
    PostStatusText(nullptr, FALSE);
    return TRUE;
}

void CGameApp::CloseConnection()
{
    if (CRequestSenderBase* pSender = GetRequestSender()) pSender->Disconnect();
}

int CGameApp::ExitInstance()
{
    ZebLogClose();
    if (m_bSocketClassRegistered) UnregisterZebSocketWindowClass();
    m_bSocketClassRegistered = FALSE;
    // Has to come before the test below, which reads the flag that StopCommThread sets when the
    // thread does not end.
    StopCommThread();
    // A thread left running may still paint its popup.
    if (!m_bCommThreadLeftRunning) ReleaseStaticTextPainter();
    // After a network failure the program starts anew, while the loop and the log still stand.
    if (m_bHallReportOff && !m_bStandalone) RelaunchSelf();
    return CWinApp::ExitInstance();
}

BOOL CGameApp::EnterRoom() { return IsMatch() ? EnterMatchRoom() : EnterNormalRoom(); }

// The shared path of both kinds of room; the member pointer picks the sender's request. A missing
// sender is treated like a refusal: the text is shown for a while and the main window is asked to
// close.
BOOL CGameApp::EnterWith(BOOL (CRequestSenderBase::*pfnEnter)(CString&))
{
    if (m_bStandalone) return TRUE;
    CRequestSenderBase* pSender = GetRequestSender();
    CString strError;
    if (!pSender || !(pSender->*pfnEnter)(strError)) {
        ZebLogWrite("entering the room failed: %s", strError.IsEmpty() ? "(no text)" : strError.GetString());
        PostStatusText(strError, TRUE);
        Sleep(CONNECT_FAIL_WAIT_MS);
        // Set before WM_CLOSE is posted, so the window's handler already finds the program
        // leaving.
        SetLeaving();
        if (m_pMainWnd) m_pMainWnd->PostMessage(WM_CLOSE);
        return FALSE;
    }
    PostStatusText(nullptr, FALSE);
    return TRUE;
}

BOOL CGameApp::EnterNormalRoom()
{
    if (!EnterWith(&CRequestSenderBase::LoginGame)) return FALSE;
    if (m_pFrame && !m_bStandalone) m_pFrame->StartNetStatsTimer();
    return TRUE;
}

BOOL CGameApp::EnterMatchRoom() { return EnterWith(&CRequestSenderBase::EnterGame); }

BOOL CGameApp::CreateMainWindow() { return CreateMainWindowWith(new CGameFrameWnd()); }

// Takes over pFrame: if the window cannot be made, the frame is deleted and both pointers go back
// to null, so the caller must not use it after FALSE.
BOOL CGameApp::CreateMainWindowWith(CGameFrameWnd* pFrame)
{
    SetRegistryKey(m_session.GetGameName());
    // Both pointers are set before Create, because the window gets its first messages during that
    // call and their handlers may ask for the frame.
    m_pFrame = pFrame;
    m_pMainWnd = pFrame;
    const int cx = ::GetSystemMetrics(SM_CXSCREEN);
    // Two caption heights are left free at the bottom: a screen 1080 high with captions of 20
    // gives a window of 1040.
    const int cy = ::GetSystemMetrics(SM_CYSCREEN) - 2 * ::GetSystemMetrics(SM_CYCAPTION);
    m_bSmallScreen = cx <= 800;
    const RECT rc{0, 0, cx, cy};
    if (!pFrame->Create(m_session.GetGameName(), MAIN_WINDOW_STYLE, rc, nullptr)) {
        delete pFrame;
        m_pFrame = nullptr;
        m_pMainWnd = nullptr;
        return FALSE;
    }
    CMainGameBase* pRoot = CreateMainView();
    if (pRoot) pRoot->SetTitle(m_session.GetGameName());
    pFrame->Start(pRoot, nullptr);
    pFrame->ShowWindow(SW_SHOW);
    pFrame->SetForegroundWindow();
    pFrame->UpdateWindow();
    pFrame->SetIcon(LoadIcon(IDI_MAIN_ICON), ICON_BIG);
    // Topmost and then not topmost again lifts the window above the others without keeping it
    // there.
    pFrame->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    pFrame->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    // The hall reaches the frame from its own process.
    platform::IpcExportWindow(pFrame->m_hWnd);
    // Told last, when the frame is shown and exported, as the hall may answer to the handle at
    // once.
    NotifyHallWindow(pFrame->m_hWnd);
    return TRUE;
}

CMainGameBase* CGameApp::CreateMainView() { return new CMainGameBase(); }

CMainGameBase* CGameApp::GetRootObject()
{
    // Null before the frame exists and also when its scene is of another type, so callers test the
    // result.
    return m_pFrame ? dynamic_cast<CMainGameBase*>(m_pFrame->GetScene()) : nullptr;
}

CRectPanelObject* CGameApp::GetTableView()
{
    CMainGameBase* pRoot = GetRootObject();
    return pRoot ? pRoot->GetTableViewObject() : nullptr;
}

CRectPanelObject* CGameApp::GetSubSystem()
{
    CMainGameBase* pRoot = GetRootObject();
    return pRoot ? pRoot->GetSubSystemObject() : nullptr;
}

void CGameApp::SetReplayMode(BOOL bReplay)
{
    m_bReplayMode = bReplay;
    // Replay implies standalone, but turning replay off does not bring the hall and the server
    // back.
    if (bReplay) m_bStandalone = TRUE;
}

// Starts a second process of the same program from the current session. TRUE means that the
// process was created, not that it got into the game.
BOOL CGameApp::RelaunchSelf()
{
    GameSessionData& data = m_session.Data();
    // Changed first, because the line is built from the session's fields below.
    data.cmd.nLookOn = 0;
    data.cmd.nField9 = 1;
    char szExe[MAX_PATH * 2] = {};
    ::GetModuleFileName(nullptr, szExe, sizeof(szExe));
    // The program's path is quoted so that one with blanks stays a single argument.
    const std::string strLine = platform::QuoteArgument(szExe) + " " + m_session.BuildRelaunchLine().GetString();
    STARTUPINFO si{sizeof(si), STARTF_USESHOWWINDOW, SW_SHOWMAXIMIZED};
    PROCESS_INFORMATION pi{};
    if (!::CreateProcess(szExe, strLine.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return FALSE;
    CloseHandle(pi.hProcess);
    return TRUE;
}

BOOL CGameApp::StartGameHall()
{
    const std::string strExe = GetPlatformExePath();
    if (strExe.empty()) return FALSE;
    STARTUPINFO si{sizeof(si), STARTF_USESHOWWINDOW, SW_SHOWNORMAL};
    PROCESS_INFORMATION pi{};
    if (!::CreateProcess(strExe.c_str(), platform::QuoteArgument(strExe).c_str(), nullptr, nullptr, FALSE, 0, nullptr,
                         nullptr, &si, &pi))
        return FALSE;
    CloseHandle(pi.hProcess);
    return TRUE;
}

// Like RelaunchSelf, except that the arguments come from the caller and not from the session. Null
// gives a line with the program alone.
BOOL CGameApp::RestartWithArgs(LPCSTR pszArguments)
{
    GameSessionData& data = m_session.Data();
    data.cmd.nField9 = 1;
    data.cmd.nLookOn = 0;
    char szExe[MAX_PATH * 2] = {};
    ::GetModuleFileName(nullptr, szExe, sizeof(szExe));
    const std::string strLine = platform::QuoteArgument(szExe) + " " + (pszArguments ? pszArguments : "");
    STARTUPINFO si{sizeof(si), STARTF_USESHOWWINDOW, SW_SHOWMAXIMIZED};
    PROCESS_INFORMATION pi{};
    if (!::CreateProcess(szExe, strLine.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return FALSE;
    CloseHandle(pi.hProcess);
    return TRUE;
}

void CGameApp::LeaveTable()
{
    // The quit message needs the open connection, so it is sent before the connection is closed.
    if (CRequestSenderBase* pSender = GetRequestSender())
        pSender->SendQuitGame(m_session.GetUserId(), m_session.GetChairNo());
    CloseConnection();
}

BYTE* CGameApp::GetRoundHistoryBytes(DWORD* pSize)
{
    // Without a history the size is 0 and the result null; otherwise the caller gets the record
    // itself, not a copy.
    RoundHistoryRecord* p = GetRoundHistory();
    *pSize = p ? sizeof(RoundHistoryRecord) : 0;
    return reinterpret_cast<BYTE*>(p);
}

void CGameApp::AddSystemText(LPCSTR pszText)
{
    CRectPanelObject* pArea = GetSubSystem();
    if (!pArea || !pszText) return;
    EventRecord record = MakeEventRecord(pArea->GetId(), EVT_SYSTEM_LINE, ToEventParam(pszText), 0);
    pArea->OnEvent(&record);
}

void CGameApp::ShowTextAndQuit(LPCSTR pszText)
{
    // Blocks the caller for the whole wait, after which the popup is hidden and the main window
    // asked to close.
    PostStatusText(pszText, TRUE);
    Sleep(TEXT_AND_QUIT_WAIT_MS);
    PostStatusText(nullptr, FALSE);
    SetLeaving();
    if (m_pMainWnd) m_pMainWnd->PostMessage(WM_CLOSE);
}

void CGameApp::GetLastNotification(DWORD out[4])
{
    // The handler's own notification goes first; the base class answers only when there is no
    // handler.
    if (CNotifyHandlerBase* pHandler = GetNotifyHandler()) {
        pHandler->GetLastNotification(out);
    } else {
        CNetApp::GetLastNotification(out);
    }
}

void CGameApp::ShowConfirmBox(LPCSTR pszText, const EventRecord* pOk, const EventRecord* pCancel, int nSeconds,
                              int nStyle, LPCSTR pszFace)
{
    if (CMainGameBase* pRoot = GetRootObject()) pRoot->ShowConfirmBox(pszText, pOk, pCancel, nSeconds, nStyle, pszFace);
}

void CGameApp::ShowMessageBox(LPCSTR pszText, int nSeconds, int nStyle, LPCSTR pszFace)
{
    if (CMainGameBase* pRoot = GetRootObject()) pRoot->ShowMessageBox(pszText, nSeconds, nStyle, pszFace);
}

void CGameApp::OnHallSignReply(const COPYDATASTRUCT* pCopyData)
{
    if (!m_hallLink.IsFromHall()) {
        ZebLogWrite("a sign reply from another process than the hall's was dropped");
        return;
    }
    m_hallLink.OnSignReply(pCopyData);
}

void CGameApp::NotifyHallWindow(HWND hFrame)
{
    // The thread learns its target window in standalone runs too; the hall is told only when there
    // is one.
    if (CGameCommThread* pThread = GetCommThread())
        pThread->PostThreadMessage(UM_COMM_SET_TARGET, reinterpret_cast<WPARAM>(hFrame), 0);
    if (m_bStandalone || !m_hallLink.IsHallAlive()) return;
    if (IsMatch()) {
        // A match is announced with the user id, a normal room with the table number, so the
        // receiver must tell them apart by the message.
        m_hallLink.PostNotice(UM_HALL_MATCH_WINDOW_READY, HwndToId(hFrame), m_session.GetUserId());
    } else {
        m_hallLink.PostNotice(UM_HALL_WINDOW_READY, HwndToId(hFrame), m_session.GetTableNo());
    }
}

BOOL CGameApp::SendHallState(DWORD dwState)
{
    // After a network failure, in a standalone run or without a living hall nothing is reported,
    // and FALSE says so.
    if (m_bHallReportOff || m_bStandalone || !m_hallLink.IsHallAlive()) return FALSE;
    HallStateReport report{};
    report.dwState = dwState;
    report.nUserId = m_session.GetUserId();
    report.nTableNo = m_session.GetTableNo();
    report.nChairNo = m_session.GetChairNo();
    report.nNewerMajor = m_nNewerMajor;
    report.nLookOn = m_session.IsLookOn() ? 1 : 0;
    report.bLostDuringGame = m_bLostDuringGame ? 1 : 0;
    report.nGameId = m_session.GetGameId();
    report.nNewerMinor = m_nNewerMinor;
    return m_hallLink.SendState(report, m_bLostDuringGame);
}

BOOL CGameApp::SendHallText(LPCSTR pszText, DWORD dwKind)
{
    if (!m_hallLink.IsHallAlive()) return FALSE;
    // The hall opens an address on this desktop: without a browser the player is told that nothing will open.
    if (dwKind == HALL_TEXT_OPEN_URL && !platform::HasWebBrowser()) TellNoBrowser(pszText);
    HallTextMessage message{};
    const HWND hMain = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    message.dwMainWindow = HwndToId(hMain);
    message.nUserId = m_session.GetUserId();
    message.nGameId = m_session.GetGameId();
    message.nField2 = m_session.GetField2();
    message.dwKind = dwKind;
    CopyGbkField(message.szText, pszText);
    m_hallLink.SendText(message, hMain);
    // TRUE says that the text was handed to the link; what SendText made of it is not passed on.
    return TRUE;
}

CString CGameApp::RequestHallSign()
{
    CGameCommThread* pThread = GetCommThread();
    return m_hallLink.RequestSign(m_session.GetUserId(), pThread ? pThread->GetWaitDialogHandle() : nullptr);
}

// Adds the user id and the hall's sign: for user 7 and sign S, p becomes p?uid=7&sign=S and p?a=1
// becomes p?a=1&uid=7&sign=S. A null address counts as empty.
CString CGameApp::BuildSignedUrl(LPCSTR pszUrl, BOOL bSign)
{
    CString strUrl = pszUrl ? pszUrl : "";
    if (!bSign) return strUrl;
    const CString strSign = RequestHallSign();
    strUrl += strUrl.Find('?') >= 0 ? "&" : "?";
    strUrl.AppendFormat("uid=%d&sign=%s", m_session.GetUserId(), strSign.GetString());
    return strUrl;
}

// Unpacks the server's start data into the session, by the match or the normal layout. Success is
// posted to the frame; a failure is logged, shown for a while and ends in closing the main window.
BOOL CGameApp::LoadStartup(const BYTE* pData, DWORD nLength)
{
    std::string strError;
    BOOL bOk;
    if (IsMatch()) {
        bOk = m_session.LoadMatchStartup(pData, nLength, strError);
        // The period and the name come out of the body just loaded, so timer and titles can be set
        // only now.
        if (bOk && m_pFrame) {
            m_pFrame->StartNoticeTimer(m_session.GetNoticePeriod());
            m_pFrame->SetWindowText(m_session.GetMatchName());
            if (CMainGameBase* pRoot = GetRootObject()) pRoot->SetTitle(m_session.GetMatchName());
        }
    } else {
        bOk = m_session.LoadStartup(pData, nLength, strError);
    }
    if (bOk) {
        // Posted rather than sent, so the frame handles it after the current message is done.
        if (m_pFrame) m_pFrame->PostMessage(UM_STARTUP_DONE);
        return TRUE;
    }
    const char* pszText = IsMatch() ? "比赛程序初始化失败!" : "游戏程序初始化失败!";
    ZebLogWrite("%s %s", pszText, strError.c_str());
    PostStatusText(pszText, TRUE);
    Sleep(CONNECT_FAIL_WAIT_MS);
    SetLeaving();
    if (m_pMainWnd) m_pMainWnd->PostMessage(WM_CLOSE);
    return FALSE;
}

CString CGameApp::GetAppIniPath() const { return AppIniPathIn(GetProgramFolder()); }

CString CGameApp::AppIniPathIn(const std::string& programFolder) const
{
    CString strPath(programFolder.c_str());
    strPath += m_strProgramName.GetString();
    strPath += ".ini";
    return strPath;
}

// Reads the settings file anew at each call, unlike m_strSkinIniPath, which the constructor set
// once.
CString CGameApp::GetSkinIniPath()
{
    ProfileRead read{"SKIN", "Path"};
    const std::string strProgramFolder = GetProgramFolder();
    ReadPrivateProfile(std::span(&read, 1), AppIniPathIn(strProgramFolder));
    return FindSkinIniPath(read, strProgramFolder);
}

CString CGameApp::FindSkinIniPath(const ProfileRead& skinPath, const std::string& programFolder) const
{
    auto exists = [](const CString& p) { return !p.IsEmpty() && ::GetFileAttributes(p) != INVALID_FILE_ATTRIBUTES; };
    // A program settings file that is missing or cannot be read names no skin file.
    char szPath[MAX_PATH] = {};
    skinPath.Copy("", szPath, sizeof(szPath));
    // The file named in the settings wins if it exists, then skins\skin.ini of the program folder;
    // an empty result means that there is neither.
    if (exists(szPath)) return CString(szPath);
    CString strDefault(programFolder.c_str());
    strDefault += "skins\\skin.ini";
    return exists(strDefault) ? strDefault : CString();
}

const std::string& CGameApp::PlatformDir() const
{
    // The folder is looked up at the first use and then kept. call_once lets several threads ask
    // at the same time, and the string must not be changed later, since callers hold references to
    // it.
    std::call_once(m_platformDirOnce, [this] { m_strPlatformDir = GetPlatformDir(); });
    return m_strPlatformDir;
}

CString CGameApp::GetHallIniPath() const
{
    CString strPath;
    strPath.Format("%s%s.ini", PlatformDir().c_str(), "GameHall");
    return strPath;
}

CString CGameApp::GetTempDir() const
{
    CString strPath;
    strPath.Format("%stemp\\", GetProgramFolder().c_str());
    // Made on first use; the path is returned whether or not the folder could be created.
    if (::GetFileAttributes(strPath) == INVALID_FILE_ATTRIBUTES) ::CreateDirectory(strPath, nullptr);
    return strPath;
}

CString CGameApp::GetPortraitDir() const
{
    CString strPath;
    strPath.Format("%sShare\\Image\\portrait\\", PlatformDir().c_str());
    return strPath;
}

CString CGameApp::GetCharacterDir(int n) const
{
    // Put together rather than formatted: the players' pictures look in this folder at each drawing.
    char digits[12];
    // Twelve characters hold the longest 32-bit value, -2147483648, which has 11. to_chars writes
    // no terminator, hence the length from the end pointer.
    const char* const end = std::to_chars(digits, digits + sizeof(digits), n).ptr;
    CString strPath(PlatformDir().c_str());
    strPath += "Share\\Image\\Character\\";
    strPath.Append(digits, static_cast<int>(end - digits));
    strPath += '\\';
    return strPath;
}

CString CGameApp::GetUserDataPath()
{
    CString strPath;
    strPath.Format("%susers\\%d.dat", PlatformDir().c_str(), m_session.GetUserId());
    return strPath;
}

CString CGameApp::GetAdvertUrl()
{
    char szUrl[1024] = {};
    GetPrivateProfileString("ADVERT", "WWW3", "", szUrl, sizeof(szUrl), GetAppIniPath());
    // An address in the settings file replaces the one built from the web host and the game id.
    if (szUrl[0]) return CString(szUrl);
    CString strUrl;
    strUrl.Format("http://%s/advert/window/%d/kw.htm", m_session.GetWebHost1().GetString(), m_session.GetGameId());
    return strUrl;
}

CString CGameApp::GetPayUrl()
{
    char szUrl[1024] = {};
    GetPrivateProfileString("ADVERT", "Pay", "", szUrl, sizeof(szUrl), GetAppIniPath());
    return CString(szUrl);
}

void CGameApp::TellNoBrowser(LPCSTR pszUrl)
{
    CString strLine;
    strLine.Format(" <z=zr系统通知> 没有找到网页浏览器，网页没有打开：%s\r\n",
                   MarkupSafeAddress(pszUrl ? pszUrl : "").c_str());
    AddSystemText(strLine);
}

void CGameApp::OpenWebPage(LPCSTR pszUrl, BOOL bSign)
{
    if (!platform::HasWebBrowser()) {
        TellNoBrowser(pszUrl);
        return;
    }
    CWaitCursor wait;
    const std::string strUrl = pszUrl ? pszUrl : "";
    CString strText;
    // At most 32 bytes of the address are shown, cut so that no two-byte character is split.
    strText.Format("正在打开%s...", strUrl.substr(0, GbkFitLength(strUrl, 32)).c_str());
    PostStatusTextTimed(strText, WEB_PAGE_TEXT_SECONDS);
    auto* pRequest = new WebPageRequest{};
    pRequest->dwMainWindow = HwndToId(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr);
    // The sign is asked for here, on the calling thread; the worker gets the finished address.
    CopyGbkField(pRequest->szUrl, BuildSignedUrl(pszUrl, bSign).GetString());
    // The worker takes the request over when it starts, so it is deleted here only if it did not.
    if (!AfxBeginThread(OpenWebPageWorker, pRequest)) delete pRequest;
}

void CGameApp::ShowTitledBox(LPCSTR pszText, LPCSTR pszLink, BOOL bLinkSigned, int nSeconds, int nStyle,
                             LPCSTR pszFace, LPCSTR pszOkImage, LPCSTR pszCancelImage)
{
    if (CMainGameBase* pRoot = GetRootObject())
        pRoot->ShowTitledBox(pszText, pszLink, bLinkSigned, nSeconds, nStyle, pszFace, pszOkImage, pszCancelImage);
}

namespace {

// Sends an event without parameters to an object found by its name. The search goes through the
// whole root object; pArea is only tested, so that nothing is sent while the area is missing.
void SendToChild(CRectPanelObject* pArea, const char* pszChild, UINT code)
{
    CMainGameBase* pRoot = CMainGameBase::App() ? CMainGameBase::App()->GetRootObject() : nullptr;
    if (!pArea || !pRoot) return;
    CEngineObject* pChild = pRoot->FindObjectByName(pszChild);
    if (!pChild) return;
    const EventRecord record = MakeEventRecord(pChild->GetId(), code);
    pChild->OnEvent(&record);
}


// Reads the 32-bit word number nWord, or 0 when the body does not hold it completely. With 12
// bytes, word 2 ends exactly at 12 and is read, while word 3 would end at 16 and gives 0. Handlers
// can thus read short bodies without checking lengths themselves.
int32_t BodyWord(const BYTE* pBody, DWORD nLength, int nWord)
{
    const size_t nOffset = static_cast<size_t>(nWord) * 4;
    if (!pBody || nWord < 0 || nOffset + 4 > nLength) return 0;
    // Copied because the body need not be aligned for a 32-bit read.
    int32_t v;
    std::memcpy(&v, pBody + nOffset, 4);
    return v;
}

} // namespace

void CGameApp::RefreshAdvertBar() { SendToChild(GetSubSystem(), "AdvertBar", EVT_ADVERT_REFRESH); }
void CGameApp::RefreshUserList() { SendToChild(GetSubSystem(), "UserListBar", EVT_USER_LIST_REFRESH); }
void CGameApp::RefreshUserListRow() { SendToChild(GetSubSystem(), "UserListBar", EVT_USER_LIST_ROW); }

void CGameApp::CheckMinSilver(const BYTE* pBody, DWORD nLength)
{
    // Word 2 is the silver carried and word 3 the room's limit: 300 carried with a minimum of 500
    // is reported as 200 short.
    const int nSilver = BodyWord(pBody, nLength, 2), nMinimum = BodyWord(pBody, nLength, 3);
    CMainGameBase* pRoot = GetRootObject();
    if (CanMoveSilver() && pRoot && pRoot->FindObjectByName("InputBar")) {
        CString strText;
        // Both words are the server's, of any value: their difference is counted in 64 bits.
        strText.Format("本房间最少需携带银子%d两\r\n您只携带了%d两\r\n仍少了%lld两,是否从保险箱划银？", nMinimum, nSilver,
                       static_cast<long long>(nMinimum) - nSilver);
        CEngineObject* pBar = pRoot->FindObjectByName("InputBar");
        // The event carries the room's minimum, not the missing difference.
        const EventRecord ok = MakeEventRecord(pBar->GetId(), EVT_INPUT_BAR_SILVER, static_cast<EventParam>(nMinimum));
        ShowConfirmBox(strText, &ok, nullptr, 10, 0x35, "kwf财神");
        return;
    }
    ShowMessageBox("对不起，您的银子不够啦！", 10, 0x30, "kwf没钱");
}

void CGameApp::CheckMaxSilver(const BYTE* pBody, DWORD nLength)
{
    // The same two words as in CheckMinSilver, but the difference is taken the other way round:
    // 900 carried with a maximum of 500 is 400 too much.
    const int nSilver = BodyWord(pBody, nLength, 2), nMaximum = BodyWord(pBody, nLength, 3);
    CMainGameBase* pRoot = GetRootObject();
    // The offer to move silver needs the input bar, which receives the event of the OK button.
    // Without it, or when silver may not be moved, the player gets a plain message.
    if (CanMoveSilver() && pRoot && pRoot->FindObjectByName("InputBar")) {
        CString strText;
        strText.Format("本房间最多可携带银子%d两\r\n您携带了%d两\r\n仍超了%lld两,是否将银子存入保险箱？", nMaximum, nSilver,
                       static_cast<long long>(nSilver) - nMaximum);
        CEngineObject* pBar = pRoot->FindObjectByName("InputBar");
        const EventRecord ok = MakeEventRecord(pBar->GetId(), EVT_INPUT_BAR_SILVER, static_cast<EventParam>(nMaximum));
        ShowConfirmBox(strText, &ok, nullptr, 10, 0x35, "kwf财神");
        return;
    }
    ShowMessageBox("客官，您的银子也太多了，快去存起来吧！", 10, 0x30, "kwf财神");
}

void CGameApp::StopIdleKickTimer()
{
    CMainGameBase* pRoot = GetRootObject();
    if (CTableViewPort* pView = pRoot ? pRoot->GetTableViewPort() : nullptr) pView->StopIdleKickTimer();
}

namespace {

void ChairZeroWhenNone(CGameSession& session)
{
    // Only -1 is replaced; a chair that has been given stays.
    if (session.Data().cmd.nChairNo == -1) session.Data().cmd.nChairNo = 0;
}

} // namespace

void CGameApp::OnMatchEvent1(const BYTE*, DWORD)
{
    // The chair is settled before the root object is told. Unlike the next two handlers, this one
    // does not set the playing state.
    ChairZeroWhenNone(m_session);
    if (CMainGameBase* pRoot = GetRootObject()) pRoot->OnLoginReply210200();
}

void CGameApp::OnMatchEvent2(const BYTE*, DWORD)
{
    ChairZeroWhenNone(m_session);
    SetPlaying();
    if (CMainGameBase* pRoot = GetRootObject()) pRoot->OnLoginReply210210();
}

void CGameApp::OnMatchEvent3(const BYTE*, DWORD)
{
    ChairZeroWhenNone(m_session);
    SetPlaying();
    if (CMainGameBase* pRoot = GetRootObject()) pRoot->OnLoginReply210220();
}

// Stores the player's own match data. The first 260 bytes of the body are the player's record and
// what follows is the match status. A null body changes only the chair and still tells the root
// object.
void CGameApp::OnMatchSeat(const BYTE* pBody, DWORD nLength)
{
    ChairZeroWhenNone(m_session);
    GameSessionData& data = m_session.Data();
    if (pBody) {
        // A reply shorter than its records leaves the rest of them zero.
        MatchPlayerRecord& me = data.matchPlayers[0];
        std::memset(&me, 0, sizeof(me));
        std::memcpy(&me, pBody, std::min<size_t>(nLength, 260));
        // The names come as raw bytes, so their last byte is forced to zero before they are used
        // as strings.
        me.szName[sizeof(me.szName) - 1] = '\0';
        me.szTag[sizeof(me.szTag) - 1] = '\0';
        std::memset(data.matchStatus, 0, sizeof(data.matchStatus));
        if (nLength > 260) std::memcpy(data.matchStatus, pBody + 260, std::min<size_t>(nLength - 260, sizeof(data.matchStatus)));
        // Body word 74 is byte 296, which lies in the status part at byte 36. Record word 66 is
        // byte 264, past the 260 copied bytes, so it has to be set separately.
        SetMatchWord(me, 66, BodyWord(pBody, nLength, 74));
        // ApplyGameResult updates no more match players than this count, so the player's own
        // record must be included.
        if (data.nMatchPlayerCount < 1) data.nMatchPlayerCount = 1;
        if (PlayerRecord* pSlot = m_session.ChairSlot(0)) {
            // Chair 0 is cleared and then filled from the match record, so code that works with
            // chairs finds the player there.
            std::memset(pSlot, 0, sizeof(*pSlot));
            m_session.MatchPlayerToRecord(me, m_session.GetTableNo(), 0, *pSlot);
        }
    }
    if (CMainGameBase* pRoot = GetRootObject()) pRoot->OnMatchSeat();
}

// Each of these handlers ignores its body and calls the root object's method of the same name;
// without a root object the message is dropped.
#define VESK_MATCH_RELAY(name)                                                                                        \
    void CGameApp::name(const BYTE*, DWORD)                                                                           \
    {                                                                                                                  \
        if (CMainGameBase* pRoot = GetRootObject()) pRoot->name();                                                     \
    }
VESK_MATCH_RELAY(ShowNoSignUp)
VESK_MATCH_RELAY(ShowWashout)
VESK_MATCH_RELAY(ShowMatchStarted)
VESK_MATCH_RELAY(ShowMatchEnd)
VESK_MATCH_RELAY(ShowMatchLate)
VESK_MATCH_RELAY(ShowSystemCancel)
VESK_MATCH_RELAY(ShowSelfCancel)
VESK_MATCH_RELAY(ShowWaitSignUpCheck)
VESK_MATCH_RELAY(ShowSystemRejected)
#undef VESK_MATCH_RELAY

namespace {

// A total and the change the server sends for it: the sum stays within the record's 32 bits whatever they hold.
int32_t AddWithin32(int32_t nTotal, int32_t nChange)
{
    // The sum is formed in 64 bits and then limited: 2147483000 plus 1000 gives 2147483647 instead
    // of wrapping to a negative value.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{nTotal} + nChange, INT32_MIN, INT32_MAX));
}

void CountOne(int32_t& nCount)
{
    // Stops at the largest value, since counting past it would overflow a signed number.
    if (nCount < INT32_MAX) ++nCount;
}

} // namespace

void CGameApp::ResetRoundHistory()
{
    // Clears the rounds, the totals and the count; other fields of the record keep their values.
    RoundHistoryRecord& h = m_session.Data().roundHistory;
    std::memset(h.nHistory, 0, sizeof(h.nHistory));
    std::memset(h.nTotals, 0, sizeof(h.nTotals));
    h.nRoundCount = 0;
}

void CGameApp::AddRoundScores(const int32_t* pValues)
{
    RoundHistoryRecord& h = m_session.Data().roundHistory;
    // The history is a ring: when the count reaches ROUND_HISTORY_GAMES, slot 0 is written again.
    // The unsigned cast keeps the slot from being negative even if the count is.
    const int k = static_cast<int>(static_cast<uint32_t>(h.nRoundCount) % ROUND_HISTORY_GAMES);
    const int nChairs = std::min(GetChairCount(), ROUND_HISTORY_CHAIRS);
    // Without values nothing is entered, but the round still counts and its slot keeps what it
    // held.
    for (int c = 0; pValues && c < nChairs; ++c) {
        h.nHistory[c * ROUND_HISTORY_GAMES + k] = pValues[c];
        // The totals go on growing when old rounds are overwritten, so they can differ from the
        // sum of the stored ones.
        h.nTotals[c] = AddWithin32(h.nTotals[c], pValues[c]);
    }
    ++h.nRoundCount;
}

// Applies the body of a finished game. For chair c in a normal room, word 24 + c is the score
// before and 40 + c its change, 32 + c the silver before and 48 + c its change, and 64 + c the
// level. The level texts follow from byte 288, 16 bytes for each chair. Match players get their
// own fields instead.
void CGameApp::ApplyGameResult(const BYTE* pBody, DWORD nLength)
{
    if (!pBody) return;
    GameSessionData& data = m_session.Data();
    std::memset(data.lastResult, 0, sizeof(data.lastResult));
    // A short body leaves the rest zero and a long one is cut to the buffer.
    std::memcpy(data.lastResult, pBody, std::min<size_t>(nLength, sizeof(data.lastResult)));
    auto word = [&](int n) { return BodyWord(pBody, nLength, n); };
    const BOOL bSilverRoom = m_session.IsSilverRoom();
    if (IsMatch()) {
        // The server's count is limited by the known players and the array; a negative one makes
        // the loop do nothing.
        const int n = std::min(word(2), std::min(data.nMatchPlayerCount, MATCH_PLAYERS));
        for (int i = 0; i < n; ++i) {
            SetMatchWord(data.matchPlayers[i], 188 / 4, AddWithin32(word(24 + i), word(40 + i)));
            SetMatchWord(data.matchPlayers[i], 192 / 4, AddWithin32(word(24 + i), word(48 + i)));
        }
    } else {
        const int nChairs = std::min(GetChairCount(), SESSION_CHAIRS);
        const int32_t nSkip = word(105);
        for (int c = 0; c < nChairs; ++c) {
            // Bit c of word 105 leaves chair c out: a value of 5 skips chairs 0 and 2.
            if (!m_session.IsChairTaken(c) || (nSkip & (1 << c))) continue;
            PlayerRecord* r = m_session.ChairSlot(c);
            r->nLevelId = word(64 + c);
            const size_t nText = 288 + 16 * static_cast<size_t>(c);
            std::memset(r->szLevelText, 0, sizeof(r->szLevelText));
            // The text may lack a terminator, so the search for its end stops at 16 bytes or at
            // the end of the body. For chair 2 the text starts at 320, and a body of 326 bytes
            // leaves 6 to read.
            if (nText < nLength)
                CopyGbkField(r->szLevelText, sizeof(r->szLevelText), reinterpret_cast<const char*>(pBody + nText),
                             strnlen(reinterpret_cast<const char*>(pBody + nText), std::min<size_t>(16, nLength - nText)));
            r->nScore = AddWithin32(word(24 + c), word(40 + c));
            r->nSilver = AddWithin32(word(32 + c), word(48 + c));
            CountOne(r->nGames);
            // Score and silver are both updated, but only one decides win, loss or draw: the
            // change in silver in a silver room, the change in score elsewhere. No change is a
            // draw.
            const int v = bSilverRoom ? word(48 + c) : word(40 + c);
            if (v > 0) CountOne(r->nWins);
            if (v < 0) CountOne(r->nLosses);
            if (v == 0) CountOne(r->nDraws);
        }
    }
    int32_t values[ROUND_HISTORY_CHAIRS] = {};
    // Taken straight from the body, so the history also gets the values of chairs skipped above.
    for (int c = 0; c < ROUND_HISTORY_CHAIRS; ++c)
        values[c] = bSilverRoom ? word(48 + c) : word(40 + c);
    AddRoundScores(values);
    // The boards are told after all records are changed, because they read them from the session.
    RefreshAdvertBar();
    RefreshUserList();
    RefreshUserListRow();
    // The seat boards show the new silver and score with the player list, not from the next game on.
    if (CMainGameBase* pRoot = GetRootObject()) {
        pRoot->RefreshPlayerDetail();
        pRoot->OnPlayerRecordsChanged();
    }
}

// A penalty counts as one game played and lost, with new level, score and silver. It does not
// enter the round history. A chair out of range or not taken is ignored.
void CGameApp::ApplyPlayerPenalty(const PenaltyBody& body)
{
    const int nChair = body.nChair;
    if (nChair < 0 || nChair >= SESSION_CHAIRS || !m_session.IsChairTaken(nChair)) return;
    PlayerRecord* r = m_session.ChairSlot(nChair);
    r->nLevelId = body.nLevel;
    std::memset(r->szLevelText, 0, sizeof(r->szLevelText));
    const std::string_view level = FieldView(body.szLevelName);
    CopyGbkField(r->szLevelText, sizeof(r->szLevelText), level.data(), level.size());
    r->nScore = AddWithin32(body.nScoreBefore, body.nScoreChange);
    r->nSilver = AddWithin32(body.nSilverBefore, body.nSilverChange);
    CountOne(r->nGames);
    CountOne(r->nLosses);
    RefreshUserList();
    if (CMainGameBase* pRoot = GetRootObject()) {
        pRoot->RefreshPlayerDetail();
        pRoot->OnPlayerRecordsChanged();
    }
}

void CGameApp::SetChairScore(const ChairScoreBody& body)
{
    const int nChair = body.nChair;
    // A body of kind 0 changes nothing, nor does one for a chair that is out of range or empty.
    if (!body.nKind || nChair < 0 || nChair >= SESSION_CHAIRS || !m_session.IsChairTaken(nChair)) return;
    if (IsMatch()) {
        // The value replaces the old one, it is not added: the chips in a match, the silver in a
        // normal room.
        if (nChair < MATCH_PLAYERS) m_session.Data().matchPlayers[nChair].nMatchChips = body.nSilver;
    } else {
        m_session.ChairSlot(nChair)->nSilver = body.nSilver;
    }
    RefreshUserList();
    if (CMainGameBase* pRoot = GetRootObject()) {
        pRoot->RefreshPlayerDetail();
        pRoot->OnScoreChanged(body);
    }
}

void CGameApp::SetChairTexts(const ChairTextsMessage& body)
{
    // The body's own chair count can only lower the limit; zero or a negative one renames nobody.
    // The root object still gets all the texts.
    const int nChairs = std::min({GetChairCount(), SESSION_CHAIRS, body.nChairs});
    for (int c = 0; c < nChairs; ++c) {
        if (!m_session.IsChairTaken(c)) continue;
        // The 52-byte text goes into the 32-byte name, cut on a character.
        const std::string_view text = FieldView(body.texts.szTexts[c]);
        PlayerRecord* r = m_session.ChairSlot(c);
        std::memset(r->szName, 0, sizeof(r->szName));
        CopyGbkField(r->szName, sizeof(r->szName), text.data(), text.size());
    }
    if (CMainGameBase* pRoot = GetRootObject()) pRoot->OnChairTextsChanged(body.texts);
}

// Orders the ranking entries by a key and tells both areas. Head word 1 is the number of entries,
// and a value above RANKING_ENTRIES is cut to it; with none, neither sorting nor event happens.
void CGameApp::SortMatchRanking()
{
    MatchRanking& ranking = m_session.Data().ranking;
    int32_t head[RANKING_HEAD_SIZE / 4];
    std::memcpy(head, ranking.head, sizeof(head));
    const int n = std::min(head[1], RANKING_ENTRIES);
    if (n <= 0) return;
    const int nUser = GetUserId();
    auto key = [&](int i) {
        int32_t entry[4];
        std::memcpy(entry, ranking.entries[i], sizeof(entry));
        // Entry word 3 is the number sorted by, smallest first, and the subtractions lift entries
        // to the front. The player's own entry with 5 gets -9999995, one of the first head[2]
        // entries with 3 gets -999997 if head[5] is set, and another with 1 stays 1. The key has
        // 64 bits so that the subtraction cannot overflow.
        int64_t k = entry[3];
        if (entry[0] == nUser) {
            k -= 10000000;
        } else if (head[5] && i < head[2]) {
            k -= 1000000;
        }
        return k;
    };
    int64_t keys[RANKING_ENTRIES];
    // All keys are computed before the first swap, because a key depends on the position in which
    // the entry arrived.
    for (int i = 0; i < n; ++i)
        keys[i] = key(i);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (keys[j] < keys[i]) {
                // Key and entry must move together, or later comparisons would judge the wrong
                // entry.
                std::swap(keys[i], keys[j]);
                uint8_t tmp[RANKING_ENTRY_SIZE];
                std::memcpy(tmp, ranking.entries[i], RANKING_ENTRY_SIZE);
                std::memcpy(ranking.entries[i], ranking.entries[j], RANKING_ENTRY_SIZE);
                std::memcpy(ranking.entries[j], tmp, RANKING_ENTRY_SIZE);
            }
    const EventRecord record = MakeEventRecord(0, EVT_RANKING_SORTED);
    if (CRectPanelObject* pArea = GetSubSystem()) pArea->OnEvent(&record);
    if (CRectPanelObject* pView = GetTableView()) pView->OnEvent(&record);
}

int CGameApp::GetMatchStartWord35()
{
    // A replay answers 0 without looking at the match data.
    if (IsReplayMode()) return 0;
    int32_t v;
    // Word 35 starts at byte 140 of the match start data.
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&m_session.Data().matchStart) + 35 * 4, 4);
    return v;
}

CString CGameApp::GetShopHost() const
{
    char szHost[128] = {};
    GetPrivateProfileString("SHOP", "Host", "shop.vesk.local", szHost, sizeof(szHost), GetAppIniPath());
    return CString(szHost);
}
