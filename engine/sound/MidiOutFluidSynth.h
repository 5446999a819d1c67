#pragma once
// The MIDI device on FluidSynth: messages go to a General MIDI synthesiser whose sound is rendered through
// the audio backend's render hook.

#include <memory>
#include <string>

#include "engine/sound/MidiOutDevice.h"

class AudioBackend;

class MidiOutFluidSynth : public MidiOutDevice {
public:
    // Null when the soundfont cannot be loaded. With a backend the synthesiser is hooked into its output,
    // otherwise it is rendered only through Render.
    static std::unique_ptr<MidiOutFluidSynth> Create(const char* soundfontPath, int sampleRate, AudioBackend* backend);
    ~MidiOutFluidSynth() override;
    MidiOutFluidSynth(const MidiOutFluidSynth&) = delete;
    MidiOutFluidSynth& operator=(const MidiOutFluidSynth&) = delete;

    void ShortMessage(uint32_t message, uint64_t streamMicros) override;
    void Reset() override;

    // Interleaved 16-bit samples of frames x channels.
    void Render(int16_t* samples, int frames, int channels);

    // The soundfont path: the VESK_SOUNDFONT environment variable when set, otherwise the first General MIDI
    // soundfont found in the usual system folders; empty when there is none.
    static std::string FindSoundFont();

private:
    MidiOutFluidSynth() = default;
    static void RenderHook(void* user, int16_t* samples, int frames, int channels);

    void* m_pSettings = nullptr; // fluid_settings_t
    void* m_pSynth = nullptr;    // fluid_synth_t
    AudioBackend* m_pBackend = nullptr;
};
