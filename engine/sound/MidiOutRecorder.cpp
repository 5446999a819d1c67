/*
 * Keeps messages and resets under one mutex, so a test can inspect them while another thread
 * delivers. One condition variable serves both directions: a recorded message wakes WaitForCount,
 * and Release wakes a delivery parked by HoldAt.
 */
#include "engine/sound/MidiOutRecorder.h"

// Runs on the stream's thread.
void MidiOutRecorder::ShortMessage(uint32_t message, uint64_t streamMicros)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_vecMessages.push_back({message, streamMicros});
    // Clear leaves m_nSeen alone, so indexes run on: after three messages and a Clear, the next
    // one has index 3.
    size_t index = m_nSeen++;
    m_cv.notify_all();
    if (index == m_nHoldAt) {
        // The wait gives up m_mutex, so the other methods still work during a hold.
        m_cv.wait(lock, [this] { return m_bReleased; });
        m_nHoldAt = SIZE_MAX;
    }
}

void MidiOutRecorder::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nResets;
}

std::vector<MidiOutRecorder::Message> MidiOutRecorder::Messages()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecMessages;
}

size_t MidiOutRecorder::MessageCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecMessages.size();
}

int MidiOutRecorder::ResetCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nResets;
}

void MidiOutRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecMessages.clear();
    m_nResets = 0;
}

void MidiOutRecorder::HoldAt(size_t index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nHoldAt = index;
    m_bReleased = false;
}

void MidiOutRecorder::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bReleased = true;
    m_cv.notify_all();
}

bool MidiOutRecorder::WaitForCount(size_t count, unsigned ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_vecMessages.size() >= count; });
}
