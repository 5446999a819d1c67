#pragma once
// Plays one Standard MIDI File held in memory through a MIDI output stream: the tracks are parsed and their
// events merged in time order into two stream buffers of 12-byte stream events, and each buffer is refilled
// on the stream's thread when it comes back. The music module drives it through Play, Pause, Stop and the
// playing flag.
//
// Shared state (tracks, conversion state, buffers, the callback state) is under m_lock; Stop waits for the
// buffers on an event of this player alone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/sound/MidiOutStream.h"
#include "platform/base/Handles.h"
#include "platform/base/Types.h"

class MidiOutDevice;

// Callback states.
constexpr uint32_t MIDI_STATE_NORMAL = 0;
constexpr uint32_t MIDI_STATE_STOPPING = 100;
constexpr uint32_t MIDI_STATE_STOPPED = 200;
constexpr uint32_t MIDI_STATE_ENDING = 300;

// ConvertToBuffer and AddEventToBuffer results besides 0 (success) and 1 (failure).
constexpr int CONVERT_DONE = 2;
constexpr int CONVERT_STUCK = 3;
constexpr int CONVERT_CORRUPT = 4;
constexpr int CONVERT_BUFFER_FULL = 5;
constexpr int CONVERT_META_SKIP = 6;

// Posted to the notify window: wParam the player, lParam (volume percent << 16) | channel.
constexpr UINT UM_MIDI_VOLUME = 0x0417;

constexpr uint32_t MIDI_BUFFER_BYTES = 1024;
constexpr uint32_t MIDI_STOP_WAIT_MS = 2000;

struct MidiTrack {
    uint32_t nFlags;    // MIDI_TRACK_ENDED
    uint32_t nLength;   // bytes of track data
    uint32_t nStart;    // offset of the first data byte in the file
    uint32_t nPos;      // read position, from nStart
    uint32_t nNextTick; // absolute tick of the next event
    uint8_t nRunningStatus;
};
constexpr uint32_t MIDI_TRACK_ENDED = 0x1;

struct MidiStreamBuffer {
    MidiHeader hdr;
    std::vector<uint8_t> data;
    uint32_t nStartOffset;
    uint32_t nMaxLength;
    uint32_t nUsed;
    uint32_t nStartTick;
    uint32_t bTimeLimit;
};

struct MidiPendingEvent {
    uint32_t nTick;
    uint8_t nStatus;
    uint8_t nData1;
    uint8_t nData2;
    std::vector<uint8_t> longData; // SysEx or meta payload
};

class MidiStreamPlayer {
public:
    // The device the stream plays on (null: silent, with the music's timing) and how it paces events.
    explicit MidiStreamPlayer(MidiOutDevice* device = nullptr, MidiPacing pacing = MidiPacing::RealTime);
    virtual ~MidiStreamPlayer();
    MidiStreamPlayer(const MidiStreamPlayer&) = delete;
    MidiStreamPlayer& operator=(const MidiStreamPlayer&) = delete;

    // Every failing stream result.
    virtual void OnError(uint32_t code);
    virtual void OnParseError(uint32_t track, const char* text);
    virtual void OnOpen();
    virtual void OnClose();
    // The stream's thread.
    virtual void OnBufferDone(MidiHeader* header);
    virtual void OnPositionCallback(MidiHeader* header, const MidiStreamEvent* event);

    // Takes the file; 0 when it is not a Standard MIDI File whose chunks lie inside the data, or when the
    // stream cannot be prepared.
    int Load(std::vector<uint8_t> data, HWND notify);
    int Play(uint32_t loop);
    void Pause();
    void Resume();
    int Stop(int reprepare);

    // 1 while playing; read by the music module.
    uint32_t IsPlaying() const { return m_playing.load(); }
    uint32_t IsPaused();
    uint32_t GetState();
    uint32_t GetChannelVolume(uint32_t channel);
    uint32_t GetProgressBytes();

private:
    static void MidiStreamCallback(MidiOutStream* stream, uint32_t message, void* instance, MidiHeader* header,
                                   const MidiStreamEvent* event);

    // These run under m_lock.
    int LoadLocked(std::vector<uint8_t> data, HWND notify);
    int SetupStreamBuffers();
    void FreeStreamBuffers();
    int Rewind();
    int ConvertToBuffer(bool reset, MidiStreamBuffer* buffer);
    int GetTrackEvent(uint32_t track, MidiPendingEvent* event);
    bool ReadVarLen(MidiTrack* track, uint32_t* value);
    int AddEventToBuffer(MidiPendingEvent* event, MidiStreamBuffer* buffer);
    bool WriteStreamEvent(MidiStreamBuffer* buffer, uint32_t delta, uint32_t event);
    void CloseStream();

    MidiOutDevice* m_pDevice;
    MidiPacing m_ePacing;

    std::mutex m_lock;
    std::vector<uint8_t> m_data;
    uint32_t m_division = 0;
    std::atomic<uint32_t> m_playing{0};
    std::unique_ptr<MidiOutStream> m_stream;
    uint32_t m_progressBytes = 0;
    uint32_t m_loop = 0;
    uint32_t m_currentTick = 0;
    uint32_t m_bufferTicks = 0;
    uint32_t m_tempo = 0;
    uint32_t m_tempoPercent = 100;
    uint32_t m_insertTempo = 0;
    uint32_t m_headersPrepared = 0;
    uint32_t m_emptyBuffers = 0;
    uint32_t m_paused = 0;
    uint32_t m_state = MIDI_STATE_NORMAL;
    HANDLE m_bufferEvent = nullptr;
    HWND m_notifyWindow = nullptr;
    std::vector<MidiTrack> m_tracks;
    uint32_t m_channelVolume[16] = {};
    MidiStreamBuffer m_buffers[2] = {};

    // Conversion state.
    uint32_t m_convertFlags = 0; // CONVERT_FLAG_*
    MidiPendingEvent m_pendingEvent = {};
    uint32_t m_eventsSinceRewind = 0;
};
