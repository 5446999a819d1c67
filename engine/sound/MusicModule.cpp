#include "engine/sound/MusicModule.h"

#include <new>

#include "engine/core/EngineFiles.h"
#include "engine/core/GameCore.h"
#include "engine/core/RunLog.h"
#include "engine/image/ResourceModule.h"
#include "engine/sound/AudioBackendSdl.h"
#include "engine/sound/MidiOutFluidSynth.h"
#include "engine/sound/MidiStreamPlayer.h"

namespace {

constexpr uint32_t RECORDS_PER_BLOCK = 32;

// The module takes the entry's bytes, so the resource module reads them again (or cannot, for a buffer or a
// memory pack) when the sound is loaded once more.
bool TakeFromResourceModule(EngineModule* module, const NameKey& key, SoundResource* out)
{
    auto* resources = dynamic_cast<ResourceModule*>(module);
    if (!resources || !resources->HasEntry(key)) return false;
    ResourceEntry* entry = resources->ReadEntry(key);
    if (!entry || !entry->data) return false;
    out->bytes.assign(entry->data, entry->data + entry->size);
    out->nTypeHash = entry->typeHash;
    FreeResourceData(entry->data);
    entry->data = nullptr;
    return true;
}

} // namespace

MusicModule::MusicModule(std::unique_ptr<AudioBackend> backend)
    : m_pBackend(std::move(backend)), m_fnReadResource(TakeFromResourceModule)
{
    if (!m_pBackend) m_pBackend = std::make_unique<AudioBackendSdl>();
    m_recordPool.Create(sizeof(PlayingSound), RECORDS_PER_BLOCK);
}

MusicModule::~MusicModule()
{
    WaitForOpening();
    m_midiPlayer.reset();
    m_playing = nullptr;
    m_recordPool.Reset();
    m_recordPool.Destroy();
    m_sounds.clear();
    m_pSynth.reset();
    if (m_pBackend && m_pBackend->IsOpen()) m_pBackend->Close();
}

BOOL MusicModule::Init()
{
    m_resources = FindModule(LUMADEX_MODULE_RESOURCE);
    if (!m_resources) return FALSE;
    SetInterval(MUSIC_MODULE_INTERVAL);
    // Opened from the first update on, after the first frame: loading the mixer's libraries holds the loader's
    // lock and the address space's for milliseconds, which the first frame's threads and pages would wait for.
    m_bOpenPending = true;
    return TRUE;
}

void MusicModule::StartOpening()
{
    if (!m_bOpenPending) return;
    m_bOpenPending = false;
    try {
        // Runs on a thread of its own; the module touches the backend again only after it is done.
        AudioBackend* backend = m_pBackend.get();
        m_opening = std::async(std::launch::async, [backend] {
            bool opened = false;
            try {
                opened = backend->Open();
            } catch (...) {
            }
            backend->EndOpeningThread();
            return opened;
        });
        return;
    } catch (...) {
        // No thread to be had: opened here, as the game would wait for it anyway.
    }
    m_bLibrary = m_pBackend->Open();
    if (m_bLibrary) {
        m_volume = m_pBackend->GetVolume();
        return;
    }
    RunLog("MusicModule: no audio output, the game runs without sound");
    static const uint32_t s_nId = LUMADEX_MODULE_MUSIC;
    PostCommand(LUMADEX_MODULE_CORE, LUMADEX_CMD_UNLOAD_MODULE, ToModuleParam(&s_nId), 0);
}

bool MusicModule::Ready()
{
    StartOpening();
    if (!m_opening.valid()) return m_bLibrary;
    if (m_opening.get()) {
        m_bLibrary = true;
        m_volume = m_pBackend->GetVolume();
        return true;
    }
    RunLog("MusicModule: no audio output, the game runs without sound");
    // As when the output fails at load: the engine goes on without the module.
    static const uint32_t s_nId = LUMADEX_MODULE_MUSIC;
    PostCommand(LUMADEX_MODULE_CORE, LUMADEX_CMD_UNLOAD_MODULE, ToModuleParam(&s_nId), 0);
    return false;
}

void MusicModule::WaitForOpening()
{
    m_bOpenPending = false;
    if (m_opening.valid()) m_bLibrary = m_opening.get();
}

BOOL MusicModule::Release()
{
    WaitForOpening();
    m_pBackend->Close();
    m_sounds.clear();
    m_bLibrary = false;
    return TRUE;
}

int32_t MusicModule::HandleCommand(uint32_t, ModuleParam, ModuleParam)
{
    return 1;
}

NameKey MusicModule::SoundKey(const char* name)
{
    CString title = GetFileTitle(name ? name : "");
    std::string text = std::string(title.GetString()) + ".sound";
    return MakeNameKey(text.c_str());
}

void MusicModule::SetMidiOutput(MidiOutDevice* device, MidiPacing pacing)
{
    m_pMidiOutput = device;
    m_eMidiPacing = pacing;
}

MidiOutDevice* MusicModule::MidiDevice()
{
    if (m_pMidiOutput) return m_pMidiOutput;
    if (!m_pSynth && !m_bSynthTried) {
        // Made on the first MIDI song, so that a game without music never reads the soundfont.
        m_bSynthTried = true;
        std::string path = m_strSoundFont.empty() ? MidiOutFluidSynth::FindSoundFont() : m_strSoundFont;
        if (!Ready()) return nullptr;
        int rate = 0;
        m_pBackend->GetOutputFormat(&rate, nullptr);
        m_pSynth = MidiOutFluidSynth::Create(path.c_str(), rate, m_pBackend.get());
        if (!m_pSynth)
            RunLog("MusicModule: no General MIDI soundfont (%s), MIDI music is silent",
                   path.empty() ? "none found" : path.c_str());
    }
    return m_pSynth.get();
}

void MusicModule::SetMute(uint32_t flag)
{
    m_muted = flag;
}

uint32_t MusicModule::PlaySoundByKey(NameKey key, uint32_t loops, const EventRecord* onEnd)
{
    if (!Ready()) return 0;
    auto it = m_sounds.find(key);
    if (it != m_sounds.end()) return PlayChannel(it->second.nHandle, loops, onEnd);
    uint32_t handle = 0;
    if (!LoadSound(key, &handle)) return 0;
    if (handle) return PlayChannel(handle, loops, onEnd);
    PlayMidi(loops, onEnd);
    return 0;
}

uint32_t MusicModule::PlaySound(const char* name, uint32_t loops, const EventRecord* onEnd)
{
    if (m_muted || !Ready()) return 0;
    const NameKey key = SoundKey(name);
    auto* resources = dynamic_cast<ResourceModule*>(m_resources);
    if (resources && m_sounds.find(key) == m_sounds.end() && !resources->HasEntry(key))
        resources->NoteMiss((std::string(GetFileTitle(name ? name : "").GetString()) + ".sound").c_str());
    return PlaySoundByKey(key, loops, onEnd);
}

void MusicModule::SetVolume(float volume)
{
    m_volume = volume;
    if (Ready()) m_pBackend->SetVolume(volume);
}

float MusicModule::GetVolume()
{
    return Ready() ? m_pBackend->GetVolume() : m_volume;
}

void MusicModule::UnloadSound(const char* name)
{
    if (m_muted || !Ready()) return;
    auto it = m_sounds.find(SoundKey(name));
    if (it == m_sounds.end()) {
        m_midiPlayer.reset();
        return;
    }
    m_pBackend->FreeStream(it->second.nHandle);
    m_sounds.erase(it);
}

void MusicModule::PauseChannel(uint32_t handle)
{
    if (handle == 0) {
        if (m_midiPlayer) m_midiPlayer->Pause();
        return;
    }
    if (Ready()) m_pBackend->Pause(handle);
}

void MusicModule::StopChannel(uint32_t handle)
{
    // The MIDI record goes too: left in the list it would start the song again at the next update.
    if (PlayingSound* record = UnlinkPlaying(handle)) {
        EventRecord onEnd = record->onEnd;
        FreePlaying(record);
        NotifySoundEnd(&onEnd);
    }
    if (handle == 0) {
        if (m_midiPlayer) m_midiPlayer->Stop(0);
        return;
    }
    if (Ready()) m_pBackend->Stop(handle);
}

void MusicModule::ResumeChannel(uint32_t handle, uint32_t restart)
{
    if (handle == 0) {
        if (m_midiPlayer) m_midiPlayer->Play(0);
        return;
    }
    if (Ready()) m_pBackend->Play(handle, restart != 0);
}

void MusicModule::StopAll()
{
    while (PlayingSound* record = m_playing) {
        if (record->nHandle == 0) {
            if (m_midiPlayer) m_midiPlayer->Stop(0);
        } else {
            m_pBackend->Stop(record->nHandle);
        }
        m_playing = record->pNext;
        EventRecord onEnd = record->onEnd;
        FreePlaying(record);
        NotifySoundEnd(&onEnd);
    }
}

uint32_t MusicModule::IsChannelActive(uint32_t handle)
{
    if (handle == 0) return m_midiPlayer ? m_midiPlayer->IsPlaying() : 0;
    return Ready() ? m_pBackend->IsActive(handle) : AUDIO_STOPPED;
}

int MusicModule::LoadSound(NameKey key, uint32_t* handleOut)
{
    if (!m_resources || !m_fnReadResource || !Ready()) return 0;
    SoundResource resource{{}, 0};
    if (!m_fnReadResource(m_resources, key, &resource)) return 0;

    if (resource.nTypeHash == NameHash(".mid") || resource.nTypeHash == NameHash(".midi")) {
        m_midiPlayer.reset();
        auto player = std::make_unique<MidiStreamPlayer>(MidiDevice(), m_eMidiPacing);
        // A file that is not a whole Standard MIDI File plays nothing, like a missing sound.
        if (!player->Load(std::move(resource.bytes), nullptr)) return 0;
        m_midiPlayer = std::move(player);
        return 1;
    }

    uint32_t size = static_cast<uint32_t>(resource.bytes.size());
    uint32_t handle = m_pBackend->CreateStream(resource.bytes.data(), size);
    // Handle 0 means the MIDI player: a stream that could not be made must not be taken for it.
    if (!handle) return 0;
    *handleOut = handle;
    auto it = m_sounds.find(key);
    if (it != m_sounds.end()) {
        m_pBackend->FreeStream(it->second.nHandle);
        it->second = SoundSlot{handle, std::move(resource.bytes)};
    } else {
        m_sounds.emplace(key, SoundSlot{handle, std::move(resource.bytes)});
    }
    return 1;
}

uint32_t MusicModule::PlayChannel(uint32_t handle, uint32_t loops, const EventRecord* onEnd)
{
    if (!Ready()) return 0;
    m_pBackend->Play(handle, false);
    AppendPlaying(handle, loops, onEnd);
    return handle;
}

int MusicModule::PlayMidi(uint32_t loops, const EventRecord* onEnd)
{
    if (!m_midiPlayer) return 0;
    m_midiPlayer->Play(0);
    AppendPlaying(0, loops, onEnd);
    return 1;
}

void MusicModule::NotifySoundEnd(const EventRecord* onEnd)
{
    if (!onEnd || onEnd->code == 0) return;
    // The object module delivers the copy and deletes it.
    PostCommand(LUMADEX_MODULE_OBJECT, LUMADEX_CMD_DISPATCH_NOTIFY, ToModuleParam(new EventRecord(*onEnd)), 0);
}

BOOL MusicModule::Update()
{
    StartOpening();
    // The output's outcome, once its opening is done.
    if (m_opening.valid() && m_opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready) Ready();
    PlayingSound* previous = nullptr;
    PlayingSound* record = m_playing;
    while (record) {
        PlayingSound* next = record->pNext;
        if (IsChannelActive(record->nHandle)) {
            previous = record;
            record = next;
            continue;
        }
        // A sound unloaded (or a MIDI player closed) while it played has nothing left to repeat.
        if (ChannelExists(record->nHandle) && --record->nLoopsLeft != 0) {
            ResumeChannel(record->nHandle, 1);
            previous = record;
            record = next;
            continue;
        }
        if (previous)
            previous->pNext = next;
        else
            m_playing = next;
        EventRecord onEnd = record->onEnd;
        FreePlaying(record);
        NotifySoundEnd(&onEnd);
        record = next;
    }
    return TRUE;
}

size_t MusicModule::GetPlayingCount() const
{
    size_t count = 0;
    for (const PlayingSound* record = m_playing; record; record = record->pNext)
        ++count;
    return count;
}

void MusicModule::AppendPlaying(uint32_t handle, uint32_t loops, const EventRecord* onEnd)
{
    void* block = m_recordPool.Alloc(sizeof(PlayingSound));
    if (!block) return;
    auto* record = new (block) PlayingSound{handle, loops, onEnd ? *onEnd : EventRecord{0, 0, 0, 0}, nullptr};
    PlayingSound** tail = &m_playing;
    while (*tail)
        tail = &(*tail)->pNext;
    *tail = record;
    // A resting engine looks after the sound from now on.
    if (GetCore()) GetCore()->Wake();
}

void MusicModule::FreePlaying(PlayingSound* record)
{
    record->~PlayingSound();
    m_recordPool.Free(record);
}

PlayingSound* MusicModule::UnlinkPlaying(uint32_t handle)
{
    for (PlayingSound** link = &m_playing; *link; link = &(*link)->pNext) {
        if ((*link)->nHandle == handle) {
            PlayingSound* record = *link;
            *link = record->pNext;
            return record;
        }
    }
    return nullptr;
}

bool MusicModule::ChannelExists(uint32_t handle) const
{
    if (handle == 0) return m_midiPlayer != nullptr;
    for (const auto& [key, slot] : m_sounds)
        if (slot.nHandle == handle) return true;
    return false;
}
