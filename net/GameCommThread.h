#pragma once
// The communication thread: between the socket thread and the UI thread. It relays every notification the
// message client posts to it on to the frame window (once the application has named it), and owns the wait
// popup, which the application drives with status texts. Reached only through posted thread messages.

#include <atomic>

#include "net/CommWaitDlg.h"
#include "platform/mfc/MfcWinThread.h"
#include "platform/mfc/MfcWnd.h"

class CNetApp;

constexpr UINT UM_COMM_SET_TARGET = 0x854D; // wParam the target window
constexpr UINT UM_COMM_QUIT = 0x854E;
constexpr UINT UM_COMM_WAIT_TEXT = 0x8550; // wParam a new[] GBK text or 0 (hide), lParam seconds

class CGameCommThread : public CWinThread {
    DECLARE_DYNCREATE(CGameCommThread)
public:
    CGameCommThread();
    ~CGameCommThread() override;

    // Set while the thread is still suspended, before it runs.
    void SetApp(CNetApp* pApp) { m_pApp = pApp; }

    // Until the thread's queue takes messages: what is posted from then on is handled once its windows are made,
    // which waits for the display's first answers. FALSE when the thread ended first.
    BOOL WaitUntilStarted(DWORD dwTimeoutMs);
    // Until the thread runs its loop with the wait popup; FALSE when it could not start.
    BOOL WaitUntilReady(DWORD dwTimeoutMs);

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Read by tests after the thread has started (its own thread writes them).
    HWND GetTarget() const { return m_hTarget; }
    CCommWaitDlg* GetWaitDialog() { return m_pWaitDlg; }
    HWND GetWaitDialogHandle() const { return m_hWaitDlg; }

private:
    void Relay(WPARAM wParam, LPARAM lParam);

    CWnd m_wndHidden;
    HWND m_hTarget = nullptr;
    CCommWaitDlg* m_pWaitDlg = nullptr;
    HWND m_hWaitDlg = nullptr;
    CNetApp* m_pApp = nullptr;
    HANDLE m_hStarted = nullptr;
    HANDLE m_hReady = nullptr;
    std::atomic<BOOL> m_bReady{FALSE};
};
