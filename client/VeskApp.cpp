/*
 * Runs the application from start to exit. InitInstance loads the settings and looks for a replay
 * argument before it brings up the base class and the window; ExitInstance stores the settings and
 * settles the exit status. Loading and saving walk the same table, so they agree on keys and
 * fields.
 */
#include "client/VeskApp.h"

#include "app/MainFrame.h"
#include "client/MainGame.h"
#include "client/ReplayPanels.h"
#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"

namespace {

struct SettingKey {
    const char* pszKey;
    // A pointer to member lets one loop reach each field; a new setting needs only a new row in
    // the table.
    int GameSettings::*pField;
    int nDefault;
};

// The last value of a row is used when the ini file lacks the key: 9 for SortType, 0 for the
// others.
const SettingKey SETTING_KEYS[] = {
    {"SoundEffect", &GameSettings::nSoundEffect, 0},         {"Music", &GameSettings::nMusic, 0},
    {"RejectKanPaiAsk", &GameSettings::nRejectKanPaiAsk, 0}, {"RejectPassSound", &GameSettings::nRejectPassSound, 0},
    {"SortType", &GameSettings::nSortType, 9},               {"RejectStartSound", &GameSettings::nRejectStartSound, 0},
    {"RejectDialect", &GameSettings::nRejectDialect, 0},
};

} // namespace

// The handler receives this before m_dataHolder is constructed, so its constructor must not reach
// for the game data.
CVeskApp::CVeskApp()
    : CCardGameApp("Vesk", DEFAULT_SERVER_PORT, VESK_VERSION_MAJOR, VESK_VERSION_MINOR), m_notifyHandler(this)
{
    m_requestSender.SetApp(this);
    RegisterReplayPanels();
}

CVeskApp::~CVeskApp() { m_requestSender.Close(); }

void CVeskApp::LoadGameSet()
{
    const CString strIni = GetAppIniPath();
    for (const SettingKey& k : SETTING_KEYS)
        m_settings.*k.pField = static_cast<int>(GetPrivateProfileInt("GAMESET", k.pszKey, k.nDefault, strIni));
}

void CVeskApp::SaveGameSet()
{
    const CString strIni = GetAppIniPath();
    for (const SettingKey& k : SETTING_KEYS) {
        CString strValue;
        strValue.Format("%d", m_settings.*k.pField);
        WritePrivateProfileString("GAMESET", k.pszKey, strValue, strIni);
    }
}

BOOL CVeskApp::InitInstance()
{
    RegisterReplayFileType();
    // Loaded ahead of the early returns, because ExitInstance writes these fields back and would
    // otherwise store values never read from the file.
    LoadGameSet();
    ParseReplayArgument();
    // A file named on the command line that is no replay: the person who named it is told, not asked for the hall.
    if (!IsReplayMode() && !GetReplayPath().IsEmpty()) {
        CString strLine;
        strLine.Format("%s 不是录像文件：录像文件的名字以 .zrrep 结尾", GetReplayPath().GetString());
        TellTerminal(strLine);
        // ExitInstance returns this status in place of the base class's.
        m_nExitStatus = EXIT_NO_REPLAY;
        return FALSE;
    }
    // Fills in the hall's command-line record with fixed values, the loopback host and zero ids
    // among them, before the base class starts up.
    if (m_bStandalone) {
        HallCommandLine& cmd = m_session.Data().cmd;
        cmd.nUserId = 0;
        cmd.nTableNo = 0;
        cmd.nChairNo = 0;
        cmd.nLookOn = 0;
        cmd.nGameId = REPLAY_GAME_ID;
        cmd.nField4 = 1;
        cmd.nField2 = 0;
        cmd.nField9 = 0;
        cmd.dwHallWindow = 0;
        CopyGbkField(cmd.szServerHost, "127.0.0.1");
        CopyGbkField(cmd.szGameName, VESK_TITLE);
    }
    if (!CCardGameApp::InitInstance()) return FALSE;
    if (!CreateMainWindow()) return FALSE;
    if (IsReplayMode()) {
        m_session.SetPlayerCount(4);
        // Posted, not sent, so it waits in the queue until the message loop runs, after
        // InitInstance has returned.
        if (m_pMainWnd) m_pMainWnd->PostMessage(UM_STARTUP_DONE);
    }
    return TRUE;
}

int CVeskApp::ExitInstance()
{
    SaveGameSet();
    const int nExit = CCardGameApp::ExitInstance();
    // A status set here wins: 2 from a wrong replay name is returned even when the base class
    // gives 0.
    return m_nExitStatus ? m_nExitStatus : nExit;
}

BOOL CVeskApp::CreateMainWindow()
{
    auto* pFrame = dynamic_cast<CMainFrame*>(RUNTIME_CLASS(CMainFrame)->CreateObject());
    // An object that is no CMainFrame becomes null in the cast, and the start fails.
    return pFrame && CreateMainWindowWith(pFrame);
}

CMainGameBase* CVeskApp::CreateMainView() { return new CMainGame(); }
