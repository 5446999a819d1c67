#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "platform/sockets/SocketReadWatch.h"

#include "platform/window/Message.h"

namespace platform {

// The watcher polls an epoll set that holds the socket while the watch is enabled: the set can lose the socket
// from another thread without waking the one asleep on it, which a poll of the socket itself cannot.

SocketReadWatch::~SocketReadWatch()
{
    Close();
}

BOOL SocketReadWatch::Open(SOCKET s)
{
    Close();
    std::lock_guard<std::mutex> lock(m_lock);
    m_nEpollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_nEpollFd < 0) return FALSE;
    m_hSocket = s;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = static_cast<int>(s);
    if (::epoll_ctl(m_nEpollFd, EPOLL_CTL_ADD, static_cast<int>(s), &ev) != 0) {
        ::close(m_nEpollFd);
        m_nEpollFd = -1;
        return FALSE;
    }
    m_bEnabled = true;
    return TRUE;
}

void SocketReadWatch::Close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nEpollFd >= 0) ::close(m_nEpollFd);
    m_nEpollFd = -1;
    m_hSocket = INVALID_SOCKET;
    m_bEnabled = false;
}

void SocketReadWatch::Enable(BOOL bEnable)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nEpollFd < 0 || m_bEnabled == (bEnable != FALSE)) return;
    const int fd = static_cast<int>(m_hSocket);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (::epoll_ctl(m_nEpollFd, bEnable ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, fd, &ev) == 0) m_bEnabled = bEnable != FALSE;
}

DWORD SocketReadWatch::MsgWait(DWORD dwMilliseconds, DWORD dwWakeMask)
{
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        fd = m_nEpollFd;
    }
    // The set is level-triggered: it polls readable exactly while the socket it holds does.
    short nReady = 0;
    return MsgWaitForDescriptor(fd, POLLIN, dwMilliseconds, dwWakeMask, &nReady);
}

} // namespace platform
