/*
 * Checks tick counts, the performance counter, calendar time and Sleep against a clock that the
 * test sets itself. SetTestClock fixes the tick value and optionally a calendar time, and
 * AdvanceTestClock moves all these readings together. The setting outlives the test that made it,
 * so the fixture clears it after each test, even when a failed assertion leaves the body early.
 */
#include "platform/base/Time.h"

#include <gtest/gtest.h>

namespace {

class TimeTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ClearTestClock(); }
};

SYSTEMTIME MakeTime(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms)
{
    // wDayOfWeek stays 0, so the clock has to work out the weekday from the date.
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

} // namespace

TEST_F(TimeTest, TickDifferencesAcrossTheWrap)
{
    // Starts 0x100 ticks below the 32-bit wrap. Adding 0x200 gives 0x100000100: GetTickCount keeps
    // the low 32 bits, 0x100, and GetTickCount64 keeps the carry.
    platform::SetTestClock(0xFFFFFF00u);
    const DWORD dwStart = GetTickCount();
    const LARGE_INTEGER qpcStart = [] {
        LARGE_INTEGER v{};
        QueryPerformanceCounter(&v);
        return v;
    }();
    platform::AdvanceTestClock(0x200);
    const DWORD dwNow = GetTickCount();

    EXPECT_LT(dwNow, dwStart);
    // Unsigned subtraction works modulo 2^32, so 0x100 - 0xFFFFFF00 is 0x200. Elapsed time stays
    // right across the wrap, while comparing the two counts directly does not.
    EXPECT_EQ(static_cast<DWORD>(dwNow - dwStart), 0x200u);
    EXPECT_EQ(dwNow, 0x100u);
    EXPECT_EQ(GetTickCount64(), 0x100000100ull);

    LARGE_INTEGER qpcNow{}, freq{};
    ASSERT_TRUE(QueryPerformanceCounter(&qpcNow));
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    EXPECT_EQ((qpcNow.QuadPart - qpcStart.QuadPart) * 1000 / freq.QuadPart, 0x200);
}

TEST_F(TimeTest, LocalTimeFollowsTheTestClockAcrossDayAndMonth)
{
    // Half a second before the end of a leap day: advancing by 500 ms has to carry through every
    // field up to the month.
    platform::SetTestClock(1000, MakeTime(2024, 2, 29, 23, 59, 59, 500));
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wDayOfWeek, 4); // Thursday
    EXPECT_EQ(st.wHour, 23);
    EXPECT_EQ(st.wMinute, 59);
    EXPECT_EQ(st.wSecond, 59);
    EXPECT_EQ(st.wMilliseconds, 500);

    platform::AdvanceTestClock(500);
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 5);
    EXPECT_EQ(st.wHour, 0);
    EXPECT_EQ(st.wMinute, 0);
    EXPECT_EQ(st.wSecond, 0);
    EXPECT_EQ(st.wMilliseconds, 0);
    EXPECT_EQ(GetTickCount(), 1500u);

    // Under the test clock UTC shows the same midnight as local time, and 1709251200 is that
    // midnight, 1 March 2024, in seconds since 1970.
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wDay, 1);
    EXPECT_EQ(utc.wHour, 0);
    EXPECT_EQ(platform::GetWallSeconds(), 1709251200);
}

TEST_F(TimeTest, SleepAdvancesTheTestClockWhenAsked)
{
    // The last argument lets Sleep move the clock: 5000 + 5000 ticks is 10000, and 23:59:58 plus 5
    // seconds is 00:00:03 in the new year.
    platform::SetTestClock(5000, MakeTime(2030, 12, 31, 23, 59, 58, 0), true);
    Sleep(5000);
    EXPECT_EQ(GetTickCount(), 10000u);
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2031);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wSecond, 3);

    // Without the flag the test clock stands still while a real sleep passes.
    platform::SetTestClock(5000);
    Sleep(1);
    EXPECT_EQ(GetTickCount(), 5000u);
}

TEST_F(TimeTest, RealClockAfterClearing)
{
    platform::SetTestClock(7);
    EXPECT_TRUE(platform::IsTestClockSet());
    platform::ClearTestClock();
    EXPECT_FALSE(platform::IsTestClockSet());

    const ULONGLONG ullStart = GetTickCount64();
    Sleep(50);
    const ULONGLONG ullElapsed = GetTickCount64() - ullStart;
    // The lower bound leaves 5 ms for clock granularity, the upper one leaves room for a busy
    // machine.
    EXPECT_GE(ullElapsed, 45u);
    EXPECT_LT(ullElapsed, 5000u);

    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_GE(st.wYear, 2024);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
    EXPECT_GE(st.wDay, 1);
    EXPECT_LE(st.wDay, 31);
    EXPECT_LT(st.wDayOfWeek, 7);
    EXPECT_GT(platform::GetWallSeconds(), 1700000000);
}
