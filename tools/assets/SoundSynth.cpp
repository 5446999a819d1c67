/*
 * Turns a recipe name into WAV bytes. The name picks a function from a table and also seeds the
 * noise generator; the function mixes tones, sweeps and noise into one float buffer, which is then
 * scaled and written as 16-bit samples. Each generator first grows the buffer and then adds to
 * what is there, so sounds may overlap. The final scaling goes by the loudest sample, so
 * amplitudes in a recipe matter only relative to each other.
 */
#include "tools/assets/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "tools/assets/LittleEndian.h"

namespace {

// Equal-tempered pitch of a MIDI note number.
double Note(int n)
{
    // Each 12 steps double the frequency: 69 gives 440 Hz and 81 gives 880 Hz.
    return 440.0 * std::pow(2.0, (n - 69) / 12.0);
}

using Recipe = std::function<void(SoundSynth&)>;

const std::map<std::string, Recipe>& Recipes()
{
    // Built on the first call and shared from then on. Times and lengths are in seconds and
    // frequencies in Hz. The noise calls of a recipe draw from one random sequence, so adding or
    // reordering them changes the noise of the later ones.
    static const std::map<std::string, Recipe> recipes = {
        // Cards: snaps and slides of paper.
        {"throw",
         [](SoundSynth& s) {
             s.Noise(0, 0.12, 0.8, 900, 6000, 0.03);
             s.Noise(0.01, 0.06, 0.4, 200, 900, 0.02);
         }},
        {"deal", [](SoundSynth& s) { s.Noise(0, 0.08, 0.7, 1500, 8000, 0.02); }},
        {"tap",
         [](SoundSynth& s) {
             s.Noise(0, 0.05, 0.7, 600, 4000, 0.012);
             s.Tone(0, 520, 0.05, 0.2, 0.015, 0);
         }},
        {"slide", [](SoundSynth& s) { s.Noise(0, 0.25, 0.5, 800, 5000, 0.12); }},
        {"shuffle",
         [](SoundSynth& s) {
             // Each burst lasts 50 ms and the next starts after 45 ms, so neighbours overlap
             // slightly. The last one ends at 0.455 s.
             for (int i = 0; i < 10; ++i)
                 s.Noise(i * 0.045, 0.05, 0.55, 1200, 7000, 0.015);
         }},
        {"riffle",
         [](SoundSynth& s) {
             // The bursts get louder, from 0.4 for the first to 0.7 for the sixteenth.
             for (int i = 0; i < 16; ++i)
                 s.Noise(i * 0.022, 0.03, 0.4 + 0.02 * i, 2000, 9000, 0.008);
         }},
        {"pass", [](SoundSynth& s) { s.Sweep(0, 520, 330, 0.18, 0.4); }},
        {"step",
         [](SoundSynth& s) {
             s.Tone(0, 330, 0.12, 0.5, 0.04, 0.5);
             s.Noise(0, 0.05, 0.3, 100, 800, 0.02);
         }},
        {"knock",
         [](SoundSynth& s) {
             s.Tone(0, 180, 0.1, 0.7, 0.025, 0.8);
             s.Tone(0.12, 180, 0.1, 0.6, 0.025, 0.8);
         }},
        // Buttons.
        {"click",
         [](SoundSynth& s) {
             s.Tone(0, 1800, 0.03, 0.5, 0.006, 0.2);
             s.Noise(0, 0.02, 0.3, 2000, 9000, 0.004);
         }},
        {"tick", [](SoundSynth& s) { s.Tone(0, 2600, 0.02, 0.25, 0.004, 0); }},
        {"pop", [](SoundSynth& s) { s.Sweep(0, 300, 900, 0.06, 0.5); }},
        // Bells and chimes.
        {"bell",
         [](SoundSynth& s) {
             s.Tone(0, Note(84), 0.6, 0.45, 0.18, 0.5);
             s.Tone(0.12, Note(79), 0.6, 0.4, 0.18, 0.5);
         }},
        {"ding", [](SoundSynth& s) { s.Tone(0, Note(88), 0.5, 0.4, 0.15, 0.4); }},
        {"chime",
         [](SoundSynth& s) {
             // Rises in steps of four semitones through notes 76, 80 and 84.
             for (int i = 0; i < 3; ++i)
                 s.Tone(i * 0.08, Note(76 + 4 * i), 0.5, 0.35, 0.15, 0.3);
         }},
        {"gong",
         [](SoundSynth& s) {
             s.Tone(0, 110, 1.2, 0.6, 0.45, 0.9);
             s.Tone(0, 167, 1.2, 0.25, 0.35, 0.5);
             s.Noise(0, 0.1, 0.2, 100, 1500, 0.05);
         }},
        {"whoop", [](SoundSynth& s) { s.Sweep(0, 300, 1200, 0.25, 0.45); }},
        {"ready",
         [](SoundSynth& s) {
             s.Tone(0, Note(72), 0.15, 0.4, 0.06, 0.3);
             s.Tone(0.1, Note(79), 0.3, 0.4, 0.1, 0.3);
         }},
        // Fanfares for the game's start and end.
        {"start",
         [](SoundSynth& s) {
             const int n[] = {67, 72, 76, 79};
             for (int i = 0; i < 4; ++i)
                 s.Tone(i * 0.11, Note(n[i]), 0.35, 0.35, 0.14, 0.4);
         }},
        {"win",
         [](SoundSynth& s) {
             const int n[] = {72, 76, 79, 84, 79, 84};
             for (int i = 0; i < 6; ++i)
                 s.Tone(i * 0.12, Note(n[i]), 0.5, 0.35, 0.18, 0.4);
         }},
        {"fanfare",
         [](SoundSynth& s) {
             const int n[] = {60, 64, 67, 72};
             for (int i = 0; i < 4; ++i) {
                 // Each note is doubled an octave higher, more quietly and with a quicker fade.
                 s.Tone(i * 0.09, Note(n[i]), 0.6, 0.3, 0.25, 0.6);
                 s.Tone(i * 0.09, Note(n[i] + 12), 0.6, 0.12, 0.2, 0.2);
             }
         }},
        {"coins",
         [](SoundSynth& s) {
             // The pitch cycles through notes 90, 92 and 94, ending on 90 with the seventh.
             for (int i = 0; i < 7; ++i)
                 s.Tone(i * 0.07, Note(90 + (i % 3) * 2), 0.25, 0.3, 0.06, 0.5);
         }},
        {"lottery",
         [](SoundSynth& s) {
             // Steps of five semitones wrapped into one octave visit all twelve notes before
             // repeating: 72, 77, 82, 75, 80 and so on. The run sounds random but is fixed.
             for (int i = 0; i < 14; ++i)
                 s.Tone(i * 0.09, Note(72 + (i * 5) % 12), 0.15, 0.3, 0.05, 0.3);
             // Starts just after the last note of the run, which begins at 1.17 s.
             s.Tone(1.3, Note(84), 0.8, 0.4, 0.3, 0.5);
         }},
        // Bombs grow with their size.
        {"bomb1",
         [](SoundSynth& s) {
             // From here to the fourth bomb the noise lasts longer and fades more slowly, and the
             // sweep ends lower, from 50 Hz down to 35 Hz. The two largest add a second, delayed
             // burst as a rumble. Because of the peak scaling, it is this shape and not the
             // amplitude that makes them seem bigger.
             s.Noise(0, 0.5, 0.9, 40, 1200, 0.15);
             s.Sweep(0, 160, 50, 0.4, 0.5);
         }},
        {"bomb2",
         [](SoundSynth& s) {
             s.Noise(0, 0.7, 0.95, 40, 1500, 0.2);
             s.Sweep(0, 180, 45, 0.55, 0.55);
         }},
        {"bomb3",
         [](SoundSynth& s) {
             s.Noise(0, 0.9, 1.0, 35, 1800, 0.28);
             s.Sweep(0, 200, 40, 0.7, 0.6);
             s.Noise(0.3, 0.5, 0.5, 40, 800, 0.2);
         }},
        {"bomb4",
         [](SoundSynth& s) {
             s.Noise(0, 1.2, 1.0, 30, 2000, 0.35);
             s.Sweep(0, 220, 35, 0.9, 0.65);
             s.Noise(0.35, 0.8, 0.6, 40, 900, 0.3);
         }},
    };
    return recipes;
}

} // namespace

bool SoundSynth::Knows(const std::string& recipe)
{
    return Recipes().count(recipe) != 0;
}

std::vector<uint8_t> SoundSynth::Make(const std::string& recipe)
{
    auto it = Recipes().find(recipe);
    if (it == Recipes().end()) return {};
    // An FNV-1a hash of the name, so each recipe has its own noise that is the same on every run.
    // Renaming a recipe therefore changes its noise. Reading the bytes as unsigned keeps the
    // result independent of whether char is signed.
    uint32_t seed = 2166136261u;
    for (unsigned char c : recipe)
        seed = (seed ^ c) * 16777619u;
    SoundSynth synth(seed);
    it->second(synth);
    return synth.Wav();
}

float SoundSynth::Random()
{
    // A xorshift generator. A state of 0 would stay 0 for good, which is why the constructor
    // replaces a zero seed with 1.
    m_nSeed ^= m_nSeed << 13;
    m_nSeed ^= m_nSeed >> 17;
    m_nSeed ^= m_nSeed << 5;
    // Maps the 32-bit state to the range -1 to 1; 1073741824, a quarter of the range, gives -0.5.
    return static_cast<float>(m_nSeed) / 2147483648.0f - 1.0f;
}

void SoundSynth::Reserve(double seconds)
{
    // The extra sample leaves room for rounding when start and length are turned into sample
    // counts separately.
    const size_t n = static_cast<size_t>(seconds * RATE) + 1;
    // The buffer only grows, so sounds mixed earlier keep their samples and the new part is
    // silent.
    if (m_samples.size() < n) m_samples.resize(n, 0.0f);
}

void SoundSynth::Tone(double at, double freq, double length, double amp, double decay, double harmonics)
{
    Reserve(at + length);
    const size_t start = static_cast<size_t>(at * RATE);
    const size_t count = static_cast<size_t>(length * RATE);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // The rise over the first 4 ms starts at zero and avoids a click. After one decay time the
        // fade is down to about 0.37.
        const double env = std::min(1.0, t / 0.004) * std::exp(-t / decay);
        const double w = 2 * M_PI * freq * t;
        const double v = std::sin(w) + harmonics * 0.5 * std::sin(2 * w) + harmonics * 0.25 * std::sin(3 * w);
        // Dividing by the sum of the three sine weights keeps the note within amp. With harmonics
        // at 0.5 the weights are 1, 0.25 and 0.125, and the divisor is 1.375.
        m_samples[start + i] += static_cast<float>(amp * env * v / (1 + harmonics * 0.75));
    }
}

void SoundSynth::Sweep(double at, double f0, double f1, double length, double amp)
{
    Reserve(at + length);
    const size_t start = static_cast<size_t>(at * RATE);
    const size_t count = static_cast<size_t>(length * RATE);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double u = static_cast<double>(i) / count;
        // The pitch moves by equal ratios, as the ear hears it: from 300 to 1200 Hz the halfway
        // point is 600, not 750. Both frequencies must be above zero.
        const double f = f0 * std::pow(f1 / f0, u);
        // The phase is summed sample by sample because the frequency changes; computing it from
        // the time alone would bend the pitch away from the intended glide.
        phase += 2 * M_PI * f / RATE;
        // Rises over the first twentieth of the sweep while a straight fade runs to zero at the
        // end.
        const double env = std::min(1.0, u * 20) * (1 - u);
        m_samples[start + i] += static_cast<float>(amp * env * std::sin(phase));
    }
}

void SoundSynth::Noise(double at, double length, double amp, double lowCut, double highCut, double decay)
{
    Reserve(at + length);
    const size_t start = static_cast<size_t>(at * RATE);
    const size_t count = static_cast<size_t>(length * RATE);
    // Low-pass at highCut, then take away a low-pass at lowCut: a band of noise.
    const double aHigh = 1 - std::exp(-2 * M_PI * highCut / RATE);
    // The share of the distance to the input that the filter covers in one sample. A cut-off of
    // 900 Hz gives about 0.23, and a higher one comes closer to 1.
    const double aLow = 1 - std::exp(-2 * M_PI * lowCut / RATE);
    double lp = 0, lp2 = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // One random value is drawn per sample, so the length of a burst also decides where the
        // next burst begins in the sequence.
        lp += aHigh * (Random() - lp);
        lp2 += aLow * (lp - lp2);
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / decay);
        // The filters take away much of the level, and the factor 2.5 raises it again against
        // tones in the same recipe.
        m_samples[start + i] += static_cast<float>(amp * env * (lp - lp2) * 2.5);
    }
}

std::vector<uint8_t> SoundSynth::Wav() const
{
    return EncodeWav(m_samples, RATE);
}

std::vector<uint8_t> SoundSynth::EncodeWav(const std::vector<float>& samples, int rate)
{
    // Peaks are brought to 90 % of full scale so that every effect sits at one loudness.
    float peak = 0;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    // A peak of 1.8 gives a gain of 0.5. Silence or an empty buffer gives 0, which avoids dividing
    // by zero.
    const float gain = peak > 0 ? 0.9f / peak : 0;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + static_cast<size_t>(dataBytes));
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, 1);
    PutU32(out, static_cast<uint32_t>(rate));
    // Bytes per second: one channel of two bytes per sample.
    PutU32(out, static_cast<uint32_t>(rate) * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (float v : samples) {
        const long s = std::lround(std::clamp(v * gain, -1.0f, 1.0f) * 32767.0f);
        // Going through the 16-bit types keeps the two's complement pattern of negative samples:
        // -1 is written as 65535, the bytes FF FF.
        PutU16(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(s))));
    }
    return out;
}
