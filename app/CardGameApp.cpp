/*
 * Keeps one process-wide pointer to the card-game application, set by the constructor and handed
 * out only while the base tier names the same object. A file named after the program on the
 * command line becomes the replay path, and its ending decides whether replay mode starts. The
 * file type is registered on a worker thread, which is joined before another one starts, in
 * ExitInstance and in the destructor.
 */
#include "app/CardGameApp.h"

#include <atomic>
#include <cstring>

#include "app/MainGameBase.h"
#include "app/ReplayFileType.h"
#include "app/services/MachineIdentity.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"

namespace {

std::atomic<CCardGameApp*> g_pCardGameApp{nullptr};

} // namespace

CCardGameApp::CCardGameApp(LPCSTR pszProgramName, int nDefaultPort, int nVersionMajor, int nVersionMinor)
    : CGameApp(pszProgramName, nDefaultPort, nVersionMajor, nVersionMinor)
{
    g_pCardGameApp = this;
}

CCardGameApp::~CCardGameApp()
{
    WaitReplayFileType();
    CCardGameApp* pSelf = this;
    // Clears the pointer only if it still names this object, so one that a later object has stored
    // stays.
    g_pCardGameApp.compare_exchange_strong(pSelf, nullptr);
}

CCardGameApp* GetCardGameApp()
{
    CCardGameApp* pApp = g_pCardGameApp.load();
    return pApp && GetGameApp() == pApp ? pApp : nullptr;
}

void CCardGameApp::ParseReplayArgument()
{
    CString strLine = ::GetCommandLine();
    strLine.Replace('"', ' ');
    strLine.Trim();
    char szExe[MAX_PATH * 2] = {};
    ::GetModuleFileName(nullptr, szExe, sizeof(szExe));
    const int nAt = szExe[0] ? strLine.Find(szExe) : -1;
    if (nAt < 0) return;
    // With the quotes turned to blanks, "C:\g\a.exe" "D:\r 1.zrrep" leaves D:\r 1.zrrep after the
    // trim: blanks inside the path survive.
    CString strCandidate = strLine.Mid(nAt + static_cast<int>(std::strlen(szExe)));
    strCandidate.Trim();
    if (strCandidate.IsEmpty()) return;
    const DWORD dwAttributes = ::GetFileAttributes(strCandidate);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    m_strReplayPath = strCandidate;
    if (strCandidate.Right(5) == "zrrep") SetReplayMode(TRUE);
}

void CCardGameApp::OnNetworkFailure()
{
    if (m_bStandalone) return;
    SetHallReportOff();
    ShowMessageBox("您的网络出现了异常，请重新登录大厅。", 10, 0, nullptr);
}

void CCardGameApp::PlayGameSound(UINT nResourceId, UINT /*nFlags*/)
{
    if (IsSoundMuted()) return;
    // The program's sound resources are files "sound\<id>.wav" of the program folder, played by the engine.
    CMainGameBase* pRoot = GetRootObject();
    if (!pRoot) return;
    CString strName;
    strName.Format("GameSound%u", nResourceId);
    CString strFile;
    strFile.Format("%ssound\\%u.wav", GetProgramFolder().c_str(), nResourceId);
    if (::GetFileAttributes(strFile) == INVALID_FILE_ATTRIBUTES) return;
    pRoot->AddResourceFile(strFile, strName + ".wav");
    pRoot->PlaySound(strName, 1, nullptr);
}

void CCardGameApp::RegisterReplayFileType()
{
    // The client plays replays itself: the desktop opens them with this program.
    char szExe[MAX_PATH * 2] = {};
    ::GetModuleFileName(nullptr, szExe, sizeof(szExe));
    std::string strExe;
    if (szExe[0]) MapPath(szExe, strExe);
    // Assigning to a thread that is still joinable ends the process, so an earlier writer is
    // joined first.
    WaitReplayFileType();
    // The lambda holds copies of both strings and nothing of this object.
    m_fileTypeWriter = std::thread([strPlatform = std::string(GetPlatformDir()), strExe] {
        WriteReplayFileType(strPlatform, strExe);
    });
}

void CCardGameApp::WaitReplayFileType()
{
    if (m_fileTypeWriter.joinable()) m_fileTypeWriter.join();
}

int CCardGameApp::ExitInstance()
{
    WaitReplayFileType();
    return CGameApp::ExitInstance();
}
