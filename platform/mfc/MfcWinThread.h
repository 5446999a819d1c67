#pragma once
// CWinThread: a thread with a message loop, started from its run-time class (AfxBeginThread). Thread messages
// (no window) reach OnThreadMessage.

#include "platform/base/Thread.h"
#include "platform/mfc/MfcObject.h"
#include "platform/window/Message.h"

class CWnd;

class CWinThread : public CCmdTarget {
    DECLARE_DYNCREATE(CWinThread)
public:
    CWinThread();
    ~CWinThread() override;

    CWnd* m_pMainWnd = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

    // Starts the thread: InitInstance, then Run while it answers TRUE, then ExitInstance.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0);
    DWORD ResumeThread();
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual CWnd* GetMainWnd();

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // TRUE when the thread message was handled.
    virtual BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Runs on the new thread.
    static DWORD ThreadEntry(LPVOID pParam);

protected:
    MSG m_msgCur{};
};

CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority = 0, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
using AFX_THREADPROC = UINT (*)(LPVOID);
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = 0, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
CWinThread* AfxGetThread();
