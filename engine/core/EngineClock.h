#pragma once
// The clock the core reads once per tick. CoreTimer is the real one; tests and benches put a settable clock
// in its place (GameCore::SetClock).

#include <cstdint>

class EngineClock {
public:
    virtual ~EngineClock() = default;
    // Milliseconds since the clock started; never decreasing.
    virtual int64_t GetMilliseconds() = 0;
    virtual int32_t Reserved(uint32_t, uint32_t) { return 0; }
};

// A clock that moves only when told to.
class ManualClock : public EngineClock {
public:
    explicit ManualClock(int64_t startMs = 0) : m_nNow(startMs) {}
    int64_t GetMilliseconds() override { return m_nNow; }
    void Set(int64_t ms) { m_nNow = ms; }
    void Advance(int64_t ms) { m_nNow += ms; }

private:
    int64_t m_nNow;
};
