/*
 * Plays queued event buffers on a worker thread. The worker takes the next event from the front
 * buffer, reckons its due time as a running fraction, sleeps until then and passes it on with
 * m_mutex released. The public calls change the shared state under m_mutex and signal m_cv, and
 * the worker looks at that state afresh after a wait. A buffer goes through PrepareHeader, Out,
 * MOM_DONE and UnprepareHeader, and the flag bits in its header record where it stands.
 */
#include "engine/sound/MidiOutStream.h"

#include <cstring>

#include "engine/sound/MidiOutDevice.h"

namespace {

int64_t SteadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ValidDivision(uint32_t division)
{
    if (division == 0 || division > 0xFFFF) return false;
    if (division & 0x8000) {
        // For 0xE728 the high byte 0xE7 is -25 as a signed byte, so 25 frames a second, and the
        // low byte 0x28 gives 40 ticks per frame.
        int fps = -static_cast<int8_t>(division >> 8);
        return fps > 0 && (division & 0xFF) != 0;
    }
    return true;
}

} // namespace

std::unique_ptr<MidiOutStream> MidiOutStream::Open(MidiOutDevice* device, MidiPacing pacing,
                                                   MidiStreamCallbackFn callback, void* instance)
{
    std::unique_ptr<MidiOutStream> stream(new MidiOutStream(device, pacing, callback, instance));
    try {
        stream->m_thread = std::thread(&MidiOutStream::Run, stream.get());
    } catch (...) {
        return nullptr;
    }
    // Sent on the caller's thread before Open returns, so the caller does not hold the stream
    // pointer yet.
    if (callback) callback(stream.get(), MOM_OPEN, instance, nullptr, nullptr);
    return stream;
}

MidiOutStream::MidiOutStream(MidiOutDevice* device, MidiPacing pacing, MidiStreamCallbackFn callback, void* instance)
    : m_pDevice(device), m_ePacing(pacing), m_pfnCallback(callback), m_pInstance(instance)
{
}

MidiOutStream::~MidiOutStream()
{
    Close();
}

uint32_t MidiOutStream::SetTimeDivision(uint32_t division)
{
    if (!ValidDivision(division)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nDivision = division;
    return MMSYSERR_NOERROR;
}

uint32_t MidiOutStream::GetTempo()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nTempo;
}

uint32_t MidiOutStream::PrepareHeader(MidiHeader* header)
{
    if (!header || !header->lpData) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(m_mutex);
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

uint32_t MidiOutStream::UnprepareHeader(MidiHeader* header)
{
    if (!header) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

uint32_t MidiOutStream::Out(MidiHeader* header)
{
    if (!header || !header->lpData) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosed) return MMSYSERR_ERROR;
    if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
    if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    if (header->dwBytesRecorded > header->dwBufferLength) return MMSYSERR_INVALPARAM;
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
    // A buffer queued again plays from its first event.
    header->dwOffset = 0;
    m_queue.push_back(header);
    m_cv.notify_all();
    return MMSYSERR_NOERROR;
}

uint32_t MidiOutStream::Restart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosed) return MMSYSERR_ERROR;
    // Restarting a running stream must not touch m_nRunStartSteady, or the time since the last
    // start would be lost.
    if (!m_bRunning) {
        m_bRunning = true;
        m_nRunStartSteady = SteadyMicros();
        m_cv.notify_all();
    }
    return MMSYSERR_NOERROR;
}

uint32_t MidiOutStream::Pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosed) return MMSYSERR_ERROR;
    if (m_bRunning) {
        // Read before m_bRunning is cleared, because ClockMicros returns the old base once the
        // stream is not running.
        m_nRunBaseMicros = ClockMicros();
        m_bRunning = false;
        m_cv.notify_all();
    }
    return MMSYSERR_NOERROR;
}

uint32_t MidiOutStream::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosed) return MMSYSERR_ERROR;
    // The callbacks are left to the worker through m_returning, so a caller of Stop may hold a
    // lock that the callback takes.
    for (MidiHeader* header : m_queue) {
        header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
        m_returning.push_back(header);
    }
    m_queue.clear();
    m_bRunning = false;
    m_nTimeNumerator = 0;
    m_nPlayedMicros = 0;
    m_nRunBaseMicros = 0;
    m_nGeneration.fetch_add(1);
    m_cv.notify_all();
    return MMSYSERR_NOERROR;
}

// Waits for a delivery in progress. Called after Stop, it leaves no late note: an event taken
// earlier finds the generation changed and is dropped.
uint32_t MidiOutStream::Reset()
{
    std::lock_guard<std::mutex> lock(m_deliverMutex);
    if (m_pDevice) m_pDevice->Reset();
    return MMSYSERR_NOERROR;
}

void MidiOutStream::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bClosed) return;
        m_bClosed = true;
        m_bQuit = true;
        m_cv.notify_all();
    }
    // The lock is released by now, since the worker needs it to see m_bQuit. The thread is not
    // joinable when Open failed to start it.
    if (m_thread.joinable()) m_thread.join();
    for (MidiHeader* header : m_queue)
        header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    for (MidiHeader* header : m_returning)
        header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    m_queue.clear();
    m_returning.clear();
    if (m_pfnCallback) m_pfnCallback(this, MOM_CLOSE, m_pInstance, nullptr, nullptr);
}

bool MidiOutStream::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bRunning;
}

uint64_t MidiOutStream::GetPositionMicros()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nPlayedMicros;
}

// Needs m_mutex held, as the base, the start time and m_bRunning must belong together.
uint64_t MidiOutStream::ClockMicros() const
{
    if (!m_bRunning) return m_nRunBaseMicros;
    int64_t elapsed = SteadyMicros() - m_nRunStartSteady;
    return m_nRunBaseMicros + static_cast<uint64_t>(elapsed > 0 ? elapsed : 0);
}

// With division 96 and tempo 500000 a tick is 500000/96, about 5208.33 microseconds; the fraction
// keeps the part that a whole number would lose.
void MidiOutStream::TickUnit(uint64_t* numerator, uint64_t* denominator) const
{
    if (m_nDivision & 0x8000) {
        int fps = -static_cast<int8_t>(m_nDivision >> 8);
        uint64_t ticksPerFrame = m_nDivision & 0xFF;
        if (fps == 29) { // 29.97 frames a second
            *numerator = 100000000;
            *denominator = 2997 * ticksPerFrame;
        } else {
            *numerator = 1000000;
            *denominator = static_cast<uint64_t>(fps) * ticksPerFrame;
        }
    } else {
        *numerator = m_nTempo;
        *denominator = m_nDivision;
    }
}

// The stream's own thread: plays queued buffers and hands them back.
void MidiOutStream::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Comes before the quit test, so buffers handed back by Stop still get their callback when
        // Close follows at once.
        if (!m_returning.empty()) {
            MidiHeader* header = m_returning.front();
            m_returning.pop_front();
            lock.unlock();
            if (m_pfnCallback) m_pfnCallback(this, MOM_DONE, m_pInstance, header, nullptr);
            lock.lock();
            continue;
        }
        if (m_bQuit) break;
        if (!m_bRunning || m_queue.empty()) {
            m_cv.wait(lock);
            continue;
        }
        MidiHeader* header = m_queue.front();
        // Fewer than 12 bytes left means the buffer is played out. The first test keeps the
        // unsigned subtraction from wrapping.
        if (header->dwOffset > header->dwBytesRecorded ||
            header->dwBytesRecorded - header->dwOffset < sizeof(MidiStreamEvent)) {
            m_queue.pop_front();
            // The flags change before the callback, which may pass the same buffer to Out; Out
            // refuses one that is still marked as queued.
            header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
            lock.unlock();
            if (m_pfnCallback) m_pfnCallback(this, MOM_DONE, m_pInstance, header, nullptr);
            lock.lock();
            continue;
        }
        MidiStreamEvent event;
        std::memcpy(&event, header->lpData + header->dwOffset, sizeof(event));

        uint64_t unitNum = 0, unitDen = 1;
        TickUnit(&unitNum, &unitDen);
        // At division 96, 96 ticks at tempo 500000 add 48000000, due at 500000 microseconds; 96
        // more at 250000 bring 72000000, due at 750000.
        uint64_t numerator = m_nTimeNumerator + static_cast<uint64_t>(event.dwDeltaTime) * unitNum;
        uint64_t due = numerator / unitDen;
        if (m_ePacing == MidiPacing::RealTime) {
            uint64_t now = ClockMicros();
            if (now < due) {
                // The event is not consumed yet: dwOffset is unchanged, so the next pass reads it
                // again and reckons the wait anew.
                m_cv.wait_for(lock, std::chrono::microseconds(due - now));
                continue; // the stream may have been paused, stopped or closed meanwhile
            }
        }
        m_nTimeNumerator = numerator;
        m_nPlayedMicros = due;
        uint32_t advance = sizeof(MidiStreamEvent);
        if (event.dwEvent & MEVT_F_LONG) {
            // The data of a long event is padded to four bytes, so a length of 5 skips 8, but
            // never past the recorded bytes.
            uint32_t length = ((event.dwEvent & 0xFFFFFF) + 3u) & ~3u;
            uint32_t left = header->dwBytesRecorded - header->dwOffset - advance;
            advance += length < left ? length : left;
        }
        header->dwOffset += advance;
        uint32_t kind = (event.dwEvent >> 24) & 0x3F;
        // The delta of the tempo event itself was counted at the old tempo; the new one holds from
        // the next event on.
        if (kind == MEVT_TEMPO && !(event.dwEvent & MEVT_F_LONG) && (event.dwEvent & 0xFFFFFF) != 0)
            m_nTempo = event.dwEvent & 0xFFFFFF;
        // Taken while m_mutex is still held, so a Stop after the unlock shows as a different
        // number.
        uint32_t generation = m_nGeneration.load();
        lock.unlock();

        if (kind == MEVT_SHORTMSG && !(event.dwEvent & MEVT_F_LONG)) {
            std::lock_guard<std::mutex> deliver(m_deliverMutex);
            // A stop and reset that came in between silence this event.
            if (m_pDevice && generation == m_nGeneration.load()) m_pDevice->ShortMessage(event.dwEvent & 0xFFFFFF, due);
        }
        // m_deliverMutex is free again here: a caller of Reset may hold a lock that the callback
        // needs.
        if ((event.dwEvent & MEVT_F_CALLBACK) && m_pfnCallback)
            m_pfnCallback(this, MOM_POSITIONCB, m_pInstance, header, &event);
        lock.lock();
    }
}
