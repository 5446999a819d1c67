#pragma once
// A MIDI device that keeps what it is sent, for tests: every short message with its stream time, and the
// resets. It can hold the stream's thread at a chosen message until the caller lets it go on.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/sound/MidiOutDevice.h"

class MidiOutRecorder : public MidiOutDevice {
public:
    struct Message {
        uint32_t nMessage;
        uint64_t nMicros;
    };

    void ShortMessage(uint32_t message, uint64_t streamMicros) override;
    void Reset() override;

    std::vector<Message> Messages();
    size_t MessageCount();
    int ResetCount();
    void Clear();

    // The message with this index (counted from 0 over the recorder's life) waits in ShortMessage, after it
    // was recorded, until Release.
    void HoldAt(size_t index);
    void Release();
    // True once at least count messages were recorded; false when the wait took longer than ms.
    bool WaitForCount(size_t count, unsigned ms);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Message> m_vecMessages;
    size_t m_nSeen = 0;
    int m_nResets = 0;
    size_t m_nHoldAt = SIZE_MAX;
    bool m_bReleased = false;
};
