#pragma once
// The engine clock: milliseconds from a high-resolution counter, with the 32-bit tick count as fallback
// when the counter steps backwards.

#include <cstdint>

#include "engine/core/EngineClock.h"

class CoreTimer : public EngineClock {
public:
    CoreTimer();
    ~CoreTimer() override = default;

    // Reads the counter once so that a derived clock's sources are in place before the start is taken.
    void Start();
    int64_t GetMilliseconds() override;

protected:
    virtual int64_t ReadCounter();
    virtual int64_t ReadFrequency();
    virtual uint32_t ReadTickCount();

private:
    int64_t m_nStartCounter;
    int64_t m_nFrequency;
    int64_t m_nCurrentCounter;
    int64_t m_nLastResult;
    uint32_t m_nStartTick;
    uint32_t m_nLastTick;
};
