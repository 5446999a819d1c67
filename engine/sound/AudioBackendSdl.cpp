#include "engine/sound/AudioBackendSdl.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/core/RunLog.h"
#include "platform/window/DisplayBackend.h"
#include "platform/base/LoadedLibrary.h"

namespace {
// The mixer's calls. SDL_mixer, with the decoders and synthesiser it pulls in (FluidSynth, GLib, PulseAudio,
// JACK...), is opened by the first backend that opens its output, on the module's opening thread: the start of
// the program does not map it.
#define VESK_MIXER_CALLS(X, P)                                                                                         \
    X(P, AllocateChannels) X(P, CloseAudio) X(P, FreeChunk) X(P, GetChunk) X(P, HaltChannel) X(P, HookMusic)          \
    X(P, Init) X(P, LoadWAV_RW) X(P, MasterVolume) X(P, OpenAudio) X(P, Pause) X(P, Paused) X(P, PlayChannel)         \
    X(P, Playing) X(P, QuerySpec) X(P, Quit) X(P, Resume)

VESK_LOADED_CALLS(MixerCalls, VESK_MIXER_CALLS, Mix_)

// ok is false when the library or one of its calls is missing: no output opens, and the game runs silent.
const MixerCalls& Mixer()
{
    return LoadedLibrary::CallsOnce<MixerCalls>(VESK_SDL2_MIXER_LIBRARY, [](MixerCalls&) { return true; });
}

constexpr int OUTPUT_RATE = 44100;
constexpr int OUTPUT_CHUNK = 1024;
constexpr int FIRST_MIX_CHANNELS = 16;
constexpr int MAX_MIX_CHANNELS = 256;

// The mixer's output and channels are the process's, shared by every backend that is open (the engine's, and a
// file played to its end on a worker thread): the first open opens it, the last close closes it, and the channel
// count only grows, under this lock.
std::mutex g_mixerLock;
int g_nMixerUsers = 0;

int MixChannels()
{
    return Mixer().AllocateChannels(-1);
}

// While the sound output opens, what the system's audio library writes on the terminal (ALSA's complaints about a
// machine without a sound card, say) goes to the run log instead: the player sees the game's own word about it.
class TerminalToRunLog {
public:
    TerminalToRunLog() : m_guard(Lock())
    {
        std::fflush(stderr);
        m_pCapture = std::tmpfile();
        m_nSaved = m_pCapture ? dup(STDERR_FILENO) : -1;
        if (m_nSaved < 0 || dup2(fileno(m_pCapture), STDERR_FILENO) < 0) Release();
    }
    ~TerminalToRunLog()
    {
        if (m_nSaved < 0) return;
        std::fflush(stderr);
        dup2(m_nSaved, STDERR_FILENO);
        std::rewind(m_pCapture);
        char szLine[512];
        while (std::fgets(szLine, sizeof szLine, m_pCapture)) {
            szLine[std::strcspn(szLine, "\r\n")] = '\0';
            if (szLine[0]) RunLog("audio output: %s", szLine);
        }
        Release();
    }
    TerminalToRunLog(const TerminalToRunLog&) = delete;
    TerminalToRunLog& operator=(const TerminalToRunLog&) = delete;

private:
    // One capture at a time in the process: two outputs may open at once on their threads.
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    void Release()
    {
        if (m_nSaved >= 0) close(m_nSaved);
        m_nSaved = -1;
        if (m_pCapture) std::fclose(m_pCapture);
        m_pCapture = nullptr;
    }
    std::lock_guard<std::mutex> m_guard;
    std::FILE* m_pCapture = nullptr;
    int m_nSaved = -1;
};
} // namespace

AudioBackendSdl::~AudioBackendSdl()
{
    Close();
}

bool AudioBackendSdl::Open()
{
    if (m_bOpen) return true;
    if (!Mixer().ok) return false;
    TerminalToRunLog quiet;
    {
        std::lock_guard<std::mutex> start(platform::MediaLibraryStartMutex());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    }
    std::lock_guard<std::mutex> lock(g_mixerLock);
    if (g_nMixerUsers == 0) {
        Mixer().Init(MIX_INIT_OGG | MIX_INIT_MP3);
        if (Mixer().OpenAudio(OUTPUT_RATE, AUDIO_S16SYS, 2, OUTPUT_CHUNK) != 0) {
            Mixer().Quit();
            std::lock_guard<std::mutex> start(platform::MediaLibraryStartMutex());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mixer().AllocateChannels(FIRST_MIX_CHANNELS);
    }
    ++g_nMixerUsers;
    m_bSubsystem = true;
    Uint16 format = 0;
    if (!Mixer().QuerySpec(&m_nSampleRate, &format, &m_nChannels)) {
        m_nSampleRate = OUTPUT_RATE;
        m_nChannels = 2;
    }
    m_bOpen = true;
    return true;
}

void AudioBackendSdl::EndOpeningThread()
{
    SDL_TLSCleanup();
}

void AudioBackendSdl::Close()
{
    if (!m_bOpen) return;
    if (m_pfnRender) Mixer().HookMusic(nullptr, nullptr);
    m_pfnRender = nullptr;
    m_pRenderUser = nullptr;
    for (auto& [handle, stream] : m_mapStreams) {
        const int channel = OwnChannel(stream);
        if (channel >= 0) Mixer().HaltChannel(channel);
        Mixer().FreeChunk(static_cast<Mix_Chunk*>(stream.pChunk));
    }
    m_mapStreams.clear();
    {
        std::lock_guard<std::mutex> lock(g_mixerLock);
        if (--g_nMixerUsers == 0) {
            Mixer().CloseAudio();
            Mixer().Quit();
        }
    }
    if (m_bSubsystem) {
        std::lock_guard<std::mutex> start(platform::MediaLibraryStartMutex());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    m_bSubsystem = false;
    m_bOpen = false;
}

void AudioBackendSdl::GetOutputFormat(int* sampleRate, int* channels) const
{
    if (sampleRate) *sampleRate = m_bOpen ? m_nSampleRate : OUTPUT_RATE;
    if (channels) *channels = m_bOpen ? m_nChannels : 2;
}

float AudioBackendSdl::GetVolume()
{
    if (!m_bOpen) return 1.0f;
    return static_cast<float>(Mixer().MasterVolume(-1)) / MIX_MAX_VOLUME;
}

void AudioBackendSdl::SetVolume(float volume)
{
    if (!m_bOpen) return;
    float v = std::clamp(volume, 0.0f, 1.0f);
    Mixer().MasterVolume(static_cast<int>(v * MIX_MAX_VOLUME + 0.5f));
}

uint32_t AudioBackendSdl::CreateStream(const void* data, uint32_t size)
{
    if (!m_bOpen || !data || size == 0 || size > static_cast<uint32_t>(INT32_MAX)) return 0;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return 0;
    Mix_Chunk* chunk = Mixer().LoadWAV_RW(rw, 1);
    if (!chunk) return 0;
    uint32_t handle = m_nNextHandle++;
    if (handle == 0) handle = m_nNextHandle++;
    m_mapStreams[handle] = Stream{chunk, -1};
    return handle;
}

void AudioBackendSdl::FreeStream(uint32_t handle)
{
    auto it = m_mapStreams.find(handle);
    if (it == m_mapStreams.end()) return;
    int channel = OwnChannel(it->second);
    if (channel >= 0) Mixer().HaltChannel(channel);
    Mixer().FreeChunk(static_cast<Mix_Chunk*>(it->second.pChunk));
    m_mapStreams.erase(it);
}

int AudioBackendSdl::OwnChannel(const Stream& stream) const
{
    if (stream.nChannel < 0 || stream.nChannel >= MixChannels()) return -1;
    if (Mixer().GetChunk(stream.nChannel) != stream.pChunk) return -1;
    return Mixer().Playing(stream.nChannel) ? stream.nChannel : -1;
}

bool AudioBackendSdl::Play(uint32_t handle, bool restart)
{
    auto it = m_mapStreams.find(handle);
    if (it == m_mapStreams.end()) return false;
    Stream& stream = it->second;
    auto* chunk = static_cast<Mix_Chunk*>(stream.pChunk);
    int channel = OwnChannel(stream);
    if (channel >= 0) {
        if (restart) return Mixer().PlayChannel(channel, chunk, 0) >= 0;
        if (Mixer().Paused(channel)) Mixer().Resume(channel);
        return true;
    }
    channel = Mixer().PlayChannel(-1, chunk, 0);
    if (channel < 0) {
        std::lock_guard<std::mutex> lock(g_mixerLock);
        for (int n = MixChannels(); channel < 0 && n < MAX_MIX_CHANNELS; n = MixChannels()) {
            Mixer().AllocateChannels(n * 2);
            channel = Mixer().PlayChannel(-1, chunk, 0);
        }
    }
    stream.nChannel = channel;
    return channel >= 0;
}

void AudioBackendSdl::Pause(uint32_t handle)
{
    auto it = m_mapStreams.find(handle);
    if (it == m_mapStreams.end()) return;
    int channel = OwnChannel(it->second);
    if (channel >= 0) Mixer().Pause(channel);
}

void AudioBackendSdl::Stop(uint32_t handle)
{
    auto it = m_mapStreams.find(handle);
    if (it == m_mapStreams.end()) return;
    int channel = OwnChannel(it->second);
    if (channel >= 0) Mixer().HaltChannel(channel);
}

uint32_t AudioBackendSdl::IsActive(uint32_t handle)
{
    auto it = m_mapStreams.find(handle);
    if (it == m_mapStreams.end()) return AUDIO_STOPPED;
    int channel = OwnChannel(it->second);
    if (channel < 0) return AUDIO_STOPPED;
    return Mixer().Paused(channel) ? AUDIO_PAUSED : AUDIO_PLAYING;
}

void AudioBackendSdl::SetRenderHook(AudioRenderFn fn, void* user)
{
    if (!m_bOpen) return;
    // Mix_HookMusic takes the audio lock, so the old hook is not running once it returns.
    Mixer().HookMusic(nullptr, nullptr);
    m_pfnRender = fn;
    m_pRenderUser = user;
    if (fn) Mixer().HookMusic(RenderThunk, this);
}

// Runs on SDL's audio thread.
void AudioBackendSdl::RenderThunk(void* user, unsigned char* stream, int len)
{
    auto* self = static_cast<AudioBackendSdl*>(user);
    int channels = self->m_nChannels > 0 ? self->m_nChannels : 2;
    int frames = len / static_cast<int>(sizeof(int16_t) * channels);
    if (self->m_pfnRender && frames > 0)
        self->m_pfnRender(self->m_pRenderUser, reinterpret_cast<int16_t*>(stream), frames, channels);
}
