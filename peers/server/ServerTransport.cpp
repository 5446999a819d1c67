/*
 * Runs a framed, encrypted message server on one thread that owns the listening socket, an eventfd
 * and every client socket. Received bytes go through OnReadable and OnReceived to a connection's
 * receiver, and each decoded request goes to its handler in OnRequest. Replies and notifications
 * are encoded and queued under `lock`, from whichever thread, and leave through SendDirty, which
 * also closes connections marked for dropping. Handlers are called without `lock`, so they may
 * call back into the transport to send. Start must succeed before anything can be sent, and Stop
 * joins the thread before it closes the sockets.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "peers/server/ServerTransport.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "net/CodecStageHeader.h"
#include "net/SocketSession.h"
#include "net/WireBytes.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"
#include "net/protocol/MessageIds.h"
#include "peers/server/ServerReceiver.h"
#include "platform/base/Time.h"

namespace {


using Units = std::vector<std::vector<BYTE>>;

// Answers success with an empty body, except that the version check gets 28 bytes: 5 in the first
// word and zeros after it. Serves whatever message has no handler of its own, until
// SetDefaultHandler replaces it.
ServerReply DefaultReply(const ServerRequest& request)
{
    ServerReply reply;
    reply.dwResultCode = RC_SUCCESS;
    if (request.dwMessageId == REQ_CHECK_VERSION) {
        reply.body.assign(28, 0);
        WriteLE32(&reply.body[0], 5);
        WriteLE32(&reply.body[4], 0);
    }
    return reply;
}

// Owned by the connections map. While the thread runs, only that thread erases entries, so it may
// keep a plain pointer to one after releasing `lock`; other threads must look the id up again
// under the lock each time.
struct Connection {
    DWORD dwId = 0;
    int fd = -1;
    // Decides which deadline applies, and whether the connection counts for GetConnectionIds and
    // WaitForConnections. True from the start when no greeting is required.
    bool bGreeted = false;
    // Once set it stays set: no more output is queued, what waits is discarded, and SendDirty
    // closes the connection.
    bool bDrop = false;
    bool bDirty = false;     // output waits to be sent: the connection is on the transport's list
    bool bReadMore = false;  // its last turn ended at the read limit with bytes left
    // The peer has shut down its side: what it sent is answered, then the connection closes.
    bool bPeerDone = false;
    std::string strDropReason; // logged when the connection closes
    // The greeting deadline counts from here; the idle deadline counts from ullLastRequest, which
    // starts at the same time and moves on with the greeting and each request.
    ULONGLONG ullAccepted = 0;
    ULONGLONG ullLastRequest = 0;
    std::string strPeer; // the peer's address, as text
    std::unique_ptr<ServerReceiver> pReceiver;
    CZebBuffer out;
};

// Event data holds either a connection id or one of these tags. Ids are 32 bits wide, so they
// cannot reach the two highest 64-bit values.
constexpr uint64_t WAKE_TAG = ~0ull;
constexpr uint64_t LISTEN_TAG = ~0ull - 1;
// Time-outs are looked for at most this often, and at least once a second.
constexpr ULONGLONG DEADLINE_SCAN_MIN_MS = 50;

// An output block larger than this is given back once it has drained, so that one burst of replies does not
// keep its memory for the rest of the connection.
constexpr size_t OUTPUT_KEEP_BYTES = 1 << 20;

// A reply already encoded that waits for its time. It holds the id rather than a pointer, and
// QueueLocked looks the connection up when the reply falls due.
struct Delayed {
    ULONGLONG ullDue;
    DWORD dwConnectionId;
    Units units;
};

} // namespace

// Every socket is registered once with an edge-triggered epoll set: a wake-up costs what its ready sockets cost.
// Other threads queue output under `lock` and put the connection on the dirty list; one wake of the eventfd
// brings the transport's thread, which sends what waits.
struct ServerTransport::Impl {
    ServerOptions options;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    // True from the first Wake until the thread has emptied the eventfd; meanwhile further wakes
    // cost no system call.
    std::atomic<bool> bWakePending{false};
    USHORT nPort = 0;
    std::thread thread;
    std::atomic<bool> bStop{false};

    // Guards the connections and their output, the dirty and delayed lists, the request log, the
    // counters, the ids and the encoder. It is not recursive, so no handler or log call may be
    // made while it is held.
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::unordered_map<DWORD, std::unique_ptr<Connection>> connections;
    std::vector<DWORD> dirty;   // connections with output to send or to close, each once
    // Touched by the transport's thread alone, hence used without `lock`.
    std::vector<DWORD> readMore; // connections whose read turn ended at the limit
    std::vector<Delayed> delayed;
    std::deque<ServerRequest> requests;
    ServerStats stats;
    // Start does not reset it, so connections after a restart go on from the last id and an old id
    // held by a caller does not name a new client.
    DWORD dwNextId = 1;
    // Every message the server sends is encoded under `lock` with this one codec and its key schedule.
    CZebPacketCodec encoder{nullptr, 0, 0, 0};
    // Accepting pauses after a shortage of descriptors, longer each time it persists.
    ULONGLONG ullAcceptPausedUntil = 0;
    // 0 while accepting works; otherwise the length of the current pause, which also tells Accept
    // that the failure has already been logged.
    DWORD dwAcceptPauseMs = 0;

    // The handlers may be replaced while the thread runs; each is copied out under this lock and called
    // without it, so a handler may set handlers itself.
    mutable std::mutex handlerLock;
    std::map<DWORD, RequestHandler> handlers;
    RequestHandler defaultHandler = DefaultReply;
    ConnectionHandler onOpen, onClose;
    LogHandler log;

    template <class F> F Copy(const F& f) const
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        return f;
    }
    RequestHandler HandlerFor(DWORD dwMessageId) const
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        auto it = handlers.find(dwMessageId);
        return it != handlers.end() ? it->second : defaultHandler;
    }
    void Log(const std::string& line)
    {
        if (LogHandler f = Copy(log)) f(line);
    }
    void NotifyOpen(DWORD dwId)
    {
        if (ConnectionHandler f = Copy(onOpen)) f(dwId);
    }
    void NotifyClose(DWORD dwId)
    {
        if (ConnectionHandler f = Copy(onClose)) f(dwId);
    }
    // Once per round of the transport's thread, however many threads queue output meanwhile.
    void Wake()
    {
        // Callers must queue their output, or set bStop, before they call this: the thread looks
        // at both after it has cleared the flag, so a wake skipped here loses nothing.
        if (bWakePending.exchange(true)) return;
        const uint64_t one = 1;
        ssize_t rc = ::write(wakeFd, &one, sizeof one);
        (void)rc;
    }
    // Under `lock`.
    void MarkDirty(Connection& c)
    {
        // The flag keeps an id from standing in the list twice; SendDirty clears it when it takes
        // the list.
        if (c.bDirty) return;
        c.bDirty = true;
        dirty.push_back(c.dwId);
    }

    // Under `lock`.
    Units Encode(Connection& c, DWORD dwType, DWORD dwSequence, DWORD dwId, const void* pBody, DWORD n,
                 DWORD nChunkLimit)
    {
        // Gives the finished units, or none when encoding or framing fails; QueueLocked refuses an
        // empty list, so the failure reaches the caller as FALSE.
        Units units;
        CZebBuffer framed;
        encoder.SetParams(options.key, 128, options.dwCipherFlags, options.dwCompressFlags);
        if (!CZebFraming::EncodeMessage(encoder, dwId, pBody, n, nChunkLimit, framed)) return units;
        std::vector<CZebBuffer> built;
        // A notification with sequence 0 takes the connection's next number, while a response
        // repeats the number of the request it answers. Numbers are handed out here, so encoding
        // and queueing must happen under one hold of `lock`, or two threads could put
        // notifications on the wire out of order.
        LONG nSequence = dwType == FRAGMENT_TYPE_MESSAGE && dwSequence == 0 ? c.pReceiver->GetSession().NextSequence()
                                                                            : static_cast<LONG>(dwSequence);
        if (!c.pReceiver->GetSession().BuildUnits(framed, dwType, nSequence, FALSE, options.bCrc, built)) return units;
        for (CZebBuffer& b : built)
            units.emplace_back(b.GetData(), b.GetData() + b.GetSize());
        return units;
    }

    // Under `lock`.
    BOOL QueueLocked(DWORD dwConnectionId, const Units& units)
    {
        auto it = connections.find(dwConnectionId);
        if (it == connections.end() || it->second->bDrop || units.empty()) return FALSE;
        Connection& c = *it->second;
        size_t n = 0;
        for (const auto& u : units)
            n += u.size();
        // The limit covers what already waits plus the new units. With a limit of 1000 and 900
        // waiting, 100 more bytes are taken, but 200 more drop the client, so a client that stops
        // reading cannot make the server's memory grow without end.
        if (c.out.GetSize() + n > options.nOutputLimit) {
            DropLocked(c, std::to_string(c.out.GetSize() + n) + " bytes wait for a client that does not read");
            return FALSE;
        }
        for (const auto& u : units)
            if (!c.out.Append(u.data(), u.size())) {
                // Part of a message may already be in the buffer, and sending it would leave the
                // peer with a torn unit. Dropping discards the buffer along with the connection.
                DropLocked(c, "out of memory for its replies");
                return FALSE;
            }
        MarkDirty(c);
        return TRUE;
    }

    // Under `lock`.
    void DropLocked(Connection& c, const std::string& reason)
    {
        // The first reason stands and the drop is counted once. Nothing is closed here, because
        // callers may still hold a reference to the connection; SendDirty does that later on the
        // transport's thread.
        if (c.bDrop) return;
        c.bDrop = true;
        c.strDropReason = reason;
        ++stats.nDropped;
        MarkDirty(c);
    }
    // Called under `lock`. Keeps a half-closed connection open until its delayed replies have been
    // queued.
    bool HasDelayed(DWORD dwId) const
    {
        for (const Delayed& x : delayed)
            if (x.dwConnectionId == dwId) return true;
        return false;
    }

    void Run();
    int CheckDeadlines(ULONGLONG now);
    void Accept();
    void SendDirty();
    void OnReadable(Connection& c);
    void OnReceived(Connection& c, const BYTE* pBytes, size_t nLength);
    void OnRequest(Connection& c, const ServerRequest& request);
    bool Flush(Connection& c);
    void CloseConnection(DWORD dwId);
};

ServerTransport::ServerTransport() : m_pImpl(std::make_unique<Impl>()) {}

ServerTransport::~ServerTransport()
{
    // The thread works on the Impl by reference, so it must be joined before the Impl is
    // destroyed.
    Stop();
}

// Binds, builds the event set and starts the thread. On failure it gives FALSE with the cause in
// strError and leaves no descriptor open, so it may be called again. Handlers set earlier stay in
// force, also across Stop and a new Start.
BOOL ServerTransport::Start(const ServerOptions& options, std::string& strError)
{
    Impl& d = *m_pImpl;
    if (d.thread.joinable()) {
        strError = "already started";
        return FALSE;
    }
    // Written before the thread exists and not changed while it runs, which is why the thread
    // reads the options without a lock.
    d.options = options;
    d.bStop = false;
    d.stats = ServerStats{};
    d.requests.clear();
    d.ullAcceptPausedUntil = 0;
    d.dwAcceptPauseMs = 0;
    struct sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options.nPort);
    if (::inet_pton(AF_INET, options.strHost.c_str(), &addr.sin_addr) != 1) {
        strError = "listen address " + options.strHost + " is not an IPv4 address";
        return FALSE;
    }
    // Non-blocking, since Accept takes connections until the socket reports that none is left; a
    // blocking socket would hold the whole server in that last call.
    d.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    ::setsockopt(d.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (d.listenFd < 0 || ::bind(d.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(d.listenFd, SOMAXCONN) != 0) {
        strError =
            "cannot listen on " + options.strHost + ":" + std::to_string(options.nPort) + ": " + std::strerror(errno);
        if (d.listenFd >= 0) ::close(d.listenFd);
        d.listenFd = -1;
        return FALSE;
    }
    // Port 0 lets the system choose a port, so the real one is read back for GetPort.
    socklen_t n = sizeof(addr);
    ::getsockname(d.listenFd, reinterpret_cast<sockaddr*>(&addr), &n);
    d.nPort = ntohs(addr.sin_port);
    d.epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    d.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event listenEvent{}, wakeEvent{};
    // The listening socket and the eventfd are level-triggered, unlike the clients: they report
    // again for as long as something waits. That is why a pause in accepting has to take the
    // listening socket out of the set.
    listenEvent.events = EPOLLIN;
    listenEvent.data.u64 = LISTEN_TAG;
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.u64 = WAKE_TAG;
    if (d.epollFd < 0 || d.wakeFd < 0 || ::epoll_ctl(d.epollFd, EPOLL_CTL_ADD, d.listenFd, &listenEvent) != 0 ||
        ::epoll_ctl(d.epollFd, EPOLL_CTL_ADD, d.wakeFd, &wakeEvent) != 0) {
        strError = std::string("cannot make the event set: ") + std::strerror(errno);
        for (int* pFd : {&d.listenFd, &d.epollFd, &d.wakeFd}) {
            if (*pFd >= 0) ::close(*pFd);
            *pFd = -1;
        }
        return FALSE;
    }
    // The last Stop may have left the flag set without the thread reading its wake. The new
    // eventfd is empty, so a stale true would suppress every later wake.
    d.bWakePending = false;
    d.thread = std::thread([&d] { d.Run(); });
    return TRUE;
}

// Ends the thread, closes everything and reports each connection closed; output still queued is
// not sent. A second call does nothing. Handlers run on the transport's thread and must not call
// this, since the thread would then join itself.
void ServerTransport::Stop()
{
    Impl& d = *m_pImpl;
    if (!d.thread.joinable()) return;
    d.bStop = true;
    d.Wake();
    d.thread.join();
    std::vector<DWORD> ids;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        for (auto& [id, c] : d.connections) {
            ::close(c->fd);
            ids.push_back(id);
        }
        d.connections.clear();
        d.delayed.clear();
    }
    // The handlers run on the caller's thread here, and after `lock` is released, so that they may
    // call the transport; the ids are already unknown to it by then.
    for (DWORD id : ids)
        d.NotifyClose(id);
    ::close(d.listenFd);
    ::close(d.epollFd);
    ::close(d.wakeFd);
    d.listenFd = d.epollFd = d.wakeFd = -1;
    d.changed.notify_all();
}

USHORT ServerTransport::GetPort() const
{
    return m_pImpl->nPort;
}

// An empty handler removes the entry, and the message falls back to the default handler. A call
// already under way finishes with the copy it took.
void ServerTransport::SetHandler(DWORD dwMessageId, RequestHandler handler)
{
    std::lock_guard<std::mutex> guard(m_pImpl->handlerLock);
    if (handler)
        m_pImpl->handlers[dwMessageId] = std::move(handler);
    else
        m_pImpl->handlers.erase(dwMessageId);
}

void ServerTransport::SetDefaultHandler(RequestHandler handler)
{
    std::lock_guard<std::mutex> guard(m_pImpl->handlerLock);
    // An empty handler brings DefaultReply back, so HandlerFor has something to call for a message
    // without an entry.
    m_pImpl->defaultHandler = handler ? std::move(handler) : RequestHandler(DefaultReply);
}

void ServerTransport::SetConnectionHandlers(ConnectionHandler onOpen, ConnectionHandler onClose)
{
    std::lock_guard<std::mutex> guard(m_pImpl->handlerLock);
    m_pImpl->onOpen = std::move(onOpen);
    m_pImpl->onClose = std::move(onClose);
}

void ServerTransport::SetLogHandler(LogHandler log)
{
    std::lock_guard<std::mutex> guard(m_pImpl->handlerLock);
    m_pImpl->log = std::move(log);
}

// TRUE means the notification is queued, not that it has arrived. FALSE comes for an unknown or
// dropped connection, a failed encoding, or output over the limit, which also drops the client.
BOOL ServerTransport::PushNotification(DWORD dwConnectionId, DWORD dwMessageId, const void* pBody, DWORD nBodyLength)
{
    Impl& d = *m_pImpl;
    BOOL bOk = FALSE;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        auto it = d.connections.find(dwConnectionId);
        if (it == d.connections.end()) return FALSE;
        Units units =
            d.Encode(*it->second, FRAGMENT_TYPE_MESSAGE, 0, dwMessageId, pBody, nBodyLength, FRAGMENT_CHUNK_LIMIT);
        bOk = d.QueueLocked(dwConnectionId, units);
    }
    // Woken after `lock` is released, so the thread does not start up only to wait for it.
    if (bOk) d.Wake();
    return bOk;
}

// Lets a handler that returned bSend false answer later, from another thread if need be.
// dwSequence must be that of the request, and the result code travels where a notification carries
// its message id.
BOOL ServerTransport::SendReply(DWORD dwConnectionId, DWORD dwSequence, const ServerReply& reply)
{
    Impl& d = *m_pImpl;
    BOOL bOk = FALSE;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        auto it = d.connections.find(dwConnectionId);
        if (it == d.connections.end()) return FALSE;
        Units units = d.Encode(*it->second, FRAGMENT_TYPE_RESPONSE, dwSequence, reply.dwResultCode, reply.body.data(),
                               static_cast<DWORD>(reply.body.size()), FRAGMENT_CHUNK_LIMIT);
        bOk = d.QueueLocked(dwConnectionId, units);
    }
    if (bOk) d.Wake();
    return bOk;
}

// Takes a snapshot of the ids, then encodes afresh for each, because every connection numbers its
// own notifications. A client that closes in between is skipped, and one that connects meanwhile
// gets nothing.
void ServerTransport::Broadcast(DWORD dwMessageId, const void* pBody, DWORD nBodyLength)
{
    for (DWORD id : GetConnectionIds())
        PushNotification(id, dwMessageId, pBody, nBodyLength);
}

std::string ServerTransport::GetPeerAddress(DWORD dwConnectionId) const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    auto it = m_pImpl->connections.find(dwConnectionId);
    return it == m_pImpl->connections.end() ? std::string() : it->second->strPeer;
}

// Marks the connection and returns; the closing and its handler follow on the transport's thread.
// Unlike DropLocked it adds nothing to nDropped and sets no reason, so a drop asked for by the
// caller does not count among the server's own.
BOOL ServerTransport::DropConnection(DWORD dwConnectionId)
{
    Impl& d = *m_pImpl;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        auto it = d.connections.find(dwConnectionId);
        if (it == d.connections.end()) return FALSE;
        it->second->bDrop = true;
        d.MarkDirty(*it->second);
    }
    d.Wake();
    return TRUE;
}

// Queues the bytes as they are, without encoding, framing or a sequence number, though the output
// limit still applies.
BOOL ServerTransport::SendRaw(DWORD dwConnectionId, const std::vector<BYTE>& bytes)
{
    Impl& d = *m_pImpl;
    BOOL bOk;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        bOk = d.QueueLocked(dwConnectionId, Units{bytes});
    }
    if (bOk) d.Wake();
    return bOk;
}

// Encodes without queueing, so a caller can alter the units and pass them to SendRaw. A
// notification built with sequence 0 uses up one of the connection's numbers even if it is never
// sent.
std::vector<std::vector<BYTE>> ServerTransport::BuildUnits(DWORD dwConnectionId, DWORD dwType, DWORD dwSequence,
                                                           DWORD dwMessageId, const void* pBody, DWORD nBodyLength,
                                                           DWORD nChunkLimit)
{
    Impl& d = *m_pImpl;
    std::lock_guard<std::mutex> guard(d.lock);
    auto it = d.connections.find(dwConnectionId);
    if (it == d.connections.end()) return {};
    return d.Encode(*it->second, dwType, dwSequence, dwMessageId, pBody, nBodyLength, nChunkLimit);
}

BOOL ServerTransport::SendNotificationWithBadCrc(DWORD dwConnectionId, DWORD dwMessageId)
{
    Units units = BuildUnits(dwConnectionId, FRAGMENT_TYPE_MESSAGE, 0, dwMessageId, nullptr, 0);
    if (units.empty()) return FALSE;
    std::vector<BYTE>& u = units.back();
    // A unit whose word at offset 12 is zero gets its CRC first, so that the flipped bit below has
    // a computed value to disagree with, even when the options leave CRCs off.
    if (ReadLE32(&u[12]) == 0) CZebFraming::ApplyCrc(u.data(), u.size());
    u.back() ^= 0x40;
    std::vector<BYTE> all;
    for (auto& x : units)
        all.insert(all.end(), x.begin(), x.end());
    return SendRaw(dwConnectionId, all);
}

BOOL ServerTransport::SendNotificationWithLyingChunkLength(DWORD dwConnectionId, DWORD dwMessageId)
{
    Units units = BuildUnits(dwConnectionId, FRAGMENT_TYPE_MESSAGE, 0, dwMessageId, nullptr, 0);
    if (units.empty()) return FALSE;
    std::vector<BYTE>& u = units.front();
    WriteLE32(&u[UNIT_CHUNK_LENGTH_OFFSET], ReadLE32(&u[UNIT_CHUNK_LENGTH_OFFSET]) - 1);
    // Computed after the length was changed, so the CRC matches and the length is the only thing
    // wrong with the unit.
    CZebFraming::ApplyCrc(u.data(), u.size());
    return SendRaw(dwConnectionId, u);
}

BOOL ServerTransport::SendUnitWithLength(DWORD dwConnectionId, DWORD dwLength)
{
    // A length word and as many bytes as fit a sane test: enough to show whether the peer waits for them.
    std::vector<BYTE> unit(4 + (dwLength < 8192 ? dwLength : 64), 0);
    // The word holds the full dwLength even when fewer bytes follow: 100 makes a block of 104
    // bytes, while 8192 makes one of 68 that still announces 8192.
    WriteLE32(unit.data(), dwLength);
    return SendRaw(dwConnectionId, unit);
}

// Gives a copy of the newest requests, oldest first, at most nRequestLogLimit of them; with a
// limit of 0 nothing is kept.
std::vector<ServerRequest> ServerTransport::GetRequests() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    return std::vector<ServerRequest>(m_pImpl->requests.begin(), m_pImpl->requests.end());
}

// Counts the requests since Start, including those that have left the log. A request is counted
// before its handler runs, so TRUE does not mean that it has been answered.
BOOL ServerTransport::WaitForRequests(size_t nCount, DWORD dwTimeoutMs) const
{
    std::unique_lock<std::mutex> guard(m_pImpl->lock);
    return m_pImpl->changed.wait_for(guard, std::chrono::milliseconds(dwTimeoutMs),
                                     [&] { return m_pImpl->stats.nRequests >= nCount; });
}

ServerStats ServerTransport::GetStats() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    return m_pImpl->stats;
}

std::vector<DWORD> ServerTransport::GetConnectionIds() const
{
    std::lock_guard<std::mutex> guard(m_pImpl->lock);
    std::vector<DWORD> ids;
    for (auto& [id, c] : m_pImpl->connections)
        if (c->bGreeted && !c->bDrop) ids.push_back(id);
    return ids;
}

// Counts connections open at this moment, not those ever made: one that closes during the wait
// lowers the count again.
BOOL ServerTransport::WaitForConnections(size_t nCount, DWORD dwTimeoutMs) const
{
    std::unique_lock<std::mutex> guard(m_pImpl->lock);
    return m_pImpl->changed.wait_for(guard, std::chrono::milliseconds(dwTimeoutMs), [&] {
        size_t n = 0;
        for (auto& [id, c] : m_pImpl->connections)
            if (c->bGreeted && !c->bDrop) ++n;
        return n >= nCount;
    });
}

// The transport's own thread: every socket of the server is read and written here.
void ServerTransport::Impl::Run()
{
    std::vector<epoll_event> events(512);
    bool bListening = true;
    ULONGLONG ullNextScan = 0;
    while (!bStop) {
        ULONGLONG now = GetTickCount64();
        // CheckDeadlines answers at most 1000. With 20 ms to the next deadline the scan comes 50
        // ms from now, with 700 ms to go it comes in 700.
        if (now >= ullNextScan)
            ullNextScan = now + std::max<ULONGLONG>(DEADLINE_SCAN_MIN_MS, static_cast<ULONGLONG>(CheckDeadlines(now)));
        ULONGLONG ullWait = ullNextScan - now;
        if (!bListening) {
            if (now >= ullAcceptPausedUntil) {
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.u64 = LISTEN_TAG;
                // When the socket cannot be put back, bListening stays false and the next round
                // tries again.
                bListening = ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev) == 0;
            } else {
                ullWait = std::min(ullWait, ullAcceptPausedUntil - now);
            }
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            for (const Delayed& x : delayed)
                ullWait = std::min(ullWait, x.ullDue > now ? x.ullDue - now : 0);
            if (!dirty.empty()) ullWait = 0;
        }
        if (!readMore.empty()) ullWait = 0;
        // Sends what was queued since the last round and closes what CheckDeadlines dropped; both
        // must happen before the wait, as the thread does not wake itself. Anything queued by
        // others from here on comes with a wake.
        SendDirty();

        const int n = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), static_cast<int>(ullWait));
        // An interrupted wait gives -1, so the event loop below is skipped and the round goes on
        // with the delayed replies. Any other error ends the thread.
        if (n < 0 && errno != EINTR) break;
        {
            std::lock_guard<std::mutex> guard(lock);
            ++stats.nPollTurns;
        }
        for (int i = 0; i < n; ++i) {
            const uint64_t tag = events[i].data.u64;
            const uint32_t ev = events[i].events;
            if (tag == WAKE_TAG) {
                uint64_t count;
                while (::read(wakeFd, &count, sizeof count) > 0) {
                }
                // Cleared after the eventfd is emptied. A thread that queues in between sees true
                // and writes nothing, but its output is already on the dirty list and the
                // SendDirty that ends this round takes it.
                bWakePending = false;
                continue;
            }
            if (tag == LISTEN_TAG) {
                Accept();
                // A shortage of descriptors pauses accepting: the listening socket leaves the set until then.
                if (GetTickCount64() < ullAcceptPausedUntil && bListening) {
                    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
                    bListening = false;
                }
                continue;
            }
            Connection* c = nullptr;
            {
                std::lock_guard<std::mutex> guard(lock);
                // Events carry ids, not pointers or descriptors: the system reuses a descriptor
                // soon after it closes, while an id that has gone is simply not found.
                auto it = connections.find(static_cast<DWORD>(tag));
                if (it != connections.end()) c = it->second.get();
                // The socket has room again. Flush stops when the socket is full and leaves the
                // rest in `out` off the dirty list, so this edge is what gets it moving again.
                if (c && (ev & EPOLLOUT)) MarkDirty(*c);
            }
            if (!c) continue;
            if (!c->bPeerDone && (ev & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP))) OnReadable(*c);
            // A hang-up with nothing left to read: the peer is gone both ways.
            if (c->bPeerDone && (ev & (EPOLLHUP | EPOLLERR))) {
                std::lock_guard<std::mutex> guard(lock);
                DropLocked(*c, "");
            }
        }
        // Connections whose last turn ended at the read limit go on, after everybody else had a turn.
        std::vector<DWORD> more;
        // Swapped out first: OnReadable may add a connection again, and that entry has to wait for
        // the next round instead of prolonging this loop.
        more.swap(readMore);
        for (DWORD id : more) {
            Connection* c = nullptr;
            {
                std::lock_guard<std::mutex> guard(lock);
                auto it = connections.find(id);
                if (it != connections.end()) c = it->second.get();
            }
            if (c && c->bReadMore && !c->bDrop) {
                // Cleared before reading, because OnReadable sets it again when it meets the limit
                // once more.
                c->bReadMore = false;
                OnReadable(*c);
            }
        }
        // Replies whose delay has run out.
        {
            std::lock_guard<std::mutex> guard(lock);
            const ULONGLONG due = GetTickCount64();
            for (size_t i = 0; i < delayed.size();) {
                if (delayed[i].ullDue <= due) {
                    // The result does not matter: a connection dropped in the meantime takes
                    // nothing and the reply is discarded.
                    QueueLocked(delayed[i].dwConnectionId, delayed[i].units);
                    delayed.erase(delayed.begin() + static_cast<long>(i));
                } else {
                    ++i;
                }
            }
        }
        SendDirty();
    }
}

// Sends what waits for the connections on the dirty list and closes those that are done.
void ServerTransport::Impl::SendDirty()
{
    // Repeats until the list is empty, since a close handler run below may queue output for other
    // connections or drop them.
    for (;;) {
        std::vector<DWORD> list, closing;
        {
            std::lock_guard<std::mutex> guard(lock);
            list.swap(dirty);
            for (DWORD id : list) {
                auto it = connections.find(id);
                if (it == connections.end()) continue;
                Connection& c = *it->second;
                // Cleared before sending, so that later output can put the connection back. If
                // Flush fails, DropLocked lists the id again, and the next pass finds it gone and
                // skips it.
                c.bDirty = false;
                if (!c.bDrop && c.out.GetSize() && !Flush(c)) DropLocked(c, "");
                // A peer that has finished sending is kept only while its answers are on their way.
                if (!c.bDrop && c.bPeerDone && c.out.GetSize() == 0 && !HasDelayed(id)) c.bDrop = true;
                if (c.bDrop) {
                    c.bDirty = true; // closed below: nothing queues it again
                    closing.push_back(id);
                }
            }
        }
        // Done after `lock` is released, because CloseConnection takes it itself and then calls
        // handlers.
        for (DWORD id : closing)
            CloseConnection(id);
        if (list.empty()) return;
    }
}

// Drops the connections whose greeting or idle time has run out; gives the milliseconds to the next deadline.
int ServerTransport::Impl::CheckDeadlines(ULONGLONG now)
{
    ULONGLONG next = 1000;
    // A limit of 0 switches that deadline off. With a start at 10000 and a limit of 3000, a look
    // at 12800 leaves 200 ms as the next deadline, and a look at 13000 drops the connection.
    auto Check = [&](Connection& c, ULONGLONG since, DWORD dwLimitMs, const char* what) {
        if (dwLimitMs == 0) return;
        ULONGLONG deadline = since + dwLimitMs;
        if (now >= deadline)
            DropLocked(c, what);
        else if (deadline - now < next)
            next = deadline - now;
    };
    std::lock_guard<std::mutex> guard(lock);
    // Dropping only marks an entry, so the map does not change under this loop.
    for (auto& [id, c] : connections) {
        if (c->bDrop) continue;
        if (!c->bGreeted)
            Check(*c, c->ullAccepted, options.dwGreetingTimeoutMs, "no greeting in time");
        else
            Check(*c, c->ullLastRequest, options.dwIdleTimeoutMs, "idle for too long");
    }
    return static_cast<int>(next);
}

void ServerTransport::Impl::Accept()
{
    for (;;) {
        sockaddr_in peer{};
        socklen_t nPeer = sizeof peer;
        int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &nPeer, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            int nError = errno;
            if (nError == EAGAIN || nError == EWOULDBLOCK) return;
            // Interrupted, or the client gave up while it was queued: neither says anything about
            // the next connection, so the loop goes on.
            if (nError == EINTR || nError == ECONNABORTED) continue;
            // Out of descriptors or memory, or anything else that leaves the connection in the queue and the
            // socket readable: wait before trying again, and say so once for the whole episode.
            bool bFirst = dwAcceptPauseMs == 0;
            // The pauses run 50, 100, 200, 400, 800 and then 1000 ms, until a connection is
            // accepted and resets them to 0.
            dwAcceptPauseMs = bFirst ? 50 : (dwAcceptPauseMs >= 800 ? 1000 : dwAcceptPauseMs * 2);
            ullAcceptPausedUntil = GetTickCount64() + dwAcceptPauseMs;
            {
                std::lock_guard<std::mutex> guard(lock);
                ++stats.nAcceptFailures;
            }
            if (bFirst) Log(std::string("cannot accept connections: ") + std::strerror(nError));
            return;
        }
        if (dwAcceptPauseMs) {
            dwAcceptPauseMs = 0;
            Log("accepting connections again");
        }
        // Small replies leave at once instead of being held back until earlier data is
        // acknowledged.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->ullAccepted = c->ullLastRequest = GetTickCount64();
        char szPeer[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, szPeer, sizeof szPeer);
        c->strPeer = szPeer;
        DWORD dwId;
        {
            std::lock_guard<std::mutex> guard(lock);
            dwId = c->dwId = dwNextId++;
            c->pReceiver = std::make_unique<ServerReceiver>(static_cast<DWORD>(fd), dwId, options);
            c->bGreeted = !options.bRequireGreeting;
            // Leaves `c` empty, so the connection is reached through the map from here on.
            connections[dwId] = std::move(c);
        }
        // Registered once, edge-triggered: readable and writable edges for the connection's whole life.
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.u64 = dwId;
        // A socket that cannot be watched would never report anything, so it is dropped; the next
        // SendDirty closes it.
        if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
            std::lock_guard<std::mutex> guard(lock);
            DropLocked(*connections[dwId], std::string("cannot watch it: ") + std::strerror(errno));
        }
        Log("connection " + std::to_string(dwId) + " accepted");
        // Without a greeting the connection is open as soon as it is accepted; otherwise
        // OnReceived announces it once the greeting has come.
        if (!options.bRequireGreeting) {
            changed.notify_all();
            NotifyOpen(dwId);
        }
    }
}

void ServerTransport::Impl::OnReadable(Connection& c)
{
    // One turn reads a bounded amount and handles it as it comes, so that one busy client cannot hold up the
    // others; the rest comes next round. Edge-triggered, a turn that ends below the limit reads until the socket
    // says it has nothing more (a hang-up behind the last bytes gives no edge of its own).
    BYTE buf[4096];
    size_t nTurn = 0;
    for (;;) {
        // A handler called during this turn may have dropped the connection, and the rest of its
        // input is then left unread.
        if (c.bDrop) return;
        // Checked before each read, so a turn can pass the limit by up to one buffer: with a limit
        // of 10000 and full reads it stops at 12288. The limit must be above 0, or nothing would
        // ever be read.
        if (nTurn >= options.nReadTurnLimit) {
            // Edge-triggered: the rest gives no new edge, so the connection comes back by itself next round.
            c.bReadMore = true;
            readMore.push_back(c.dwId);
            return;
        }
        ssize_t n = ::recv(c.fd, buf, sizeof(buf), 0);
        if (n > 0) {
            nTurn += static_cast<size_t>(n);
            OnReceived(c, buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        std::lock_guard<std::mutex> guard(lock);
        // End of the peer's data. Marking the connection lets SendDirty close it at once when no
        // output or delayed reply is left for it.
        if (n == 0) {
            c.bPeerDone = true;
            MarkDirty(c);
        } else {
            DropLocked(c, "");
        }
        break;
    }
}

// Handles one piece of input in a fixed order: the greeting first, so the open handler runs before
// a request's handler, then the requests, and a drop last, so requests decoded ahead of the bad
// data still reach their handlers.
void ServerTransport::Impl::OnReceived(Connection& c, const BYTE* pBytes, size_t nLength)
{
    std::vector<ServerRequest> requests;
    ServerReceiver::Report report = c.pReceiver->Feed(pBytes, nLength, requests);
    if (report.bGreeted) {
        {
            std::lock_guard<std::mutex> guard(lock);
            c.bGreeted = true;
            c.ullLastRequest = GetTickCount64();
        }
        changed.notify_all();
        NotifyOpen(c.dwId);
    }
    const std::string strConnection = "connection " + std::to_string(c.dwId) + ": ";
    if (report.nBadUnits) Log(strConnection + std::to_string(report.nBadUnits) + " bad fragment(s)");
    if (report.nUndecodable) Log(strConnection + std::to_string(report.nUndecodable) + " request(s) did not decode");
    for (const ServerRequest& request : requests)
        OnRequest(c, request);
    if (report.bDrop) {
        std::lock_guard<std::mutex> guard(lock);
        DropLocked(c, report.strReason);
    }
}

void ServerTransport::Impl::OnRequest(Connection& c, const ServerRequest& request)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        c.ullLastRequest = GetTickCount64();
        ++stats.nRequests;
        // The oldest request makes room for the new one, which bounds the log however long the
        // server runs; nRequests goes on counting.
        if (options.nRequestLogLimit) {
            if (requests.size() >= options.nRequestLogLimit) requests.pop_front();
            requests.push_back(request);
        }
    }
    changed.notify_all();

    // Runs on the transport's thread, so no socket is served until the handler returns.
    // Notifications it pushes to this client are queued ahead of its own reply.
    ServerReply reply = HandlerFor(request.dwMessageId)(request);
    if (!request.bNeedReply || !reply.bSend) return;
    std::lock_guard<std::mutex> guard(lock);
    Units units = Encode(c, FRAGMENT_TYPE_RESPONSE, request.dwSequence, reply.dwResultCode, reply.body.data(),
                         static_cast<DWORD>(reply.body.size()), FRAGMENT_CHUNK_LIMIT);
    // The reply is encoded now and only its sending waits: a delay of 200 at 5000 makes it due at
    // 5200. Later requests are not held up, so their replies may overtake it, and the client has
    // to match them by sequence.
    if (reply.dwDelayMs)
        delayed.push_back({GetTickCount64() + reply.dwDelayMs, c.dwId, std::move(units)});
    else
        QueueLocked(c.dwId, units);
}

// Under `lock`. False when the connection broke.
bool ServerTransport::Impl::Flush(Connection& c)
{
    while (c.out.GetSize()) {
        // MSG_NOSIGNAL turns a write to a closed socket into an error; without it the signal would
        // by default end the process.
        ssize_t n = ::send(c.fd, c.out.GetData(), c.out.GetSize(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.Discard(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full socket counts as success: the rest stays in `out` until the socket reports room.
        // Any other outcome means the connection is broken.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    if (c.out.GetCapacity() > OUTPUT_KEEP_BYTES) c.out = CZebBuffer();
    return true;
}

void ServerTransport::Impl::CloseConnection(DWORD dwId)
{
    std::string reason;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = connections.find(dwId);
        if (it == connections.end()) return;
        reason = it->second->strDropReason;
        ::close(it->second->fd);
        // Replies still waiting go with the connection; nobody is left to receive them.
        for (size_t i = 0; i < delayed.size();) {
            if (delayed[i].dwConnectionId == dwId)
                delayed.erase(delayed.begin() + static_cast<long>(i));
            else
                ++i;
        }
        connections.erase(it);
    }
    // From here on `lock` is free and the id is unknown, so the log and close handlers may call
    // the transport, and sending to this id gives FALSE.
    Log("connection " + std::to_string(dwId) + " closed" + (reason.empty() ? "" : ": " + reason));
    changed.notify_all();
    // Also comes for a connection that never greeted and so was never announced as open; a close
    // handler has to accept ids it does not know.
    NotifyClose(dwId);
}
