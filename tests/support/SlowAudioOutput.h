#pragma once
// An audio output, recording like AudioBackendRecorder, whose opening waits until the test lets it go.

#include <future>
#include <utility>

#include "engine/sound/AudioBackendRecorder.h"

namespace enginebench {

class SlowAudioOutput : public AudioBackendRecorder {
public:
    explicit SlowAudioOutput(std::shared_future<void> gate) : m_gate(std::move(gate)) {}
    bool Open() override
    {
        m_gate.wait();
        return AudioBackendRecorder::Open();
    }

private:
    std::shared_future<void> m_gate;
};

} // namespace enginebench
