/*
 * Turns a counter's distance from its start value into milliseconds, and uses the tick count when
 * a result falls below the previous one. Start must run before GetMilliseconds, as it takes the
 * frequency and both start values. The three Read methods are virtual, so a derived clock can
 * supply its own sources.
 */
#include "engine/core/CoreTimer.h"

#include "platform/base/Time.h"

CoreTimer::CoreTimer()
    : m_nStartCounter(0), m_nFrequency(1), m_nCurrentCounter(0), m_nLastResult(0), m_nStartTick(0), m_nLastTick(0)
{
}

void CoreTimer::Start()
{
    m_nFrequency = ReadFrequency();
    // GetMilliseconds divides by this, so it must not be 0.
    if (m_nFrequency <= 0) m_nFrequency = 1;
    m_nStartCounter = ReadCounter();
    m_nCurrentCounter = m_nStartCounter;
    m_nStartTick = ReadTickCount();
    m_nLastTick = m_nStartTick;
    m_nLastResult = 0;
}

int64_t CoreTimer::GetMilliseconds()
{
    m_nCurrentCounter = ReadCounter();
    // At 10,000,000 counts a second, a diff of 25,000,000 gives 2 * 1000 from whole seconds plus
    // 500 from the remainder: 2500 ms.
    int64_t diff = m_nCurrentCounter - m_nStartCounter;
    // Split so that a long-running fine-grained counter does not overflow the multiplication.
    int64_t ms = diff / m_nFrequency * 1000 + diff % m_nFrequency * 1000 / m_nFrequency;
    if (ms >= m_nLastResult) {
        m_nLastResult = ms;
        return ms;
    }
    // The counter stepped backwards: fall back to the tick count.
    uint32_t now = ReadTickCount();
    m_nLastTick = now;
    int64_t result;
    if (m_nStartTick > now)
        result = static_cast<int64_t>(now) - static_cast<int64_t>(m_nStartTick) + 0xFFFFFFFFLL;
    else
        result = static_cast<int64_t>(now - m_nStartTick);
    // The next counter reading is measured against this tick-based value.
    m_nLastResult = result;
    return result;
}

int64_t CoreTimer::ReadCounter()
{
    LARGE_INTEGER v{};
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

int64_t CoreTimer::ReadFrequency()
{
    LARGE_INTEGER v{};
    QueryPerformanceFrequency(&v);
    return v.QuadPart;
}

uint32_t CoreTimer::ReadTickCount()
{
    return GetTickCount();
}
