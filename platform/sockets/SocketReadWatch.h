#pragma once
// A socket's read notices for the one thread that waits on it and its message queue at once. Another thread may
// take the socket over for a while, reading it itself, without waking the watching thread; what it leaves unread
// wakes the watcher once the watch is given back.

#include <mutex>

#include "platform/base/Types.h"
#include "platform/sockets/Socket.h"

namespace platform {

class SocketReadWatch {
public:
    SocketReadWatch() = default;
    ~SocketReadWatch();
    SocketReadWatch(const SocketReadWatch&) = delete;
    SocketReadWatch& operator=(const SocketReadWatch&) = delete;

    // Watches s for data, the peer's close and errors; FALSE when the system has no room for the watch.
    BOOL Open(SOCKET s);
    void Close();
    // Stops the notices, or resumes them; never wakes the watching thread by itself.
    void Enable(BOOL bEnable);
    // The watching thread's wait: WAIT_OBJECT_0 while the socket has something to read and the watch is enabled,
    // WAIT_OBJECT_0 + 1 for the calling thread's queue (what of it dwWakeMask names), WAIT_TIMEOUT.
    DWORD MsgWait(DWORD dwMilliseconds, DWORD dwWakeMask);

private:
    std::mutex m_lock;
    int m_nEpollFd = -1;
    SOCKET m_hSocket = INVALID_SOCKET;
    bool m_bEnabled = false;
};

} // namespace platform
