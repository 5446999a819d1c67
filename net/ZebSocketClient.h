#pragma once
// The message client: one TCP connection to the game server, a socket thread with a hidden window that waits on
// the socket and its queue at once and reads what comes, one session per host:port with the framing state, and
// the blocking request path, which reads its own reply off the socket while the socket thread's watch is lent to
// it.
// Notifications are posted as UM_NET_PACKET (wParam NetPacketHead*, lParam NetMessage*) to the notify thread or
// window; the receiver owns the pair and frees it with FreeNetPacket.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/NetMessage.h"
#include "net/SocketSession.h"
#include "net/ZebBuffer.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"
#include "platform/base/Handles.h"
#include "platform/base/Sync.h"
#include "platform/sockets/Socket.h"
#include "platform/sockets/SocketReadWatch.h"

constexpr UINT UM_NET_PACKET = 0x07E9;
constexpr UINT UM_SOCKET_PING = 0x2B12;

constexpr char ZEB_SOCKET_WINDOW_CLASS[] = "Zeb Socket Window";

// Frees a posted UM_NET_PACKET pair; either may be null.
void FreeNetPacket(NetPacketHead* pHead, NetMessage* pMessage);

BOOL RegisterZebSocketWindowClass();
BOOL UnregisterZebSocketWindowClass();

class CZebSocketClient {
public:
    CZebSocketClient(const BYTE* pCodecKey, DWORD nKeyBits, DWORD dwCipherFlags, DWORD dwCompressFlags, BOOL bAlwaysCrc,
                     DWORD nChunkLimit);
    virtual ~CZebSocketClient();
    CZebSocketClient(const CZebSocketClient&) = delete;
    CZebSocketClient& operator=(const CZebSocketClient&) = delete;

    virtual BOOL Connect(LPCSTR pszHost, UINT nPort, UINT nTimeoutSeconds, HWND hNotifyWnd, DWORD dwNotifyThreadId,
                         BOOL bWaitPeerFirst, const void* pGreeting, DWORD nGreetingLength, DWORD dwWaitMs,
                         DWORD dwUnused = 0);
    virtual void Close();
    // Runs the connection on a socket that is already connected (after a proxy handshake); the client owns it.
    virtual BOOL Attach(SOCKET hSocket, HWND hNotifyWnd, DWORD dwNotifyThreadId, BOOL bWaitPeerFirst,
                        const void* pGreeting, DWORD nGreetingLength, DWORD dwWaitMs, LPCSTR pszHost, UINT nPort,
                        UINT nTimeoutSeconds);
    // The head's need-reply flag decides whether it waits. With a reply, *pResponse receives the response (its
    // body belongs to *pResponse). Zero flags take the client's defaults.
    virtual BOOL SendRequest(NetPacketHead* pHead, NetMessage* pRequest, NetMessage* pResponse, int* pTimedOut,
                             DWORD dwTimeoutMs, DWORD dwCipherFlags, DWORD dwCompressFlags, BOOL bCrc, LPCSTR pszHost,
                             UINT nPort);
    virtual SOCKET GetSocket() const { return m_hSocket.load(); }
    virtual LONG GetConnectionId() const { return m_nConnectionId.load(); }
    virtual void SetConnectionId(LONG nId) { m_nConnectionId.exchange(nId); }
    virtual BOOL IsConnected();
    virtual BOOL SetCodecParams(const BYTE* pKey, DWORD nKeyBits, DWORD dwCipherFlags, DWORD dwCompressFlags);
    virtual BOOL BindSocket(LPCSTR pszHost, UINT nPort);

    // Where decode errors of received messages go (the application's log); never given key material.
    void SetLogFunction(ZebLogFunction log) { m_log = std::move(log); }
    DWORD GetBytesReceived() const { return m_nBytesReceived.load(); }

    // Resolves a host text and port: empty text is the any-address; dotted text, else the first address of
    // the name. An unknown name sets WSAEINVAL.
    static BOOL ResolveAddress(LPCSTR pszHost, UINT nPort, SOCKADDR_IN& addr);

protected:
    class Session;
    using SessionPtr = std::shared_ptr<Session>;

    virtual BOOL Create(SOCKET hSocket, HWND hNotifyWnd, DWORD dwNotifyThreadId, BOOL bWaitPeerFirst,
                        const void* pGreeting, DWORD nGreetingLength, DWORD dwWaitMs, LPCSTR pszHost, UINT nPort,
                        UINT nTimeoutSeconds, BOOL bSkipConnect);
    virtual void MarkSessionsClosing();
    virtual void FreeSessions();
    virtual SessionPtr AddSession(LPCSTR pszHost, UINT nPort);
    virtual SessionPtr FindSession(LPCSTR pszHost, UINT nPort);
    virtual SessionPtr FirstSession();
    // The framing state of the first session, for what derives from this client.
    std::shared_ptr<SocketSession> FirstSocketSession();
    virtual SOCKET CreateSocket();
    virtual BOOL ConnectSocket(LPCSTR pszHost, UINT nPort, UINT nTimeoutSeconds, BOOL bSkipConnect);
    virtual BOOL WaitThreadReady();
    virtual void SocketThreadProc();
    virtual void DeliverNotification(Session& session, AssembledMessage& message);
    virtual void DeliverResponse(Session& session, AssembledMessage& message);
    virtual void OnSocketError();
    virtual void OnSocketClosed();
    virtual BOOL OnReadable();
    virtual BOOL SendFragments(Session& session, const CZebBuffer& framed, LONG nSequence, BOOL bNeedReply, BOOL bCrc);
    virtual BOOL SendRaw(const void* pBytes, DWORD nLength);
    virtual int RecvSocket(char* pBuffer, int nLength);
    virtual int SendSocket(const char* pBuffer, int nLength);
    virtual BOOL ReceiveAll(std::vector<SessionPtr>& touched);
    virtual DWORD SendAll(const BYTE* pBytes, DWORD nLength);
    virtual DWORD GetRecvBlockSize() const { return 4096; }
    // Bytes read in one turn of the socket thread before it looks at its messages again.
    virtual DWORD GetRecvTurnLimit() const { return 65536; }
    // A hook that may consume raw received bytes; this client consumes none.
    virtual BOOL OnRawData(Session& session, const BYTE* pBytes, DWORD nLength);
    virtual BOOL WaitSession(DWORD dwWaitMs);
    virtual BOOL OnFirstRead(Session& session);

private:
    static DWORD SocketThreadEntry(LPVOID pParam);
    void PostPacket(NetPacketHead* pHead, NetMessage* pMessage);
    void PostLocalMessage(DWORD dwMessageId);
    void Log(const char* pszLine) const;
    void SetNoDelay();
    // One turn of reading, on whichever thread reads: read, found the socket lent to a request (the socket
    // thread's turn only), or nothing more will be read.
    enum class Turn { Read, Lent, Ended };
    Turn ReadTurn(BOOL bRequester);
    // The socket thread's wait for a lent socket to come back.
    void WaitReadingBack();
    // The stop event's descriptor, for the polls beside the socket; -1 when the system has none to give.
    int StopDescriptor() const;
    // The waiting request's side: takes the socket over from the socket thread, and gives it back.
    BOOL TakeReading();
    void GiveBackReading();
    BOOL TakeStoredResponse(Session& session, LONG nSequence, NetMessage* pResponse);

    std::atomic<SOCKET> m_hSocket{INVALID_SOCKET};
    std::atomic<LONG> m_nConnectionId{0};
    const BYTE* m_pCodecKey;
    DWORD m_nKeyBits;
    DWORD m_dwCipherFlags;
    DWORD m_dwCompressFlags;
    BOOL m_bAlwaysCrc;
    DWORD m_nChunkLimit;
    BOOL m_bWaitPeerFirst = FALSE;
    HWND m_hNotifyWnd = nullptr;
    DWORD m_dwNotifyThreadId = 0;
    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
    HANDLE m_hStopEvent = nullptr;
    std::atomic<bool> m_bStopping{false}; // set with the stop event, for the reader's look between blocks
    std::atomic<HWND> m_hSocketWnd{nullptr};
    HANDLE m_hReadyEvent = nullptr;
    std::atomic<DWORD> m_nBytesReceived{0};
    std::atomic<DWORD> m_nReadEvents{0};
    CRITICAL_SECTION m_sessionsLock;
    std::map<std::string, SessionPtr> m_sessions;
    // Requests between their start and their return: a close waits for them to leave the socket.
    std::mutex m_inFlightLock;
    std::condition_variable m_inFlightDone;
    LONG m_nRequestsInFlight = 0;
    ZebLogFunction m_log;

    // One codec each way, so that the cipher's key schedule is made once, not per message. Requests may come
    // from more than one thread: the send lock takes one at a time from its encoding to its last byte sent,
    // with the buffers it is built in. Received messages are decoded by the reader of the moment.
    std::mutex m_sendLock;
    CZebPacketCodec m_sendCodec{nullptr, 0, 0, 0};
    CZebBuffer m_sendPlain;
    CZebBuffer m_sendFramed;
    CZebBuffer m_sendWire;
    CZebPacketCodec m_receiveCodec{nullptr, 0, 0, 0};

    // Who reads the socket: the socket thread, woken by the watch, or for the time of its wait a request that
    // waits for its reply, woken by the socket itself. The read lock makes the turns one at a time; the reader
    // flag and the read end are guarded by it.
    platform::SocketReadWatch m_readWatch;
    std::mutex m_readLock;
    bool m_bRequesterReads = false;
    // The socket thread waits for the socket to come back: the request that gives it back sets the event.
    bool m_bWatcherWaits = false;
    HANDLE m_hReadingBack = nullptr;
    enum class ReadEnd { Open, Closed, Failed } m_eReadEnd = ReadEnd::Open;
    // What a read turn reads into; the reader's, under the read lock.
    std::vector<char> m_recvBlock;
};
