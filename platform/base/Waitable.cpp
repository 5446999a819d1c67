#include "platform/base/Waitable.h"

#include <algorithm>
// std::chrono comes with <condition_variable>: <chrono> itself cannot be compiled for the GBK execution
// character set (its duration printing holds a literal with a character GBK lacks).
#include <condition_variable>
#include <unordered_map>

namespace platform {

// One per blocked wait, registered with every object the wait names. Every change of state wakes every waiter
// of the object, and each re-checks under the lock, so the first one to look takes an auto-reset object and no
// wake-up is lost to a waiter that gave up.
struct Waiter {
    std::condition_variable cv;
};

// The lock and the handle table are never destroyed: a thread left running at exit may still signal.
std::mutex& WaitableObject::StateLock()
{
    static std::mutex* s_pLock = new std::mutex;
    return *s_pLock;
}

void WaitableObject::WakeWaitersLocked()
{
    for (Waiter* pWaiter : m_waiters)
        pWaiter->cv.notify_one();
}

namespace {

// Under the state lock: takes the objects when the wait is satisfied and returns its result, else WAIT_TIMEOUT.
// pAlso, when given, satisfies a wait-all by itself (WAIT_OBJECT_0 + nCount) once the objects are not all set.
DWORD TryAcquireLocked(WaitableObject* const* ppObjects, DWORD nCount, BOOL bWaitAll, WaitableObject* pAlso)
{
    if (!bWaitAll) {
        for (DWORD i = 0; i < nCount; ++i) {
            if (ppObjects[i]->IsSignalledLocked()) {
                ppObjects[i]->AcquireLocked();
                return WAIT_OBJECT_0 + i;
            }
        }
        return WAIT_TIMEOUT;
    }
    bool bAll = true;
    for (DWORD i = 0; i < nCount && bAll; ++i)
        bAll = ppObjects[i]->IsSignalledLocked();
    if (bAll) {
        for (DWORD i = 0; i < nCount; ++i)
            ppObjects[i]->AcquireLocked();
        return WAIT_OBJECT_0;
    }
    if (pAlso && pAlso->IsSignalledLocked()) {
        pAlso->AcquireLocked();
        return WAIT_OBJECT_0 + nCount;
    }
    return WAIT_TIMEOUT;
}

} // namespace

DWORD WaitLocked(WaitableObject* const* ppObjects, DWORD nCount, BOOL bWaitAll, WaitableObject* pAlso,
                 DWORD dwMilliseconds)
{
    if (!ppObjects || nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS) return WAIT_FAILED;
    for (DWORD i = 0; i < nCount; ++i) {
        if (!ppObjects[i]) return WAIT_FAILED;
        // A wait-all would have to take one auto-reset object twice.
        if (bWaitAll && std::find(ppObjects, ppObjects + i, ppObjects[i]) != ppObjects + i) return WAIT_FAILED;
    }
    if (pAlso && std::find(ppObjects, ppObjects + nCount, pAlso) != ppObjects + nCount) return WAIT_FAILED;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);

    std::unique_lock<std::mutex> lock(WaitableObject::StateLock());
    DWORD dwResult = TryAcquireLocked(ppObjects, nCount, bWaitAll, pAlso);
    if (dwResult != WAIT_TIMEOUT || dwMilliseconds == 0) return dwResult;

    Waiter waiter;
    for (DWORD i = 0; i < nCount; ++i)
        ppObjects[i]->m_waiters.push_back(&waiter);
    if (pAlso) pAlso->m_waiters.push_back(&waiter);
    for (;;) {
        if (dwMilliseconds == INFINITE) {
            waiter.cv.wait(lock);
        } else if (waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            dwResult = TryAcquireLocked(ppObjects, nCount, bWaitAll, pAlso);
            break;
        }
        dwResult = TryAcquireLocked(ppObjects, nCount, bWaitAll, pAlso);
        if (dwResult != WAIT_TIMEOUT) break;
    }
    auto forget = [&waiter](WaitableObject* pObject) {
        std::vector<Waiter*>& waiters = pObject->m_waiters;
        waiters.erase(std::remove(waiters.begin(), waiters.end(), &waiter), waiters.end());
    };
    for (DWORD i = 0; i < nCount; ++i)
        forget(ppObjects[i]);
    if (pAlso) forget(pAlso);
    return dwResult;
}

DWORD WaitForObjects(WaitableObject* const* ppObjects, DWORD nCount, BOOL bWaitAll, DWORD dwMilliseconds)
{
    return WaitLocked(ppObjects, nCount, bWaitAll, nullptr, dwMilliseconds);
}

DWORD WaitForAllObjectsOr(WaitableObject* const* ppObjects, DWORD nCount, WaitableObject* pAlso,
                          DWORD dwMilliseconds)
{
    if (!pAlso) return WAIT_FAILED;
    return WaitLocked(ppObjects, nCount, TRUE, pAlso, dwMilliseconds);
}

namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<WaitableObject>> objects;
    uintptr_t nextValue = 0x100;
};

HandleTable& Handles()
{
    static HandleTable* s_pTable = new HandleTable;
    return *s_pTable;
}

} // namespace

HANDLE RegisterHandle(std::shared_ptr<WaitableObject> pObject)
{
    if (!pObject) return nullptr;
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    const uintptr_t value = table.nextValue;
    table.nextValue += 4;
    table.objects.emplace(value, std::move(pObject));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<WaitableObject> LookupHandle(HANDLE hObject)
{
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(hObject));
    return it == table.objects.end() ? nullptr : it->second;
}

bool WaitSet::Hold(const HANDLE* pHandles, DWORD nCount, DWORD nExtra)
{
    if (nCount + nExtra > MAXIMUM_WAIT_OBJECTS || (nCount && !pHandles)) return false;
    if (nCount + nExtra > IN_PLACE) {
        m_onHeap.resize(nCount + nExtra);
        m_pHeld = m_onHeap.data();
    }
    for (DWORD i = 0; i < nCount; ++i) {
        m_pHeld[i] = LookupHandle(pHandles[i]);
        if (!m_pHeld[i]) return false;
        m_objects[i] = m_pHeld[i].get();
    }
    return true;
}

void WaitSet::Put(DWORD nIndex, std::shared_ptr<WaitableObject> pObject)
{
    m_objects[nIndex] = pObject.get();
    m_pHeld[nIndex] = std::move(pObject);
}

} // namespace platform

BOOL CloseHandle(HANDLE hObject)
{
    std::shared_ptr<platform::WaitableObject> pObject;
    platform::HandleTable& table = platform::Handles();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find(reinterpret_cast<uintptr_t>(hObject));
        if (it == table.objects.end()) return FALSE;
        pObject = std::move(it->second);
        table.objects.erase(it);
    }
    // The object, if this was its last reference, goes outside the table lock.
    pObject.reset();
    return TRUE;
}
