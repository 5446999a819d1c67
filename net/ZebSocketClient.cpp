#include "net/ZebSocketClient.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "net/CodecStageHeader.h"
#include "net/SocketSession.h"
#include "net/ZebPacketCodec.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/window/Cursor.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

namespace {

std::atomic<LONG> g_nConnectionCounter{0};

void DeletePostedPacket(UINT, WPARAM wParam, LPARAM lParam)
{
    FreeNetPacket(reinterpret_cast<NetPacketHead*>(wParam), reinterpret_cast<NetMessage*>(lParam));
}

std::string SessionKey(LPCSTR pszHost, UINT nPort)
{
    return std::string(pszHost ? pszHost : "") + ":" + std::to_string(nPort);
}

} // namespace

// The response side of a session: the waiting request and the socket thread meet here.
class CZebSocketClient::Session : public SocketSession {
public:
    Session(DWORD dwSocket, DWORD dwConnectionId) : SocketSession(dwSocket, dwConnectionId)
    {
        m_hResponseEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        InitializeCriticalSection(&m_responseLock);
    }
    ~Session() override
    {
        CloseHandle(m_hResponseEvent);
        DeleteCriticalSection(&m_responseLock);
    }

    HANDLE m_hResponseEvent;
    CRITICAL_SECTION m_responseLock;
    std::unique_ptr<NetMessage> m_pResponse;
    DWORD m_dwResponseSequence = 0;
};

void FreeNetPacket(NetPacketHead* pHead, NetMessage* pMessage)
{
    delete pHead;
    delete pMessage;
}

BOOL RegisterZebSocketWindowClass()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(6));
    wc.lpszClassName = ZEB_SOCKET_WINDOW_CLASS;
    return RegisterClass(&wc);
}

BOOL UnregisterZebSocketWindowClass()
{
    return UnregisterClass(ZEB_SOCKET_WINDOW_CLASS, GetModuleHandle(nullptr));
}

CZebSocketClient::CZebSocketClient(const BYTE* pCodecKey, DWORD nKeyBits, DWORD dwCipherFlags, DWORD dwCompressFlags,
                                   BOOL bAlwaysCrc, DWORD nChunkLimit)
    : m_pCodecKey(pCodecKey), m_nKeyBits(nKeyBits), m_dwCipherFlags(dwCipherFlags), m_dwCompressFlags(dwCompressFlags),
      m_bAlwaysCrc(bAlwaysCrc), m_nChunkLimit(nChunkLimit)
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterPostedRecordDeleter(UM_NET_PACKET, DeletePostedPacket); });
    if (m_nChunkLimit == 0 || m_nChunkLimit > FRAGMENT_CHUNK_LIMIT) m_nChunkLimit = FRAGMENT_CHUNK_LIMIT;
    InitializeCriticalSection(&m_sessionsLock);
    // The events live as long as the client, so that a request still leaving never waits on a closed one.
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hReadyEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hReadingBack = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

int CZebSocketClient::StopDescriptor() const
{
    // Made with the first request that waits, which polls it beside the socket (a client that never sends makes none).
    return platform::GetEventDescriptor(m_hStopEvent);
}

CZebSocketClient::~CZebSocketClient()
{
    Close();
    CloseHandle(m_hStopEvent);
    CloseHandle(m_hReadyEvent);
    CloseHandle(m_hReadingBack);
    DeleteCriticalSection(&m_sessionsLock);
}

void CZebSocketClient::Log(const char* pszLine) const
{
    if (m_log) m_log(pszLine);
}

BOOL CZebSocketClient::SetCodecParams(const BYTE* pKey, DWORD nKeyBits, DWORD dwCipherFlags, DWORD dwCompressFlags)
{
    m_pCodecKey = pKey;
    m_nKeyBits = nKeyBits;
    m_dwCipherFlags = dwCipherFlags;
    m_dwCompressFlags = dwCompressFlags;
    return TRUE;
}

BOOL CZebSocketClient::ResolveAddress(LPCSTR pszHost, UINT nPort, SOCKADDR_IN& addr)
{
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = winsock::AF_INET;
    addr.sin_port = winsock::htons(static_cast<USHORT>(nPort));
    if (!pszHost || !*pszHost) {
        addr.sin_addr.s_addr = winsock::htonl(winsock::INADDR_ANY);
        return TRUE;
    }
    ULONG a = winsock::inet_addr(pszHost);
    if (a == winsock::INADDR_NONE) {
        HOSTENT* pHost = winsock::gethostbyname(pszHost);
        if (!pHost || !pHost->h_addr_list || !pHost->h_addr_list[0]) {
            WSASetLastError(WSAEINVAL);
            return FALSE;
        }
        std::memcpy(&a, pHost->h_addr_list[0], 4);
    }
    addr.sin_addr.s_addr = a;
    return TRUE;
}

SOCKET CZebSocketClient::CreateSocket()
{
    return winsock::socket(winsock::AF_INET, winsock::SOCK_STREAM, winsock::IPPROTO_TCP);
}

BOOL CZebSocketClient::Connect(LPCSTR pszHost, UINT nPort, UINT nTimeoutSeconds, HWND hNotifyWnd,
                               DWORD dwNotifyThreadId, BOOL bWaitPeerFirst, const void* pGreeting,
                               DWORD nGreetingLength, DWORD dwWaitMs, DWORD)
{
    Close();
    SOCKET s = CreateSocket();
    if (s == INVALID_SOCKET) return FALSE;
    return Create(s, hNotifyWnd, dwNotifyThreadId, bWaitPeerFirst, pGreeting, nGreetingLength, dwWaitMs, pszHost, nPort,
                  nTimeoutSeconds, FALSE);
}

BOOL CZebSocketClient::Attach(SOCKET hSocket, HWND hNotifyWnd, DWORD dwNotifyThreadId, BOOL bWaitPeerFirst,
                              const void* pGreeting, DWORD nGreetingLength, DWORD dwWaitMs, LPCSTR pszHost, UINT nPort,
                              UINT nTimeoutSeconds)
{
    Close();
    if (hSocket == INVALID_SOCKET || hSocket == 0) return FALSE;
    return Create(hSocket, hNotifyWnd, dwNotifyThreadId, bWaitPeerFirst, pGreeting, nGreetingLength, dwWaitMs, pszHost,
                  nPort, nTimeoutSeconds, TRUE);
}

BOOL CZebSocketClient::Create(SOCKET hSocket, HWND hNotifyWnd, DWORD dwNotifyThreadId, BOOL bWaitPeerFirst,
                              const void* pGreeting, DWORD nGreetingLength, DWORD dwWaitMs, LPCSTR pszHost, UINT nPort,
                              UINT nTimeoutSeconds, BOOL bSkipConnect)
{
    // A receiver given both a window and a thread would free one pair twice: the window gets its own copy.
    m_hNotifyWnd = hNotifyWnd;
    m_dwNotifyThreadId = dwNotifyThreadId;
    m_bWaitPeerFirst = bWaitPeerFirst;
    ResetEvent(m_hStopEvent);
    m_bStopping = false;
    ResetEvent(m_hReadyEvent);
    m_hSocket = hSocket;
    m_nConnectionId = ++g_nConnectionCounter;

    if ((m_dwCipherFlags & CODEC_FLAG_AES) && !m_pCodecKey) {
        Log("connect refused: the packet key is not set");
        Close();
        return FALSE;
    }
    if (!ConnectSocket(pszHost, nPort, nTimeoutSeconds, bSkipConnect)) {
        Close();
        return FALSE;
    }
    // A socket handed over after a proxy handshake may be non-blocking; the greeting goes out blocking.
    ULONG blocking = 0;
    if (bSkipConnect && ioctlsocket(m_hSocket.load(), FIONBIO, &blocking) != 0) {
        Close();
        return FALSE;
    }
    SetNoDelay();
    AddSession(pszHost, nPort);
    if (!bWaitPeerFirst && pGreeting && nGreetingLength && !SendRaw(pGreeting, nGreetingLength)) {
        Close();
        return FALSE;
    }
    // From here the socket thread reads what is there and a sender never blocks inside send.
    ULONG nonBlocking = 1;
    if (ioctlsocket(m_hSocket.load(), FIONBIO, &nonBlocking) != 0) {
        Close();
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(m_readLock);
        m_eReadEnd = ReadEnd::Open;
        m_bRequesterReads = false;
        m_bWatcherWaits = false;
    }
    if (!m_readWatch.Open(m_hSocket.load())) {
        Close();
        return FALSE;
    }
    DWORD dwThreadId = 0;
    m_hThread = CreateThread(nullptr, 0, SocketThreadEntry, this, 0, &dwThreadId);
    m_dwThreadId = dwThreadId;
    if (!m_hThread || !WaitThreadReady()) {
        Close();
        return FALSE;
    }
    if (bWaitPeerFirst) return WaitSession(dwWaitMs);
    return TRUE;
}

BOOL CZebSocketClient::ConnectSocket(LPCSTR pszHost, UINT nPort, UINT nTimeoutSeconds, BOOL bSkipConnect)
{
    if (bSkipConnect) return TRUE;
    SOCKADDR_IN addr;
    if (!ResolveAddress(pszHost, nPort, addr)) return FALSE;
    SOCKET s = m_hSocket.load();
    // Connect without blocking so that the time-out bounds it; a failed connect is not "writable".
    ULONG nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return FALSE;
    if (winsock::connect(s, reinterpret_cast<SOCKADDR*>(&addr), sizeof(addr)) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) return FALSE;
        winsock::fd_set writable{1, {s}}, failed{1, {s}};
        winsock::timeval tv{static_cast<LONG>(nTimeoutSeconds), 0};
        int n = winsock::select(0, nullptr, &writable, &failed, &tv);
        if (n <= 0 || writable.fd_count != 1) {
            if (n == 0) WSASetLastError(WSAETIMEDOUT);
            return FALSE;
        }
        int nError = 0, nLength = sizeof(nError);
        if (winsock::getsockopt(s, winsock::SOL_SOCKET, winsock::SO_ERROR, reinterpret_cast<char*>(&nError),
                                &nLength) != 0 ||
            nError != 0) {
            WSASetLastError(nError ? nError : WSAECONNREFUSED);
            return FALSE;
        }
    }
    nonBlocking = 0;
    return ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

void CZebSocketClient::SetNoDelay()
{
    // Requests are small and each waits for its reply: nothing is gained by holding one back for more bytes.
    int one = 1;
    winsock::setsockopt(m_hSocket.load(), winsock::IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
                        sizeof(one));
}

BOOL CZebSocketClient::BindSocket(LPCSTR pszHost, UINT nPort)
{
    SOCKADDR_IN addr;
    if (!ResolveAddress(pszHost, nPort, addr)) return FALSE;
    return winsock::bind(m_hSocket.load(), reinterpret_cast<SOCKADDR*>(&addr), sizeof(addr)) == 0;
}

CZebSocketClient::SessionPtr CZebSocketClient::AddSession(LPCSTR pszHost, UINT nPort)
{
    auto pSession = std::make_shared<Session>(m_hSocket.load(), static_cast<DWORD>(m_nConnectionId.load()));
    platform::CriticalSectionLock lock(m_sessionsLock);
    m_sessions[SessionKey(pszHost, nPort)] = pSession;
    return pSession;
}

CZebSocketClient::SessionPtr CZebSocketClient::FindSession(LPCSTR pszHost, UINT nPort)
{
    platform::CriticalSectionLock lock(m_sessionsLock);
    auto it = m_sessions.find(SessionKey(pszHost, nPort));
    return it == m_sessions.end() ? nullptr : it->second;
}

CZebSocketClient::SessionPtr CZebSocketClient::FirstSession()
{
    platform::CriticalSectionLock lock(m_sessionsLock);
    return m_sessions.empty() ? nullptr : m_sessions.begin()->second;
}

std::shared_ptr<SocketSession> CZebSocketClient::FirstSocketSession()
{
    return FirstSession();
}

void CZebSocketClient::MarkSessionsClosing()
{
    platform::CriticalSectionLock lock(m_sessionsLock);
    for (auto& [key, pSession] : m_sessions)
        ++pSession->m_nClosing;
}

void CZebSocketClient::FreeSessions()
{
    std::map<std::string, SessionPtr> sessions;
    {
        platform::CriticalSectionLock lock(m_sessionsLock);
        sessions.swap(m_sessions);
    }
}

BOOL CZebSocketClient::WaitThreadReady()
{
    // The thread tells once it has its queue; a thread that ended will never tell, and a close ends the wait as
    // well.
    const HANDLE handles[3] = {m_hReadyEvent, m_hThread, m_hStopEvent};
    return WaitForMultipleObjects(3, handles, FALSE, 5000) == WAIT_OBJECT_0;
}

DWORD CZebSocketClient::SocketThreadEntry(LPVOID pParam)
{
    static_cast<CZebSocketClient*>(pParam)->SocketThreadProc();
    return 0;
}

// The socket thread: waits on its socket and its queue in one poll, reads, reassembles, decodes and delivers.
// While a request waits for its reply, that request reads the socket instead (ReadTurn).
void CZebSocketClient::SocketThreadProc()
{
    MSG msg;
    // The queue first, and the thread ready with it: its window waits for the display's first answers (a
    // top-level window asks for the work area), which a start's connection need not wait for. Until the window is
    // there, a close reaches the thread through its queue.
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(m_hReadyEvent);
    HWND hWnd = CreateWindow(ZEB_SOCKET_WINDOW_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             GetModuleHandle(nullptr), nullptr);
    m_hSocketWnd = hWnd;
    for (;;) {
        // A close that came before the window could take its WM_QUIT is seen here.
        bool bQuit = WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0;
        while (!bQuit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                bQuit = true;
            else if (msg.message == UM_SOCKET_PING)
                SetEvent(m_hReadyEvent);
            else
                DispatchMessage(&msg);
        }
        if (bQuit) break;
        if (m_readWatch.MsgWait(INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) continue;
        if (ReadTurn(FALSE) == Turn::Lent) WaitReadingBack();
    }
    m_hSocketWnd = nullptr;
    if (hWnd) DestroyWindow(hWnd);
}

CZebSocketClient::Turn CZebSocketClient::ReadTurn(BOOL bRequester)
{
    std::lock_guard<std::mutex> lock(m_readLock);
    // The socket thread may have been woken just before a request took the socket over: the request reads.
    if (!bRequester && m_bRequesterReads) return Turn::Lent;
    if (m_eReadEnd != ReadEnd::Open) return Turn::Ended;
    if (!OnReadable()) OnSocketError();
    if (m_eReadEnd == ReadEnd::Open) return Turn::Read;
    // The peer's close or a failed socket is told once; nothing more will be read.
    if (m_eReadEnd == ReadEnd::Closed)
        OnSocketClosed();
    else
        OnSocketError();
    m_readWatch.Stop();
    return Turn::Ended;
}

void CZebSocketClient::WaitReadingBack()
{
    {
        std::lock_guard<std::mutex> lock(m_readLock);
        if (!m_bRequesterReads) return;
        ResetEvent(m_hReadingBack);
        m_bWatcherWaits = true;
    }
    // A hang-up the lent watch still tells of would wake the thread again and again: it waits for the socket to
    // come back, or for its messages.
    MsgWaitForMultipleObjects(1, &m_hReadingBack, FALSE, INFINITE, QS_ALLINPUT);
    std::lock_guard<std::mutex> lock(m_readLock);
    m_bWatcherWaits = false;
}

BOOL CZebSocketClient::TakeReading()
{
    std::lock_guard<std::mutex> lock(m_readLock);
    // One request reads at a time; another one waiting meanwhile is woken by the response event.
    if (m_bRequesterReads || m_eReadEnd != ReadEnd::Open) return FALSE;
    m_bRequesterReads = true;
    m_readWatch.Enable(FALSE);
    return TRUE;
}

void CZebSocketClient::GiveBackReading()
{
    std::lock_guard<std::mutex> lock(m_readLock);
    m_bRequesterReads = false;
    // What came behind the reply wakes the socket thread at once.
    if (m_eReadEnd == ReadEnd::Open) m_readWatch.Enable(TRUE);
    if (m_bWatcherWaits) SetEvent(m_hReadingBack);
}

int CZebSocketClient::RecvSocket(char* pBuffer, int nLength)
{
    return winsock::recv(m_hSocket.load(), pBuffer, nLength, 0);
}

int CZebSocketClient::SendSocket(const char* pBuffer, int nLength)
{
    return winsock::send(m_hSocket.load(), pBuffer, nLength, 0);
}

BOOL CZebSocketClient::OnRawData(Session&, const BYTE*, DWORD)
{
    return FALSE;
}

BOOL CZebSocketClient::ReceiveAll(std::vector<SessionPtr>& touched)
{
    // At most one turn's worth: what is left wakes the next poll, and between turns the thread sees its
    // messages, WM_QUIT among them, however fast the peer sends. A block that comes back short has emptied the
    // socket: asking again would only hear that it would block.
    // The block is the client's own, kept from read to read: a fresh one for every read would be allocated
    // and cleared for nothing.
    std::vector<char>& block = m_recvBlock;
    if (block.size() != GetRecvBlockSize()) block.assign(GetRecvBlockSize(), 0);
    for (DWORD nTurn = 0; nTurn < GetRecvTurnLimit();) {
        if (m_bStopping.load()) break;
        int n = RecvSocket(block.data(), static_cast<int>(block.size()));
        if (n == 0) m_eReadEnd = ReadEnd::Closed;
        if (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK && WSAGetLastError() != WSAEINTR)
            m_eReadEnd = ReadEnd::Failed;
        if (n <= 0) break;
        nTurn += static_cast<DWORD>(n);
        m_nBytesReceived += static_cast<DWORD>(n);
        SessionPtr pSession = FirstSession();
        if (!pSession) continue;
        const BYTE* p = reinterpret_cast<const BYTE*>(block.data());
        if (!OnRawData(*pSession, p, static_cast<DWORD>(n)))
            pSession->GetReceiveBuffer().Append(p, static_cast<size_t>(n));
        if (std::find(touched.begin(), touched.end(), pSession) == touched.end()) touched.push_back(pSession);
        if (static_cast<size_t>(n) < block.size()) break;
    }
    return TRUE;
}

BOOL CZebSocketClient::OnFirstRead(Session& session)
{
    if (!m_bWaitPeerFirst) return FALSE;
    session.GetReceiveBuffer().Reset();
    SetEvent(session.m_hResponseEvent);
    return TRUE;
}

BOOL CZebSocketClient::WaitSession(DWORD dwWaitMs)
{
    SessionPtr pSession = FirstSession();
    if (!pSession) return FALSE;
    if (WaitForSingleObject(pSession->m_hResponseEvent, dwWaitMs) != WAIT_OBJECT_0) return FALSE;
    ResetEvent(pSession->m_hResponseEvent);
    return TRUE;
}

BOOL CZebSocketClient::OnReadable()
{
    DWORD nEvent = ++m_nReadEvents;
    std::vector<SessionPtr> touched;
    ReceiveAll(touched);
    for (SessionPtr& pSession : touched) {
        if (nEvent == 1 && OnFirstRead(*pSession)) continue;
        std::vector<AssembledMessage> done;
        BOOL bOk = pSession->ProcessReceived(done);
        for (AssembledMessage& m : done) {
            if (m.dwType == FRAGMENT_TYPE_RESPONSE)
                DeliverResponse(*pSession, m);
            else
                DeliverNotification(*pSession, m);
        }
        if (!bOk) return FALSE;
    }
    return TRUE;
}

void CZebSocketClient::PostPacket(NetPacketHead* pHead, NetMessage* pMessage)
{
    if (m_hNotifyWnd && m_dwNotifyThreadId) {
        NetPacketHead* pHeadCopy = new NetPacketHead(*pHead);
        NetMessage* pMessageCopy = pMessage->Clone();
        if (!pMessageCopy || !PostMessage(m_hNotifyWnd, UM_NET_PACKET, reinterpret_cast<WPARAM>(pHeadCopy),
                                          reinterpret_cast<LPARAM>(pMessageCopy)))
            FreeNetPacket(pHeadCopy, pMessageCopy);
    } else if (m_hNotifyWnd) {
        if (!PostMessage(m_hNotifyWnd, UM_NET_PACKET, reinterpret_cast<WPARAM>(pHead),
                         reinterpret_cast<LPARAM>(pMessage)))
            FreeNetPacket(pHead, pMessage);
        return;
    }
    if (m_dwNotifyThreadId) {
        if (!PostThreadMessage(m_dwNotifyThreadId, UM_NET_PACKET, reinterpret_cast<WPARAM>(pHead),
                               reinterpret_cast<LPARAM>(pMessage)))
            FreeNetPacket(pHead, pMessage);
        return;
    }
    FreeNetPacket(pHead, pMessage);
}

void CZebSocketClient::DeliverNotification(Session&, AssembledMessage& message)
{
    m_receiveCodec.SetParams(m_pCodecKey, m_nKeyBits, m_dwCipherFlags, m_dwCompressFlags);
    NetPacketHead head{};
    std::unique_ptr<NetMessage> pMessage;
    if (!CZebFraming::DecodeMessage(message.buffer.GetData(), message.buffer.GetSize(), m_receiveCodec, head,
                                    pMessage, m_log))
        return;
    if (!m_hNotifyWnd && !m_dwNotifyThreadId) return;
    PostPacket(new NetPacketHead(head), pMessage.release());
}

void CZebSocketClient::DeliverResponse(Session& session, AssembledMessage& message)
{
    m_receiveCodec.SetParams(m_pCodecKey, m_nKeyBits, m_dwCipherFlags, m_dwCompressFlags);
    NetPacketHead head{};
    std::unique_ptr<NetMessage> pMessage;
    // One that does not decode is dropped: its request runs into the time-out.
    if (!CZebFraming::DecodeMessage(message.buffer.GetData(), message.buffer.GetSize(), m_receiveCodec, head,
                                    pMessage, m_log))
        return;
    {
        platform::CriticalSectionLock lock(session.m_responseLock);
        session.m_pResponse = std::move(pMessage);
        session.m_dwResponseSequence = message.dwSequence;
    }
    // Set once the lock is free: the request it wakes takes that lock first.
    SetEvent(session.m_hResponseEvent);
}

void CZebSocketClient::PostLocalMessage(DWORD dwMessageId)
{
    if (!m_hNotifyWnd && !m_dwNotifyThreadId) return;
    NetMessage* pMessage = NetMessage::Create(dwMessageId, nullptr, 0);
    if (!pMessage) return;
    PostPacket(new NetPacketHead{m_hSocket.load(), 0, 0, static_cast<DWORD>(m_nConnectionId.load())}, pMessage);
}

void CZebSocketClient::OnSocketError()
{
    PostLocalMessage(NET_MSG_ERROR);
}

void CZebSocketClient::OnSocketClosed()
{
    PostLocalMessage(NET_MSG_CLOSED);
}

BOOL CZebSocketClient::IsConnected()
{
    SOCKET s = m_hSocket.load();
    if (s == INVALID_SOCKET || s == 0) return FALSE;
    DWORD dwSeconds = 0;
    int nLength = sizeof(dwSeconds);
    if (winsock::getsockopt(s, winsock::SOL_SOCKET, SO_CONNECT_TIME, reinterpret_cast<char*>(&dwSeconds), &nLength) !=
        0)
        return FALSE;
    return dwSeconds != 0xFFFFFFFFu;
}

BOOL CZebSocketClient::SendRaw(const void* pBytes, DWORD nLength)
{
    CZebBuffer unit;
    unit.Append(&nLength, 4);
    unit.Append(pBytes, nLength);
    return SendAll(unit.GetData(), static_cast<DWORD>(unit.GetSize())) == unit.GetSize();
}

DWORD CZebSocketClient::SendAll(const BYTE* pBytes, DWORD nLength)
{
    DWORD nSent = 0;
    while (nSent < nLength) {
        int n = SendSocket(reinterpret_cast<const char*>(pBytes + nSent), static_cast<int>(nLength - nSent));
        if (n > 0) {
            nSent += static_cast<DWORD>(n);
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            // The sender waits for room itself, or for the close.
            long lReady = 0;
            if (platform::WaitForSocketOrDescriptor(m_hSocket.load(), FD_WRITE, StopDescriptor(), 1000, &lReady) ==
                WAIT_OBJECT_0)
                continue;
        }
        break;
    }
    return nSent;
}

BOOL CZebSocketClient::SendFragments(Session& session, const CZebBuffer& framed, LONG nSequence, BOOL bNeedReply,
                                     BOOL bCrc)
{
    if (session.m_nClosing > 0) return FALSE;
    SOCKET s = m_hSocket.load();
    if (s == INVALID_SOCKET || s == 0 || !IsConnected()) return FALSE;
    // The whole message in one send: fragments sent one by one would wait for the peer's delayed ACK. The
    // buffer is the sender's own, under the send lock.
    CZebBuffer& wire = m_sendWire;
    if (!session.BuildWire(framed, FRAGMENT_TYPE_MESSAGE, nSequence, bNeedReply, bCrc, wire)) return FALSE;
    return SendAll(wire.GetData(), static_cast<DWORD>(wire.GetSize())) == wire.GetSize();
}

BOOL CZebSocketClient::SendRequest(NetPacketHead* pHead, NetMessage* pRequest, NetMessage* pResponse, int* pTimedOut,
                                   DWORD dwTimeoutMs, DWORD dwCipherFlags, DWORD dwCompressFlags, BOOL bCrc,
                                   LPCSTR pszHost, UINT nPort)
{
    struct InFlight {
        CZebSocketClient& client;
        explicit InFlight(CZebSocketClient& c) : client(c)
        {
            std::lock_guard<std::mutex> lock(client.m_inFlightLock);
            ++client.m_nRequestsInFlight;
        }
        ~InFlight()
        {
            std::lock_guard<std::mutex> lock(client.m_inFlightLock);
            if (--client.m_nRequestsInFlight == 0) client.m_inFlightDone.notify_all();
        }
    } inFlight(*this);

    if (pTimedOut) *pTimedOut = 0;
    if (!pRequest) return FALSE;
    SessionPtr pSession = FindSession(pszHost, nPort);
    if (!pSession) pSession = FirstSession();
    if (!pSession || pSession->m_nClosing > 0) return FALSE;

    // One request at a time goes from its encoding to its last byte on the socket: two sends at once would
    // mix their bytes on the wire once the socket is full.
    std::unique_lock<std::mutex> sendLock(m_sendLock);
    m_sendCodec.SetParams(m_pCodecKey, m_nKeyBits, dwCipherFlags ? dwCipherFlags : m_dwCipherFlags,
                          dwCompressFlags ? dwCompressFlags : m_dwCompressFlags);
    CZebBuffer& framed = m_sendFramed;
    if (!CZebFraming::EncodeMessage(m_sendCodec, pRequest->GetId(), pRequest->pBody, pRequest->dwBodyLength,
                                    m_nChunkLimit, framed, m_sendPlain))
        return FALSE;

    BOOL bNeedReply = pHead && pHead->dwNeedReply;
    {
        platform::CriticalSectionLock lock(pSession->m_responseLock);
        pSession->m_pResponse.reset();
        ResetEvent(pSession->m_hResponseEvent);
    }
    // A request that waits reads the socket itself while it waits: its reply wakes it straight from the socket,
    // with no thread between them. Without a descriptor for the stop event (the system had none to give) a close
    // could not wake it there: it then waits for the socket thread's delivery.
    const int nStopFd = bNeedReply ? StopDescriptor() : -1;
    const BOOL bReader = bNeedReply && nStopFd >= 0 && TakeReading();
    LONG nSequence = pSession->NextSequence();
    if (pHead) pHead->dwSequence = static_cast<DWORD>(nSequence);
    if (bNeedReply) pSession->BeginResponse(nSequence);
    if (!SendFragments(*pSession, framed, nSequence, bNeedReply, bCrc || m_bAlwaysCrc)) {
        sendLock.unlock();
        if (bNeedReply) pSession->BeginResponse(0);
        if (bReader) GiveBackReading();
        return FALSE;
    }
    sendLock.unlock();
    if (!bNeedReply) return TRUE;

    BOOL bGot = FALSE;
    BOOL bReading = bReader;
    DWORD dwStart = GetTickCount();
    for (;;) {
        DWORD dwElapsed = GetTickCount() - dwStart;
        DWORD dwLeft = dwElapsed >= dwTimeoutMs ? 0 : dwTimeoutMs - dwElapsed;
        if (bReading) {
            long lReady = 0;
            if (platform::WaitForSocketOrDescriptor(m_hSocket.load(), FD_READ, nStopFd, dwLeft, &lReady) !=
                WAIT_OBJECT_0)
                break;
            bReading = ReadTurn(TRUE) != Turn::Ended;
            // This thread delivered whatever came: the stored response tells, with no need to ask the event.
        } else {
            HANDLE handles[2] = {m_hStopEvent, pSession->m_hResponseEvent};
            if (WaitForMultipleObjects(2, handles, FALSE, dwLeft) != WAIT_OBJECT_0 + 1) break;
        }
        if (TakeStoredResponse(*pSession, nSequence, pResponse)) {
            bGot = TRUE;
            break;
        }
    }
    if (bReader) GiveBackReading();
    if (!bGot && pTimedOut) *pTimedOut = 1;
    return bGot;
}

BOOL CZebSocketClient::TakeStoredResponse(Session& session, LONG nSequence, NetMessage* pResponse)
{
    platform::CriticalSectionLock lock(session.m_responseLock);
    if (session.m_pResponse && session.m_dwResponseSequence == static_cast<DWORD>(nSequence)) {
        std::unique_ptr<NetMessage> pGot = std::move(session.m_pResponse);
        if (pResponse) {
            delete[] pResponse->pBody;
            pResponse->header = pGot->header;
            pResponse->dwBodyLength = pGot->dwBodyLength;
            pResponse->pBody = pGot->pBody;
            pGot->pBody = nullptr;
            pGot->dwBodyLength = 0;
        }
        return TRUE;
    }
    // None yet (the event is set again once one is stored, after this lock), or one stored for an earlier
    // request that gave up.
    session.m_pResponse.reset();
    ResetEvent(session.m_hResponseEvent);
    return FALSE;
}

void CZebSocketClient::Close()
{
    m_bStopping = true;
    SetEvent(m_hStopEvent);
    MarkSessionsClosing();
    if (m_hThread) {
        // The thread may not have its queue or window yet: keep asking until it ends.
        while (WaitForSingleObject(m_hThread, 0) != WAIT_OBJECT_0) {
            HWND hWnd = m_hSocketWnd.load();
            if (!(hWnd && PostMessage(hWnd, WM_QUIT, 0, 0))) PostThreadMessage(m_dwThreadId, WM_QUIT, 0, 0);
            if (WaitForSingleObject(m_hThread, 100) == WAIT_OBJECT_0) break;
        }
        CloseHandle(m_hThread);
        m_hThread = nullptr;
        m_dwThreadId = 0;
    }
    // Requests have been woken by the stop event; the socket is closed only after they have left it (the last
    // one to leave tells), or after 3 s.
    {
        std::unique_lock<std::mutex> lock(m_inFlightLock);
        m_inFlightDone.wait_for(lock, std::chrono::seconds(3), [this] { return m_nRequestsInFlight <= 0; });
    }
    m_readWatch.Close();
    SOCKET s = m_hSocket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET) closesocket(s);
    m_nConnectionId = 0;
    m_nBytesReceived = 0;
    m_nReadEvents = 0;
    FreeSessions();
}
