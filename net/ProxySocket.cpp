/*
 * Connects a socket to its target directly or through a SOCKS4, SOCKS4A, SOCKS5 or HTTP proxy,
 * keeping the handshake out of the caller's data. With a proxy set, Connect stores the target and
 * connects to the proxy; OnConnect then sends the first request, and OnReceive runs ReadStep until
 * Complete or Fail ends the handshake. m_nOperation and m_nStep carry the progress between
 * notifications, and Send and Receive answer WSAEWOULDBLOCK meanwhile. SetProxy belongs before
 * Connect, which chooses its path by the type. Success shows as OnSend, failure as
 * OnHandshakeFailed.
 */
#include "net/ProxySocket.h"

#include <algorithm>
#include <cstring>

#include "net/Base64Coder.h"

namespace {

constexpr BYTE SOCKS4_VERSION = 4;
constexpr BYTE SOCKS5_VERSION = 5;
constexpr BYTE SOCKS_CONNECT = 1;
constexpr BYTE SOCKS4_GRANTED = 90;
constexpr BYTE SOCKS5_METHOD_NONE = 0;
constexpr BYTE SOCKS5_METHOD_PASSWORD = 2;
constexpr BYTE SOCKS5_NO_METHOD = 0xFF;
constexpr BYTE SOCKS5_AUTH_VERSION = 1;
constexpr BYTE SOCKS5_ADDRESS_IPV4 = 1;
constexpr BYTE SOCKS5_ADDRESS_NAME = 3;
constexpr BYTE SOCKS5_ADDRESS_IPV6 = 4;
constexpr size_t SOCKS4_REPLY_LENGTH = 8;
constexpr size_t SOCKS5_REPLY_HEAD = 5;

// Steps of the SOCKS5 handshake; the other types have step 1 only.
constexpr int STEP_METHOD = 1;
// Skipped when the proxy picks the method without a password.
constexpr int STEP_AUTH = 2;
constexpr int STEP_CONNECT = 3;

// A name goes into a request as it stands: no blank or control byte may end a request line or start a header.
bool IsSendableName(const CString& strName)
{
    // SendSocks5Connect writes the name's length into one byte, so NAME_LIMIT must not exceed 255.
    if (strName.IsEmpty() || static_cast<size_t>(strName.GetLength()) > CProxySocket::NAME_LIMIT) return false;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // turned down as control bytes.
    for (char c : strName.View())
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

void AppendBytes(std::vector<BYTE>& out, const void* p, size_t n)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    out.insert(out.end(), b, b + n);
}

} // namespace

CProxySocket::CProxySocket() = default;

CProxySocket::~CProxySocket()
{
    Close();
}

void CProxySocket::SetProxy(int nType)
{
    // Host and port of an earlier call stay as they are; only the credentials are switched off.
    m_nProxyType = nType;
    m_bUseCredentials = FALSE;
}

void CProxySocket::SetProxy(int nType, LPCSTR pszHost, UINT nPort)
{
    m_nProxyType = nType;
    m_strProxyHost = pszHost;
    m_nProxyPort = nPort;
    m_bUseCredentials = FALSE;
}

void CProxySocket::SetProxy(int nType, LPCSTR pszHost, UINT nPort, LPCSTR pszUser, LPCSTR pszPassword)
{
    // Has to come first, since this form sets m_bUseCredentials to FALSE.
    SetProxy(nType, pszHost, nPort);
    m_strUser = pszUser;
    m_strPassword = pszPassword;
    m_bUseCredentials = TRUE;
}

BOOL CProxySocket::Connect(LPCSTR pszHost, UINT nPort)
{
    m_nError = PROXY_ERROR_NONE;
    if (m_nProxyType == PROXY_NONE) {
        if (CAsyncSocket::Connect(pszHost, nPort)) return TRUE;
        // WSAEWOULDBLOCK means the connect is under way, which counts as success here; its outcome
        // comes with OnConnect.
        return WSAGetLastError() == WSAEWOULDBLOCK;
    }
    if (!pszHost || !*pszHost) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    SOCKADDR_IN addr{};
    addr.sin_family = winsock::AF_INET;
    addr.sin_port = winsock::htons(static_cast<USHORT>(nPort));
    addr.sin_addr.s_addr = winsock::inet_addr(pszHost);
    // INADDR_NONE means the text is no dotted address, so it is looked up as a name. The lookup
    // blocks the calling thread until it is answered.
    if (addr.sin_addr.s_addr == winsock::INADDR_NONE) {
        HOSTENT* pHost = winsock::gethostbyname(pszHost);
        if (pHost && pHost->h_addr_list && pHost->h_addr_list[0]) {
            std::memcpy(&addr.sin_addr.s_addr, pHost->h_addr_list[0], 4);
        } else {
            // The proxy resolves the name, except SOCKS4, which has no way to send one.
            const CString strName(pszHost);
            if (m_nProxyType == PROXY_SOCKS4 || !IsSendableName(strName)) {
                m_nError = m_nProxyType == PROXY_SOCKS4 ? PROXY_ERROR_UNRESOLVED : PROXY_ERROR_REFUSED;
                WSASetLastError(WSAEINVAL);
                return FALSE;
            }
            m_strTargetHost = strName;
            // Address 0 marks a target known by name only; the request builders test for it.
            m_nTargetAddress = 0;
            m_nTargetPort = addr.sin_port;
            return ConnectToProxy();
        }
    }
    // The address form stores the target and drops any name left from an earlier connect.
    return Connect(reinterpret_cast<const SOCKADDR*>(&addr), sizeof(addr));
}

BOOL CProxySocket::Connect(const SOCKADDR* pAddr, int nAddrLength)
{
    if (!pAddr || nAddrLength < static_cast<int>(sizeof(SOCKADDR_IN))) {
        WSASetLastError(WSAEFAULT);
        return FALSE;
    }
    m_nError = PROXY_ERROR_NONE;
    if (m_nProxyType == PROXY_NONE) {
        if (CAsyncSocket::Connect(pAddr, nAddrLength)) return TRUE;
        return WSAGetLastError() == WSAEWOULDBLOCK;
    }
    SOCKADDR_IN addr;
    std::memcpy(&addr, pAddr, sizeof(addr));
    // Address 0 stands for "the name follows" in the requests.
    if (addr.sin_addr.s_addr == 0) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    // A name left here would win over the address in TargetText.
    m_strTargetHost.Empty();
    m_nTargetAddress = addr.sin_addr.s_addr;
    // The port stays in network byte order, because the SOCKS requests copy its two bytes as they
    // are; port 8080 is 1F 90.
    m_nTargetPort = addr.sin_port;
    return ConnectToProxy();
}

BOOL CProxySocket::ConnectToProxy()
{
    // Must precede the next lines, as it sets m_nOperation back to OPERATION_NONE.
    ClearHandshake();
    m_nError = PROXY_ERROR_NONE;
    m_nOperation = OPERATION_CONNECT;
    if (CAsyncSocket::Connect(m_strProxyHost, m_nProxyPort) || WSAGetLastError() == WSAEWOULDBLOCK) return TRUE;
    // Kept across the cleanup, so that the caller reads the connect's own error.
    int nError = WSAGetLastError();
    ClearHandshake();
    m_nError = PROXY_ERROR_CONNECT;
    WSASetLastError(nError);
    return FALSE;
}

int CProxySocket::Send(const void* pBuf, int nLength, int nFlags)
{
    m_nError = PROXY_ERROR_NONE;
    // Bytes sent now would reach the proxy in the middle of its handshake. The caller is told to
    // wait, and the OnSend from Complete tells it to try again.
    if (IsHandshaking()) {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    return CAsyncSocket::Send(pBuf, nLength, nFlags);
}

int CProxySocket::Receive(void* pBuf, int nLength, int nFlags)
{
    m_nError = PROXY_ERROR_NONE;
    // What arrives now is the proxy's reply. The handshake's own reads call CAsyncSocket::Receive
    // directly and so pass this check by.
    if (IsHandshaking()) {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    return CAsyncSocket::Receive(pBuf, nLength, nFlags);
}

void CProxySocket::Close()
{
    ClearHandshake();
    CAsyncSocket::Close();
}

SOCKET CProxySocket::Detach()
{
    ClearHandshake();
    return CAsyncSocket::Detach();
}

void CProxySocket::ClearHandshake()
{
    m_nOperation = OPERATION_NONE;
    m_nStep = 0;
    m_strHttpReply.clear();
    m_strHttpReply.shrink_to_fit();
    // Swapping with an empty vector frees the memory, which clear() alone would not do.
    std::vector<BYTE>().swap(m_reply);
    m_nReplyExpected = 0;
    m_nReplyRead = 0;
}

void CProxySocket::BeginReply(int nStep)
{
    // Called after a request has gone out: the step names the reply due next. The read count must
    // restart at 0, or ReadReply would take the previous reply's bytes for part of the new one.
    m_nStep = nStep;
    m_reply.clear();
    m_nReplyExpected = 0;
    m_nReplyRead = 0;
    m_strHttpReply.clear();
}

void CProxySocket::Fail(int nError)
{
    // Read before Close, which clears m_nOperation.
    int nOperation = m_nOperation ? m_nOperation : OPERATION_CONNECT;
    m_nError = nError;
    Close();
    if (nError == PROXY_ERROR_UNRESOLVED) WSASetLastError(WSAEINVAL);
    // The handler finds the socket closed and m_nError set.
    OnHandshakeFailed(nOperation);
}

void CProxySocket::Complete()
{
    // Nothing may wait beyond the reply: a proxy that sent more lied about its reply, or the tunnel is gone.
    char c;
    // Peeking leaves the byte in the queue. A result of 1 means extra data and 0 a closed
    // connection; only WSAEWOULDBLOCK means open and empty.
    int n = CAsyncSocket::Receive(&c, 1, winsock::MSG_PEEK);
    if (n >= 0 || WSAGetLastError() != WSAEWOULDBLOCK) {
        Fail(PROXY_ERROR_REFUSED);
        return;
    }
    // Must come before OnSend, or a Send made from that handler would still be refused.
    ClearHandshake();
    OnSend(0);
}

void CProxySocket::OnHandshakeFailed(int) {}

void CProxySocket::OnConnect(int nErrorCode)
{
    if (nErrorCode != 0) {
        Fail(PROXY_ERROR_CONNECT);
        WSASetLastError(nErrorCode);
        return;
    }
    // Step 0 means no request has gone out yet, so a repeated notification cannot send the first
    // one twice.
    if (m_nOperation == OPERATION_CONNECT && m_nStep == 0) SendFirstRequest();
}

void CProxySocket::OnClose(int nErrorCode)
{
    if (!IsHandshaking()) {
        CAsyncSocket::OnClose(nErrorCode);
        return;
    }
    // A SOCKS5 proxy that closes while its answer to the password is due is taken to have rejected
    // the credentials.
    Fail(m_nProxyType == PROXY_SOCKS5 && m_nStep == STEP_AUTH ? PROXY_ERROR_AUTH : PROXY_ERROR_REFUSED);
}

BOOL CProxySocket::SendWhole(const void* pBytes, size_t nLength)
{
    // A partial send counts as failure, since no remainder is kept to be sent later.
    return CAsyncSocket::Send(pBytes, static_cast<int>(nLength)) == static_cast<int>(nLength);
}

std::string CProxySocket::TargetText() const
{
    // The name goes first: when it is set, the address is 0.
    if (!m_strTargetHost.IsEmpty()) return m_strTargetHost.GetStdString();
    IN_ADDR a{m_nTargetAddress};
    return winsock::inet_ntoa(a);
}

BOOL CProxySocket::BuildHttpRequest(std::string& strRequest) const
{
    // The port becomes decimal text here, so it is turned to host order: bytes 1F 90 give "8080".
    const std::string strTarget = TargetText() + ":" + std::to_string(winsock::ntohs(m_nTargetPort));
    strRequest = "CONNECT " + strTarget + " HTTP/1.1\r\nHost: " + strTarget + "\r\n";
    if (m_bUseCredentials) {
        // The credentials are for the proxy alone: the header meant for the target server stays out.
        const std::string strPair = m_strUser.GetStdString() + ":" + m_strPassword.GetStdString();
        CString strEncoded;
        if (!CBase64Coder().Encode(strPair.data(), strPair.size(), strEncoded)) return FALSE;
        strRequest += "Proxy-Authorization: Basic " + strEncoded.GetStdString() + "\r\n";
    }
    strRequest += "\r\n";
    return TRUE;
}

void CProxySocket::SendFirstRequest()
{
    std::vector<BYTE> request;
    std::string strHttp;
    switch (m_nProxyType) {
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A: {
        request = {SOCKS4_VERSION, SOCKS_CONNECT};
        // SOCKS4 puts the port before the address; SOCKS5 puts it last.
        AppendBytes(request, &m_nTargetPort, 2);
        // Connect turns down an unresolved name for PROXY_SOCKS4, so the name branch serves
        // PROXY_SOCKS4A.
        if (m_nTargetAddress != 0) {
            AppendBytes(request, &m_nTargetAddress, 4);
            request.push_back(0); // empty user id
        } else {
            // 0.0.0.1: an address no host has, telling the proxy that the name follows the user id.
            request.insert(request.end(), {0, 0, 0, 1, 0});
            // The + 1 sends the terminating NUL, which ends the name for the proxy.
            AppendBytes(request, m_strTargetHost.GetString(), static_cast<size_t>(m_strTargetHost.GetLength()) + 1);
        }
        break;
    }
    case PROXY_SOCKS5:
        // The second byte counts the methods that follow. With credentials both methods are
        // offered and the proxy chooses, so the password may never be sent.
        if (m_bUseCredentials)
            request = {SOCKS5_VERSION, 2, SOCKS5_METHOD_NONE, SOCKS5_METHOD_PASSWORD};
        else
            request = {SOCKS5_VERSION, 1, SOCKS5_METHOD_NONE};
        break;
    case PROXY_HTTP:
        if (!BuildHttpRequest(strHttp)) {
            Fail(PROXY_ERROR_REFUSED);
            return;
        }
        AppendBytes(request, strHttp.data(), strHttp.size());
        break;
    default:
        Fail(PROXY_ERROR_REFUSED);
        return;
    }
    if (!SendWhole(request.data(), request.size())) {
        Fail(PROXY_ERROR_REFUSED);
        return;
    }
    // Only after the send, because OnReceive treats data at step 0 as a protocol error.
    BeginReply(m_nProxyType == PROXY_SOCKS5 ? STEP_METHOD : 1);
}

BOOL CProxySocket::SendSocks5Credentials()
{
    const size_t nUser = static_cast<size_t>(m_strUser.GetLength());
    const size_t nPassword = static_cast<size_t>(m_strPassword.GetLength());
    // Each length travels in one byte: 300 would be cut to 44 and the proxy would misread the
    // rest.
    if (nUser > 255 || nPassword > 255) return FALSE;
    std::vector<BYTE> request = {SOCKS5_AUTH_VERSION, static_cast<BYTE>(nUser)};
    AppendBytes(request, m_strUser.GetString(), nUser);
    request.push_back(static_cast<BYTE>(nPassword));
    AppendBytes(request, m_strPassword.GetString(), nPassword);
    return SendWhole(request.data(), request.size());
}

BOOL CProxySocket::SendSocks5Connect()
{
    std::vector<BYTE> request = {SOCKS5_VERSION, SOCKS_CONNECT, 0};
    if (m_nTargetAddress != 0) {
        request.push_back(SOCKS5_ADDRESS_IPV4);
        AppendBytes(request, &m_nTargetAddress, 4);
    } else {
        request.push_back(SOCKS5_ADDRESS_NAME);
        // The length byte delimits the name, so no NUL is sent, unlike in the SOCKS4A request.
        request.push_back(static_cast<BYTE>(m_strTargetHost.GetLength()));
        AppendBytes(request, m_strTargetHost.GetString(), static_cast<size_t>(m_strTargetHost.GetLength()));
    }
    AppendBytes(request, &m_nTargetPort, 2);
    return SendWhole(request.data(), request.size());
}

void CProxySocket::OnReceive(int nErrorCode)
{
    if (!IsHandshaking()) {
        CAsyncSocket::OnReceive(nErrorCode);
        return;
    }
    if (nErrorCode != 0 || m_nStep == 0) {
        // Nothing was asked yet: a proxy that speaks first is not following the protocol.
        Fail(PROXY_ERROR_REFUSED);
        return;
    }
    // One notification may cover several replies. ReadStep answers TRUE when another request was
    // sent and its reply may already be waiting, and FALSE when data is lacking or the handshake
    // is over.
    while (IsHandshaking() && ReadStep()) {
    }
}

// nLength is the reply's total length from its first byte, not the number of bytes still to come.
// m_nReplyRead survives a Pending result, so the next notification resumes where this one stopped.
// After Failed the buffer is gone, and callers return without touching m_reply.
CProxySocket::Read CProxySocket::ReadReply(size_t nLength, int nFailError)
{
    // Grows only, so bytes read by an earlier call keep their place.
    if (m_reply.size() < nLength) m_reply.resize(nLength);
    m_nReplyExpected = nLength;
    while (m_nReplyRead < nLength) {
        int n = CAsyncSocket::Receive(m_reply.data() + m_nReplyRead, static_cast<int>(nLength - m_nReplyRead));
        if (n > 0) {
            m_nReplyRead += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return Read::Pending;
        // An error, or the proxy closed before its reply was whole.
        Fail(nFailError);
        return Read::Failed;
    }
    return Read::Done;
}

// Reads single bytes, so that nothing after the blank line is taken and Complete can still see it.
// The text gathers in m_strHttpReply across notifications. FALSE is the answer in every case, as
// no further step follows.
BOOL CProxySocket::ReadHttpReply()
{
    for (;;) {
        char c;
        int n = CAsyncSocket::Receive(&c, 1);
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return FALSE;
        // The limit bounds what a proxy that never ends its headers can make this socket store.
        if (n <= 0 || m_strHttpReply.size() >= HTTP_REPLY_LIMIT) {
            Fail(PROXY_ERROR_REFUSED);
            return FALSE;
        }
        m_strHttpReply += c;
        const std::string& s = m_strHttpReply;
        static constexpr char PREFIX[] = "HTTP/";
        const size_t nPrefix = sizeof(PREFIX) - 1;
        // Compares as many characters as have come, up to five: after "HT" only two. A reply of
        // another kind thus fails at its first wrong byte.
        if (s.compare(0, std::min(s.size(), nPrefix), PREFIX, std::min(s.size(), nPrefix)) != 0) {
            Fail(PROXY_ERROR_REFUSED);
            return FALSE;
        }
        // The status line is judged once it is whole: its code must be 2xx.
        if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0 && s.find("\r\n") == s.size() - 2) {
            // In "HTTP/1.1 200 OK" the blank is at index 8 and the code begins at index 9. The
            // middle test turns down a line with nothing after its first blank.
            size_t nBlank = s.find(' ');
            if (nBlank == std::string::npos || nBlank + 1 >= s.size() - 2 || s[nBlank + 1] != '2') {
                Fail(PROXY_ERROR_REFUSED);
                return FALSE;
            }
        }
        if (s.size() >= 4 && s.compare(s.size() - 4, 4, "\r\n\r\n") == 0) {
            Complete();
            return FALSE;
        }
    }
}

BOOL CProxySocket::ReadStep()
{
    switch (m_nProxyType) {
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A:
        if (ReadReply(SOCKS4_REPLY_LENGTH, PROXY_ERROR_REFUSED) != Read::Done) return FALSE;
        // The reply's first byte is 0, not the version sent in the request.
        if (m_reply[0] != 0 || m_reply[1] != SOCKS4_GRANTED)
            Fail(PROXY_ERROR_REFUSED);
        else
            Complete();
        return FALSE;
    case PROXY_HTTP:
        return ReadHttpReply();
    case PROXY_SOCKS5:
        break;
    default:
        Fail(PROXY_ERROR_REFUSED);
        return FALSE;
    }

    if (m_nStep == STEP_METHOD) {
        if (ReadReply(2, PROXY_ERROR_REFUSED) != Read::Done) return FALSE;
        const BYTE nMethod = m_reply[1];
        if (m_reply[0] != SOCKS5_VERSION || nMethod == SOCKS5_NO_METHOD) {
            Fail(PROXY_ERROR_NO_METHOD);
        } else if (nMethod == SOCKS5_METHOD_NONE) {
            if (!SendSocks5Connect())
                Fail(PROXY_ERROR_REFUSED);
            else
                BeginReply(STEP_CONNECT);
        } else if (nMethod == SOCKS5_METHOD_PASSWORD) {
            // The proxy asks for a password although none was offered; the separate error lets the
            // caller tell that credentials are needed.
            if (!m_bUseCredentials)
                Fail(PROXY_ERROR_NEED_AUTH);
            else if (!SendSocks5Credentials())
                Fail(PROXY_ERROR_REFUSED);
            else
                BeginReply(STEP_AUTH);
        } else {
            Fail(PROXY_ERROR_BAD_METHOD);
        }
        // FALSE after a Fail, whose Close ended the handshake; TRUE after BeginReply, so that
        // OnReceive goes on with the next step.
        return IsHandshaking();
    }
    if (m_nStep == STEP_AUTH) {
        // A connection lost during this read counts as rejected credentials, as it does in
        // OnClose.
        if (ReadReply(2, PROXY_ERROR_AUTH) != Read::Done) return FALSE;
        if (m_reply[1] != 0)
            Fail(PROXY_ERROR_AUTH);
        else if (!SendSocks5Connect())
            Fail(PROXY_ERROR_REFUSED);
        else
            BeginReply(STEP_CONNECT);
        return IsHandshaking();
    }
    if (m_nStep == STEP_CONNECT) {
        // Five bytes reach the address type and, for a name, its length byte. The shortest whole
        // reply handled below has 7 bytes, so this never reads past the end.
        if (ReadReply(SOCKS5_REPLY_HEAD, PROXY_ERROR_REFUSED) != Read::Done) return FALSE;
        if (m_reply[0] != SOCKS5_VERSION || m_reply[1] != 0) {
            Fail(PROXY_ERROR_REFUSED);
            return FALSE;
        }
        // Version, status, reserved, address type, the bound address, the port.
        size_t nLength = 0;
        switch (m_reply[3]) {
        case SOCKS5_ADDRESS_IPV4:
            nLength = 4 + 4 + 2;
            break;
        case SOCKS5_ADDRESS_NAME:
            // A name of 11 bytes gives 4 + 1 + 11 + 2 = 18.
            nLength = 4 + 1 + m_reply[4] + 2;
            break;
        case SOCKS5_ADDRESS_IPV6:
            nLength = 4 + 16 + 2;
            break;
        default:
            Fail(PROXY_ERROR_REFUSED);
            return FALSE;
        }
        // Only the rest is read: for an IPv4 reply of 10 bytes, 5 are already here. The bound
        // address is not used, but it must be taken off the socket, since Complete fails if a byte
        // is left.
        if (ReadReply(nLength, PROXY_ERROR_REFUSED) != Read::Done) return FALSE;
        Complete();
        return FALSE;
    }
    Fail(PROXY_ERROR_REFUSED);
    return FALSE;
}
