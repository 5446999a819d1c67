#pragma once
// A socket that opens its connection through a SOCKS4, SOCKS4A, SOCKS5 or HTTP CONNECT proxy. The handshake runs on
// the socket's own events, on the thread that created it; when the tunnel stands, OnSend(0) tells the owner, and
// from then on the socket carries the owner's bytes to the target as a direct connection would.
//
// The proxy is an outside peer: each reply is read to its exact length and checked, an HTTP reply header is
// bounded, and bytes waiting beyond the end of a reply fail the handshake (the far end of the tunnel must not speak
// before the owner does). Nothing here logs; the password goes only into the request that carries it.

#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/sockets/AsyncSocket.h"

class CProxySocket : public CAsyncSocket {
public:
    enum ProxyType { PROXY_NONE = 0, PROXY_SOCKS4 = 1, PROXY_SOCKS4A = 2, PROXY_SOCKS5 = 3, PROXY_HTTP = 4 };
    enum ProxyError {
        PROXY_ERROR_NONE = 0,
        PROXY_ERROR_CONNECT = 1,    // the TCP connection to the proxy could not be made
        PROXY_ERROR_REFUSED = 2,    // a request could not be sent, a reply was malformed, or the proxy refused
        PROXY_ERROR_NO_METHOD = 3,  // SOCKS5: none of the offered methods is accepted, or not version 5
        PROXY_ERROR_BAD_METHOD = 4, // SOCKS5: a method other than none or user and password
        PROXY_ERROR_AUTH = 5,       // SOCKS5: the user and password were refused
        PROXY_ERROR_NEED_AUTH = 6,  // SOCKS5: user and password asked for, none set
        PROXY_ERROR_UNRESOLVED = 7, // SOCKS4: the target name does not resolve here (WSAEINVAL)
    };
    enum Operation { OPERATION_NONE = 0, OPERATION_CONNECT = 1 };
    // The longest HTTP reply header taken, and the longest name a request carries.
    static constexpr size_t HTTP_REPLY_LIMIT = 8192;
    static constexpr size_t NAME_LIMIT = 255;

    CProxySocket();
    ~CProxySocket() override;

    // The last form turns the credentials on, the others off.
    void SetProxy(int nType);
    void SetProxy(int nType, LPCSTR pszHost, UINT nPort);
    void SetProxy(int nType, LPCSTR pszHost, UINT nPort, LPCSTR pszUser, LPCSTR pszPassword);

    // Begins the connection to the target, through the proxy when one is set: TRUE once it has begun. A host that
    // resolves here goes to the proxy as its address, any other as its name (SOCKS4 cannot send names). The end
    // is OnSend(0) when the tunnel stands, or OnHandshakeFailed.
    virtual BOOL Connect(LPCSTR pszHost, UINT nPort);
    virtual BOOL Connect(const SOCKADDR* pAddr, int nAddrLength);

    // Refused with WSAEWOULDBLOCK while the handshake runs.
    int Send(const void* pBuf, int nLength, int nFlags = 0) override;
    int Receive(void* pBuf, int nLength, int nFlags = 0) override;
    void Close() override;
    // Gives the socket up without closing it, as after a finished handshake the message client takes it over.
    SOCKET Detach();

    int GetProxyError() const { return m_nError; }
    int GetProxyType() const { return m_nProxyType; }
    BOOL IsHandshaking() const { return m_nOperation != OPERATION_NONE; }

protected:
    void OnConnect(int nErrorCode) override;
    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;
    // The connection failed (a connect error or a failed handshake): the error code is set and the socket closed.
    virtual void OnHandshakeFailed(int nOperation);

private:
    enum class Read { Done, Pending, Failed };

    BOOL ConnectToProxy();
    void SendFirstRequest();
    BOOL SendWhole(const void* pBytes, size_t nLength);
    BOOL SendSocks5Connect();
    BOOL SendSocks5Credentials();
    BOOL BuildHttpRequest(std::string& strRequest) const;
    std::string TargetText() const;
    // One step's reply; FALSE when it needs more bytes or the handshake has ended.
    BOOL ReadStep();
    Read ReadReply(size_t nLength, int nFailError);
    BOOL ReadHttpReply();
    void BeginReply(int nStep);
    void ClearHandshake();
    void Complete();
    void Fail(int nError);

    CString m_strTargetHost;
    std::vector<BYTE> m_reply;
    size_t m_nReplyExpected = 0;
    size_t m_nReplyRead = 0;
    std::string m_strHttpReply;
    int m_nStep = 0;
    int m_nOperation = OPERATION_NONE;
    USHORT m_nTargetPort = 0;   // network order
    ULONG m_nTargetAddress = 0; // network order; 0 when the name is sent
    int m_nError = PROXY_ERROR_NONE;
    int m_nProxyType = PROXY_NONE;
    CString m_strProxyHost;
    UINT m_nProxyPort = 0;
    CString m_strUser;
    CString m_strPassword;
    BOOL m_bUseCredentials = FALSE;
};
