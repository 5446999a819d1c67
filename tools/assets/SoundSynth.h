#pragma once
// Short sound effects made from sines, filtered noise and sweeps, written as 16-bit mono PCM WAV. The same
// recipe always gives the same bytes: the noise comes from a fixed-seed generator.

#include <cstdint>
#include <string>
#include <vector>

class SoundSynth {
public:
    static constexpr int RATE = 22050;

    // The WAV bytes of a named recipe; empty for a name it does not know.
    static std::vector<uint8_t> Make(const std::string& recipe);
    static bool Knows(const std::string& recipe);
    static std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int rate);

    explicit SoundSynth(uint32_t seed) : m_nSeed(seed ? seed : 1) {}

    // A note: a sine with a few harmonics, a short attack and an exponential fade (decay = seconds to 1/e).
    void Tone(double at, double freq, double length, double amp, double decay, double harmonics = 0.3);
    // A pitch glide from f0 to f1.
    void Sweep(double at, double f0, double f1, double length, double amp);
    // Noise through a one-pole band (low and high cut-offs in Hz) with an exponential fade.
    void Noise(double at, double length, double amp, double lowCut, double highCut, double decay);
    std::vector<uint8_t> Wav() const;

private:
    float Random();
    void Reserve(double seconds);

    std::vector<float> m_samples;
    uint32_t m_nSeed;
};
