#pragma once
// The operations the music module asks of the audio library: output opened once, sound streams made from
// bytes in memory, each stream one voice that plays, restarts, pauses and stops, an activity test polled
// for the end of a sound, and a master volume. A render hook lets a synthesiser feed the same output.

#include <cstdint>

// Fills frames of interleaved signed 16-bit samples (channels per frame); called on the output's own thread.
using AudioRenderFn = void (*)(void* user, int16_t* samples, int frames, int channels);

// What IsActive answers.
constexpr uint32_t AUDIO_STOPPED = 0; // ended, stopped, or not a stream
constexpr uint32_t AUDIO_PLAYING = 1;
constexpr uint32_t AUDIO_PAUSED = 3;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // False when there is no output to play on; nothing else works then. May run on a thread of its own,
    // which then calls EndOpeningThread before it ends.
    virtual bool Open() = 0;
    // Frees what the library keeps for the calling thread.
    virtual void EndOpeningThread() {}
    // Stops all output and frees every stream.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Sample rate and channel count of the output; valid after Open.
    virtual void GetOutputFormat(int* sampleRate, int* channels) const = 0;

    virtual float GetVolume() = 0;
    virtual void SetVolume(float volume) = 0;

    // A stream that plays the bytes (Wave, MP3 or Ogg); 0 when they cannot be decoded. The bytes must stay
    // valid while the stream exists.
    virtual uint32_t CreateStream(const void* data, uint32_t size) = 0;
    virtual void FreeStream(uint32_t handle) = 0;
    // Starts a stopped or ended stream from its start and resumes a paused one where it was; restart plays
    // from the start in any case. False for an unknown handle or when no voice is free.
    virtual bool Play(uint32_t handle, bool restart) = 0;
    virtual void Pause(uint32_t handle) = 0;
    virtual void Stop(uint32_t handle) = 0;
    virtual uint32_t IsActive(uint32_t handle) = 0;

    // Null removes the hook. When this returns, an earlier hook is no longer running.
    virtual void SetRenderHook(AudioRenderFn fn, void* user) = 0;
};
