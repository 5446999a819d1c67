#pragma once
// The engine module that plays the program's sounds: effects and music are resources played by name, each
// with a loop count and an event record sent when it has finished. Wave, MP3 and Ogg data play through the
// audio backend, MIDI files through the one MIDI stream player. Channel handle 0 always means the MIDI
// player. The output opens on a thread of its own, so that a machine whose audio is slow to answer (or has
// none) starts as fast as any; the first call that needs it waits for it. Without an audio output the module
// unloads itself and the engine runs silent.

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/EngineModule.h"
#include "engine/core/EventRecord.h"
#include "engine/core/NameKey.h"
#include "engine/sound/AudioBackend.h"
#include "engine/sound/MidiOutStream.h"

class MidiOutDevice;
class MidiStreamPlayer;

constexpr int32_t MUSIC_MODULE_MAX_QUEUE = 8096;
constexpr uint32_t MUSIC_MODULE_INTERVAL = 100;

// A loaded sound: the backend's stream and the bytes it plays from (owned by the module).
struct SoundSlot {
    uint32_t nHandle;
    std::vector<uint8_t> data;
};

struct PlayingSound {
    uint32_t nHandle; // 0 for the MIDI player
    uint32_t nLoopsLeft;
    EventRecord onEnd; // all zero when none
    PlayingSound* pNext;
};

// The bytes of a sound resource as the resource module hands them over, with the type hash of the file's
// extension.
struct SoundResource {
    std::vector<uint8_t> bytes;
    uint32_t nTypeHash;
};
// Takes the bytes of the resource under the key out of the resource module (its entry forgets them); false
// when there is no such entry or it cannot be read.
using SoundResourceReader = std::function<bool(EngineModule* resources, const NameKey& key, SoundResource* out)>;

class MusicModule : public EngineModule {
public:
    // Null plays on SDL2_mixer.
    explicit MusicModule(std::unique_ptr<AudioBackend> backend = nullptr);
    ~MusicModule() override;

    BOOL Init() override;
    BOOL Release() override;
    BOOL Update() override;
    // Its one task is watching for the end of sounds (and for the output's opening), at its 100 ms pace while
    // there are any; its ring is never read.
    BOOL IsIdle() override { return TRUE; }
    uint32_t GetWakeDelay(uint32_t) override
    {
        return m_playing || m_bOpenPending || m_opening.valid() ? 0 : ENGINE_NO_WAKE;
    }
    uint32_t GetID() override { return LUMADEX_MODULE_MUSIC; }
    const char* GetName() override { return "MusicModule"; }
    int32_t HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2) override;
    int32_t MaxQueue() override { return MUSIC_MODULE_MAX_QUEUE; }

    // While set, PlaySound and UnloadSound do nothing; sounds already playing go on.
    virtual void SetMute(uint32_t flag);
    // The channel handle; 0 for MIDI or when nothing plays.
    virtual uint32_t PlaySoundByKey(NameKey key, uint32_t loops, const EventRecord* onEnd);
    // Loops N plays the sound N times; 0 plays on until stopped.
    virtual uint32_t PlaySound(const char* name, uint32_t loops, const EventRecord* onEnd);
    virtual void SetVolume(float volume);
    virtual float GetVolume();
    virtual void UnloadSound(const char* name);
    virtual void PauseChannel(uint32_t handle);
    virtual void StopChannel(uint32_t handle);
    virtual void ResumeChannel(uint32_t handle, uint32_t restart);
    virtual void StopAll();
    virtual uint32_t IsChannelActive(uint32_t handle);
    virtual int LoadSound(NameKey key, uint32_t* handleOut);
    virtual uint32_t PlayChannel(uint32_t handle, uint32_t loops, const EventRecord* onEnd);
    virtual int PlayMidi(uint32_t loops, const EventRecord* onEnd);
    virtual void NotifySoundEnd(const EventRecord* onEnd);

    // Where sound bytes come from; by default they are taken out of the resource module. Set before the
    // first sound plays.
    void SetResourceReader(SoundResourceReader reader) { m_fnReadResource = std::move(reader); }
    // The General MIDI soundfont; by default the one the system has (see MidiOutFluidSynth::FindSoundFont).
    void SetSoundFontPath(const char* path) { m_strSoundFont = path ? path : ""; }
    // MIDI plays on this device (borrowed) instead of the synthesiser.
    void SetMidiOutput(MidiOutDevice* device, MidiPacing pacing);

    // The key of a sound name: its file name without folder and extension, followed by ".sound".
    static NameKey SoundKey(const char* name);

    // Waits for the output to open; false when there is none.
    bool IsLibraryLoaded() { return Ready(); }
    size_t GetPlayingCount() const;
    size_t GetLoadedCount() const { return m_sounds.size(); }
    MidiStreamPlayer* GetMidiPlayer() const { return m_midiPlayer.get(); }

private:
    // The output's opening, settled the first time something needs the output; false when there is none.
    bool Ready();
    // The opening done, without settling it (the module is going).
    void WaitForOpening();
    // The output's opening begun, once.
    void StartOpening();
    void AppendPlaying(uint32_t handle, uint32_t loops, const EventRecord* onEnd);
    void FreePlaying(PlayingSound* record);
    // The first record with this handle, unlinked; null when none.
    PlayingSound* UnlinkPlaying(uint32_t handle);
    bool ChannelExists(uint32_t handle) const;
    MidiOutDevice* MidiDevice();

    // Declared first so that it goes last: the synthesiser and the player use it.
    std::unique_ptr<AudioBackend> m_pBackend;
    uint32_t m_muted = 0;
    float m_volume = 1.0f;
    bool m_bLibrary = false;
    bool m_bOpenPending = false; // from Init until the first update or use begins the opening
    std::future<bool> m_opening; // valid while the output's opening is not settled
    PlayingSound* m_playing = nullptr;
    BlockPool m_recordPool;
    EngineModule* m_resources = nullptr;
    std::map<NameKey, SoundSlot, NameKeyOrder> m_sounds;
    SoundResourceReader m_fnReadResource;

    std::string m_strSoundFont;
    std::unique_ptr<MidiOutDevice> m_pSynth;
    bool m_bSynthTried = false;
    MidiOutDevice* m_pMidiOutput = nullptr;
    MidiPacing m_eMidiPacing = MidiPacing::RealTime;
    std::unique_ptr<MidiStreamPlayer> m_midiPlayer;
};
