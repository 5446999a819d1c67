#pragma once
// The synthesiser end of a MIDI stream: it receives the short messages a stream plays, each with the stream
// time at which it falls due. Called on the stream's own thread.

#include <cstdint>

class MidiOutDevice {
public:
    virtual ~MidiOutDevice() = default;
    // status | data1 << 8 | data2 << 16; microseconds from the stream's start (pauses not counted).
    virtual void ShortMessage(uint32_t message, uint64_t streamMicros) = 0;
    // Every note off and the controllers back to their defaults.
    virtual void Reset() = 0;
};
