#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"

#include <gtest/gtest.h>

#include <thread>
#include <condition_variable> // std::chrono; <chrono> does not compile for the GBK execution character set

namespace {

constexpr DWORD LONG_WAIT_MS = 10000;

// Milliseconds a wait took, on a clock independent of the one under test.
template <class F> long long TimedMs(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

struct WaitJob {
    HANDLE hEvent;
    LONG volatile* pReleased;
};

DWORD WaitOnEvent(LPVOID pParam)
{
    auto* pJob = static_cast<WaitJob*>(pParam);
    if (WaitForSingleObject(pJob->hEvent, LONG_WAIT_MS) != WAIT_OBJECT_0) return 1;
    InterlockedIncrement(pJob->pReleased);
    return 0;
}

} // namespace

TEST(Sync, ManualResetEventStaysSignalledAndTimesOut)
{
    HANDLE hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);

    DWORD dwResult = 0;
    const long long ms = TimedMs([&] { dwResult = WaitForSingleObject(hEvent, 50); });
    EXPECT_EQ(dwResult, WAIT_TIMEOUT);
    EXPECT_GE(ms, 45);
    EXPECT_LT(ms, 5000);

    ASSERT_TRUE(SetEvent(hEvent));
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hEvent, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(hEvent));
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_TIMEOUT);

    HANDLE hInitial = CreateEvent(nullptr, TRUE, TRUE, "ready");
    EXPECT_EQ(WaitForSingleObject(hInitial, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(hInitial));
    EXPECT_TRUE(CloseHandle(hEvent));
}

TEST(Sync, AutoResetEventReleasesOneWaiterPerSet)
{
    HANDLE hEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    LONG volatile nReleased = 0;
    WaitJob job{hEvent, &nReleased};
    HANDLE threads[2] = {CreateThread(nullptr, 0, WaitOnEvent, &job, 0, nullptr),
                         CreateThread(nullptr, 0, WaitOnEvent, &job, 0, nullptr)};
    ASSERT_NE(threads[0], nullptr);
    ASSERT_NE(threads[1], nullptr);

    ASSERT_TRUE(SetEvent(hEvent));
    const DWORD dwFirst = WaitForMultipleObjects(2, threads, FALSE, LONG_WAIT_MS);
    ASSERT_LT(dwFirst, WAIT_OBJECT_0 + 2);
    // The other waiter is still blocked: one set released one thread and the event is back to unsignalled.
    EXPECT_EQ(WaitForSingleObject(threads[1 - (dwFirst - WAIT_OBJECT_0)], 100), WAIT_TIMEOUT);
    EXPECT_EQ(nReleased, 1);

    ASSERT_TRUE(SetEvent(hEvent));
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, LONG_WAIT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(nReleased, 2);
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_TIMEOUT);
    for (HANDLE h : threads) {
        DWORD dwCode = 99;
        EXPECT_TRUE(GetExitCodeThread(h, &dwCode));
        EXPECT_EQ(dwCode, 0u);
        CloseHandle(h);
    }
    CloseHandle(hEvent);
}

TEST(Sync, WaitAnyTakesTheLowestSignalledIndexOnly)
{
    HANDLE events[3] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr),
                        CreateEvent(nullptr, TRUE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);

    SetEvent(events[2]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    // Only the winner was consumed; the manual-reset event at 2 is left as it was.
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);

    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0);
    for (HANDLE h : events)
        CloseHandle(h);
}

TEST(Sync, WaitAllConsumesNothingUntilAllAreSignalled)
{
    HANDLE hAuto = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE hManual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE both[2] = {hAuto, hManual};

    SetEvent(hAuto);
    DWORD dwResult = 0;
    const long long ms = TimedMs([&] { dwResult = WaitForMultipleObjects(2, both, TRUE, 50); });
    EXPECT_EQ(dwResult, WAIT_TIMEOUT);
    EXPECT_GE(ms, 45);
    EXPECT_LT(ms, 5000);

    // The partial wait left the auto-reset event signalled; a wait-all that then sees both takes it.
    SetEvent(hManual);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hAuto, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(hManual, 0), WAIT_OBJECT_0);

    // A blocked wait-all is satisfied by the last set, from another thread.
    ResetEvent(hManual);
    struct Job {
        HANDLE* pHandles;
        DWORD dwResult;
    } job{both, 0};
    HANDLE hThread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* pJob = static_cast<Job*>(p);
            pJob->dwResult = WaitForMultipleObjects(2, pJob->pHandles, TRUE, LONG_WAIT_MS);
            return 0;
        },
        &job, 0, nullptr);
    SetEvent(hManual);
    EXPECT_EQ(WaitForSingleObject(hThread, 100), WAIT_TIMEOUT);
    // With the manual event reset again, the auto-reset one stays free for another waiter: a blocked wait-all
    // takes nothing while it is short of one object.
    ResetEvent(hManual);
    SetEvent(hAuto);
    EXPECT_EQ(WaitForSingleObject(hAuto, LONG_WAIT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hThread, 0), WAIT_TIMEOUT);
    SetEvent(hManual);
    SetEvent(hAuto);
    ASSERT_EQ(WaitForSingleObject(hThread, LONG_WAIT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(job.dwResult, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hAuto, 0), WAIT_TIMEOUT);

    CloseHandle(hThread);
    CloseHandle(hAuto);
    CloseHandle(hManual);
}

TEST(Sync, BadHandlesAndCountsFail)
{
    HANDLE hEvent = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    HANDLE hClosed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(hClosed));
    EXPECT_FALSE(CloseHandle(hClosed));
    EXPECT_FALSE(SetEvent(hClosed));
    EXPECT_FALSE(ResetEvent(nullptr));

    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    for (HANDLE& h : many)
        h = hEvent;
    const HANDLE withClosed[2] = {hEvent, hClosed};
    const HANDLE withNull[2] = {hEvent, nullptr};

    struct Case {
        const char* pszName;
        DWORD nCount;
        const HANDLE* pHandles;
        BOOL bWaitAll;
    };
    const Case cases[] = {
        {"closed handle", 1, &hClosed, FALSE},
        {"closed among open, any", 2, withClosed, FALSE},
        {"null among open, all", 2, withNull, TRUE},
        {"no handles", 0, many, FALSE},
        {"null array", 1, nullptr, FALSE},
        {"too many", MAXIMUM_WAIT_OBJECTS + 1, many, FALSE},
        {"one object twice in a wait-all", 2, many, TRUE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WaitForMultipleObjects(c.nCount, c.pHandles, c.bWaitAll, 0), WAIT_FAILED) << c.pszName;
    }
    // Naming an object twice is fine when any one of them will do.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0), WAIT_OBJECT_0);
    CloseHandle(hEvent);
}

TEST(Sync, CriticalSectionIsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);

    struct Probe {
        CRITICAL_SECTION* pcs;
        static DWORD TryFromOtherThread(LPVOID p)
        {
            auto* pcs = static_cast<Probe*>(p)->pcs;
            if (!TryEnterCriticalSection(pcs)) return 0;
            LeaveCriticalSection(pcs);
            return 1;
        }
        DWORD Run()
        {
            HANDLE h = CreateThread(nullptr, 0, TryFromOtherThread, this, 0, nullptr);
            DWORD dwCode = 99;
            if (WaitForSingleObject(h, LONG_WAIT_MS) == WAIT_OBJECT_0) GetExitCodeThread(h, &dwCode);
            CloseHandle(h);
            return dwCode;
        }
    } probe{&cs};

    EnterCriticalSection(&cs);
    {
        platform::CriticalSectionLock nested(cs);
        EXPECT_TRUE(TryEnterCriticalSection(&cs));
        LeaveCriticalSection(&cs);
        EXPECT_EQ(probe.Run(), 0u);
    }
    // Still held once by this thread.
    EXPECT_EQ(probe.Run(), 0u);
    LeaveCriticalSection(&cs);
    EXPECT_EQ(probe.Run(), 1u);
    DeleteCriticalSection(&cs);
}

TEST(Sync, InterlockedOperations)
{
    LONG volatile n = 5;
    EXPECT_EQ(InterlockedIncrement(&n), 6);
    EXPECT_EQ(InterlockedDecrement(&n), 5);
    EXPECT_EQ(InterlockedExchange(&n, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&n, -2), 9);
    EXPECT_EQ(InterlockedCompareExchange(&n, 1, 3), 7); // no match: unchanged
    EXPECT_EQ(n, 7);
    EXPECT_EQ(InterlockedCompareExchange(&n, 1, 7), 7);
    EXPECT_EQ(n, 1);

    constexpr int THREADS = 4;
    constexpr int ROUNDS = 20000;
    LONG volatile nCounter = 0;
    HANDLE threads[THREADS];
    for (HANDLE& h : threads) {
        h = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                for (int i = 0; i < ROUNDS; ++i)
                    InterlockedIncrement(static_cast<LONG volatile*>(p));
                return 0;
            },
            const_cast<LONG*>(&nCounter), 0, nullptr);
    }
    ASSERT_EQ(WaitForMultipleObjects(THREADS, threads, TRUE, LONG_WAIT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(nCounter, THREADS * ROUNDS);
    for (HANDLE h : threads)
        CloseHandle(h);
}

#include <poll.h>

namespace {

// Whether the descriptor polls readable right now.
bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

} // namespace

TEST(Sync, AnEventsDescriptorPollsReadableExactlyWhileItIsSet)
{
    // Made while the event is set, the descriptor starts readable.
    HANDLE hSet = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    const int nSet = platform::GetEventDescriptor(hSet);
    ASSERT_GE(nSet, 0);
    EXPECT_TRUE(Readable(nSet));
    EXPECT_EQ(platform::GetEventDescriptor(hSet), nSet);

    HANDLE hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    const int fd = platform::GetEventDescriptor(hEvent);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Readable(fd));
    // Set twice, reset once: the descriptor follows the state, not the number of calls.
    SetEvent(hEvent);
    SetEvent(hEvent);
    EXPECT_TRUE(Readable(fd));
    ResetEvent(hEvent);
    EXPECT_FALSE(Readable(fd));
    ResetEvent(hEvent);
    SetEvent(hEvent);
    EXPECT_TRUE(Readable(fd));
    // Polling takes nothing: the event stays set for its waiters.
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(Readable(fd));

    // An auto-reset event is taken by the wait it satisfies, which a poll cannot do; a closed handle has none.
    HANDLE hAuto = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(platform::GetEventDescriptor(hAuto), -1);
    CloseHandle(hAuto);
    EXPECT_EQ(platform::GetEventDescriptor(hAuto), -1);
    EXPECT_EQ(platform::GetEventDescriptor(nullptr), -1);
    CloseHandle(hEvent);
    CloseHandle(hSet);
}

TEST(Sync, AWaitForAllEndsAtOnceForItsOtherObject)
{
    HANDLE hAuto = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE hManual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE hOther = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    auto pAuto = platform::LookupHandle(hAuto), pManual = platform::LookupHandle(hManual),
         pOther = platform::LookupHandle(hOther);
    platform::WaitableObject* both[2] = {pAuto.get(), pManual.get()};

    // Short of one object, the other one ends the wait and is the only one taken.
    SetEvent(hAuto);
    SetEvent(hOther);
    EXPECT_EQ(platform::WaitForAllObjectsOr(both, 2, pOther.get(), 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForSingleObject(hOther, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(hAuto, 0), WAIT_OBJECT_0);

    // All of them at once win over the other one, which stays set.
    SetEvent(hAuto);
    SetEvent(hManual);
    SetEvent(hOther);
    EXPECT_EQ(platform::WaitForAllObjectsOr(both, 2, pOther.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hAuto, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(hOther, 0), WAIT_OBJECT_0);

    // A blocked wait wakes for the other object set by another thread.
    ResetEvent(hManual);
    std::thread setter([&] { SetEvent(hOther); });
    EXPECT_EQ(platform::WaitForAllObjectsOr(both, 2, pOther.get(), LONG_WAIT_MS), WAIT_OBJECT_0 + 2);
    setter.join();
    EXPECT_EQ(platform::WaitForAllObjectsOr(both, 2, pOther.get(), 20), WAIT_TIMEOUT);

    // The other object missing, or among the objects, is refused.
    EXPECT_EQ(platform::WaitForAllObjectsOr(both, 2, nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(platform::WaitForAllObjectsOr(both, 2, pManual.get(), 0), WAIT_FAILED);
    CloseHandle(hAuto);
    CloseHandle(hManual);
    CloseHandle(hOther);
}
