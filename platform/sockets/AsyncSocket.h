#pragma once
// MFC's CAsyncSocket: a socket whose events arrive as handler calls on the thread that created it, through a
// hidden window of that thread (the thread must pump its messages).

#include "platform/sockets/Socket.h"

class CAsyncSocket {
public:
    static constexpr long ALL_EVENTS = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

    CAsyncSocket();
    virtual ~CAsyncSocket();
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    BOOL Create(UINT nSocketPort = 0, int nSocketType = 1 /* SOCK_STREAM */, long lEvent = ALL_EVENTS,
                LPCSTR lpszSocketAddress = nullptr);
    BOOL Attach(SOCKET hSocket, long lEvent = ALL_EVENTS);
    // Gives up the socket without closing it: its events stop, and the caller owns it.
    SOCKET Detach();
    virtual void Close();
    BOOL AsyncSelect(long lEvent = ALL_EVENTS);

    // Non-blocking: FALSE with WSAEWOULDBLOCK means the connect has begun and OnConnect will tell.
    BOOL Connect(LPCSTR lpszHostAddress, UINT nHostPort);
    BOOL Connect(const SOCKADDR* lpSockAddr, int nSockAddrLen);
    virtual int Send(const void* lpBuf, int nBufLen, int nFlags = 0);
    virtual int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
    BOOL IOCtl(long lCommand, DWORD* lpArgument);
    BOOL ShutDown(int nHow = 1);

    static int GetLastError() { return WSAGetLastError(); }
    // The socket object of this thread that owns hSocket, or null.
    static CAsyncSocket* FromHandle(SOCKET hSocket);

    SOCKET m_hSocket = INVALID_SOCKET;

protected:
    virtual void OnReceive(int nErrorCode);
    virtual void OnSend(int nErrorCode);
    virtual void OnOutOfBandData(int nErrorCode);
    virtual void OnAccept(int nErrorCode);
    virtual void OnConnect(int nErrorCode);
    virtual void OnClose(int nErrorCode);

private:
    static LRESULT SinkProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Register();
    void Unregister();

    HWND m_hSink = nullptr;
};
