#include "net/WaitableProxySocket.h"

#include <algorithm>

#include "platform/base/Time.h"
#include "platform/window/Message.h"

CWaitableProxySocket::CWaitableProxySocket() : m_hEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

CWaitableProxySocket::~CWaitableProxySocket()
{
    Close();
    CloseHandle(m_hEvent);
}

void CWaitableProxySocket::OnSend(int nErrorCode)
{
    CProxySocket::OnSend(nErrorCode);
    // The first call is the write-ready event of the TCP connection, the second the end of the handshake; a
    // direct connection has only the first. Either may come first, so the handshake's own state decides.
    ++m_nSendCount;
    const int nNeeded = GetProxyType() == PROXY_NONE ? 1 : 2;
    if (m_nSendCount >= nNeeded && !IsHandshaking() && m_hSocket != INVALID_SOCKET) {
        m_bReady = TRUE;
        SetEvent(m_hEvent);
    }
}

void CWaitableProxySocket::OnHandshakeFailed(int)
{
    m_bFailed = TRUE;
    SetEvent(m_hEvent);
}

BOOL CWaitableProxySocket::ConnectVia(LPCSTR pszTargetHost, UINT nTargetPort, int nProxyType, LPCSTR pszProxyHost,
                                      UINT nProxyPort, LPCSTR pszUser, LPCSTR pszPassword, UINT nTimeoutSeconds, DWORD)
{
    switch (nProxyType) {
    case PROXY_NONE:
        SetProxy(nProxyType);
        break;
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A:
        SetProxy(nProxyType, pszProxyHost, nProxyPort);
        break;
    case PROXY_SOCKS5:
    case PROXY_HTTP:
        SetProxy(nProxyType, pszProxyHost, nProxyPort, pszUser, pszPassword);
        break;
    default:
        return FALSE;
    }
    Close();
    m_nSendCount = 0;
    m_bReady = FALSE;
    m_bFailed = FALSE;
    if (!Create(0, winsock::SOCK_STREAM, ALL_EVENTS)) return FALSE;
    ResetEvent(m_hEvent);
    if (!Connect(pszTargetHost, nTargetPort)) {
        int nError = WSAGetLastError();
        Close();
        WSASetLastError(nError);
        return FALSE;
    }

    // One bound for the whole wait: messages arriving meanwhile do not extend it. The flags, not the wait's
    // result, decide, so that a steady flow of messages cannot hide the end.
    const DWORD dwLimit = std::min<UINT>(nTimeoutSeconds, 86400) * 1000;
    const DWORD dwStart = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                Close();
                PostQuitMessage(static_cast<int>(msg.wParam));
                return FALSE;
            }
            DispatchMessage(&msg);
        }
        if (m_bFailed) break;
        if (m_bReady) return TRUE;
        const DWORD dwElapsed = GetTickCount() - dwStart;
        if (dwElapsed >= dwLimit) break;
        if (MsgWaitForMultipleObjects(1, &m_hEvent, FALSE, dwLimit - dwElapsed, QS_ALLINPUT) == WAIT_FAILED) break;
    }
    Close();
    return FALSE;
}
