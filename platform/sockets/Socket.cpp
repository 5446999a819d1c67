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
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/base/Sync.h"
#include "platform/base/Time.h"
#include "platform/sockets/Socket.h"
#include "platform/window/Message.h"

namespace {

// Translates an errno value to the WinSock code callers compare against. Several values share one
// code: EINPROGRESS becomes WSAEWOULDBLOCK like EAGAIN, because that is how WinSock reports a
// connect that has only begun. Values not listed come out as WSAEINVAL.
int WsaFromErrno(int e)
{
    switch (e) {
    case 0:
        return 0;
    case EAGAIN:
        return WSAEWOULDBLOCK;
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAENOTSOCK;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EACCES:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
        return WSAEMFILE;
    case ENFILE:
        return WSAEMFILE;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
        return WSAECONNRESET;
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
        return WSAENOBUFS;
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        return WSAEINVAL;
    }
}

// Takes an errno value, not a WSA code, and returns SOCKET_ERROR so that a caller can set the
// error and leave in one statement.
int Fail(int e)
{
    WSASetLastError(WsaFromErrno(e));
    return SOCKET_ERROR;
}

// The upper bound keeps the later cast to int from giving a negative descriptor.
bool ValidSocket(SOCKET s)
{
    return s != INVALID_SOCKET && s <= 0x7FFFFFFFu;
}

int Fd(SOCKET s)
{
    return static_cast<int>(s);
}

// When each socket was first seen connected, for SO_CONNECT_TIME.
// The tables below are never destroyed: the notifier thread may still use them while the process exits.
std::mutex& g_connectLock = *new std::mutex;
std::unordered_map<int, ULONGLONG>& g_connectTimes = *new std::unordered_map<int, ULONGLONG>; // GetTickCount64 values

// Runs on close, because the next socket may get the same number and would otherwise inherit the
// old connect time.
void ForgetSocket(int fd)
{
    std::lock_guard<std::mutex> lock(g_connectLock);
    g_connectTimes.erase(fd);
}

// Gathers the select sets that contain s into one poll mask: a socket in the read and write sets
// gets POLLIN | POLLOUT. The loop is bounded by the array size as well as by fd_count, so an
// oversized count does not read past the array.
short PollEvents(SOCKET s, const winsock::fd_set* r, const winsock::fd_set* w, const winsock::fd_set* e)
{
    short ev = 0;
    auto has = [s](const winsock::fd_set* set) {
        if (!set) return false;
        for (UINT i = 0; i < set->fd_count && i < winsock::FD_SETSIZE_WS; ++i)
            if (set->fd_array[i] == s) return true;
        return false;
    };
    if (has(r)) ev |= POLLIN;
    if (has(w)) ev |= POLLOUT;
    if (has(e)) ev |= POLLPRI;
    return ev;
}

// A null set or a full one is left as it is.
void AddTo(winsock::fd_set* set, SOCKET s)
{
    if (set && set->fd_count < winsock::FD_SETSIZE_WS) set->fd_array[set->fd_count++] = s;
}

// WSAAsyncSelect: one thread polls every selected socket and posts its events to the socket's window, with the
// WinSock rules for when an event comes again: FD_READ after the next recv, FD_WRITE after a send that would have
// blocked, FD_CONNECT and FD_CLOSE once.
namespace notifier {

struct Entry {
    HWND hWnd = nullptr;
    UINT uMsg = 0;
    long lEvents = 0;
    bool bActive = false; // connected or connecting: an idle socket polls as hung up
    bool bConnecting = false;
    // bRead and bWrite mean that the next readiness may be announced. Posting a notice clears the
    // flag; a recv sets bRead again, and a send that would block sets bWrite again.
    bool bRead = true;
    bool bWrite = true;
    // Set by a failed connect, an orderly end or a read error. From then on the socket is left out
    // of the poll until a new connect or a new selection resets it.
    bool bClosed = false;
    DWORD dwGeneration = 0; // of this selection: notices of an earlier one are stale
};

// A copy of all that a message needs, so that the posting can happen after g_lock has been
// released.
struct Post {
    HWND hWnd;
    UINT uMsg;
    SOCKET s;
    DWORD dwGeneration;
    long lEvent;
    int nError;
};

// Guards g_entries and g_dwLastGeneration.
std::mutex& g_lock = *new std::mutex;
std::unordered_map<SOCKET, Entry>& g_entries = *new std::unordered_map<SOCKET, Entry>;
// A pipe that interrupts the poll: index 0 is the read end, index 1 the write end. Both are -1
// while there is no pipe.
int g_wake[2] = {-1, -1};
std::once_flag g_started;
DWORD g_dwLastGeneration = 0;

// One byte makes the poll return, so the thread rebuilds its list from g_entries. The write may
// fail on a full pipe without harm, since the unread bytes already wake the thread.
void Wake()
{
    if (g_wake[1] < 0) return;
    char c = 1;
    ssize_t rc = ::write(g_wake[1], &c, 1);
    (void)rc;
}

// Decides what a socket's poll result posts; under g_lock.
void Collect(SOCKET s, Entry& e, short revents, std::vector<Post>& posts)
{
    // An event outside the selected mask is not posted, but the state changes around the call
    // still take place.
    auto post = [&](long lEvent, int nError) {
        if (e.lEvents & lEvent) posts.push_back({e.hWnd, e.uMsg, s, e.dwGeneration, lEvent, nError});
    };
    if (e.bConnecting) {
        // A pending connect has ended when the socket turns writable or reports an error or a
        // hang-up; SO_ERROR then tells which. A refused connect posts FD_CONNECT with
        // WSAECONNREFUSED and marks the entry closed.
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
        int nError = 0;
        socklen_t n = sizeof(nError);
        ::getsockopt(static_cast<int>(s), SOL_SOCKET, SO_ERROR, &nError, &n);
        e.bConnecting = false;
        post(FD_CONNECT, WsaFromErrno(nError));
        if (nError) {
            e.bClosed = true;
        } else {
            // Taken while g_lock is held. Code that needs both locks has to take them in this
            // order, or two threads could block each other.
            std::lock_guard<std::mutex> lock(g_connectLock);
            g_connectTimes[static_cast<int>(s)] = GetTickCount64();
        }
        // Nothing else is posted in this round. bWrite is still set, so FD_WRITE follows from the
        // next poll, after FD_CONNECT.
        return;
    }
    if ((revents & POLLOUT) && e.bWrite && !e.bClosed) {
        e.bWrite = false;
        post(FD_WRITE, 0);
    }
    if ((revents & (POLLIN | POLLHUP | POLLERR)) && e.bRead && !e.bClosed) {
        char b;
        // Peeking tells data from an end of stream and leaves the byte for the program's own recv.
        // As long as bytes are queued the result is 1, so FD_READ comes before FD_CLOSE even if
        // the peer has already closed.
        ssize_t n = ::recv(static_cast<int>(s), &b, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            e.bRead = false;
            post(FD_READ, 0);
        } else if (n == 0) {
            e.bClosed = true;
            post(FD_CLOSE, 0);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            e.bClosed = true;
            post(FD_CLOSE, WsaFromErrno(errno));
        }
    }
}

void Run()
{
    std::vector<pollfd> fds;
    std::vector<SOCKET> sockets;
    std::vector<DWORD> generations;
    std::vector<Post> posts;
    for (;;) {
        // Slot 0 is the wake pipe, so fds[i] belongs to sockets[i - 1] and generations[i - 1].
        fds.assign(1, pollfd{g_wake[0], POLLIN, 0});
        sockets.clear();
        generations.clear();
        {
            std::lock_guard<std::mutex> lock(g_lock);
            for (auto& [s, e] : g_entries) {
                if (!e.bActive || e.bClosed) continue;
                short ev = 0;
                if (e.bConnecting) ev |= POLLOUT;
                // FD_CLOSE needs POLLIN too, because the end of the stream only shows when
                // reading. After an FD_READ the socket is not watched for input until the program
                // calls recv, which keeps unread data from being announced again and again.
                if (!e.bConnecting && e.bRead && (e.lEvents & (FD_READ | FD_CLOSE))) ev |= POLLIN;
                if (!e.bConnecting && e.bWrite && (e.lEvents & FD_WRITE)) ev |= POLLOUT;
                // Poll reports hang-ups and errors even for an empty mask. A socket with nothing
                // to wait for stays out of the list, or its hang-up would wake the loop without
                // end.
                if (!ev) continue;
                fds.push_back({static_cast<int>(s), ev, 0});
                sockets.push_back(s);
                generations.push_back(e.dwGeneration);
            }
        }
        // No lock is held while waiting, so other threads can change the entries; Wake makes such
        // a change take effect. After a failed poll the list is built anew.
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents & POLLIN) {
            char buf[256];
            // Empties the pipe so that old bytes do not wake the next poll. The read end is
            // non-blocking, so the loop ends when nothing is left.
            while (::read(g_wake[0], buf, sizeof(buf)) > 0) {
            }
        }
        posts.clear();
        {
            std::lock_guard<std::mutex> lock(g_lock);
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                // A descriptor closed during the poll may already name a new socket: the result is not its.
                auto it = g_entries.find(sockets[i - 1]);
                if (it == g_entries.end() || it->second.dwGeneration != generations[i - 1]) continue;
                // The descriptor is not open any more. Keeping its entry would make every
                // following poll return at once.
                if (fds[i].revents & POLLNVAL) {
                    g_entries.erase(it);
                    continue;
                }
                Collect(it->first, it->second, fds[i].revents, posts);
            }
        }
        for (const Post& p : posts) {
            // The descriptor fills the low half of wParam and the generation the high half: socket
            // 5 in generation 2 gives 0x0000000200000005. IsCurrentSelectNotice takes it apart
            // again.
            if (!PostMessage(p.hWnd, p.uMsg, static_cast<WPARAM>(p.s) | static_cast<WPARAM>(p.dwGeneration) << 32,
                             WSAMAKESELECTREPLY(static_cast<WORD>(p.lEvent), static_cast<WORD>(p.nError)))) {
                // The window is gone: nobody will ever take this socket's events.
                std::lock_guard<std::mutex> lock(g_lock);
                auto it = g_entries.find(p.s);
                // The socket may have been selected for another window since the notice was
                // collected, and that selection has to stay.
                if (it != g_entries.end() && it->second.hWnd == p.hWnd) g_entries.erase(it);
            }
        }
    }
}

// Creates the pipe and the thread on the first call. A failed pipe counts as done for call_once,
// so it is not tried again and later calls return false as well.
bool Start()
{
    std::call_once(g_started, [] {
        if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_wake[0] = g_wake[1] = -1;
            return;
        }
        // Ends with the process; it holds no resource that needs releasing.
        std::thread(Run).detach();
    });
    return g_wake[1] >= 0;
}

// Applies a change to the entry of a selected socket and wakes the thread; a socket that is not
// selected is ignored. The change runs under g_lock, which is not recursive, so it must not call
// back into functions that take the lock.
void Update(SOCKET s, void (*change)(Entry&))
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_entries.find(s);
    if (it == g_entries.end()) return;
    change(it->second);
    Wake();
}

void Forget(SOCKET s)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_entries.erase(s)) Wake();
}

void OnConnectStarted(SOCKET s)
{
    Update(s, [](Entry& e) {
        e.bActive = true;
        e.bConnecting = true;
        // Lets a socket whose earlier connect failed be watched again for the new attempt.
        e.bClosed = false;
    });
}

void OnSendBlocked(SOCKET s)
{
    Update(s, [](Entry& e) { e.bWrite = true; });
}

void OnReceiveCalled(SOCKET s)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_entries.find(s);
    // When the notice is already armed the poll list would not change, so ordinary reads do not
    // wake the thread each time.
    if (it == g_entries.end() || it->second.bRead) return;
    it->second.bRead = true;
    Wake();
}

} // namespace notifier

} // namespace

// There is no library to load: the requested version is echoed whatever it is, and 2.2 is given as
// the highest.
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

// Shares its slot with GetLastError, so another call that sets the last error replaces a socket
// error. Callers read or save it before they clean up.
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
    // Both tables are cleared before the close. Once closed, the number can be handed to a new
    // socket on another thread, and erasing afterwards could remove the entry of that one.
    notifier::Forget(s);
    ForgetSocket(Fd(s));
    if (::close(Fd(s)) != 0) return Fail(errno);
    return 0;
}

int WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, long lEvent)
{
    if (!ValidSocket(s)) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    // Cancels the selection. The socket stays non-blocking if an earlier selection made it so.
    if (!hWnd || lEvent == 0) {
        notifier::Forget(s);
        return 0;
    }
    if (!notifier::Start()) {
        WSASetLastError(WSAENOBUFS);
        return SOCKET_ERROR;
    }
    int flags = ::fcntl(Fd(s), F_GETFL, 0);
    // Selecting switches the socket to non-blocking mode, as WinSock does; the other descriptor
    // flags are kept.
    if (flags < 0 || ::fcntl(Fd(s), F_SETFL, flags | O_NONBLOCK) != 0) return Fail(errno);
    struct ::sockaddr_in peer {};
    socklen_t n = sizeof(peer);
    // A peer address exists only on a connected socket. One that is neither connected nor
    // connecting is entered as inactive and is first polled when connect reports it.
    bool bConnected = ::getpeername(Fd(s), reinterpret_cast<struct ::sockaddr*>(&peer), &n) == 0;
    std::lock_guard<std::mutex> lock(notifier::g_lock);
    notifier::Entry& e = notifier::g_entries[s];
    // Read before the entry is reset: a new selection during a pending connect must go on waiting
    // for its result.
    bool bConnecting = e.bConnecting && !bConnected;
    // The reset arms bRead and bWrite again, so data that is already waiting is announced under
    // the new mask.
    e = notifier::Entry{};
    e.hWnd = hWnd;
    e.uMsg = wMsg;
    e.lEvents = lEvent;
    e.bConnecting = bConnecting;
    e.bActive = bConnected || bConnecting;
    // Skips 0 when the counter wraps, so a selection never carries the default value of a fresh
    // Entry.
    if (++notifier::g_dwLastGeneration == 0) ++notifier::g_dwLastGeneration;
    e.dwGeneration = notifier::g_dwLastGeneration;
    notifier::Wake();
    return 0;
}

// Compares the generation in the notice with that of the present selection. If socket 5 was
// selected again and now has generation 3, a queued notice of generation 2 is refused; after a
// cancel or a close there is no entry and the answer is FALSE too.
BOOL IsCurrentSelectNotice(WPARAM wParam)
{
    const SOCKET s = static_cast<SOCKET>(wParam);
    std::lock_guard<std::mutex> lock(notifier::g_lock);
    auto it = notifier::g_entries.find(s);
    return it != notifier::g_entries.end() && it->second.dwGeneration == static_cast<DWORD>(wParam >> 32);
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
        // A non-zero argument turns non-blocking mode on, zero turns it off; the other flags are
        // written back unchanged.
        flags = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (::fcntl(Fd(s), F_SETFL, flags) != 0) return Fail(errno);
        return 0;
    }
    if (cmd == static_cast<long>(FIONREAD)) {
        int n = 0;
        if (::ioctl(Fd(s), FIONREAD, &n) != 0) return Fail(errno);
        *argp = static_cast<ULONG>(n);
        return 0;
    }
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
}

DWORD platform::WaitForSocketOrEvent(SOCKET s, long lEvents, HANDLE hEvent, DWORD dwMilliseconds, long* plReady)
{
    // The event is waited for through a descriptor, so that one poll can cover it together with
    // the socket. A handle that yields none makes the wait fail.
    const int nEventFd = GetEventDescriptor(hEvent);
    if (nEventFd < 0) {
        if (plReady) *plReady = 0;
        return WAIT_FAILED;
    }
    return WaitForSocketOrDescriptor(s, lEvents, nEventFd, dwMilliseconds, plReady);
}

DWORD platform::WaitForSocketOrDescriptor(SOCKET s, long lEvents, int nEventFd, DWORD dwMilliseconds, long* plReady)
{
    if (plReady) *plReady = 0;
    if (!ValidSocket(s)) return WAIT_FAILED;
    short nEvents = 0;
    if (lEvents & FD_READ) nEvents |= POLLIN;
    if (lEvents & FD_WRITE) nEvents |= POLLOUT;
    pollfd fds[2] = {{Fd(s), nEvents, 0}, {nEventFd, POLLIN, 0}};
    // An absolute end time, so that a wait restarted after a signal does not begin its full time
    // again. With INFINITE it is not used.
    const ULONGLONG ullDeadline = GetTickCount64() + dwMilliseconds;
    for (;;) {
        int nTimeout = -1;
        if (dwMilliseconds != INFINITE) {
            const ULONGLONG now = GetTickCount64();
            nTimeout = now >= ullDeadline ? 0 : static_cast<int>(std::min<ULONGLONG>(ullDeadline - now, 0x7FFFFFFF));
        }
        const int rc = ::poll(fds, 2, nTimeout);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) return Fail(errno), WAIT_FAILED;
        // The event first: a wait that is told to stop stops, whatever the socket has.
        if (fds[1].revents) return WAIT_OBJECT_0 + 1;
        if (rc == 0) return WAIT_TIMEOUT;
        long lReady = 0;
        // A hang-up or an error is what a read or a send then finds out.
        if ((nEvents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) lReady |= FD_READ;
        if ((nEvents & POLLOUT) && (fds[0].revents & (POLLOUT | POLLHUP | POLLERR | POLLNVAL))) lReady |= FD_WRITE;
        // When neither FD_READ nor FD_WRITE was asked for, a hang-up or an error still ends the
        // wait, with *plReady at 0.
        if (plReady) *plReady = lReady;
        return WAIT_OBJECT_0;
    }
}

namespace winsock {

SOCKET socket(int af, int type, int protocol)
{
    // Close-on-exec keeps the descriptor from being inherited by programs this process starts.
    int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        Fail(errno);
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(fd);
}

int connect(SOCKET s, const sockaddr* name, int namelen)
{
    if (!ValidSocket(s) || !name || namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(EINVAL);
    struct ::sockaddr_in addr {};
    // Copies the bytes as they are, which relies on the WinSock and the POSIX sockaddr_in having
    // the same layout.
    std::memcpy(&addr, name, sizeof(addr));
    if (::connect(Fd(s), reinterpret_cast<struct ::sockaddr*>(&addr), sizeof(addr)) != 0) {
        // Saved first, because the notifier call may change errno.
        int e = errno;
        if (e == EINPROGRESS) notifier::OnConnectStarted(s);
        return Fail(e);
    }
    {
        std::lock_guard<std::mutex> lock(g_connectLock);
        // Covers a connect that succeeds at once. For one that finishes later on a selected
        // socket, the notifier thread records the time.
        g_connectTimes[Fd(s)] = GetTickCount64();
    }
    // A selected socket that connected at once still gets its FD_CONNECT and FD_WRITE, as on WinSock.
    notifier::OnConnectStarted(s);
    return 0;
}

int bind(SOCKET s, const sockaddr* name, int namelen)
{
    if (!ValidSocket(s) || !name || namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(EINVAL);
    struct ::sockaddr_in addr {};
    std::memcpy(&addr, name, sizeof(addr));
    if (::bind(Fd(s), reinterpret_cast<struct ::sockaddr*>(&addr), sizeof(addr)) != 0) return Fail(errno);
    return 0;
}

int send(SOCKET s, const char* buf, int len, int flags)
{
    if (!ValidSocket(s) || len < 0 || (len && !buf)) return Fail(EINVAL);
    // Without MSG_NOSIGNAL a send on a broken connection would raise SIGPIPE, which ends the
    // process by default. This way it fails with EPIPE, reported as WSAECONNRESET.
    ssize_t n = ::send(Fd(s), buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL);
    if (n < 0) {
        int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK) notifier::OnSendBlocked(s);
        return Fail(e);
    }
    // May be less than len. A short send does not arm FD_WRITE; only one that would block does, so
    // a caller goes on sending the rest until it sees WSAEWOULDBLOCK.
    return static_cast<int>(n);
}

int recv(SOCKET s, char* buf, int len, int flags)
{
    if (!ValidSocket(s) || len < 0 || (len && !buf)) return Fail(EINVAL);
    ssize_t n = ::recv(Fd(s), buf, static_cast<size_t>(len), flags);
    // Saved before the notifier call, which may change errno. The notice is armed after the read,
    // so bytes just taken are not announced again.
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
        // The answer for a socket that is not connected.
        DWORD dwSeconds = 0xFFFFFFFFu;
        struct ::sockaddr_in peer {};
        socklen_t peerLen = sizeof(peer);
        if (::getpeername(Fd(s), reinterpret_cast<struct ::sockaddr*>(&peer), &peerLen) == 0) {
            ULONGLONG now = GetTickCount64();
            std::lock_guard<std::mutex> lock(g_connectLock);
            // If no connect time was recorded, as for a socket that was accepted, the count starts
            // with this first query and the result is 0.
            auto it = g_connectTimes.try_emplace(Fd(s), now).first;
            // Whole seconds, rounded down: a stored 5000 and a present 7500 give 2.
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
    // The system returns an errno value here, while callers expect a WinSock code.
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
    if (::setsockopt(Fd(s), level, optname, optval, static_cast<socklen_t>(optlen)) != 0) return Fail(errno);
    return 0;
}

int shutdown(SOCKET s, int how)
{
    // On Linux SHUT_RD, SHUT_WR and SHUT_RDWR have the values 0, 1 and 2 of their WinSock
    // counterparts, so how is passed on unchanged.
    if (!ValidSocket(s)) return Fail(EBADF);
    if (::shutdown(Fd(s), how) != 0) return Fail(errno);
    return 0;
}

int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout)
{
    std::vector<SOCKET> sockets;
    for (const fd_set* set : {readfds, writefds, exceptfds}) {
        if (!set) continue;
        for (UINT i = 0; i < set->fd_count && i < FD_SETSIZE_WS; ++i) {
            SOCKET s = set->fd_array[i];
            // A socket found in several sets is polled once, with the events of all of them
            // combined.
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
        // Microseconds are cut to whole milliseconds: 1 s and 2500 us wait 1002 ms, and 999 us
        // alone only look without waiting. A null timeout leaves -1, which waits without limit.
        long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
        nTimeout = ms < 0 ? 0 : (ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms));
    }
    int rc;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(nTimeout < 0 ? 0 : nTimeout);
    for (;;) {
        rc = ::poll(fds.data(), fds.size(), nTimeout);
        if (rc >= 0 || errno != EINTR) break;
        if (nTimeout >= 0) {
            ULONGLONG now = GetTickCount64();
            // After a signal only the time left until the deadline is waited.
            nTimeout = now >= deadline ? 0 : static_cast<int>(deadline - now);
        }
    }
    if (rc < 0) return Fail(errno);
    // The results are built in fresh sets and copied out at the end, so the caller's sets stay as
    // they were when the call fails.
    fd_set r{}, w{}, e{};
    int nReady = 0;
    for (const pollfd& p : fds) {
        SOCKET s = static_cast<SOCKET>(p.fd);
        bool bFailed = (p.revents & (POLLERR | POLLNVAL)) != 0;
        // A hang-up counts as readable, because a recv then returns at once. nReady counts
        // memberships: a socket that is both readable and writable adds 2.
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

hostent* gethostbyname(const char* name)
{
    struct Storage {
        hostent host;
        std::string strName;
        in_addr addresses[8];
        char* addressList[9];
        char* aliases[1];
    };
    // The result points into this storage, so it holds until the same thread calls again, and the
    // caller must not free it.
    thread_local Storage storage;
    if (!name) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    struct addrinfo hints {};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* pResult = nullptr;
    int rc = ::getaddrinfo(name, nullptr, &hints, &pResult);
    if (rc != 0 || !pResult) {
        WSASetLastError(rc == EAI_NODATA ? WSANO_DATA : WSAHOST_NOT_FOUND);
        return nullptr;
    }
    int n = 0;
    // Takes the first 8 usable addresses; the ninth slot of addressList is for the closing null.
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
    // Holds the name as it was asked for, not a canonical one, and has to be set before h_name
    // takes its pointer.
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
    struct ::in_addr a {};
    if (!cp || ::inet_pton(AF_INET, cp, &a) != 1) return 0xFFFFFFFFu;
    return a.s_addr;
}

char* inet_ntoa(in_addr in)
{
    // Each thread has one buffer, and the next call on that thread overwrites it; a caller that
    // needs two addresses copies the first.
    thread_local char text[INET_ADDRSTRLEN];
    struct ::in_addr a {};
    a.s_addr = in.s_addr;
    if (!::inet_ntop(AF_INET, &a, text, sizeof(text))) text[0] = 0;
    return text;
}

} // namespace winsock
