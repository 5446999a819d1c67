/*
 * Parses a Standard MIDI File held in memory, merges its tracks by tick and writes them as stream
 * events into two buffers that take turns on a MidiOutStream. Loading fills the buffers and Play
 * starts the stream; OnBufferDone then refills each returned buffer until the music runs out and
 * m_emptyBuffers reaches 2. The state passes through ending (music ran out) or stopping (Stop was
 * called) to stopped, and m_bufferEvent tells a waiting Stop that both buffers are back. m_lock
 * guards all this between the callers and the stream's thread. Closing a stream joins that thread,
 * so it is done without m_lock.
 */
#include "engine/sound/MidiStreamPlayer.h"

#include <cstring>
#include <new>

#include "platform/base/Sync.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

namespace {

// Where the conversion stands between two buffers: the tracks have run out, an unreadable event
// blocks the way, or m_pendingEvent did not fit and must go first into the next buffer.
constexpr uint32_t CONVERT_FLAG_DONE = 0x1;
constexpr uint32_t CONVERT_FLAG_STUCK = 0x2;
constexpr uint32_t CONVERT_FLAG_PENDING = 0x4;

constexpr uint8_t META_END_OF_TRACK = 0x2F;
constexpr uint8_t META_TEMPO = 0x51;

uint32_t Be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

uint32_t Be16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
// messages two. The low four bits are the channel, so 0xC3 counts as 0xC0.
bool HasSecondDataByte(uint8_t status)
{
    uint8_t kind = status & 0xF0;
    return kind != 0xC0 && kind != 0xD0;
}

bool IsEndOfTrack(const MidiPendingEvent& event)
{
    return event.nStatus == 0xFF && event.nData1 == META_END_OF_TRACK;
}

} // namespace

MidiStreamPlayer::MidiStreamPlayer(MidiOutDevice* device, MidiPacing pacing) : m_pDevice(device), m_ePacing(pacing)
{
    // Unnamed: a named event would be shared with every other player and client on the machine.
    m_bufferEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
}

// Stop can return early on an error with the stream still open, so CloseStream follows. The event
// handle goes last because the stream's thread may signal it until it is joined.
MidiStreamPlayer::~MidiStreamPlayer()
{
    Stop(0);
    CloseStream();
    if (m_bufferEvent) CloseHandle(m_bufferEvent);
}

// The calls to OnError and OnParseError in this code are made with m_lock held, and so is OnOpen.
// Code run from them must not call methods that take the lock, such as GetState, because
// std::mutex does not recurse.
void MidiStreamPlayer::OnError(uint32_t) {}
void MidiStreamPlayer::OnParseError(uint32_t, const char*) {}
void MidiStreamPlayer::OnOpen() {}
void MidiStreamPlayer::OnClose() {}

// Runs on the stream's thread (MOM_OPEN and MOM_CLOSE on the thread that opens or closes the stream).
void MidiStreamPlayer::MidiStreamCallback(MidiOutStream*, uint32_t message, void* instance, MidiHeader* header,
                                          const MidiStreamEvent* event)
{
    auto* self = static_cast<MidiStreamPlayer*>(instance);
    switch (message) {
    case MOM_OPEN:
        self->OnOpen();
        break;
    case MOM_CLOSE:
        self->OnClose();
        break;
    case MOM_DONE:
        self->OnBufferDone(header);
        break;
    case MOM_POSITIONCB:
        self->OnPositionCallback(header, event);
        break;
    default:
        break;
    }
}

int MidiStreamPlayer::Load(std::vector<uint8_t> data, HWND notify)
{
    std::unique_ptr<MidiOutStream> failed;
    int result;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        result = LoadLocked(std::move(data), notify);
        if (!result && !m_data.empty()) {
            // Nothing of a refused file stays behind to be played.
            m_data.clear();
            m_tracks.clear();
            // Moved out to be closed after the lock is released: Close joins the stream's thread,
            // which may itself be waiting for m_lock in a callback.
            failed = std::move(m_stream);
        }
    }
    if (failed) {
        failed->Close();
        std::lock_guard<std::mutex> lock(m_lock);
        // Freed after the close, because the stream's queue points into these buffers.
        FreeStreamBuffers();
    }
    return result;
}

int MidiStreamPlayer::LoadLocked(std::vector<uint8_t> data, HWND notify)
{
    if (!m_data.empty()) return 0;
    // The header chunk takes 14 bytes: a 4-byte name, a 4-byte length and 6 bytes of content. The
    // upper bound lets the 32-bit offsets reach the whole file.
    if (data.size() < 14 || data.size() > UINT32_MAX) return 0;
    const uint8_t* p = data.data();
    uint32_t size = static_cast<uint32_t>(data.size());
    if (std::memcmp(p, "MThd", 4) != 0 || Be32(p + 4) != 6) return 0;
    uint32_t trackCount = Be16(p + 10);
    uint32_t division = Be16(p + 12);
    // The stream's clock divides by the division, and by the frame rate of an SMPTE one.
    if (division == 0) return 0;
    if ((division & 0x8000) && (-static_cast<int8_t>(division >> 8) <= 0 || (division & 0xFF) == 0)) return 0;

    std::vector<MidiTrack> tracks(trackCount);
    uint32_t offset = 14;
    for (uint32_t i = 0; i < trackCount; ++i) {
        // The subtraction cannot wrap: offset starts at 14, which the size check allows, and the
        // length check below keeps it within size after each chunk.
        if (size - offset < 8 || std::memcmp(p + offset, "MTrk", 4) != 0) return 0;
        uint32_t length = Be32(p + offset + 4);
        // A chunk that claims more bytes than the file holds is refused, so no read goes past the data.
        if (length > size - offset - 8) return 0;
        tracks[i] = MidiTrack{0, length, offset + 8, 0, 0, 0};
        offset += 8 + length;
    }

    // Stored before the first deltas are read, since ReadVarLen reads from m_data.
    m_data = std::move(data);
    m_tracks = std::move(tracks);
    for (uint32_t i = 0; i < trackCount; ++i) {
        MidiTrack& track = m_tracks[i];
        if (track.nLength == 0) {
            track.nFlags |= MIDI_TRACK_ENDED;
            continue;
        }
        uint32_t delta = 0;
        if (!ReadVarLen(&track, &delta)) {
            m_data.clear();
            m_tracks.clear();
            return 0;
        }
        // From here on nNextTick is the tick of the event that nPos points at, which lets
        // ConvertToBuffer compare tracks without reading ahead.
        track.nNextTick = delta;
    }
    m_division = division;
    m_notifyWindow = notify;
    for (uint32_t& volume : m_channelVolume)
        volume = 100;
    return SetupStreamBuffers();
}

// Needs m_lock held. The stream is opened paused, so the buffers queued here wait until Play calls
// Restart.
int MidiStreamPlayer::SetupStreamBuffers()
{
    if (!m_stream) {
        m_stream = MidiOutStream::Open(m_pDevice, m_ePacing, MidiStreamCallback, this);
        if (!m_stream) {
            OnError(MMSYSERR_ERROR);
            return 0;
        }
    }
    uint32_t result = m_stream->SetTimeDivision(m_division);
    if (result != MMSYSERR_NOERROR) {
        OnError(result);
        return 0;
    }
    // Counted as empty until queued, so that the end is seen however many buffers went out.
    m_emptyBuffers = 2;
    for (int i = 0; i < 2; ++i) {
        MidiStreamBuffer& buffer = m_buffers[i];
        buffer.data.assign(MIDI_BUFFER_BYTES, 0);
        buffer.hdr.lpData = buffer.data.data();
        buffer.hdr.dwBufferLength = MIDI_BUFFER_BYTES;
        buffer.nStartOffset = 0;
        buffer.nMaxLength = MIDI_BUFFER_BYTES;
        buffer.nUsed = 0;
        buffer.nStartTick = 0;
        buffer.bTimeLimit = 0;
        // The first buffer resets the conversion and the second carries on from it. When a short
        // file fits in the first and does not loop, the second reports CONVERT_DONE and is queued
        // with no bytes; the stream hands it back as soon as it reaches it.
        int converted = ConvertToBuffer(i == 0, &buffer);
        if (converted != 0 && converted != CONVERT_DONE) return 0;
        buffer.hdr.dwBytesRecorded = buffer.nUsed;
        if (!m_headersPrepared) {
            result = m_stream->PrepareHeader(&buffer.hdr);
            if (result != MMSYSERR_NOERROR) {
                OnError(result);
                return 0;
            }
        }
        result = m_stream->Out(&buffer.hdr);
        if (result != MMSYSERR_NOERROR) {
            OnError(result);
            break;
        }
        --m_emptyBuffers;
        if (converted == CONVERT_DONE) break;
    }
    m_headersPrepared = 1;
    return 1;
}

void MidiStreamPlayer::CloseStream()
{
    std::unique_ptr<MidiOutStream> stream;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // With m_stream already null, a callback that gets the lock during the close sees that
        // there is nothing to refill.
        stream = std::move(m_stream);
    }
    // Joins the stream's thread, whose callback takes m_lock: called without it.
    if (stream) stream->Close();
}

void MidiStreamPlayer::FreeStreamBuffers()
{
    for (MidiStreamBuffer& buffer : m_buffers) {
        buffer.data.clear();
        buffer.data.shrink_to_fit();
        buffer.hdr = MidiHeader{};
    }
    // Makes the next SetupStreamBuffers prepare the blank headers again; Out refuses a header that
    // is not prepared.
    m_headersPrepared = 0;
}

// Seven bits a byte, high part first, with the top bit set on all bytes but the last: 0x81 0x48
// gives 1 * 128 + 72 = 200. Fails when the track ends inside the number.
bool MidiStreamPlayer::ReadVarLen(MidiTrack* track, uint32_t* value)
{
    *value = 0;
    if (track->nFlags & MIDI_TRACK_ENDED) return false;
    for (;;) {
        if (track->nPos >= track->nLength) return false;
        uint8_t byte = m_data[track->nStart + track->nPos++];
        *value = (*value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return true;
    }
}

// Reads the event at nPos and the delta behind it, so that nNextTick fits the following event.
// Returns 0 when the event cannot be read; the position may have moved by then, so the call cannot
// be repeated.
int MidiStreamPlayer::GetTrackEvent(uint32_t index, MidiPendingEvent* event)
{
    MidiTrack& track = m_tracks[index];
    *event = MidiPendingEvent{};
    if ((track.nFlags & MIDI_TRACK_ENDED) || track.nPos >= track.nLength) return 0;
    auto nextByte = [&](uint8_t* out) {
        if (track.nPos >= track.nLength) return false;
        *out = m_data[track.nStart + track.nPos++];
        return true;
    };
    auto readBlock = [&](const char* lengthText, const char* dataText) {
        uint32_t length = 0;
        if (!ReadVarLen(&track, &length)) {
            OnParseError(index, lengthText);
            return false;
        }
        // Compared with what is left rather than added to nPos, because a huge length could
        // overflow the sum.
        if (length > track.nLength - track.nPos) {
            OnParseError(index, dataText);
            return false;
        }
        try {
            const uint8_t* from = m_data.data() + track.nStart + track.nPos;
            event->longData.assign(from, from + length);
        } catch (const std::bad_alloc&) {
            OnParseError(index, "Out of memory during malloc call");
            return false;
        }
        track.nPos += length;
        return true;
    };

    uint8_t byte = 0;
    nextByte(&byte);
    // A data byte in the place of a status repeats the last channel status: after 90 3C 40, the
    // bytes 3E 40 are another 0x90 message.
    if (byte < 0x80) {
        if (track.nRunningStatus == 0) {
            OnParseError(index, "Reference to missing running status.");
            return 0;
        }
        event->nStatus = track.nRunningStatus;
        event->nData1 = byte;
        if (HasSecondDataByte(event->nStatus) && !nextByte(&event->nData2)) return 0;
    } else if (byte <= 0xEF) {
        track.nRunningStatus = byte;
        event->nStatus = byte;
        if (!nextByte(&event->nData1)) return 0;
        if (HasSecondDataByte(byte) && !nextByte(&event->nData2)) return 0;
    } else if (byte == 0xF0 || byte == 0xF7) {
        event->nStatus = byte;
        if (!readBlock("SysEx event truncated (length)", "SysEx event truncated")) return 0;
    } else if (byte == 0xFF) {
        event->nStatus = byte;
        if (!nextByte(&event->nData1)) {
            OnParseError(index, "Meta event truncated (length)");
            return 0;
        }
        if (!readBlock("Meta event truncated (length)", "Meta event truncated")) return 0;
        // Whatever follows the end mark in the chunk is ignored, and no delta is expected behind
        // it.
        if (event->nData1 == META_END_OF_TRACK) track.nFlags |= MIDI_TRACK_ENDED;
    } else {
        // The remaining values, 0xF1 to 0xF6 and 0xF8 to 0xFE, count as unreadable.
        return 0;
    }

    event->nTick = track.nNextTick;
    if (!(track.nFlags & MIDI_TRACK_ENDED)) {
        uint32_t delta = 0;
        // An event other than the end mark must be followed by a delta, so a track that simply
        // stops is treated as unreadable.
        if (!ReadVarLen(&track, &delta)) return 0;
        track.nNextTick += delta;
    }
    return 1;
}

// On false the buffer is unchanged, so the caller can keep the event for the next one.
bool MidiStreamPlayer::WriteStreamEvent(MidiStreamBuffer* buffer, uint32_t delta, uint32_t event)
{
    if (buffer->nMaxLength - buffer->nUsed < sizeof(MidiStreamEvent)) return false;
    MidiStreamEvent record{delta, 0, event};
    std::memcpy(buffer->data.data() + buffer->nStartOffset + buffer->nUsed, &record, sizeof(record));
    buffer->nUsed += sizeof(record);
    return true;
}

// Returns 0 when the event was handled, CONVERT_META_SKIP when it was passed over, and
// CONVERT_BUFFER_FULL when it must be offered again with the next buffer. On a full buffer the
// event and m_currentTick stay as they were, so the retry gets the same delta.
int MidiStreamPlayer::AddEventToBuffer(MidiPendingEvent* event, MidiStreamBuffer* buffer)
{
    if (buffer->nUsed == 0) buffer->nStartTick = m_currentTick;
    // The first event to find the span exceeded is still handled and sets bTimeLimit; the next one
    // closes the buffer. With m_bufferTicks 0 and notes at ticks 96, 192 and 288 in a buffer begun
    // at 0, the first two are written and the third is left for the next buffer.
    if (m_currentTick - buffer->nStartTick > m_bufferTicks) {
        if (buffer->bTimeLimit) {
            buffer->bTimeLimit = 0;
            return CONVERT_BUFFER_FULL;
        }
        buffer->bTimeLimit = 1;
    }
    // The clock moves on only when an event is written, so the time of a dropped event goes to the next.
    uint32_t delta = event->nTick >= m_currentTick ? event->nTick - m_currentTick : 0;

    if (m_insertTempo) {
        uint32_t tempo = m_tempo ? m_tempo : MIDI_DEFAULT_TEMPO;
        // A higher percentage plays faster: 500000 at 200 percent becomes 250000 microseconds per
        // quarter note. m_tempoPercent must not be 0.
        uint32_t scaled = static_cast<uint32_t>(static_cast<uint64_t>(tempo) * 100 / m_tempoPercent) & 0xFFFFFF;
        if (!WriteStreamEvent(buffer, 0, scaled | MEVT_TEMPO << 24)) return CONVERT_BUFFER_FULL;
        m_insertTempo = 0;
    }

    if (event->nStatus < 0xF0) {
        uint32_t value =
            event->nStatus | static_cast<uint32_t>(event->nData1) << 8 | static_cast<uint32_t>(event->nData2) << 16;
        // Channel volume (controller 7) asks for a callback when it plays, which brings it to
        // OnPositionCallback. B2 07 64 becomes 0x406407B2.
        if ((event->nStatus & 0xF0) == 0xB0 && event->nData1 == 7) value |= MEVT_F_CALLBACK;
        if (!WriteStreamEvent(buffer, delta, value)) return CONVERT_BUFFER_FULL;
        m_currentTick = event->nTick;
        ++m_eventsSinceRewind;
        return 0;
    }
    // System exclusive data is dropped; m_currentTick stays put, so no time is lost.
    if (event->nStatus == 0xF0 || event->nStatus == 0xF7) {
        event->longData.clear();
        return 0;
    }
    if (event->nData1 != META_TEMPO) {
        event->longData.clear();
        return CONVERT_META_SKIP;
    }
    // Tested before the payload is cleared, because an event that does not fit needs its bytes for
    // the retry.
    if (buffer->nMaxLength - buffer->nUsed < sizeof(MidiStreamEvent)) return CONVERT_BUFFER_FULL;
    const std::vector<uint8_t>& payload = event->longData;
    // The payload is three bytes, high first: 07 A1 20 is 500000. A shorter one yields 0 and is
    // skipped below.
    uint32_t tempo = payload.size() >= 3 ? static_cast<uint32_t>(payload[0]) << 16 | payload[1] << 8 | payload[2] : 0;
    event->longData.clear();
    // A tempo of 0 would stop the clock; it is ignored and the previous tempo stays.
    if (tempo == 0) return CONVERT_META_SKIP;
    uint32_t scaled = static_cast<uint32_t>(static_cast<uint64_t>(tempo) * 100 / m_tempoPercent) & 0xFFFFFF;
    WriteStreamEvent(buffer, delta, scaled | MEVT_TEMPO << 24);
    m_currentTick = event->nTick;
    // Kept unscaled, so that a tempo inserted later applies the percentage once.
    m_tempo = tempo;
    // The number of ticks in 60 milliseconds: division 96 at tempo 500000 gives 5760000 / 500000,
    // rounded down to 11. Short buffers let a changed setting be heard soon.
    uint64_t span = static_cast<uint64_t>(m_division) * 60000 / tempo;
    m_bufferTicks = span > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(span);
    ++m_eventsSinceRewind;
    return 0;
}

// Needs m_lock held. A result of 0 means the buffer can be queued, even when it is empty;
// CONVERT_DONE means the music is over, and other values mean it cannot go on.
int MidiStreamPlayer::ConvertToBuffer(bool reset, MidiStreamBuffer* buffer)
{
    buffer->nUsed = 0;
    if (reset) {
        m_progressBytes = 0;
        m_convertFlags = 0;
        m_pendingEvent = MidiPendingEvent{};
    }
    // Set by the call that found the tracks exhausted. That call still returned 0 for its last
    // events, so the end is reported, or the loop begun, one call later.
    if (m_convertFlags & CONVERT_FLAG_DONE) {
        if (!m_loop) return CONVERT_DONE;
        // A loop that takes no time would turn over without end.
        if (m_eventsSinceRewind == 0 || m_currentTick == 0) return CONVERT_DONE;
        Rewind();
        m_progressBytes = 0;
        m_convertFlags = 0;
    }
    if (m_convertFlags & CONVERT_FLAG_STUCK) return CONVERT_STUCK;
    // The event that did not fit was already taken from its track, so it has to be written before
    // a new one is read.
    if (m_convertFlags & CONVERT_FLAG_PENDING) {
        m_convertFlags &= ~CONVERT_FLAG_PENDING;
        if (!IsEndOfTrack(m_pendingEvent)) {
            int result = AddEventToBuffer(&m_pendingEvent, buffer);
            if (result == CONVERT_BUFFER_FULL) {
                m_convertFlags |= CONVERT_FLAG_PENDING;
                return 0;
            }
            if (result != 0 && result != CONVERT_META_SKIP) {
                m_pendingEvent.longData.clear();
                return 1;
            }
        }
    }
    for (;;) {
        uint32_t found = UINT32_MAX;
        uint32_t lowest = 0;
        for (uint32_t i = 0; i < m_tracks.size(); ++i) {
            const MidiTrack& track = m_tracks[i];
            if (track.nFlags & MIDI_TRACK_ENDED) continue;
            // Strictly lower, so on equal ticks the first track wins: with next ticks 96, 48 and
            // 48 the second track is read. A tempo in the first track thus comes before notes of
            // later tracks at the same tick.
            if (found == UINT32_MAX || track.nNextTick < lowest) {
                found = i;
                lowest = track.nNextTick;
            }
        }
        if (found == UINT32_MAX) {
            m_convertFlags |= CONVERT_FLAG_DONE;
            return 0;
        }
        MidiPendingEvent event;
        if (!GetTrackEvent(found, &event)) {
            // Later calls return CONVERT_STUCK until the flags are cleared, as the track position
            // can no longer be relied on.
            m_convertFlags |= CONVERT_FLAG_STUCK;
            // What was read before the bad event still plays.
            return buffer->nUsed ? 0 : CONVERT_CORRUPT;
        }
        // The end mark does not move m_currentTick, so a loop starts again right after the last
        // event written.
        if (IsEndOfTrack(event)) continue;
        int result = AddEventToBuffer(&event, buffer);
        if (result == 0 || result == CONVERT_META_SKIP) continue;
        if (result == CONVERT_BUFFER_FULL) {
            m_pendingEvent = std::move(event);
            m_convertFlags |= CONVERT_FLAG_PENDING;
            return 0;
        }
        return 1;
    }
}

// Resets the tracks and the clock but not m_convertFlags or m_pendingEvent; the callers clear the
// flags themselves or through the reset in SetupStreamBuffers.
int MidiStreamPlayer::Rewind()
{
    if (m_data.empty()) return 0;
    for (MidiTrack& track : m_tracks) {
        track.nPos = 0;
        track.nRunningStatus = 0;
        track.nNextTick = 0;
        track.nFlags = 0;
        uint32_t delta = 0;
        // A track without a readable first delta is taken as ended, so the others can still play.
        if (track.nLength == 0 || !ReadVarLen(&track, &delta))
            track.nFlags |= MIDI_TRACK_ENDED;
        else
            track.nNextTick = delta;
    }
    m_currentTick = 0;
    // From the start the music's own tempo is not known yet: the stream gets the default first.
    m_tempo = 0;
    m_bufferTicks = 0;
    m_insertTempo = 1;
    m_eventsSinceRewind = 0;
    return 1;
}

// On paused music this only resumes, and the loop argument is not used. Otherwise it starts from
// the prepared beginning, stopping and preparing again first if the music is playing or has ended.
int MidiStreamPlayer::Play(uint32_t loop)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_paused) {
            if (m_stream && m_playing.load()) {
                uint32_t result = m_stream->Restart();
                if (result != MMSYSERR_NOERROR) {
                    OnError(result);
                    return 0;
                }
            }
            m_paused = 0;
            return 1;
        }
    }
    // The flag first: the stream's thread clears it and enters the stopped state in one step, so music that
    // ends meanwhile is seen as stopped rather than missed.
    if (m_playing.load() || GetState() == MIDI_STATE_STOPPED) {
        if (!Stop(1)) return 0;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_stream) {
        // Stopped without preparing again: start over from the beginning.
        if (!Rewind()) return 0;
        if (!SetupStreamBuffers()) return 0;
    }
    m_state = MIDI_STATE_NORMAL;
    if (m_loop == 0) m_insertTempo = 1;
    m_loop = loop;
    // m_lock stays held across Restart, so a buffer that comes back at once waits in OnBufferDone
    // until the state here is settled.
    m_playing = 1;
    uint32_t result = m_stream->Restart();
    if (result != MMSYSERR_NOERROR) {
        OnError(result);
        m_playing = 0;
        return 0;
    }
    if (m_emptyBuffers >= 2) {
        // No buffer went out, so none will come back to end the music.
        m_playing = 0;
        m_state = MIDI_STATE_STOPPED;
    }
    return 1;
}

// m_playing stays set during a pause; Play and Resume rely on it to know that the stream has to be
// restarted.
void MidiStreamPlayer::Pause()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_paused || !m_playing.load() || m_data.empty() || !m_stream) return;
    uint32_t result = m_stream->Pause();
    if (result != MMSYSERR_NOERROR) {
        OnError(result);
        return;
    }
    m_paused = 1;
}

void MidiStreamPlayer::Resume()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_paused || !m_playing.load() || m_data.empty() || !m_stream) return;
    uint32_t result = m_stream->Restart();
    if (result != MMSYSERR_NOERROR) {
        OnError(result);
        return;
    }
    m_paused = 0;
}

// Has the stream return its buffers, waits for OnBufferDone to count them, then closes the stream
// and frees them. A nonzero reprepare rewinds and fills new buffers on a new stream; with 0 there
// is no stream until Play sets one up. Must not run on the stream's own thread, which it waits for
// and joins.
int MidiStreamPlayer::Stop(int reprepare)
{
    bool wait = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_playing.load() || m_state != MIDI_STATE_STOPPED) {
            m_paused = 0;
            m_playing = 0;
            if (m_state != MIDI_STATE_STOPPED && m_state != MIDI_STATE_ENDING) m_state = MIDI_STATE_STOPPING;
            if (!m_stream || m_emptyBuffers >= 2) {
                m_state = MIDI_STATE_STOPPED; // nothing out to wait for
            } else {
                // A signal left from an earlier end must not end this wait early.
                ResetEvent(m_bufferEvent);
                wait = true;
            }
            if (m_stream) {
                uint32_t result = m_stream->Stop();
                if (result == MMSYSERR_NOERROR) result = m_stream->Reset();
                if (result != MMSYSERR_NOERROR) {
                    OnError(result);
                    return 0;
                }
            }
        }
    }
    // Waits without m_lock, which OnBufferDone needs to count the buffers. After a timeout the
    // state is forced to stopped, and OnBufferDone then ignores buffers that come late.
    if (wait && WaitForSingleObject(m_bufferEvent, MIDI_STOP_WAIT_MS) != WAIT_OBJECT_0) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_state = MIDI_STATE_STOPPED;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The lock was free in between, so another call may have finished the teardown and set the
        // state back to normal.
        if (m_state != MIDI_STATE_STOPPED) return 1;
        if (m_stream && m_headersPrepared) {
            for (MidiStreamBuffer& buffer : m_buffers) {
                uint32_t result = m_stream->UnprepareHeader(&buffer.hdr);
                if (result != MMSYSERR_NOERROR) OnError(result);
            }
        }
    }
    // The stream goes before the buffers it may still hold.
    CloseStream();
    std::lock_guard<std::mutex> lock(m_lock);
    m_state = MIDI_STATE_NORMAL;
    FreeStreamBuffers();
    if (!reprepare) return 1;
    // Back to the beginning before the buffers are filled again, so a replay starts cleanly.
    if (!Rewind()) return 0;
    m_progressBytes = 0;
    m_convertFlags = 0;
    return SetupStreamBuffers();
}

// Runs on the stream's thread.
void MidiStreamPlayer::OnBufferDone(MidiHeader* header)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state == MIDI_STATE_STOPPED) return;
    if (m_emptyBuffers < 2) ++m_emptyBuffers;
    if (m_state == MIDI_STATE_ENDING || m_state == MIDI_STATE_STOPPING) {
        if (m_emptyBuffers >= 2) {
            if (m_state == MIDI_STATE_ENDING) m_playing = 0;
            m_state = MIDI_STATE_STOPPED;
            SetEvent(m_bufferEvent);
        }
        return;
    }
    // Counts bytes of stream events, 12 for each, and not bytes of the file: a buffer of 10 events
    // adds 120. A loop starts the count again.
    if (header) m_progressBytes += header->dwBytesRecorded;
    if (!m_playing.load() || !m_stream) return;
    int index = header == &m_buffers[1].hdr ? 1 : 0;
    MidiStreamBuffer& buffer = m_buffers[index];
    buffer.nStartOffset = 0;
    buffer.nMaxLength = MIDI_BUFFER_BYTES;
    buffer.nUsed = 0;
    buffer.nStartTick = 0;
    buffer.bTimeLimit = 0;
    int converted = ConvertToBuffer(false, &buffer);
    if (converted == 0) {
        buffer.hdr.dwBytesRecorded = buffer.nUsed;
        uint32_t result = m_stream->Out(&buffer.hdr);
        if (result == MMSYSERR_NOERROR)
            --m_emptyBuffers;
        else
            OnError(result);
    } else {
        // Played out, or the rest of the file cannot be read: the music ends here.
        m_state = MIDI_STATE_ENDING;
    }
    // If the other buffer is still out, the state stays at ending and its return finishes the
    // music in the branch above. This test covers the case where no buffer is left to come back.
    if (m_emptyBuffers >= 2) {
        m_playing = 0;
        m_state = MIDI_STATE_STOPPED;
        SetEvent(m_bufferEvent);
    }
}

// Runs on the stream's thread.
void MidiStreamPlayer::OnPositionCallback(MidiHeader*, const MidiStreamEvent* event)
{
    if (!event) return;
    uint32_t status = event->dwEvent & 0xFF;
    uint32_t controller = (event->dwEvent >> 8) & 0xFF;
    if ((status & 0xF0) != 0xB0 || controller != 7) return;
    uint32_t channel = status & 0x0F;
    // Scales 0 to 127 to a percentage, rounded down: 100 gives 78 and 127 gives 100.
    uint32_t volume = ((event->dwEvent >> 16) & 0x7F) * 100 / 127;
    HWND notify;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_channelVolume[channel] = volume;
        notify = m_notifyWindow;
    }
    // Posted after the lock is released. The volume goes in the high word and the channel in the
    // low one, so 78 on channel 2 is 0x4E0002.
    if (notify && IsWindow(notify))
        PostMessage(notify, UM_MIDI_VOLUME, reinterpret_cast<WPARAM>(this),
                    static_cast<LPARAM>(volume << 16 | channel));
}

uint32_t MidiStreamPlayer::IsPaused()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_paused;
}

uint32_t MidiStreamPlayer::GetState()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state;
}

uint32_t MidiStreamPlayer::GetChannelVolume(uint32_t channel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return channel < 16 ? m_channelVolume[channel] : 0;
}

uint32_t MidiStreamPlayer::GetProgressBytes()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_progressBytes;
}
