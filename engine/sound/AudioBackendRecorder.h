#pragma once
// An audio backend without a device, for tests: it keeps the state of every stream, writes each call into
// a log, and lets the caller end a stream as if its sound had played out.

#include <map>
#include <string>
#include <vector>

#include "engine/sound/AudioBackend.h"

class AudioBackendRecorder : public AudioBackend {
public:
    AudioBackendRecorder() = default;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_bOpen; }
    void GetOutputFormat(int* sampleRate, int* channels) const override;
    float GetVolume() override { return m_fVolume; }
    void SetVolume(float volume) override;
    uint32_t CreateStream(const void* data, uint32_t size) override;
    void FreeStream(uint32_t handle) override;
    bool Play(uint32_t handle, bool restart) override;
    void Pause(uint32_t handle) override;
    void Stop(uint32_t handle) override;
    uint32_t IsActive(uint32_t handle) override;
    void SetRenderHook(AudioRenderFn fn, void* user) override;

    // The sound of a playing stream has played out.
    void EndStream(uint32_t handle);
    // Every playing stream's sound has played out.
    void EndAllStreams();
    // Runs the render hook for that many stereo frames, as the output thread would; silence without a hook.
    std::vector<int16_t> Render(int frames);

    // Calls in order: "open", "close", "volume 0.50", "create 1 (44 bytes)", "free 1", "play 1", "restart 1",
    // "pause 1", "stop 1".
    const std::vector<std::string>& Calls() const { return m_vecCalls; }
    void ClearCalls() { m_vecCalls.clear(); }
    size_t LiveStreams() const { return m_mapStreams.size(); }
    // Bytes that begin with this prefix do not decode (CreateStream answers 0).
    void SetUndecodablePrefix(const std::string& prefix) { m_strBadPrefix = prefix; }
    void SetOpenResult(bool ok) { m_bOpenResult = ok; }
    bool HasRenderHook() const { return m_pfnRender != nullptr; }

private:
    void Note(const std::string& text) { m_vecCalls.push_back(text); }

    bool m_bOpenResult = true;
    bool m_bOpen = false;
    float m_fVolume = 1.0f;
    uint32_t m_nNextHandle = 1;
    std::map<uint32_t, uint32_t> m_mapStreams; // handle -> AUDIO_STOPPED / PLAYING / PAUSED
    std::vector<std::string> m_vecCalls;
    std::string m_strBadPrefix;
    AudioRenderFn m_pfnRender = nullptr;
    void* m_pRenderUser = nullptr;
};
