/*
 * Serves ticks, calendar time, the performance counter and sleeping from the system clocks or from
 * one process-wide test clock. Readers ask TestTick or TestEpochMs first and go to clock_gettime
 * when no test clock is set. The test clock keeps its tick and its calendar moment as two numbers
 * that advance together under one lock. Calendar reads split milliseconds since 1970 into whole
 * seconds and a remainder, then let the C library break the seconds down.
 */
#include "platform/base/Time.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <sched.h>

namespace {

struct TestClock {
    std::mutex lock;
    // Written under the lock, read without it first: the real clock takes no lock.
    std::atomic<bool> bSet{false};
    // Not atomic, so it is read and written only under the lock; it has no effect unless bSet is
    // true too.
    bool bSleepAdvances = false;
    ULONGLONG ullTickMs = 0;
    LONGLONG llEpochMs = 0; // the calendar moment, read as both local time and UTC
};

// Never destroyed, so that threads still running at exit can read the time.
TestClock& Clock()
{
    static TestClock* s_pClock = new TestClock;
    return *s_pClock;
}

ULONGLONG MonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u;
}

// The system may set this clock back or forward, so ticks come from MonotonicMs instead.
LONGLONG RealEpochMs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<LONGLONG>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reads the test clock when it is set.
bool TestTick(ULONGLONG* pTickMs)
{
    TestClock& clock = Clock();
    if (!clock.bSet.load(std::memory_order_acquire)) return false;
    // The clock may be cleared between the unlocked check and taking the lock, so bSet is tested
    // again here. When it is gone, the output stays untouched and the caller reads the real clock.
    std::lock_guard<std::mutex> guard(clock.lock);
    if (clock.bSet) *pTickMs = clock.ullTickMs;
    return clock.bSet;
}

bool TestEpochMs(LONGLONG* pEpochMs)
{
    TestClock& clock = Clock();
    if (!clock.bSet.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> guard(clock.lock);
    if (clock.bSet) *pEpochMs = clock.llEpochMs;
    return clock.bSet;
}

// tm counts years from 1900 and months from 0, hence the offsets. llMs must already be 0..999.
void FillSystemTime(const tm& t, LONGLONG llMs, LPSYSTEMTIME pst)
{
    pst->wYear = static_cast<WORD>(t.tm_year + 1900);
    pst->wMonth = static_cast<WORD>(t.tm_mon + 1);
    pst->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    pst->wDay = static_cast<WORD>(t.tm_mday);
    pst->wHour = static_cast<WORD>(t.tm_hour);
    pst->wMinute = static_cast<WORD>(t.tm_min);
    pst->wSecond = static_cast<WORD>(t.tm_sec);
    pst->wMilliseconds = static_cast<WORD>(llMs);
}

// Rounds down where plain division rounds toward zero, so moments before 1970 still leave a
// remainder of 0..999. For -1 ms, FloorDiv(-1, 1000) is 0 - 1 = -1, and the remainder is -1 + 1000
// = 999.
LONGLONG FloorDiv(LONGLONG a, LONGLONG b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

void ReadCalendar(LPSYSTEMTIME pst, bool bLocal)
{
    if (!pst) return;
    LONGLONG llEpochMs = 0;
    const bool bTest = TestEpochMs(&llEpochMs);
    if (!bTest) llEpochMs = RealEpochMs();
    const LONGLONG llSeconds = FloorDiv(llEpochMs, 1000);
    const time_t seconds = static_cast<time_t>(llSeconds);
    tm t{};
    // SetTestClock built the test moment with timegm, so gmtime_r gives the same fields back;
    // localtime_r would shift them by the zone.
    if (bLocal && !bTest) {
        localtime_r(&seconds, &t);
    } else {
        gmtime_r(&seconds, &t);
    }
    FillSystemTime(t, llEpochMs - llSeconds * 1000, pst);
}

} // namespace

DWORD GetTickCount()
{
    return static_cast<DWORD>(GetTickCount64());
}

ULONGLONG GetTickCount64()
{
    ULONGLONG ullTick = 0;
    return TestTick(&ullTick) ? ullTick : MonotonicMs();
}

void Sleep(DWORD dwMilliseconds)
{
    {
        TestClock& clock = Clock();
        // The inner scope frees the lock before a real sleep, which would otherwise block other
        // threads that read the test clock.
        std::lock_guard<std::mutex> guard(clock.lock);
        if (clock.bSet && clock.bSleepAdvances) {
            // An endless sleep has no amount to add, so it goes on to the real loop below.
            if (dwMilliseconds != INFINITE) {
                clock.ullTickMs += dwMilliseconds;
                clock.llEpochMs += dwMilliseconds;
                return;
            }
        }
    }
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    // One pass is enough for a finite time. INFINITE sleeps about 49.7 days per pass and starts
    // again.
    for (;;) {
        timespec ts{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
        // When a signal interrupts it, nanosleep writes the time left into ts, so the next call
        // sleeps only the rest.
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
        if (dwMilliseconds != INFINITE) return;
    }
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    ReadCalendar(lpSystemTime, true);
}
void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    ReadCalendar(lpSystemTime, false);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency) return FALSE;
    lpFrequency->QuadPart = 1000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount) return FALSE;
    ULONGLONG ullTick = 0;
    if (TestTick(&ullTick)) {
        // Ticks are milliseconds and the counter is in microseconds: tick 5 reads as 5000.
        lpPerformanceCount->QuadPart = static_cast<LONGLONG>(ullTick * 1000u);
    } else {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        lpPerformanceCount->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }
    return TRUE;
}

namespace platform {

LONGLONG GetWallSeconds()
{
    LONGLONG llEpochMs = 0;
    if (!TestEpochMs(&llEpochMs)) llEpochMs = RealEpochMs();
    return FloorDiv(llEpochMs, 1000);
}

void SetTestClock(ULONGLONG ullTickMs, const SYSTEMTIME& stLocal, bool bSleepAdvances)
{
    tm t{};
    t.tm_year = stLocal.wYear - 1900;
    t.tm_mon = stLocal.wMonth - 1;
    t.tm_mday = stLocal.wDay;
    t.tm_hour = stLocal.wHour;
    t.tm_min = stLocal.wMinute;
    t.tm_sec = stLocal.wSecond;
    const LONGLONG llSeconds = static_cast<LONGLONG>(timegm(&t));

    TestClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    // A reader that sees bSet this early still waits for the lock, so it cannot read the fields
    // below half written.
    clock.bSet = true;
    clock.bSleepAdvances = bSleepAdvances;
    clock.ullTickMs = ullTickMs;
    clock.llEpochMs = llSeconds * 1000 + stLocal.wMilliseconds;
}

void SetTestClock(ULONGLONG ullTickMs)
{
    SYSTEMTIME st{};
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    // bSleepAdvances keeps its default of false, so Sleep still takes real time under this clock.
    SetTestClock(ullTickMs, st);
}

void AdvanceTestClock(ULONGLONG ullMilliseconds)
{
    TestClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    clock.ullTickMs += ullMilliseconds;
    clock.llEpochMs += static_cast<LONGLONG>(ullMilliseconds);
}

void ClearTestClock()
{
    TestClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    clock.bSet = false;
    clock.bSleepAdvances = false;
}

bool IsTestClockSet()
{
    return Clock().bSet.load(std::memory_order_acquire);
}

} // namespace platform
