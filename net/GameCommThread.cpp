/*
 * Runs a message loop on its own thread, relays network packets to a target window and owns the
 * wait popup. InitInstance signals two events, one when the thread runs and one when its windows
 * are set up, which a creator can wait on. Later work arrives as thread messages whose parameters
 * may carry heap pointers, and ownership passes with the message. UM_COMM_QUIT destroys the
 * windows and ends the loop.
 */
#include "net/GameCommThread.h"

#include <mutex>

#include "net/ZebSocketClient.h"
#include "platform/base/Sync.h"
#include "platform/mfc/Afx.h"
#include "platform/window/IpcLink.h"

IMPLEMENT_DYNCREATE(CGameCommThread, CWinThread)

namespace {

void DeleteWaitText(UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/) { delete[] reinterpret_cast<char*>(wParam); }

} // namespace

// Both events are manual-reset and start unsignalled; once set they stay set, so a late waiter
// returns at once.
CGameCommThread::CGameCommThread()
    : m_hStarted(CreateEvent(nullptr, TRUE, FALSE, nullptr)), m_hReady(CreateEvent(nullptr, TRUE, FALSE, nullptr))
{
    static std::once_flag once;
    // The deleter belongs to the message id, not to one thread object, so it is registered once
    // per process.
    std::call_once(once, [] { RegisterPostedRecordDeleter(UM_COMM_WAIT_TEXT, DeleteWaitText); });
}

CGameCommThread::~CGameCommThread()
{
    delete m_pWaitDlg;
    if (m_hStarted) CloseHandle(m_hStarted);
    if (m_hReady) CloseHandle(m_hReady);
}

BOOL CGameCommThread::WaitUntilStarted(DWORD dwTimeoutMs)
{
    // The thread handle is in the set so that a thread that ends early wakes the waiter instead of
    // costing the full timeout. It requires a thread that has been created.
    const HANDLE handles[2] = {m_hStarted, m_hThread};
    return WaitForMultipleObjects(2, handles, FALSE, dwTimeoutMs) == WAIT_OBJECT_0;
}

BOOL CGameCommThread::WaitUntilReady(DWORD dwTimeoutMs)
{
    const HANDLE handles[2] = {m_hReady, m_hThread};
    // The ready event is also set when the hidden window cannot be created, so m_bReady decides
    // between success and failure.
    return WaitForMultipleObjects(2, handles, FALSE, dwTimeoutMs) == WAIT_OBJECT_0 && m_bReady.load();
}

// Runs on the communication thread.
BOOL CGameCommThread::InitInstance()
{
    // The queue exists before the first instruction of the thread's own code.
    SetEvent(m_hStarted);
    if (!m_wndHidden.CreateEx(0, AfxRegisterWndClass(0), "", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr)) {
        SetEvent(m_hReady);
        return FALSE;
    }
    m_pMainWnd = &m_wndHidden;
    CCommWaitDlg::RegisterTemplate();
    m_pWaitDlg = new CCommWaitDlg(m_pApp);
    // A popup that cannot be created is not fatal: the thread still becomes ready and relays
    // packets, and wait texts are freed unseen.
    if (m_pWaitDlg->Create(IDD_COMM_WAIT, &m_wndHidden)) {
        m_hWaitDlg = m_pWaitDlg->m_hWnd;
        // The hall answers sign requests here, from its own process.
        platform::IpcExportWindow(m_hWaitDlg);
    }
    // Stored before the event is set, so a waiter it wakes reads TRUE.
    m_bReady = TRUE;
    SetEvent(m_hReady);
    return TRUE;
}

int CGameCommThread::ExitInstance() { return CWinThread::ExitInstance(); }

BOOL CGameCommThread::OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UM_COMM_SET_TARGET:
        m_hTarget = reinterpret_cast<HWND>(wParam);
        return TRUE;
    case UM_COMM_QUIT:
        // A window can be destroyed only by the thread that created it, which is why quitting
        // comes as a message. The popup goes before the hidden window it was created under.
        if (m_pWaitDlg && m_pWaitDlg->m_hWnd) m_pWaitDlg->DestroyWindow();
        m_hWaitDlg = nullptr;
        // The hidden window is the thread's main window: destroying it ends the loop with exit code 0.
        if (m_wndHidden.m_hWnd) {
            m_wndHidden.DestroyWindow();
        } else {
            ::PostQuitMessage(0);
        }
        return TRUE;
    case UM_NET_PACKET:
        Relay(wParam, lParam);
        return TRUE;
    case UM_COMM_WAIT_TEXT: {
        auto* pText = reinterpret_cast<char*>(wParam);
        if (m_pWaitDlg && m_pWaitDlg->m_hWnd) {
            if (pText) {
                m_pWaitDlg->ShowText(pText, static_cast<UINT>(lParam));
            } else {
                m_pWaitDlg->HideText();
            }
        }
        // Freed on every path, shown or not; a null text, which means hide, is harmless to delete.
        delete[] pText;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Both records change owner only when PostMessage succeeds. If it fails, for instance on a full
// queue, they are freed here, so exactly one side releases them.
void CGameCommThread::Relay(WPARAM wParam, LPARAM lParam)
{
    auto* pHead = reinterpret_cast<NetPacketHead*>(wParam);
    auto* pMessage = reinterpret_cast<NetMessage*>(lParam);
    // Until the frame is named, and once it is gone, notifications end here.
    if (m_hTarget && ::IsWindow(m_hTarget) && ::PostMessage(m_hTarget, UM_NET_PACKET, wParam, lParam)) return;
    FreeNetPacket(pHead, pMessage);
}
