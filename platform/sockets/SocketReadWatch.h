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
    // Lends the socket's data to another reader (FALSE), or takes it back (TRUE); never wakes the watching thread
    // by itself. While lent, a hang-up or an error of the socket still wakes the watcher: it finds the socket
    // lent and waits for its return.
    void Enable(BOOL bEnable);
    // Nothing more will be read: the socket leaves the watch for good, its hang-up included.
    void Stop();
    // The watching thread's wait: WAIT_OBJECT_0 while the socket has something to read (or has hung up) and is
    // watched, WAIT_OBJECT_0 + 1 for the calling thread's queue (what of it dwWakeMask names), WAIT_TIMEOUT.
    DWORD MsgWait(DWORD dwMilliseconds, DWORD dwWakeMask);

private:
    BOOL Change(int nOperation, unsigned nEvents);

    std::mutex m_lock;
    int m_nEpollFd = -1;
    SOCKET m_hSocket = INVALID_SOCKET;
    enum class State { Closed, Watching, Lent, Stopped } m_eState = State::Closed;
};

} // namespace platform
