#pragma once
// The proxy socket with a blocking connect: ConnectVia opens the tunnel and waits for it, handling the thread's
// messages meanwhile, since the socket's own events arrive among them. After a successful ConnectVia, Detach hands
// the socket to its next owner (the message client).

#include "net/ProxySocket.h"
#include "platform/base/Sync.h"

class CWaitableProxySocket : public CProxySocket {
public:
    CWaitableProxySocket();
    ~CWaitableProxySocket() override;

    // Runs on the thread that owns the socket and pumps its messages. TRUE once the socket is ready for data:
    // through the proxy when nProxyType is 1 to 4, or directly (type 0) once the connection stands. FALSE at once
    // when the connection or the handshake fails (GetProxyError tells why), when nTimeoutSeconds have passed in
    // all, or when a WM_QUIT arrives, which is posted again for the thread's own loop. The socket is closed on
    // failure. Types 3 and 4 always send the credentials, empty ones too.
    BOOL ConnectVia(LPCSTR pszTargetHost, UINT nTargetPort, int nProxyType, LPCSTR pszProxyHost, UINT nProxyPort,
                    LPCSTR pszUser, LPCSTR pszPassword, UINT nTimeoutSeconds, DWORD dwUnused = 0);

protected:
    void OnSend(int nErrorCode) override;
    void OnHandshakeFailed(int nOperation) override;

private:
    HANDLE m_hEvent; // auto-reset: wakes the wait when the tunnel stands or the connection fails
    int m_nSendCount = 0;
    BOOL m_bReady = FALSE;
    BOOL m_bFailed = FALSE;
};
