#pragma once
// Critical sections, events, waits and interlocked operations.

#include "platform/base/Types.h"
#include "platform/base/Waitable.h"

#include <mutex>

// Recursive: the owning thread may enter again, and leaves as many times as it entered.
struct CRITICAL_SECTION {
    std::recursive_mutex m_mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

namespace platform {

// Holds a critical section for a scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION& cs) : m_pcs(&cs) { EnterCriticalSection(m_pcs); }
    ~CriticalSectionLock() { LeaveCriticalSection(m_pcs); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION* m_pcs;
};

} // namespace platform

// An auto-reset event (bManualReset FALSE) lets exactly one wait through per SetEvent; a manual-reset event stays
// signalled until ResetEvent. The name is accepted and not shared: nothing here opens an event by name, and two
// objects that happened to pick one name would otherwise signal each other.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

namespace platform {
// A descriptor that polls readable exactly while the manual-reset event is set, for a wait that polls sockets as
// well; made on the first call and closed with the event. -1 for an auto-reset event or a handle that is none.
int GetEventDescriptor(HANDLE hEvent);
} // namespace platform

// Any waitable handle: events and threads. An auto-reset event is consumed by the wait it satisfies; a wait-all
// consumes nothing until all its objects are signalled at once.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

// Full-barrier atomic operations; each returns what its Windows namesake returns.
inline LONG InterlockedIncrement(LONG volatile* lpAddend)
{
    return __atomic_add_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* lpAddend)
{
    return __atomic_sub_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}
// Returns the old value.
inline LONG InterlockedExchange(LONG volatile* lpTarget, LONG lValue)
{
    return __atomic_exchange_n(lpTarget, lValue, __ATOMIC_SEQ_CST);
}
// Returns the old value.
inline LONG InterlockedExchangeAdd(LONG volatile* lpAddend, LONG lValue)
{
    return __atomic_fetch_add(lpAddend, lValue, __ATOMIC_SEQ_CST);
}
// Stores lExchange when *lpDestination equals lComparand; returns the old value either way.
inline LONG InterlockedCompareExchange(LONG volatile* lpDestination, LONG lExchange, LONG lComparand)
{
    __atomic_compare_exchange_n(lpDestination, &lComparand, lExchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return lComparand;
}
