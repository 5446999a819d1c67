#pragma once
// CWinApp: the application object, the main thread's CWinThread. One exists per program.

#include "platform/mfc/MfcWinThread.h"

#include <mutex>
#include <string>

class CWinApp : public CWinThread {
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_lpCmdLine = "";
    HINSTANCE m_hInstance = nullptr;

    HICON LoadIcon(UINT nIDResource) const;
    void SetRegistryKey(LPCSTR /*lpszRegistryKey*/) {}
    BOOL Enable3dControls() { return TRUE; }
    void BeginWaitCursor();
    void EndWaitCursor();

private:
    std::string m_strCmdLine;
    std::string m_strAppName;
    std::mutex m_waitMutex;
    HCURSOR m_hCursorBefore = nullptr;
    int m_nWaitCursor = 0;
    friend int AfxWinMain(int argc, char** argv);
};

// The program's start: InitInstance, Run while it succeeds, ExitInstance; the result is the exit code.
int AfxWinMain(int argc, char** argv);
