#pragma once
// Kernel-style objects that a thread can wait on (events, threads, and later a thread's message queue), the
// in-process handle table that names them, and the wait that every Wait* call is built on.

#include "platform/base/Types.h"

#include <memory>
#include <mutex>
#include <vector>

// An in-process handle: pointer-sized, never sent to another process. Values come from a counter and are never
// reused, so a stale handle fails cleanly instead of reaching another object.
using HANDLE = void*;
using LPHANDLE = HANDLE*;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Drops the handle. The object lives on while a running thread or a pending wait still holds it.
BOOL CloseHandle(HANDLE hObject);

namespace platform {

struct Waiter;

// Base of every object a wait can name. All signalled states and waiter lists are guarded by one process-wide
// lock, which is what lets a wait-all take all of its objects in one step.
//
// A derived object changes its state under StateLock() and then calls WakeWaitersLocked(). Its *Locked
// overrides run under that lock and must not take any other lock.
class WaitableObject {
public:
    WaitableObject() = default;
    virtual ~WaitableObject() = default;
    WaitableObject(const WaitableObject&) = delete;
    WaitableObject& operator=(const WaitableObject&) = delete;

    static std::mutex& StateLock();

    virtual bool IsSignalledLocked() const = 0;
    // The wait this object satisfied takes it: an auto-reset event clears itself here, a thread stays signalled.
    virtual void AcquireLocked() {}

protected:
    void WakeWaitersLocked();

private:
    friend DWORD WaitLocked(WaitableObject* const* ppObjects, DWORD nCount, BOOL bWaitAll, WaitableObject* pAlso,
                            DWORD dwMilliseconds);
    std::vector<Waiter*> m_waiters;
};

// Waits until one object (bWaitAll FALSE: the lowest signalled index wins) or all objects at once (TRUE) are
// signalled, or dwMilliseconds pass (INFINITE: no limit). Returns WAIT_OBJECT_0 + index, WAIT_TIMEOUT, or
// WAIT_FAILED for a bad count, a null object or an object named twice in a wait-all.
// The objects must stay alive during the call (hold their shared_ptr).
DWORD WaitForObjects(WaitableObject* const* ppObjects, DWORD nCount, BOOL bWaitAll, DWORD dwMilliseconds);
// A wait-all that pAlso ends by itself: WAIT_OBJECT_0 when all of ppObjects are signalled at once (all are
// taken), WAIT_OBJECT_0 + nCount when they are not and pAlso is (only it is taken), WAIT_TIMEOUT, WAIT_FAILED as
// above or for a missing pAlso or one that is also among the objects. Lets a wait for all of its objects wake for
// the thread's queue the moment something arrives.
DWORD WaitForAllObjectsOr(WaitableObject* const* ppObjects, DWORD nCount, WaitableObject* pAlso,
                          DWORD dwMilliseconds);

// Enters an object into the handle table; the table holds one reference until CloseHandle.
HANDLE RegisterHandle(std::shared_ptr<WaitableObject> pObject);
// The object a handle names, or null when the handle is not open.
std::shared_ptr<WaitableObject> LookupHandle(HANDLE hObject);

// The objects of one wait, looked up from their handles and held while it runs: a few in place (a wait is most
// often on one or two), more on the heap.
class WaitSet {
public:
    WaitSet() = default;
    WaitSet(const WaitSet&) = delete;
    WaitSet& operator=(const WaitSet&) = delete;

    // Holds the objects of nCount handles, with nExtra more places behind them for Put; false for more than
    // MAXIMUM_WAIT_OBJECTS in all or a handle that is not open.
    bool Hold(const HANDLE* pHandles, DWORD nCount, DWORD nExtra = 0);
    void Put(DWORD nIndex, std::shared_ptr<WaitableObject> pObject);
    WaitableObject* const* Objects() const { return m_objects; }

private:
    static constexpr DWORD IN_PLACE = 4;
    std::shared_ptr<WaitableObject> m_inPlace[IN_PLACE];
    std::vector<std::shared_ptr<WaitableObject>> m_onHeap;
    std::shared_ptr<WaitableObject>* m_pHeld = m_inPlace;
    WaitableObject* m_objects[MAXIMUM_WAIT_OBJECTS] = {};
};

template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE hObject)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(hObject));
}

} // namespace platform
