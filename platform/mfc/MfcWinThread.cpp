/*
 * Runs threads that each own a message loop. AfxBeginThread makes the object and starts it,
 * ThreadEntry takes over on the new thread, and InitInstance decides between Run and going
 * straight to ExitInstance. Run alternates idle work with PumpMessage, which offers a message to
 * PreTranslateMessage before dispatching it. A thread-local pointer lets AfxGetThread find the
 * object of the running thread.
 */
#include "platform/mfc/MfcWinThread.h"

#include "platform/mfc/Afx.h"
#include "platform/mfc/MfcWnd.h"

IMPLEMENT_DYNCREATE(CWinThread, CCmdTarget)

namespace {

thread_local CWinThread* t_pThread = nullptr;

// A thread started from a plain function.
class CFunctionThread : public CWinThread {
public:
    CFunctionThread(AFX_THREADPROC pfn, LPVOID pParam) : m_pfn(pfn), m_pParam(pParam) {}
    // The function runs to its end here, and FALSE then skips the message loop; its result becomes
    // the exit code through ExitInstance.
    BOOL InitInstance() override
    {
        m_nExit = m_pfn(m_pParam);
        return FALSE;
    }
    int ExitInstance() override { return static_cast<int>(m_nExit); }

private:
    AFX_THREADPROC m_pfn;
    LPVOID m_pParam;
    UINT m_nExit = 0;
};

} // namespace

CWinThread::CWinThread() = default;

CWinThread::~CWinThread()
{
    if (t_pThread == this) t_pThread = nullptr;
    if (m_hThread) CloseHandle(m_hThread);
}

DWORD CWinThread::ThreadEntry(LPVOID pParam)
{
    auto* pThread = static_cast<CWinThread*>(pParam);
    t_pThread = pThread;
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE); // the queue exists from the first instruction on
    int nExit;
    if (pThread->InitInstance()) {
        nExit = pThread->Run();
    } else {
        nExit = pThread->ExitInstance();
    }
    // nExit is already a local copy, as the object may be gone from here on.
    if (pThread->m_bAutoDelete) delete pThread;
    t_pThread = nullptr;
    return static_cast<DWORD>(nExit);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize)
{
    // Always created suspended, so that m_hThread and m_nThreadID are stored before the thread can
    // run and perhaps delete this object.
    m_hThread = ::CreateThread(nullptr, nStackSize, &CWinThread::ThreadEntry, this, CREATE_SUSPENDED, &m_nThreadID);
    if (!m_hThread) return FALSE;
    if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
    return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }
BOOL CWinThread::InitInstance() { return FALSE; }
// After WM_QUIT this is the code given to PostQuitMessage; with no message pumped it is 0.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

int CWinThread::Run()
{
    LONG lIdle = 0;
    for (;;) {
        MSG msg;
        // Idle calls go on with a rising count while the queue is empty and OnIdle answers TRUE;
        // then PumpMessage blocks for the next message.
        while (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(lIdle++)) {
        }
        if (!PumpMessage()) return ExitInstance();
        lIdle = 0;
    }
}

BOOL CWinThread::PumpMessage()
{
    if (::GetMessage(&m_msgCur, nullptr, 0, 0) <= 0) return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG /*lCount*/) { return FALSE; }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg->hwnd) return OnThreadMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
    // The target window first, then its parents.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* pWnd = CWnd::FromHandlePermanent(h)) {
            if (pWnd->PreTranslateMessage(pMsg)) return TRUE;
        }
        // GetParent answers the owner of a popup, so the walk stops at the first window that is
        // not a child.
        if (!(::GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return FALSE;
}

BOOL CWinThread::OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The end of the session (a signal) goes to the main window, which ends the program; without one the loop ends.
    if (message != WM_ENDSESSION) return FALSE;
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd())
        m_pMainWnd->SendMessage(WM_ENDSESSION, wParam, lParam);
    else
        ::PostQuitMessage(0);
    return TRUE;
}

CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int /*nPriority*/, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES /*lpSecurityAttrs*/)
{
    if (!pThreadClass) return nullptr;
    CObject* pObject = pThreadClass->CreateObject();
    // A class that makes some other kind of object, or none, ends in null; deleting null is
    // harmless.
    auto* pThread = dynamic_cast<CWinThread*>(pObject);
    if (!pThread) {
        delete pObject;
        return nullptr;
    }
    if (!pThread->CreateThread(dwCreateFlags, nStackSize)) {
        delete pThread;
        return nullptr;
    }
    return pThread;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int /*nPriority*/, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES /*lpSecurityAttrs*/)
{
    if (!pfnThreadProc) return nullptr;
    auto* pThread = new CFunctionThread(pfnThreadProc, pParam);
    if (!pThread->CreateThread(dwCreateFlags, nStackSize)) {
        delete pThread;
        return nullptr;
    }
    // By default the object deletes itself when the thread ends; a caller that keeps the pointer
    // starts the thread suspended and clears m_bAutoDelete before ResumeThread.
    return pThread;
}

CWinThread* AfxGetThread()
{
    // The application object does not pass through ThreadEntry, so the main thread is recognised
    // by its id; other threads without a CWinThread get null.
    if (t_pThread) return t_pThread;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->m_nThreadID == GetCurrentThreadId() ? pApp : nullptr;
}
