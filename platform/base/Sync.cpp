/*
 * Builds events and critical sections on the standard mutexes and the shared waitable objects. An
 * event is a flag under the state lock: setting it wakes the waiters, and a wait that succeeds
 * takes it back through AcquireLocked if it is auto-reset. A manual-reset event can also show its
 * flag through an eventfd, kept in step at each change. The handle functions look the event up and
 * hold a shared reference while they use it.
 */
#include "platform/base/Sync.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace {

class Event final : public platform::WaitableObject {
public:
    Event(bool bManualReset, bool bSignalled) : m_bManualReset(bManualReset), m_bSignalled(bSignalled) {}
    ~Event() override
    {
        if (m_nFd >= 0) ::close(m_nFd);
    }

    void Set()
    {
        std::lock_guard<std::mutex> guard(StateLock());
        // Mirrored on the change alone, so the eventfd counter is either 0 or 1 however often the
        // event is set.
        if (!m_bSignalled) MirrorLocked(true);
        m_bSignalled = true;
        WakeWaitersLocked();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> guard(StateLock());
        if (m_bSignalled) MirrorLocked(false);
        m_bSignalled = false;
    }
    int GetDescriptor()
    {
        // An auto-reset event is taken by the wait it satisfies, which a poll cannot do.
        if (!m_bManualReset) return -1;
        std::lock_guard<std::mutex> guard(StateLock());
        if (m_nFd < 0) {
            m_nFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            // The event may have been set before the descriptor existed, and a poll would miss
            // that.
            if (m_nFd >= 0 && m_bSignalled) MirrorLocked(true);
        }
        return m_nFd;
    }

    bool IsSignalledLocked() const override { return m_bSignalled; }
    void AcquireLocked() override
    {
        // Needs no mirroring: an auto-reset event has no descriptor.
        if (!m_bManualReset) m_bSignalled = false;
    }

private:
    // Keeps the descriptor readable exactly while the event is set.
    void MirrorLocked(bool bSet)
    {
        if (m_nFd < 0) return;
        uint64_t n = 1;
        // Writing makes the counter nonzero and so readable; reading brings it back to 0. The
        // descriptor is non-blocking, so neither can stall while the state lock is held.
        ssize_t rc = bSet ? ::write(m_nFd, &n, sizeof(n)) : ::read(m_nFd, &n, sizeof(n));
        (void)rc;
    }

    const bool m_bManualReset;
    bool m_bSignalled;
    int m_nFd = -1;
};

} // namespace

int platform::GetEventDescriptor(HANDLE hEvent)
{
    std::shared_ptr<Event> pEvent = platform::LookupHandleAs<Event>(hEvent);
    return pEvent ? pEvent->GetDescriptor() : -1;
}

// The mutex is built and destroyed with the structure itself, so these two have nothing to do.
void InitializeCriticalSection(LPCRITICAL_SECTION) {}
void DeleteCriticalSection(LPCRITICAL_SECTION) {}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    lpCriticalSection->m_mutex.lock();
}
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    lpCriticalSection->m_mutex.unlock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    return lpCriticalSection->m_mutex.try_lock() ? TRUE : FALSE;
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR)
{
    return platform::RegisterHandle(std::make_shared<Event>(bManualReset != FALSE, bInitialState != FALSE));
}

BOOL SetEvent(HANDLE hEvent)
{
    std::shared_ptr<Event> pEvent = platform::LookupHandleAs<Event>(hEvent);
    if (!pEvent) return FALSE;
    pEvent->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    std::shared_ptr<Event> pEvent = platform::LookupHandleAs<Event>(hEvent);
    if (!pEvent) return FALSE;
    pEvent->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (!lpHandles || nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS) return WAIT_FAILED;
    // Must stay in scope until the wait returns, as the wait uses the objects it holds.
    platform::WaitSet set;
    if (!set.Hold(lpHandles, nCount)) return WAIT_FAILED;
    return platform::WaitForObjects(set.Objects(), nCount, bWaitAll, dwMilliseconds);
}
