/*
 * Imitates an audio output in memory: CreateStream hands out rising handles, Play, Pause and Stop
 * move a handle's state in one map, and IsActive reads it back. No time passes by itself, so a
 * started stream stays playing until a call changes or removes it. Queries, the hook and the
 * simulated endings leave no entry in the log.
 */
#include "engine/sound/AudioBackendRecorder.h"

#include <cstdio>
#include <cstring>

bool AudioBackendRecorder::Open()
{
    Note("open");
    m_bOpen = m_bOpenResult;
    return m_bOpen;
}

void AudioBackendRecorder::Close()
{
    Note("close");
    // The handle counter is not reset, so a handle from before Close stays unknown after a new
    // Open.
    m_mapStreams.clear();
    m_bOpen = false;
}

void AudioBackendRecorder::GetOutputFormat(int* sampleRate, int* channels) const
{
    if (sampleRate) *sampleRate = 44100;
    if (channels) *channels = 2;
}

void AudioBackendRecorder::SetVolume(float volume)
{
    char text[32];
    std::snprintf(text, sizeof(text), "volume %.2f", volume);
    Note(text);
    m_fVolume = volume;
}

uint32_t AudioBackendRecorder::CreateStream(const void* data, uint32_t size)
{
    if (!m_bOpen || !data) return 0;
    // The size test comes before memcmp, which would otherwise read past data shorter than the
    // prefix. A refused stream uses up no handle: if the first attempt fails, the next success
    // still gets 1.
    if (!m_strBadPrefix.empty() && size >= m_strBadPrefix.size() &&
        std::memcmp(data, m_strBadPrefix.data(), m_strBadPrefix.size()) == 0) {
        Note("create failed");
        return 0;
    }
    uint32_t handle = m_nNextHandle++;
    m_mapStreams[handle] = AUDIO_STOPPED;
    Note("create " + std::to_string(handle) + " (" + std::to_string(size) + " bytes)");
    return handle;
}

void AudioBackendRecorder::FreeStream(uint32_t handle)
{
    Note("free " + std::to_string(handle));
    m_mapStreams.erase(handle);
}

bool AudioBackendRecorder::Play(uint32_t handle, bool restart)
{
    auto it = m_mapStreams.find(handle);
    // Noted before the lookup is judged, so playing an unknown handle is logged although it
    // answers false.
    Note((restart ? "restart " : "play ") + std::to_string(handle));
    if (it == m_mapStreams.end()) return false;
    it->second = AUDIO_PLAYING;
    return true;
}

void AudioBackendRecorder::Pause(uint32_t handle)
{
    Note("pause " + std::to_string(handle));
    auto it = m_mapStreams.find(handle);
    // Only a playing stream can become paused; a stopped one must not look resumable.
    if (it != m_mapStreams.end() && it->second == AUDIO_PLAYING) it->second = AUDIO_PAUSED;
}

void AudioBackendRecorder::Stop(uint32_t handle)
{
    Note("stop " + std::to_string(handle));
    auto it = m_mapStreams.find(handle);
    if (it != m_mapStreams.end()) it->second = AUDIO_STOPPED;
}

uint32_t AudioBackendRecorder::IsActive(uint32_t handle)
{
    auto it = m_mapStreams.find(handle);
    return it == m_mapStreams.end() ? AUDIO_STOPPED : it->second;
}

void AudioBackendRecorder::EndAllStreams()
{
    for (auto& stream : m_mapStreams)
        if (stream.second == AUDIO_PLAYING) stream.second = AUDIO_STOPPED;
}

void AudioBackendRecorder::SetRenderHook(AudioRenderFn fn, void* user)
{
    m_pfnRender = fn;
    m_pRenderUser = user;
}

void AudioBackendRecorder::EndStream(uint32_t handle)
{
    auto it = m_mapStreams.find(handle);
    if (it != m_mapStreams.end()) it->second = AUDIO_STOPPED;
}

std::vector<int16_t> AudioBackendRecorder::Render(int frames)
{
    // Two samples per frame, matching GetOutputFormat: 3 frames give 6 zeroed samples. A count of
    // 0 or less gives an empty vector and skips the hook.
    std::vector<int16_t> samples(static_cast<size_t>(frames > 0 ? frames : 0) * 2, 0);
    if (m_pfnRender && frames > 0) m_pfnRender(m_pRenderUser, samples.data(), frames, 2);
    return samples;
}
