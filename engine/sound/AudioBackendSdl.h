#pragma once
// The audio backend on SDL2_mixer: each stream is a decoded chunk played on a mixer channel of its own
// choosing, one voice per stream; the render hook feeds the mixer's music slot. Several backends may be open at
// once, on any threads: they share the process's one mixer output, and each stops and frees only its own streams.

#include <map>

#include "engine/sound/AudioBackend.h"

class AudioBackendSdl : public AudioBackend {
public:
    AudioBackendSdl() = default;
    ~AudioBackendSdl() override;

    bool Open() override;
    // SDL keeps error texts per thread and frees them only for threads of its own.
    void EndOpeningThread() override;
    void Close() override;
    bool IsOpen() const override { return m_bOpen; }
    void GetOutputFormat(int* sampleRate, int* channels) const override;
    float GetVolume() override;
    void SetVolume(float volume) override;
    uint32_t CreateStream(const void* data, uint32_t size) override;
    void FreeStream(uint32_t handle) override;
    bool Play(uint32_t handle, bool restart) override;
    void Pause(uint32_t handle) override;
    void Stop(uint32_t handle) override;
    uint32_t IsActive(uint32_t handle) override;
    void SetRenderHook(AudioRenderFn fn, void* user) override;

private:
    struct Stream {
        void* pChunk; // Mix_Chunk
        int nChannel; // the channel it last played on, -1 before
    };
    // The stream's channel when that channel still holds its chunk, else -1.
    int OwnChannel(const Stream& stream) const;
    static void RenderThunk(void* user, unsigned char* stream, int len);

    bool m_bOpen = false;
    bool m_bSubsystem = false;
    int m_nSampleRate = 0;
    int m_nChannels = 0;
    uint32_t m_nNextHandle = 1;
    std::map<uint32_t, Stream> m_mapStreams;
    AudioRenderFn m_pfnRender = nullptr;
    void* m_pRenderUser = nullptr;
};
