#include "platform/mfc/MfcWinApp.h"

#include "platform/base/Process.h"
#include "platform/mfc/Afx.h"
#include "platform/window/Cursor.h"
#include "platform/window/EndSignals.h"

#include <atomic>

namespace {

std::atomic<CWinApp*> g_pApp{nullptr};

} // namespace

struct HICON__ {
    UINT nId;
};

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    if (lpszAppName) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName.c_str();
    }
    m_hInstance = ::GetModuleHandle(nullptr);
    m_bAutoDelete = FALSE;
    // The application object is built on the main thread, whose loop it runs.
    m_nThreadID = GetCurrentThreadId();
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    CWinApp* pSelf = this;
    g_pApp.compare_exchange_strong(pSelf, nullptr);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    // Icons are the desktop's business; the handle only has to be stable and non-null.
    static HICON__ s_icons[8];
    HICON__& icon = s_icons[nIDResource % 8];
    icon.nId = nIDResource;
    return &icon;
}

void CWinApp::BeginWaitCursor()
{
    std::lock_guard<std::mutex> lock(m_waitMutex);
    if (m_nWaitCursor++ == 0) m_hCursorBefore = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

void CWinApp::EndWaitCursor()
{
    std::lock_guard<std::mutex> lock(m_waitMutex);
    if (m_nWaitCursor == 0) return;
    if (--m_nWaitCursor == 0) ::SetCursor(m_hCursorBefore ? m_hCursorBefore : ::LoadCursor(nullptr, IDC_ARROW));
}

CWinApp* AfxGetApp() { return g_pApp.load(); }

int AfxWinMain(int argc, char** argv)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp) return -1;
    pApp->m_nThreadID = GetCurrentThreadId();
    // The arguments arrive in the locale's encoding (UTF-8) and become GBK here, once.
    platform::SetProcessCommandLine(argc, argv);
    pApp->m_strCmdLine = platform::GetCommandLineArguments();
    pApp->m_lpCmdLine = pApp->m_strCmdLine.c_str();
    if (!pApp->m_pszAppName && argc > 0 && argv[0]) {
        std::string strName = argv[0];
        const size_t nSlash = strName.find_last_of('/');
        if (nSlash != std::string::npos) strName = strName.substr(nSlash + 1);
        pApp->m_strAppName = strName;
        pApp->m_pszAppName = pApp->m_strAppName.c_str();
    }
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // Before any thread starts, so that none of them inherits a mask that keeps the signals from the program.
    CatchEndSignals(pApp->m_nThreadID);
    if (!pApp->InitInstance()) return pApp->ExitInstance();
    return pApp->Run();
}
