/*
 * Turns short MIDI messages into FluidSynth calls and renders the resulting sound as 16-bit
 * samples. Create builds settings, synthesiser and soundfont in that order and, given a backend,
 * registers RenderHook, through which the output's thread pulls samples. ShortMessage and Render
 * thus reach the same synthesiser from different threads. Without a backend no hook is set, and
 * sound comes only from direct calls to Render.
 */
#include "engine/sound/MidiOutFluidSynth.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/sound/AudioBackend.h"
#include "platform/base/LoadedLibrary.h"

namespace {

// FluidSynth's calls. The library (GLib, libsndfile, PulseAudio, JACK and more behind it) is opened when MIDI
// music first plays.
#define VESK_FLUIDSYNTH_CALLS(X, P)                                                                                    \
    X(P, delete_fluid_settings) X(P, delete_fluid_synth) X(P, fluid_set_log_function) X(P, fluid_settings_setint)     \
    X(P, fluid_settings_setnum) X(P, fluid_synth_all_notes_off) X(P, fluid_synth_cc)                                  \
    X(P, fluid_synth_channel_pressure) X(P, fluid_synth_key_pressure) X(P, fluid_synth_noteoff)                       \
    X(P, fluid_synth_noteon) X(P, fluid_synth_pitch_bend) X(P, fluid_synth_program_change) X(P, fluid_synth_sfload)   \
    X(P, fluid_synth_write_s16) X(P, new_fluid_settings) X(P, new_fluid_synth)

// The last argument, the name prefix, is empty because the list already spells the functions in
// full.
VESK_LOADED_CALLS(FluidSynthCalls, VESK_FLUIDSYNTH_CALLS, )

// ok is false when the library or one of its calls is missing: no synthesiser is made, and MIDI music is silent.
const FluidSynthCalls& Fluid()
{
    return LoadedLibrary::CallsOnce<FluidSynthCalls>(VESK_FLUIDSYNTH_LIBRARY, [](FluidSynthCalls&) { return true; });
}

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
    // A non-empty variable wins over the candidates without a look at the file; Create does its
    // own access test on whatever path it is given.
    const char* env = std::getenv("VESK_SOUNDFONT");
    if (env && *env) return env;
    for (const char* path : SOUNDFONT_CANDIDATES)
        if (access(path, R_OK) == 0) return path;
    return std::string();
}

std::unique_ptr<MidiOutFluidSynth> MidiOutFluidSynth::Create(const char* soundfontPath, int sampleRate,
                                                             AudioBackend* backend)
{
    // The path is tested first, so a missing soundfont does not cause the library to be loaded.
    if (!soundfontPath || !*soundfontPath || access(soundfontPath, R_OK) != 0 || !Fluid().ok) return nullptr;
    // FluidSynth reports a bad soundfont itself on stderr; the caller logs the failure once.
    Fluid().fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    Fluid().fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    Fluid().fluid_set_log_function(FLUID_DBG, nullptr, nullptr);

    // Each handle is stored in the device as soon as it exists, so every early return below leaves
    // the clean-up to the destructor.
    std::unique_ptr<MidiOutFluidSynth> device(new MidiOutFluidSynth());
    fluid_settings_t* settings = Fluid().new_fluid_settings();
    if (!settings) return nullptr;
    device->m_pSettings = settings;
    Fluid().fluid_settings_setnum(settings, "synth.sample-rate", sampleRate > 0 ? sampleRate : 44100);
    // Samples are read when a program first asks for them, so a large soundfont opens quickly.
    Fluid().fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* synth = Fluid().new_fluid_synth(settings);
    if (!synth) return nullptr;
    device->m_pSynth = synth;
    if (Fluid().fluid_synth_sfload(synth, soundfontPath, 1) == FLUID_FAILED) return nullptr;
    if (backend) {
        device->m_pBackend = backend;
        // Registered last, because the output's thread may call Render from here on and needs a
        // synthesiser with its soundfont loaded. The hook holds a bare pointer to the device,
        // which the destructor withdraws.
        backend->SetRenderHook(RenderHook, device.get());
    }
    return device;
}

MidiOutFluidSynth::~MidiOutFluidSynth()
{
    // The hook goes first: SetRenderHook returns only when the old hook is no longer running, so
    // no render can touch the synthesiser being deleted. The settings go last because the
    // synthesiser was built on them and must not outlive them.
    if (m_pBackend) m_pBackend->SetRenderHook(nullptr, nullptr);
    if (m_pSynth) Fluid().delete_fluid_synth(Synth(m_pSynth));
    if (m_pSettings) Fluid().delete_fluid_settings(static_cast<fluid_settings_t*>(m_pSettings));
}

// Runs on the MIDI stream's thread.
void MidiOutFluidSynth::ShortMessage(uint32_t message, uint64_t)
{
    // The stream time is ignored, so a message takes effect when it is delivered. Example:
    // 0x643C91 splits into status 0x91, data1 60 and data2 100, a note-on for key 60 at velocity
    // 100 on channel 1 (counted from 0).
    fluid_synth_t* synth = Synth(m_pSynth);
    int status = message & 0xFF;
    int channel = status & 0x0F;
    int data1 = (message >> 8) & 0x7F;
    int data2 = (message >> 16) & 0x7F;
    switch (status & 0xF0) {
    case 0x80:
        Fluid().fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        Fluid().fluid_synth_noteon(synth, channel, data1, data2);
        break;
    case 0xA0:
        Fluid().fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        Fluid().fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xC0:
        Fluid().fluid_synth_program_change(synth, channel, data1);
        break;
    case 0xD0:
        Fluid().fluid_synth_channel_pressure(synth, channel, data1);
        break;
    case 0xE0:
        // The two 7-bit halves form a 14-bit value, low half first: data1 0 and data2 64 give
        // 8192, the centre position with no bend.
        Fluid().fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    // System messages (0xF0 to 0xFF) carry no channel and are dropped.
    default:
        break;
    }
}

void MidiOutFluidSynth::Reset()
{
    fluid_synth_t* synth = Synth(m_pSynth);
    for (int channel = 0; channel < 16; ++channel) {
        Fluid().fluid_synth_all_notes_off(synth, channel);
        Fluid().fluid_synth_cc(synth, channel, 121, 0); // reset all controllers
    }
}

void MidiOutFluidSynth::Render(int16_t* samples, int frames, int channels)
{
    if (!samples || frames <= 0 || channels <= 0) return;
    fluid_synth_t* synth = Synth(m_pSynth);
    if (channels == 2) {
        // Both outputs point at the same buffer: left starts at index 0 and right at 1, each
        // advancing by 2, which interleaves them without a copy.
        Fluid().fluid_synth_write_s16(synth, frames, samples, 0, 2, samples, 1, 2);
        return;
    }
    // Other layouts: render stereo in pieces, then put left and right in the first two channels (or mix
    // them down for mono).
    int16_t stereo[2 * 256];
    while (frames > 0) {
        // The stack buffer holds 256 stereo frames, so 600 frames are rendered as 256, 256 and 88.
        int n = frames < 256 ? frames : 256;
        Fluid().fluid_synth_write_s16(synth, n, stereo, 0, 2, stereo, 1, 2);
        for (int i = 0; i < n; ++i) {
            int16_t* frame = samples + static_cast<size_t>(i) * channels;
            if (channels == 1) {
                // The sum is formed as int, so two samples of 30000 add to 60000 without overflow
                // and halve back to 30000.
                frame[0] = static_cast<int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
            } else {
                // Clears the whole frame first so that channels beyond the first two are silent.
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
    // user is the device pointer that Create registered.
    static_cast<MidiOutFluidSynth*>(user)->Render(samples, frames, channels);
}
