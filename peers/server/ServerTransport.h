#pragma once
// The stand-in game server's transport: accepts clients on a TCP port, requires the greeting, reassembles and
// decodes requests by the same framing rules as the client, answers each request that waits with exactly one
// response of its sequence, and pushes notifications. Tests use its knobs to misbehave on purpose.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"

struct ServerRequest {
    DWORD dwConnectionId = 0;
    DWORD dwMessageId = 0;
    DWORD dwSequence = 0;
    BOOL bNeedReply = FALSE;
    std::vector<BYTE> body;
};

struct ServerReply {
    BOOL bSend = TRUE; // FALSE withholds the reply: the client runs into its time-out
    DWORD dwResultCode = 10;
    std::vector<BYTE> body;
    DWORD dwDelayMs = 0; // the reply leaves this much later
};

struct ServerOptions {
    std::string strHost = "127.0.0.1";
    USHORT nPort = 0; // 0 picks a free port
    BYTE key[16] = {};
    DWORD dwCipherFlags = 0x100;
    DWORD dwCompressFlags = 0;
    BOOL bCrc = TRUE;
    BOOL bRequireGreeting = TRUE;
    // Requests kept, bodies and all, for GetRequests: the latest this many, none by default. WaitForRequests
    // counts every request either way.
    size_t nRequestLogLimit = 0;
    // A connection that has not greeted within this time is dropped; 0 waits for ever.
    DWORD dwGreetingTimeoutMs = 10000;
    // A greeted connection that completes no request for this long is dropped; 0 keeps it for ever.
    DWORD dwIdleTimeoutMs = 15 * 60 * 1000;
    // Bytes waiting for a client that does not read its replies; past this the connection is dropped.
    size_t nOutputLimit = 16 << 20;
    // Bytes read from one connection before the others get their turn.
    size_t nReadTurnLimit = 64 << 10;
};

// What the transport has done since Start; for tests and benchmarks.
struct ServerStats {
    ULONGLONG nRequests = 0;       // requests decoded, answered or not
    ULONGLONG nPollTurns = 0;      // wake-ups of the transport's thread (epoll_wait returns)
    ULONGLONG nAcceptFailures = 0; // accept calls that failed for want of descriptors or memory
    ULONGLONG nDropped = 0;        // connections the server dropped on its own (time-outs, limits, bad streams)
};

class ServerTransport {
public:
    // Called on the transport's thread. The reply is used only when the request waits for one.
    using RequestHandler = std::function<ServerReply(const ServerRequest& request)>;
    using ConnectionHandler = std::function<void(DWORD dwConnectionId)>;
    using LogHandler = std::function<void(const std::string& strLine)>;

    ServerTransport();
    ~ServerTransport();
    ServerTransport(const ServerTransport&) = delete;
    ServerTransport& operator=(const ServerTransport&) = delete;

    BOOL Start(const ServerOptions& options, std::string& strError);
    void Stop();
    USHORT GetPort() const;

    // These may be set before Start or while the server runs. Request ids without a handler go to the default
    // one; the default default answers the version check (201001) with {5, 0, 0, 0, 0, 0, 0} and everything else
    // with code 10 and no body. An empty handler takes the id's own handler away.
    void SetHandler(DWORD dwMessageId, RequestHandler handler);
    void SetDefaultHandler(RequestHandler handler);
    void SetConnectionHandlers(ConnectionHandler onOpen, ConnectionHandler onClose);
    void SetLogHandler(LogHandler log);

    BOOL PushNotification(DWORD dwConnectionId, DWORD dwMessageId, const void* pBody, DWORD nBodyLength);
    // The reply to a request whose handler withheld it (bSend = FALSE) to answer it later, from any thread.
    BOOL SendReply(DWORD dwConnectionId, DWORD dwSequence, const ServerReply& reply);
    void Broadcast(DWORD dwMessageId, const void* pBody, DWORD nBodyLength);
    BOOL DropConnection(DWORD dwConnectionId);
    // The connection's peer address ("127.0.0.1"), empty when it is gone.
    std::string GetPeerAddress(DWORD dwConnectionId) const;

    // Fault knobs.
    BOOL SendRaw(DWORD dwConnectionId, const std::vector<BYTE>& bytes);
    // The units of a message as this server would send it; tests alter them and use SendRaw.
    std::vector<std::vector<BYTE>> BuildUnits(DWORD dwConnectionId, DWORD dwType, DWORD dwSequence, DWORD dwMessageId,
                                              const void* pBody, DWORD nBodyLength, DWORD nChunkLimit = 4000);
    BOOL SendNotificationWithBadCrc(DWORD dwConnectionId, DWORD dwMessageId);
    // A length word with that many zero bytes behind it (at most 64 when the length is beyond any unit).
    BOOL SendUnitWithLength(DWORD dwConnectionId, DWORD dwLength);
    // A notification whose chunk length word disagrees with its unit length (the CRC still matches).
    BOOL SendNotificationWithLyingChunkLength(DWORD dwConnectionId, DWORD dwMessageId);

    // The request log (see nRequestLogLimit), oldest first.
    std::vector<ServerRequest> GetRequests() const;
    // Waits until this many requests have arrived since Start, logged or not.
    BOOL WaitForRequests(size_t nCount, DWORD dwTimeoutMs) const;
    ServerStats GetStats() const;
    std::vector<DWORD> GetConnectionIds() const;
    BOOL WaitForConnections(size_t nCount, DWORD dwTimeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
