#include "engine/sound/MidiOutFluidSynth.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/sound/AudioBackend.h"

namespace {

const char* const SOUNDFONT_CANDIDATES[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

fluid_synth_t* Synth(void* p)
{
    return static_cast<fluid_synth_t*>(p);
}

} // namespace

std::string MidiOutFluidSynth::FindSoundFont()
{
    const char* env = std::getenv("VESK_SOUNDFONT");
    if (env && *env) return env;
    for (const char* path : SOUNDFONT_CANDIDATES)
        if (access(path, R_OK) == 0) return path;
    return std::string();
}

std::unique_ptr<MidiOutFluidSynth> MidiOutFluidSynth::Create(const char* soundfontPath, int sampleRate,
                                                             AudioBackend* backend)
{
    if (!soundfontPath || !*soundfontPath || access(soundfontPath, R_OK) != 0) return nullptr;
    // FluidSynth reports a bad soundfont itself on stderr; the caller logs the failure once.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);

    std::unique_ptr<MidiOutFluidSynth> device(new MidiOutFluidSynth());
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return nullptr;
    device->m_pSettings = settings;
    fluid_settings_setnum(settings, "synth.sample-rate", sampleRate > 0 ? sampleRate : 44100);
    // Samples are read when a program first asks for them, so a large soundfont opens quickly.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) return nullptr;
    device->m_pSynth = synth;
    if (fluid_synth_sfload(synth, soundfontPath, 1) == FLUID_FAILED) return nullptr;
    if (backend) {
        device->m_pBackend = backend;
        backend->SetRenderHook(RenderHook, device.get());
    }
    return device;
}

MidiOutFluidSynth::~MidiOutFluidSynth()
{
    if (m_pBackend) m_pBackend->SetRenderHook(nullptr, nullptr);
    if (m_pSynth) delete_fluid_synth(Synth(m_pSynth));
    if (m_pSettings) delete_fluid_settings(static_cast<fluid_settings_t*>(m_pSettings));
}

// Runs on the MIDI stream's thread.
void MidiOutFluidSynth::ShortMessage(uint32_t message, uint64_t)
{
    fluid_synth_t* synth = Synth(m_pSynth);
    int status = message & 0xFF;
    int channel = status & 0x0F;
    int data1 = (message >> 8) & 0x7F;
    int data2 = (message >> 16) & 0x7F;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        fluid_synth_noteon(synth, channel, data1, data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    default:
        break;
    }
}

void MidiOutFluidSynth::Reset()
{
    fluid_synth_t* synth = Synth(m_pSynth);
    for (int channel = 0; channel < 16; ++channel) {
        fluid_synth_all_notes_off(synth, channel);
        fluid_synth_cc(synth, channel, 121, 0); // reset all controllers
    }
}

void MidiOutFluidSynth::Render(int16_t* samples, int frames, int channels)
{
    if (!samples || frames <= 0 || channels <= 0) return;
    fluid_synth_t* synth = Synth(m_pSynth);
    if (channels == 2) {
        fluid_synth_write_s16(synth, frames, samples, 0, 2, samples, 1, 2);
        return;
    }
    // Other layouts: render stereo in pieces, then put left and right in the first two channels (or mix
    // them down for mono).
    int16_t stereo[2 * 256];
    while (frames > 0) {
        int n = frames < 256 ? frames : 256;
        fluid_synth_write_s16(synth, n, stereo, 0, 2, stereo, 1, 2);
        for (int i = 0; i < n; ++i) {
            int16_t* frame = samples + static_cast<size_t>(i) * channels;
            if (channels == 1) {
                frame[0] = static_cast<int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
            } else {
                std::memset(frame, 0, sizeof(int16_t) * channels);
                frame[0] = stereo[2 * i];
                frame[1] = stereo[2 * i + 1];
            }
        }
        samples += static_cast<size_t>(n) * channels;
        frames -= n;
    }
}

// Runs on the audio output's thread.
void MidiOutFluidSynth::RenderHook(void* user, int16_t* samples, int frames, int channels)
{
    static_cast<MidiOutFluidSynth*>(user)->Render(samples, frames, channels);
}
