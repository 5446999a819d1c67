// POSIX headers come first: platform/Socket.h leaves their macros alone.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/LastError.h"
#include "platform/Socket.h"
#include "platform/Time.h"

namespace {

// Several errno values share one WinSock code, so the mapping can't be reversed. Values without a
// case come out as WSAEINVAL.
int WsaFromErrno(int e)
{
    switch (e) {
    case 0: return 0;
    case EAGAIN: return WSAEWOULDBLOCK;
    // WinSock reports a pending non-blocking connect as WSAEWOULDBLOCK, so callers test for that
    // code and not for WSAEINPROGRESS.
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case ENOTSOCK: return WSAENOTSOCK;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
    case ENFILE: return WSAEMFILE;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    // Writing to a connection whose other end is gone gives EPIPE here, which WinSock callers know
    // as a reset.
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS: return WSAENOBUFS;
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

// Takes an errno value, not a WSA code, and stores the translation. Returning SOCKET_ERROR lets
// callers leave with one statement.
int Fail(int e)
{
    WSASetLastError(WsaFromErrno(e));
    return SOCKET_ERROR;
}

// A range check only: the upper limit keeps the cast in Fd from going negative. A closed
// descriptor passes and is caught by the system call, as EBADF.
bool ValidSocket(SOCKET s)
{
    return s != INVALID_SOCKET && s <= 0x7FFFFFFFu;
}

int Fd(SOCKET s)
{
    return static_cast<int>(s);
}

// When each socket was first seen connected, for SO_CONNECT_TIME.
std::mutex g_connectLock;
// Keyed by descriptor number, which the system hands out again after a close, so an entry must not
// outlive its socket.
std::unordered_map<int, ULONGLONG> g_connectTimes; // GetTickCount64 values

void ForgetSocket(int fd)
{
    std::lock_guard<std::mutex> lock(g_connectLock);
    g_connectTimes.erase(fd);
}

// Builds the poll mask from set membership: a socket in both r and w gets POLLIN | POLLOUT. Null
// sets count as empty.
short PollEvents(SOCKET s, const winsock::fd_set* r, const winsock::fd_set* w, const winsock::fd_set* e)
{
    short ev = 0;
    auto has = [s](const winsock::fd_set* set) {
        if (!set) return false;
        // The second bound keeps the scan inside fd_array even if the caller's fd_count is too
        // large.
        for (UINT i = 0; i < set->fd_count && i < winsock::FD_SETSIZE_WS; ++i)
            if (set->fd_array[i] == s) return true;
        return false;
    };
    if (has(r)) ev |= POLLIN;
    if (has(w)) ev |= POLLOUT;
    if (has(e)) ev |= POLLPRI;
    return ev;
}

void AddTo(winsock::fd_set* set, SOCKET s)
{
    if (set && set->fd_count < winsock::FD_SETSIZE_WS) set->fd_array[set->fd_count++] = s;
}

// Keeps WSAAsyncSelect's notices in step with the calls that re-enable them.
namespace notifier {
void Forget(SOCKET) {}
void OnConnectStarted(SOCKET) {}
void OnSendBlocked(SOCKET) {}
void OnReceiveCalled(SOCKET) {}
} // namespace notifier

} // namespace

// The error is the return value itself and the last-error slot is left alone, since WinSock
// callers can't use WSAGetLastError before a successful start. Whatever version is asked for is
// accepted.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData)
{
    if (!lpWSAData) return WSAEFAULT;
    std::memset(lpWSAData, 0, sizeof(*lpWSAData));
    lpWSAData->wVersion = wVersionRequested;
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(lpWSAData->szDescription, "POSIX sockets");
    std::strcpy(lpWSAData->szSystemStatus, "Running");
    lpWSAData->iMaxSockets = 1024;
    return 0;
}

int WSACleanup()
{
    return 0;
}

// Shares one slot with GetLastError, so read it before another call that sets the last error.
int WSAGetLastError()
{
    return static_cast<int>(GetLastError());
}

void WSASetLastError(int iError)
{
    SetLastError(static_cast<DWORD>(iError));
}

int closesocket(SOCKET s)
{
    if (!ValidSocket(s)) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    notifier::Forget(s);
    // Must come before close: once the number is free, another thread can receive it for a new
    // socket and record a connect time, which a later erase would remove.
    ForgetSocket(Fd(s));
    if (::close(Fd(s)) != 0) return Fail(errno);
    return 0;
}

int ioctlsocket(SOCKET s, long cmd, ULONG* argp)
{
    if (!ValidSocket(s) || !argp) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    if (cmd == FIONBIO) {
        int flags = ::fcntl(Fd(s), F_GETFL, 0);
        if (flags < 0) return Fail(errno);
        // Only the O_NONBLOCK bit changes; the other status flags read above are written back as
        // they were.
        flags = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (::fcntl(Fd(s), F_SETFL, flags) != 0) return Fail(errno);
        return 0;
    }
    if (cmd == static_cast<long>(FIONREAD)) {
        // The kernel writes an int, so it goes into a local first and is then widened into the
        // caller's ULONG.
        int n = 0;
        if (::ioctl(Fd(s), FIONREAD, &n) != 0) return Fail(errno);
        *argp = static_cast<ULONG>(n);
        return 0;
    }
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
}

namespace winsock {

SOCKET socket(int af, int type, int protocol)
{
    // Setting close-on-exec in the same call leaves no moment in which another thread's fork and
    // exec could pass the socket on to a child program.
    int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        Fail(errno);
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(fd);
}

// IPv4 only: the name must be at least as long as a sockaddr_in, and just that many bytes are
// used. They are copied into the system's own struct, so both layouts must agree.
int connect(SOCKET s, const sockaddr* name, int namelen)
{
    if (!ValidSocket(s) || !name || namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(EINVAL);
    struct ::sockaddr_in addr{};
    std::memcpy(&addr, name, sizeof(addr));
    if (::connect(Fd(s), reinterpret_cast<struct ::sockaddr*>(&addr), sizeof(addr)) != 0) {
        // Saved at once, because the calls that follow could change errno before Fail translates
        // it.
        int e = errno;
        if (e == EINPROGRESS) notifier::OnConnectStarted(s);
        return Fail(e);
    }
    std::lock_guard<std::mutex> lock(g_connectLock);
    // Reached only when the connect finished at once. A non-blocking connect has left through
    // EINPROGRESS, and its time is first recorded when getsockopt is asked for SO_CONNECT_TIME.
    g_connectTimes[Fd(s)] = GetTickCount64();
    return 0;
}

int bind(SOCKET s, const sockaddr* name, int namelen)
{
    if (!ValidSocket(s) || !name || namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(EINVAL);
    struct ::sockaddr_in addr{};
    std::memcpy(&addr, name, sizeof(addr));
    if (::bind(Fd(s), reinterpret_cast<struct ::sockaddr*>(&addr), sizeof(addr)) != 0) return Fail(errno);
    return 0;
}

// May send less than len; the return value is the count accepted, and the caller sends the rest.
int send(SOCKET s, const char* buf, int len, int flags)
{
    if (!ValidSocket(s) || len < 0 || (len && !buf)) return Fail(EINVAL);
    // Without MSG_NOSIGNAL, a send on a broken connection would raise SIGPIPE and by default end
    // the process; with it, the call fails with EPIPE.
    ssize_t n = ::send(Fd(s), buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL);
    if (n < 0) {
        int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK) notifier::OnSendBlocked(s);
        return Fail(e);
    }
    return static_cast<int>(n);
}

int recv(SOCKET s, char* buf, int len, int flags)
{
    if (!ValidSocket(s) || len < 0 || (len && !buf)) return Fail(EINVAL);
    ssize_t n = ::recv(Fd(s), buf, static_cast<size_t>(len), flags);
    // Kept before the notifier call, which could overwrite it; it means something only when n is
    // negative. A return of 0 for a non-empty buffer on a stream is the peer's orderly close.
    int e = errno;
    // A read re-enables the readable notice, as on WinSock.
    notifier::OnReceiveCalled(s);
    if (n < 0) return Fail(e);
    return static_cast<int>(n);
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen)
{
    if (!ValidSocket(s) || !optval || !optlen || *optlen < 4) return Fail(EFAULT);
    if (level == SOL_SOCKET && optname == SO_CONNECT_TIME) {
        // The value WinSock gives for a socket that is not connected; ENOTCONN below keeps it and
        // still counts as success.
        DWORD dwSeconds = 0xFFFFFFFFu;
        struct ::sockaddr_in peer{};
        socklen_t peerLen = sizeof(peer);
        if (::getpeername(Fd(s), reinterpret_cast<struct ::sockaddr*>(&peer), &peerLen) == 0) {
            ULONGLONG now = GetTickCount64();
            std::lock_guard<std::mutex> lock(g_connectLock);
            // Keeps a time already recorded and otherwise starts counting now, so a socket that
            // connected in the background reports 0 on the first query. Recorded at 10000 and
            // asked at 12999, the result is 2999 / 1000 = 2 seconds.
            auto it = g_connectTimes.try_emplace(Fd(s), now).first;
            dwSeconds = static_cast<DWORD>((now - it->second) / 1000);
        } else if (errno != ENOTCONN) {
            return Fail(errno);
        }
        std::memcpy(optval, &dwSeconds, 4);
        *optlen = 4;
        return 0;
    }
    socklen_t n = static_cast<socklen_t>(*optlen);
    if (::getsockopt(Fd(s), level, optname, optval, &n) != 0) return Fail(errno);
    // SO_ERROR delivers an errno value, which callers compare with WSA codes: ECONNREFUSED becomes
    // WSAECONNREFUSED, and 0 stays 0 for no error.
    if (level == SOL_SOCKET && optname == SO_ERROR && n >= 4) {
        int e;
        std::memcpy(&e, optval, 4);
        e = WsaFromErrno(e);
        std::memcpy(optval, &e, 4);
    }
    *optlen = static_cast<int>(n);
    return 0;
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    if (!ValidSocket(s) || !optval || optlen < 0) return Fail(EFAULT);
    // Level, option and value reach the system unchanged, so callers must use the host's constants
    // and value layouts.
    if (::setsockopt(Fd(s), level, optname, optval, static_cast<socklen_t>(optlen)) != 0) return Fail(errno);
    return 0;
}

int shutdown(SOCKET s, int how)
{
    if (!ValidSocket(s)) return Fail(EBADF);
    if (::shutdown(Fd(s), how) != 0) return Fail(errno);
    return 0;
}

// Runs on poll, so descriptor numbers have no upper limit as in POSIX select, and the first
// argument is ignored as on WinSock. The caller's sets are written only on success.
int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout)
{
    std::vector<SOCKET> sockets;
    for (const fd_set* set : {readfds, writefds, exceptfds}) {
        if (!set) continue;
        for (UINT i = 0; i < set->fd_count && i < FD_SETSIZE_WS; ++i) {
            SOCKET s = set->fd_array[i];
            // A socket named in several sets is polled once, with its events combined.
            if (std::find(sockets.begin(), sockets.end(), s) == sockets.end()) sockets.push_back(s);
        }
    }
    std::vector<pollfd> fds;
    for (SOCKET s : sockets) {
        if (!ValidSocket(s)) return Fail(EBADF);
        fds.push_back({Fd(s), PollEvents(s, readfds, writefds, exceptfds), 0});
    }
    int nTimeout = -1;
    if (timeout) {
        // Fractions of a millisecond are dropped: {1, 500000} waits 1500 ms, while {0, 500}
        // becomes 0 and only checks. A null timeout leaves -1, which waits without limit.
        long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
        nTimeout = ms < 0 ? 0 : (ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms));
    }
    int rc;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(nTimeout < 0 ? 0 : nTimeout);
    for (;;) {
        rc = ::poll(fds.data(), fds.size(), nTimeout);
        if (rc >= 0 || errno != EINTR) break;
        // A signal must not restart the full wait: interrupted 300 ms into 1000, the next poll
        // gets 700. An unlimited wait stays at -1.
        if (nTimeout >= 0) {
            ULONGLONG now = GetTickCount64();
            nTimeout = now >= deadline ? 0 : static_cast<int>(deadline - now);
        }
    }
    if (rc < 0) return Fail(errno);
    fd_set r{}, w{}, e{};
    int nReady = 0;
    for (const pollfd& p : fds) {
        SOCKET s = static_cast<SOCKET>(p.fd);
        bool bFailed = (p.revents & (POLLERR | POLLNVAL)) != 0;
        // Hang-up and error count as readable so that the caller's recv runs and learns of the
        // close. A socket ready in two sets adds 2 to the result, as select counts memberships.
        if ((p.events & POLLIN) && (p.revents & (POLLIN | POLLHUP | POLLERR))) AddTo(&r, s), ++nReady;
        // A connect that failed is an exception, never writable.
        if ((p.events & POLLOUT) && (p.revents & POLLOUT) && !bFailed) AddTo(&w, s), ++nReady;
        if ((p.events & POLLPRI) && ((p.revents & POLLPRI) || bFailed)) AddTo(&e, s), ++nReady;
    }
    if (readfds) *readfds = r;
    if (writefds) *writefds = w;
    if (exceptfds) *exceptfds = e;
    return nReady;
}

// The result points into storage of the calling thread: the caller must not free it, and the next
// successful lookup on that thread overwrites it.
hostent* gethostbyname(const char* name)
{
    struct Storage {
        hostent host;
        std::string strName;
        in_addr addresses[8];
        char* addressList[9];
        char* aliases[1];
    };
    thread_local Storage storage;
    if (!name) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    struct addrinfo hints{};
    hints.ai_family = AF_INET;
    // With one socket type given, getaddrinfo doesn't repeat each address for stream, datagram and
    // raw.
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* pResult = nullptr;
    int rc = ::getaddrinfo(name, nullptr, &hints, &pResult);
    if (rc != 0 || !pResult) {
        WSASetLastError(rc == EAI_NODATA ? WSANO_DATA : WSAHOST_NOT_FOUND);
        return nullptr;
    }
    int n = 0;
    // Addresses past the eighth are dropped; the ninth slot of addressList is for the closing
    // null.
    for (struct addrinfo* p = pResult; p && n < 8; p = p->ai_next) {
        if (p->ai_family != AF_INET || p->ai_addrlen < sizeof(struct ::sockaddr_in)) continue;
        const auto* pAddr = reinterpret_cast<const struct ::sockaddr_in*>(p->ai_addr);
        storage.addresses[n].s_addr = pAddr->sin_addr.s_addr;
        storage.addressList[n] = reinterpret_cast<char*>(&storage.addresses[n]);
        ++n;
    }
    ::freeaddrinfo(pResult);
    if (n == 0) {
        WSASetLastError(WSANO_DATA);
        return nullptr;
    }
    storage.addressList[n] = nullptr;
    storage.aliases[0] = nullptr;
    // Copied so that h_name stays valid after the caller's string is gone. It is the name asked
    // for, not a canonical one.
    storage.strName = name;
    storage.host.h_name = storage.strName.data();
    storage.host.h_aliases = storage.aliases;
    storage.host.h_addrtype = AF_INET;
    storage.host.h_length = 4;
    storage.host.h_addr_list = storage.addressList;
    return &storage.host;
}

ULONG inet_addr(const char* cp)
{
    struct ::in_addr a{};
    if (!cp || ::inet_pton(AF_INET, cp, &a) != 1) return 0xFFFFFFFFu;
    return a.s_addr;
}

char* inet_ntoa(in_addr in)
{
    // One buffer per thread: a second call replaces the first text, so two results can't be used
    // in one expression.
    thread_local char text[INET_ADDRSTRLEN];
    struct ::in_addr a{};
    a.s_addr = in.s_addr;
    if (!::inet_ntop(AF_INET, &a, text, sizeof(text))) text[0] = 0;
    return text;
}

} // namespace winsock
