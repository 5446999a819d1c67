#pragma once
// Tick counts, sleeping and the calendar clock, with a clock that tests can set.

#include "platform/base/Types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;     // 1..12
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);
using LPSYSTEMTIME = SYSTEMTIME*;

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
static_assert(sizeof(LARGE_INTEGER) == 8);

// Milliseconds since boot (the monotonic clock), cut to 32 bits: it wraps after 49.7 days, so callers take
// differences in DWORD (now - start).
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Sleep(0) yields; Sleep(INFINITE) never returns.
void Sleep(DWORD dwMilliseconds);

void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTime(LPSYSTEMTIME lpSystemTime); // UTC

// A counter in microseconds: the frequency is always 1 000 000.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);

namespace platform {

// Wall-clock seconds since 1970 (UTC), as time(NULL) gives them.
LONGLONG GetWallSeconds();

// A set clock replaces the real one for the whole process until cleared: GetTickCount, GetTickCount64 and the
// performance counter start from ullTickMs, GetLocalTime from stLocal (GetSystemTime and GetWallSeconds read the
// same moment, as if the local zone were UTC), and all of them move only with AdvanceTestClock, or with Sleep when
// bSleepAdvances is set (Sleep then returns at once). Thread-safe. wDayOfWeek of stLocal is ignored.
void SetTestClock(ULONGLONG ullTickMs, const SYSTEMTIME& stLocal, bool bSleepAdvances = false);
// Sets only the tick; the calendar starts at 2000-01-01 00:00:00.
void SetTestClock(ULONGLONG ullTickMs);
void AdvanceTestClock(ULONGLONG ullMilliseconds);
void ClearTestClock();
bool IsTestClockSet();

} // namespace platform
