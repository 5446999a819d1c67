/*
 * Tests thread creation, waiting, exit codes, termination and thread-end callbacks. Most tests
 * hand a Job to CreateThread, let RunJob fill it in on the new thread and read it back after a
 * successful wait on the thread handle; that wait is what orders the two sides. Events in the Job
 * hold a thread at a known point, so a test can check the running state without racing the
 * thread's end. The last test shares two atomics with its callback instead, because the callback
 * takes no argument.
 */
#include "platform/base/Sync.h"
#include "platform/base/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/Time.h"

namespace {

// Limit for waits that are expected to succeed: a hang becomes a failed check after 10 seconds,
// while a passing run goes on as soon as the object is signalled.
constexpr DWORD LONG_WAIT_MS = 10000;

// Lives on the test's stack, so it must outlast the thread's last use of it. Both events are
// optional: with a null hGate the thread runs straight through, with a null hDone nothing is
// announced.
struct Job {
    HANDLE hGate = nullptr; // the thread waits for it before ending
    HANDLE hDone = nullptr; // set just before the thread returns
    DWORD dwSeenId = 0;
    // Counts entries into RunJob, not completions: it goes up before the wait for the gate.
    LONG volatile nRuns = 0;
    DWORD dwExitCode = 0;
};

DWORD RunJob(LPVOID pParam)
{
    auto* pJob = static_cast<Job*>(pParam);
    pJob->dwSeenId = GetCurrentThreadId();
    InterlockedIncrement(&pJob->nRuns);
    // A gate that stays closed past the limit gives exit code 1000, which no test expects, so a
    // timeout cannot pass for a normal end. hDone is not set on this path.
    if (pJob->hGate && WaitForSingleObject(pJob->hGate, LONG_WAIT_MS) != WAIT_OBJECT_0) return 1000;
    // The job may be gone once hDone is set.
    const DWORD dwExitCode = pJob->dwExitCode;
    if (pJob->hDone) SetEvent(pJob->hDone);
    return dwExitCode;
}

} // namespace

TEST(Thread, CreatedSuspendedRunsOnlyWhenResumed)
{
    Job job;
    job.dwExitCode = 7;
    DWORD dwId = 0;
    HANDLE hThread = CreateThread(nullptr, 0, RunJob, &job, CREATE_SUSPENDED, &dwId);
    ASSERT_NE(hThread, nullptr);
    EXPECT_NE(dwId, 0u);
    EXPECT_NE(dwId, GetCurrentThreadId());

    // The timeout shows that the thread has not ended, and nRuns still at 0 shows that it has not
    // even entered RunJob.
    EXPECT_EQ(WaitForSingleObject(hThread, 50), WAIT_TIMEOUT);
    EXPECT_EQ(job.nRuns, 0);
    DWORD dwCode = 0;
    ASSERT_TRUE(GetExitCodeThread(hThread, &dwCode));
    EXPECT_EQ(dwCode, STILL_ACTIVE);

    // ResumeThread returns the suspend count from before the call: 1 for a thread created
    // suspended, and 0 further down, once it has run and ended.
    EXPECT_EQ(ResumeThread(hThread), 1u);
    ASSERT_EQ(WaitForSingleObject(hThread, LONG_WAIT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(job.nRuns, 1);
    EXPECT_EQ(job.dwSeenId, dwId);
    ASSERT_TRUE(GetExitCodeThread(hThread, &dwCode));
    EXPECT_EQ(dwCode, 7u);
    EXPECT_EQ(ResumeThread(hThread), 0u);
    EXPECT_TRUE(CloseHandle(hThread));

    HANDLE hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // An event is a valid handle of the wrong kind. The failure value has to be -1, because 0 is a
    // legitimate previous suspend count.
    EXPECT_EQ(ResumeThread(hEvent), static_cast<DWORD>(-1));
    EXPECT_FALSE(GetExitCodeThread(hEvent, &dwCode));
    CloseHandle(hEvent);
}

TEST(Thread, HandleIsSignalledAtExitAndStaysSignalled)
{
    Job job;
    job.hGate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    job.dwExitCode = 42;
    HANDLE hThread = CreateThread(nullptr, 64 * 1024, RunJob, &job, 0, nullptr);
    ASSERT_NE(hThread, nullptr);

    // A zero timeout only polls. The gate is still closed, so the thread cannot have ended,
    // whether or not it has been scheduled yet.
    EXPECT_EQ(WaitForSingleObject(hThread, 0), WAIT_TIMEOUT);
    DWORD dwCode = 0;
    ASSERT_TRUE(GetExitCodeThread(hThread, &dwCode));
    EXPECT_EQ(dwCode, STILL_ACTIVE);

    SetEvent(job.hGate);
    ASSERT_EQ(WaitForSingleObject(hThread, LONG_WAIT_MS), WAIT_OBJECT_0);
    // Waiting again shows that a wait does not use up the signal of a thread handle, as it would
    // that of an auto-reset event.
    EXPECT_EQ(WaitForSingleObject(hThread, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(hThread, &dwCode));
    EXPECT_EQ(dwCode, 42u);

    CloseHandle(hThread);
    CloseHandle(job.hGate);
}

TEST(Thread, HandleClosedWhileTheThreadRuns)
{
    Job job;
    job.hGate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // With the thread handle closed, this event is the only sign that the thread has finished with
    // job, which must not leave scope earlier.
    job.hDone = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE hThread = CreateThread(nullptr, 0, RunJob, &job, 0, nullptr);
    ASSERT_TRUE(CloseHandle(hThread));
    // The thread is still held at the gate here. The wait fails because the handle is gone, and it
    // must fail rather than time out.
    EXPECT_EQ(WaitForSingleObject(hThread, 0), WAIT_FAILED);

    SetEvent(job.hGate);
    EXPECT_EQ(WaitForSingleObject(job.hDone, LONG_WAIT_MS), WAIT_OBJECT_0);
    CloseHandle(job.hGate);
    CloseHandle(job.hDone);
}

TEST(Thread, TerminateNeverKillsARunningThread)
{
    // Running: refused, and the thread goes on to its own end.
    Job running;
    running.hGate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    running.dwExitCode = 3;
    HANDLE hRunning = CreateThread(nullptr, 0, RunJob, &running, 0, nullptr);
    // The closed gate guarantees that the thread is still running when the call is refused. Exit
    // code 3 instead of 99 then shows that the refusal left no trace.
    EXPECT_FALSE(TerminateThread(hRunning, 99));
    SetEvent(running.hGate);
    ASSERT_EQ(WaitForSingleObject(hRunning, LONG_WAIT_MS), WAIT_OBJECT_0);
    DWORD dwCode = 0;
    GetExitCodeThread(hRunning, &dwCode);
    EXPECT_EQ(dwCode, 3u);
    // Ended: nothing left to stop, the exit code stays.
    EXPECT_TRUE(TerminateThread(hRunning, 99));
    GetExitCodeThread(hRunning, &dwCode);
    EXPECT_EQ(dwCode, 3u);

    // Never started: ended without running.
    Job suspended;
    HANDLE hSuspended = CreateThread(nullptr, 0, RunJob, &suspended, CREATE_SUSPENDED, nullptr);
    EXPECT_TRUE(TerminateThread(hSuspended, 99));
    // Termination signals the handle although RunJob was never entered, and the exit code is the
    // one given to TerminateThread.
    ASSERT_EQ(WaitForSingleObject(hSuspended, LONG_WAIT_MS), WAIT_OBJECT_0);
    GetExitCodeThread(hSuspended, &dwCode);
    EXPECT_EQ(dwCode, 99u);
    // The suspend count is still 1 after termination, so the call reports 1, but nRuns staying 0
    // shows that it does not start the job.
    EXPECT_EQ(ResumeThread(hSuspended), 1u);
    EXPECT_EQ(suspended.nRuns, 0);

    CloseHandle(hRunning);
    CloseHandle(hSuspended);
    CloseHandle(running.hGate);
    EXPECT_FALSE(TerminateThread(nullptr, 0));
}

TEST(Thread, ThreadIdsAreStableAndDistinct)
{
    const DWORD dwMine = GetCurrentThreadId();
    EXPECT_NE(dwMine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), dwMine);

    Job a, b;
    DWORD dwA = 0, dwB = 0;
    HANDLE threads[2] = {CreateThread(nullptr, 0, RunJob, &a, 0, &dwA), CreateThread(nullptr, 0, RunJob, &b, 0, &dwB)};
    // Wait-all succeeds only when both threads have ended, so both dwSeenId values can be read
    // without a race.
    ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, LONG_WAIT_MS), WAIT_OBJECT_0);
    EXPECT_NE(dwA, dwB);
    EXPECT_NE(dwA, dwMine);
    EXPECT_EQ(a.dwSeenId, dwA);
    EXPECT_EQ(b.dwSeenId, dwB);
    for (HANDLE h : threads)
        CloseHandle(h);
}

namespace {

std::atomic<DWORD> g_dwEndHandledOn{0};
// The handler stays registered for the rest of the program: only this test's threads are noted.
std::atomic<bool> g_bNotingEnds{false};

void NoteThreadEnd()
{
    // Threads that end outside the test return here, so they neither pay for the delay nor
    // overwrite the noted id.
    if (!g_bNotingEnds.load()) return;
    // Slow on purpose: a handle signalled before its handlers ran would let the waiter look first.
    Sleep(50);
    g_dwEndHandledOn.store(GetCurrentThreadId());
}

DWORD ReturnAtOnce(LPVOID) { return 0; }

} // namespace

TEST(Thread, EndHandlersRunOnTheEndingThreadBeforeItsHandleIsSignalled)
{
    ASSERT_TRUE(AddThreadEndHandler(&NoteThreadEnd));
    EXPECT_TRUE(AddThreadEndHandler(&NoteThreadEnd)); // once only, however often it is added
    EXPECT_FALSE(AddThreadEndHandler(nullptr));
    // Set before the first thread is created, or its end could pass unnoted.
    g_bNotingEnds = true;
    // Repeats to show that the handler runs for each ending thread, not just the first. After a
    // missed call the noted value would still be 0 or the id from an earlier round.
    for (int i = 0; i < 3; ++i) {
        DWORD dwId = 0;
        HANDLE hThread = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, 0, &dwId);
        ASSERT_NE(hThread, nullptr);
        ASSERT_EQ(WaitForSingleObject(hThread, LONG_WAIT_MS), WAIT_OBJECT_0);
        EXPECT_EQ(g_dwEndHandledOn.load(), dwId);
        CloseHandle(hThread);
    }
    g_bNotingEnds = false;
}
