#pragma once
// A MIDI output stream in the manner of the system's stream calls: buffers of 12-byte stream events are
// queued, played by the stream's own thread at the times their delta ticks give (time division and tempo
// events of the stream), and handed back one by one through the callback (MOM_DONE). Stop hands back every
// queued buffer and rewinds the stream's clock; the stream starts paused and Restart runs it.
//
// Short messages go to a MidiOutDevice, or nowhere when there is none (a silent stream keeps its time).
// Locking: the callback runs on the stream's thread with no lock of the stream held, so it may queue a
// buffer again; Close must not be called while holding a lock that the callback takes.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/Types.h"

class MidiOutDevice;

// One event in a stream buffer. A short event is status | data1 << 8 | data2 << 16; the top byte holds the
// kind and flags.
struct MidiStreamEvent {
    uint32_t dwDeltaTime;
    uint32_t dwStreamID;
    uint32_t dwEvent;
};
static_assert(sizeof(MidiStreamEvent) == 12);

constexpr uint32_t MEVT_F_LONG = 0x80000000;
constexpr uint32_t MEVT_F_CALLBACK = 0x40000000;
constexpr uint32_t MEVT_SHORTMSG = 0x00;
constexpr uint32_t MEVT_TEMPO = 0x01;

// A buffer handed to the stream. The caller owns the bytes; the stream reads them from Out until the buffer
// comes back done.
struct MidiHeader {
    uint8_t* lpData;
    uint32_t dwBufferLength;
    uint32_t dwBytesRecorded;
    uint32_t dwFlags;
    uint32_t dwOffset; // read position while the stream plays it
};

constexpr uint32_t MHDR_DONE = 0x1;
constexpr uint32_t MHDR_PREPARED = 0x2;
constexpr uint32_t MHDR_INQUEUE = 0x4;

// Callback messages.
constexpr uint32_t MOM_OPEN = 967;
constexpr uint32_t MOM_CLOSE = 968;
constexpr uint32_t MOM_DONE = 969;
constexpr uint32_t MOM_POSITIONCB = 970;

// Results.
constexpr uint32_t MMSYSERR_NOERROR = 0;
constexpr uint32_t MMSYSERR_ERROR = 1;
constexpr uint32_t MMSYSERR_INVALPARAM = 11;
constexpr uint32_t MIDIERR_UNPREPARED = 64;
constexpr uint32_t MIDIERR_STILLPLAYING = 65;

// The default tempo of a stream, in microseconds per quarter note.
constexpr uint32_t MIDI_DEFAULT_TEMPO = 500000;

enum class MidiPacing {
    RealTime,  // events wait for their time
    Immediate, // events follow one another at once; their times are still reckoned (tests)
};

class MidiOutStream;
// MOM_POSITIONCB carries the event; the other messages carry the buffer or nothing.
using MidiStreamCallbackFn = void (*)(MidiOutStream* stream, uint32_t message, void* instance, MidiHeader* header,
                                      const MidiStreamEvent* event);

class MidiOutStream {
public:
    // Opens a stream on the device (null: silent) and starts its thread; the stream is paused. Null when the
    // thread cannot be started.
    static std::unique_ptr<MidiOutStream> Open(MidiOutDevice* device, MidiPacing pacing, MidiStreamCallbackFn callback,
                                               void* instance);
    ~MidiOutStream();
    MidiOutStream(const MidiOutStream&) = delete;
    MidiOutStream& operator=(const MidiOutStream&) = delete;

    // Ticks per quarter note, or an SMPTE division (high byte the negative frame rate, low byte ticks per
    // frame). Zero or a zero frame part is refused.
    uint32_t SetTimeDivision(uint32_t division);
    uint32_t GetTempo();

    uint32_t PrepareHeader(MidiHeader* header);
    uint32_t UnprepareHeader(MidiHeader* header);
    uint32_t Out(MidiHeader* header);
    uint32_t Restart();
    uint32_t Pause();
    // Hands back every queued buffer, marked done, through the callback; the clock goes back to 0; paused.
    uint32_t Stop();
    // Every note off on the device.
    uint32_t Reset();
    // Ends the thread; buffers still queued come back done without a callback. MOM_CLOSE is sent first.
    void Close();

    bool IsRunning();
    // Stream time in microseconds: the due time of the last event played.
    uint64_t GetPositionMicros();

private:
    MidiOutStream(MidiOutDevice* device, MidiPacing pacing, MidiStreamCallbackFn callback, void* instance);
    void Run();
    // The length of one tick in microseconds, as a fraction.
    void TickUnit(uint64_t* numerator, uint64_t* denominator) const;
    uint64_t ClockMicros() const;

    MidiOutDevice* m_pDevice;
    MidiPacing m_ePacing;
    MidiStreamCallbackFn m_pfnCallback;
    void* m_pInstance;

    std::mutex m_mutex;
    // Held while a message goes to the device, and by Reset.
    std::mutex m_deliverMutex;
    // Raised by Stop, so that an event taken before it does not sound after the reset.
    std::atomic<uint32_t> m_nGeneration{0};
    std::condition_variable m_cv;
    std::thread m_thread;
    std::deque<MidiHeader*> m_queue;
    std::deque<MidiHeader*> m_returning; // handed back by Stop, waiting for their callback
    bool m_bQuit = false;
    bool m_bRunning = false;
    bool m_bClosed = false;
    uint32_t m_nDivision = 96;
    uint32_t m_nTempo = MIDI_DEFAULT_TEMPO;
    // Time is kept as a sum of ticks x tick length numerator, so tempo changes do not drift.
    uint64_t m_nTimeNumerator = 0;
    uint64_t m_nPlayedMicros = 0;
    // Real-time clock: stream time at the last restart and the steady clock then.
    uint64_t m_nRunBaseMicros = 0;
    int64_t m_nRunStartSteady = 0;
};
