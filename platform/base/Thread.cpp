/*
 * Runs Windows-style threads on detached pthreads. CreateThread starts the pthread at once, and a
 * suspended one waits inside Run until it is resumed or terminated. When the start routine
 * returns, Run calls the end handlers, then records the exit code and wakes those waiting on the
 * handle. The new thread and the handle table each hold a reference to the Thread object, so
 * closing the handle doesn't pull it from under a running thread.
 */
#include "platform/base/Thread.h"

#include <atomic>
#include <condition_variable>
#include <pthread.h>
#include <unistd.h>

namespace {

// Ids start at 1 because 0 in t_dwThreadId means that the thread has no id yet.
std::atomic<DWORD> g_dwNextThreadId{1};
thread_local DWORD t_dwThreadId = 0;

// Slots fill from the front and are not emptied again, so they can be read without a lock.
std::atomic<void (*)()> g_endHandlers[THREAD_END_HANDLERS_MAX];

void RunEndHandlers()
{
    for (auto& handler : g_endHandlers)
        if (void (*pfn)() = handler.load(std::memory_order_acquire)) pfn();
}

DWORD NewThreadId()
{
    DWORD dwId;
    // The counter wraps to 0 after 2^32 ids, and that value is skipped.
    do {
        dwId = g_dwNextThreadId.fetch_add(1);
    } while (dwId == 0);
    return dwId;
}

// Signalled once the thread has ended; it stays signalled.
class Thread final : public platform::WaitableObject {
public:
    Thread(LPTHREAD_START_ROUTINE pfnStart, LPVOID pParameter, DWORD dwSuspendCount)
        : m_pfnStart(pfnStart), m_pParameter(pParameter), m_dwId(NewThreadId()), m_dwSuspendCount(dwSuspendCount)
    {
    }

    DWORD Id() const { return m_dwId; }

    bool IsSignalledLocked() const override { return m_bEnded; }

    // Entry point of every thread this layer starts; takes over the reference it is given.
    static void* Run(void* pArg)
    {
        // The heap-held pointer passes to this thread: its reference moves into pSelf and the
        // empty shell is deleted.
        std::shared_ptr<Thread> pSelf(std::move(*static_cast<std::shared_ptr<Thread>*>(pArg)));
        delete static_cast<std::shared_ptr<Thread>*>(pArg);
        t_dwThreadId = pSelf->m_dwId;
        {
            std::unique_lock<std::mutex> lock(StateLock());
            // The wait releases the state lock, so Resume and Terminate can get in. The condition
            // is tested again after each wake-up, which covers spurious ones.
            pSelf->m_resumed.wait(lock, [&] { return pSelf->m_dwSuspendCount == 0 || pSelf->m_bEnded; });
            // Terminated while suspended: neither the start routine nor the end handlers run, and
            // Terminate has already recorded the exit code.
            if (pSelf->m_bEnded) return nullptr;
        }
        const DWORD dwExitCode = pSelf->m_pfnStart(pSelf->m_pParameter);
        // Runs before the thread counts as ended, so whoever waits for it finds the handlers' work
        // done. The state lock is not held meanwhile.
        RunEndHandlers();
        std::lock_guard<std::mutex> guard(StateLock());
        pSelf->EndLocked(dwExitCode);
        return nullptr;
    }

    // Returns the count before the call: 1 when this call lets the thread go, 0 when it was
    // already running.
    DWORD Resume()
    {
        std::lock_guard<std::mutex> guard(StateLock());
        const DWORD dwPrevious = m_dwSuspendCount;
        if (m_dwSuspendCount > 0 && --m_dwSuspendCount == 0) m_resumed.notify_one();
        return dwPrevious;
    }

    DWORD ExitCode()
    {
        std::lock_guard<std::mutex> guard(StateLock());
        return m_bEnded ? m_dwExitCode : STILL_ACTIVE;
    }

    // Only a thread still held at its start can be ended. A running one is refused, and one that
    // has ended gives true and keeps its first exit code.
    bool Terminate(DWORD dwExitCode)
    {
        std::lock_guard<std::mutex> guard(StateLock());
        if (m_bEnded) return true;
        if (m_dwSuspendCount == 0) return false;
        EndLocked(dwExitCode);
        m_resumed.notify_one();
        return true;
    }

private:
    // Caller holds the state lock, so a woken waiter sees the flag and the exit code together.
    void EndLocked(DWORD dwExitCode)
    {
        m_dwExitCode = dwExitCode;
        m_bEnded = true;
        WakeWaitersLocked();
    }

    const LPTHREAD_START_ROUTINE m_pfnStart;
    const LPVOID m_pParameter;
    const DWORD m_dwId;
    // Guarded by the state lock.
    DWORD m_dwSuspendCount;
    DWORD m_dwExitCode = STILL_ACTIVE;
    bool m_bEnded = false;
    std::condition_variable m_resumed;
};

} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress) return nullptr;
    auto pThread = std::make_shared<Thread>(lpStartAddress, lpParameter, (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0);

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return nullptr;
    // Nobody joins these threads; waiting goes through the Thread object, and the system frees a
    // detached thread by itself.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (dwStackSize != 0) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
        // pthread_attr_setstacksize refuses sizes below the minimum and, on some systems, sizes
        // that are not whole pages. With 4096-byte pages and a minimum of 16384, a request for
        // 20000 becomes 20480.
        size_t size = dwStackSize < minimum ? minimum : dwStackSize;
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, size);
    }
    // On the heap because Run may read it after this function has returned.
    auto* pArg = new std::shared_ptr<Thread>(pThread);
    pthread_t thread;
    const int nError = pthread_create(&thread, &attr, &Thread::Run, pArg);
    pthread_attr_destroy(&attr);
    if (nError != 0) {
        // Run never started, so the pointer still belongs to this function.
        delete pArg;
        return nullptr;
    }
    if (lpThreadId) *lpThreadId = pThread->Id();
    return platform::RegisterHandle(std::move(pThread));
}

BOOL AddThreadEndHandler(void (*pfnHandler)())
{
    if (!pfnHandler) return FALSE;
    for (auto& handler : g_endHandlers) {
        void (*pfnExpected)() = nullptr;
        // Claims the slot if it is empty; otherwise pfnExpected receives the handler already
        // there. Adding the same handler again therefore succeeds without a second entry, and
        // FALSE means that all slots hold others.
        if (handler.compare_exchange_strong(pfnExpected, pfnHandler, std::memory_order_acq_rel)) return TRUE;
        if (pfnExpected == pfnHandler) return TRUE;
    }
    return FALSE;
}

DWORD ResumeThread(HANDLE hThread)
{
    std::shared_ptr<Thread> pThread = platform::LookupHandleAs<Thread>(hThread);
    return pThread ? pThread->Resume() : static_cast<DWORD>(-1);
}

DWORD GetCurrentThreadId()
{
    // Threads not started by CreateThread, such as the main thread, get their id at the first
    // call.
    if (t_dwThreadId == 0) t_dwThreadId = NewThreadId();
    return t_dwThreadId;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    std::shared_ptr<Thread> pThread = platform::LookupHandleAs<Thread>(hThread);
    if (!pThread || !lpExitCode) return FALSE;
    *lpExitCode = pThread->ExitCode();
    return TRUE;
}

BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode)
{
    std::shared_ptr<Thread> pThread = platform::LookupHandleAs<Thread>(hThread);
    return pThread && pThread->Terminate(dwExitCode) ? TRUE : FALSE;
}
