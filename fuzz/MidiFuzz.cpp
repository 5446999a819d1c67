// Standard MIDI files: loaded, played to the end without a device at once (no waiting for the music's time),
// and stopped.
#include <thread>
#include <vector>

#include "engine/sound/MidiStreamPlayer.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16) return 0;
    MidiStreamPlayer player(nullptr, MidiPacing::Immediate);
    if (!player.Load(std::vector<uint8_t>(data, data + size), nullptr)) return 0;
    if (player.Play(0)) {
        // The tune plays out at once; one that does not end is stopped.
        for (int i = 0; i < 2000 && player.IsPlaying(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    player.Stop(0);
    for (uint32_t channel = 0; channel < 16; ++channel)
        FUZZ_CHECK(player.GetChannelVolume(channel) <= 100);
    return 0;
}
