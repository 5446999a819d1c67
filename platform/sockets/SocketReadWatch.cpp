#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "platform/sockets/SocketReadWatch.h"

#include "platform/window/Message.h"

namespace platform {

// The watcher polls an epoll set that holds the socket: the set's interest can change from another thread
// without waking the one asleep on it, which a poll of the socket itself cannot. Lending changes the interest
// (a cheaper call than taking the socket out and putting it back); only the end takes it out.

SocketReadWatch::~SocketReadWatch()
{
    Close();
}

BOOL SocketReadWatch::Change(int nOperation, unsigned nEvents)
{
    epoll_event ev{};
    ev.events = nEvents;
    ev.data.fd = static_cast<int>(m_hSocket);
    return ::epoll_ctl(m_nEpollFd, nOperation, static_cast<int>(m_hSocket), &ev) == 0;
}

BOOL SocketReadWatch::Open(SOCKET s)
{
    Close();
    std::lock_guard<std::mutex> lock(m_lock);
    m_nEpollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_nEpollFd < 0) return FALSE;
    m_hSocket = s;
    if (!Change(EPOLL_CTL_ADD, EPOLLIN)) {
        ::close(m_nEpollFd);
        m_nEpollFd = -1;
        m_hSocket = INVALID_SOCKET;
        return FALSE;
    }
    m_eState = State::Watching;
    return TRUE;
}

void SocketReadWatch::Close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nEpollFd >= 0) ::close(m_nEpollFd);
    m_nEpollFd = -1;
    m_hSocket = INVALID_SOCKET;
    m_eState = State::Closed;
}

void SocketReadWatch::Enable(BOOL bEnable)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const State eWant = bEnable ? State::Watching : State::Lent;
    if (m_eState == eWant || (m_eState != State::Watching && m_eState != State::Lent)) return;
    // No interest at all is still told of hang-ups and errors: the kernel adds them to every watch.
    if (Change(EPOLL_CTL_MOD, bEnable ? static_cast<unsigned>(EPOLLIN) : 0u)) m_eState = eWant;
}

void SocketReadWatch::Stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_eState != State::Watching && m_eState != State::Lent) return;
    if (Change(EPOLL_CTL_DEL, 0)) m_eState = State::Stopped;
}

DWORD SocketReadWatch::MsgWait(DWORD dwMilliseconds, DWORD dwWakeMask)
{
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        fd = m_nEpollFd;
    }
    // The set is level-triggered: it polls readable exactly while the socket it holds has what it watches for.
    short nReady = 0;
    return MsgWaitForDescriptor(fd, POLLIN, dwMilliseconds, dwWakeMask, &nReady);
}

} // namespace platform
