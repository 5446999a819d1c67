// The music module on a headless engine: sounds played, looped, paused and stopped against a recording
// audio backend, end records posted to the object module, MIDI songs on channel 0, and a silent engine
// when there is no audio output.

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/image/ResourceModule.h"
#include "engine/sound/AudioBackendRecorder.h"
#include "engine/sound/AudioBackendSdl.h"
#include "engine/sound/MidiOutFluidSynth.h"
#include "engine/sound/MidiOutRecorder.h"
#include "engine/sound/MidiStreamPlayer.h"
#include "engine/sound/MusicModule.h"
#include "tests/support/EngineBench.h"
#include "tests/support/ScriptedModule.h"
#include "tests/support/SlowAudioOutput.h"

using enginebench::EngineBench;
using enginebench::ScriptedModule;

namespace {

using Bytes = std::vector<uint8_t>;

// The code has to be nonzero for a notice to be seen: the module drops a finished record whose
// code is 0 without posting it.
constexpr uint32_t END_CODE = 80000146;

// One note and its end (under 128 ticks of 96 per quarter), at the default tempo.
Bytes TinySong(uint32_t lengthTicks = 10)
{
    // The length is written as a one-byte MIDI delta time. Its top bit would announce a further
    // byte, so 128 ticks or more would garble the track. With the default 10 ticks of 96 per
    // quarter at 120 quarters a minute the note lasts about 52 ms.
    Bytes track = {0x00, 0x90, 60, 100, static_cast<uint8_t>(lengthTicks), 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    // A format 0 header with one track and 96 ticks per quarter. The track is 12 bytes long, so
    // the last byte of the big-endian length holds all of it, and the whole song comes to 14 + 8 +
    // 12 = 34 bytes.
    Bytes smf = {'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
                 1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(track.size())};
    smf.insert(smf.end(), track.begin(), track.end());
    return smf;
}

// Builds bytes that only look like a Wave file from their first 12 characters. That is enough for
// the recording backend, which hands out a handle without decoding; the SDL test needs SquareWave
// instead. The tag makes contents differ in text and length between sounds.
Bytes Wave(const char* tag)
{
    std::string text = std::string("RIFF....WAVE") + tag;
    return Bytes(text.begin(), text.end());
}

// Wakes a test's loop that waits on the MIDI thread without counting on any timing.
void Nap()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Fixture with a resource module and an object module that merely record commands, and the real
// music module between them. Tests register bytes with AddSound, play them, end streams by hand on
// m_pAudio, step the clock so the module notices, and read the results from Notices and the
// backend's call list.
class MusicModuleTest : public ::testing::Test {
protected:
    // The order matters. The resource module goes in first because the music module fails to load
    // without it, and the reader and the MIDI output are set before the load so that the module
    // never works with its defaults.
    void SetUp() override
    {
        m_bench.Start();
        ASSERT_EQ(m_bench.Load(new ScriptedModule(LUMADEX_MODULE_RESOURCE, "ResourceModule")), LUMADEX_RETURN_OK);
        m_pObjects = new ScriptedModule(LUMADEX_MODULE_OBJECT, "ObjectModule");
        ASSERT_EQ(m_bench.Load(m_pObjects), LUMADEX_RETURN_OK);
        auto backend = std::make_unique<AudioBackendRecorder>();
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards and
        // the tests still have to drive the backend.
        m_pAudio = backend.get();
        m_pMusic = new MusicModule(std::move(backend));
        Wire(m_pMusic);
        m_pMusic->SetMidiOutput(&m_midi, MidiPacing::Immediate);
        ASSERT_EQ(m_bench.Load(m_pMusic), LUMADEX_RETURN_OK);
        // The output opens on a thread of its own: wait for it before counting calls.
        ASSERT_TRUE(m_pMusic->IsLibraryLoaded());
        // Drops what was recorded while the output opened, so that tests can compare the whole
        // call list with just their own calls.
        m_pAudio->ClearCalls();
    }

    void TearDown() override
    {
        // A notify command carries a heap-allocated EventRecord in param1 that its receiver has to
        // delete. The scripted object module only stores the command, so the fixture frees the
        // record in its place.
        for (const ModuleCommand& c : m_pObjects->m_vecCommands)
            if (c.command == LUMADEX_CMD_DISPATCH_NOTIFY) delete FromModuleParam<EventRecord>(c.param1);
        // The list still holds the pointers just deleted, so it is emptied before anything can
        // read them again.
        m_pObjects->m_vecCommands.clear();
    }

    // Replaces the module's way of reading resources with a lookup in m_mapResources. It has to be
    // called before the module is loaded, and also for music modules that a test creates itself.
    void Wire(MusicModule* music)
    {
        music->SetResourceReader([this](EngineModule* resources, const NameKey& key, SoundResource* out) {
            EXPECT_EQ(resources->GetID(), LUMADEX_MODULE_RESOURCE);
            for (const auto& [name, entry] : m_mapResources) {
                // The map is ordered by text but the module asks by key, so each name is hashed
                // and compared in turn. The entry is copied out and stays in the map, so a sound
                // can be read any number of times.
                if (MakeNameKey(name.c_str()) == key) {
                    *out = entry;
                    // Counts successful reads only; a name that is not found leaves it unchanged.
                    ++m_nReads;
                    return true;
                }
            }
            return false;
        });
    }

    // Registers a resource as the resource module would: bare name plus the sound suffix.
    void AddSound(const std::string& name, const char* extension, Bytes bytes)
    {
        // The extension is not part of the name but travels beside it as a hash, and it is all
        // that tells a song from a sound here. Adding the same name twice replaces the first
        // entry.
        m_mapResources[name + ".sound"] = SoundResource{std::move(bytes), NameHash(extension)};
    }

    // Returns copies of the posted records in the order they arrived. The originals stay with
    // m_vecCommands, so this can be called repeatedly, but not after the records have been deleted
    // without clearing the list.
    std::vector<EventRecord> Notices() const
    {
        std::vector<EventRecord> out;
        for (const ModuleCommand& c : m_pObjects->m_vecCommands)
            if (c.command == LUMADEX_CMD_DISPATCH_NOTIFY) out.push_back(*FromModuleParam<EventRecord>(c.param1));
        return out;
    }

    // Compares the complete text of a call, so "restart 1" does not also count "restart 10".
    size_t CountCalls(const std::string& call) const
    {
        const auto& calls = m_pAudio->Calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }

    // Ticks the engine until the predicate holds; false when it never did within a generous bound.
    template <typename Pred> bool StepUntil(Pred pred)
    {
        // The bound is 200 seconds of engine time and at least 20 seconds of real time. Both
        // clocks have to advance: the module's updates follow the manual clock, while the MIDI
        // player runs on its own thread.
        for (int i = 0; i < 20000; ++i) {
            if (pred()) return true;
            m_bench.Step(10);
            Nap();
        }
        // One last look, because the final round may have made the predicate true after it was
        // tested.
        return pred();
    }

    // The parameters 7 and 9 are arbitrary but distinct, so a test can tell that both reach the
    // notice and are not swapped. Tests use the receiver to tell their records apart.
    static EventRecord Record(uint32_t receiver, uint32_t code = END_CODE)
    {
        return MakeEventRecord(receiver, code, 7, 9);
    }

    MidiOutRecorder m_midi; // outlives the engine, whose MIDI player plays on it
    EngineBench m_bench;
    // The engine holds the modules and the fixture never deletes them. A test that unloads the
    // music module must not touch m_pMusic or m_pAudio afterwards.
    ScriptedModule* m_pObjects = nullptr;
    AudioBackendRecorder* m_pAudio = nullptr;
    MusicModule* m_pMusic = nullptr;
    std::map<std::string, SoundResource> m_mapResources;
    int m_nReads = 0;
};

} // namespace

TEST_F(MusicModuleTest, ModuleShape)
{
    EXPECT_EQ(m_pMusic->GetID(), 1004u);
    EXPECT_STREQ(m_pMusic->GetName(), "MusicModule");
    EXPECT_EQ(m_pMusic->MaxQueue(), 8096);
    // The interval explains the steps used below: 300 ms leaves room for more than one update,
    // while 50 ms delivers queued commands without waiting for a full interval.
    EXPECT_EQ(m_pMusic->GetInterval(), 100u);
    EXPECT_EQ(m_pMusic->HandleCommand(1019, 0, 0), 1);
    EXPECT_TRUE(m_pMusic->IsLibraryLoaded());
}

TEST_F(MusicModuleTest, SoundKeysIgnoreFolderAndExtension)
{
    NameKey expected = MakeNameKey("Snd_Throw.sound");
    // Both kinds of slash end a folder, the extension goes whatever its case, and ".sound" is put
    // in its place, so all four spellings reach one resource.
    for (const char* name : {"Snd_Throw", "sounds\\Snd_Throw", "Snd_Throw.wav", "skins/sounds/Snd_Throw.WAV"})
        EXPECT_EQ(MusicModule::SoundKey(name), expected) << name;
    EXPECT_FALSE(MusicModule::SoundKey("snd_throw") == expected); // case is kept
    // A double-byte character whose second byte is a backslash is not a folder separator.
    EXPECT_EQ(MusicModule::SoundKey("snd\\\xB1\x5C.wav"), MakeNameKey("\xB1\x5C.sound"));
}

TEST_F(MusicModuleTest, SoundPlaysOnceAndItsRecordArrivesAfterItEnded)
{
    AddSound("Snd_Throw", ".wav", Wave("throw"));
    EventRecord rec = Record(42);
    uint32_t h = m_pMusic->PlaySound("sounds\\Snd_Throw.wav", 1, &rec);
    ASSERT_NE(h, 0u);
    // The first stream gets handle 1, and its size is the 12 characters of the fake header plus
    // the 5 of "throw".
    EXPECT_EQ(m_pAudio->Calls(), (std::vector<std::string>{"create 1 (17 bytes)", "play 1"}));
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 1u);

    // Five intervals pass while the stream is still active, which shows that time alone never ends
    // a sound.
    m_bench.Step(500);
    EXPECT_TRUE(Notices().empty());
    // The backend only changes the stream's state here. The module finds out at its next update,
    // which is why the notice needs a step.
    m_pAudio->EndStream(h);
    m_bench.Step(300);
    std::vector<EventRecord> notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].receiver, 42u);
    EXPECT_EQ(notices[0].code, END_CODE);
    EXPECT_EQ(notices[0].param1, 7u);
    EXPECT_EQ(notices[0].param2, 9u);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 0u);

    // Played again, the loaded sound is not read or created a second time.
    EXPECT_EQ(m_pMusic->PlaySound("Snd_Throw", 1, nullptr), h);
    EXPECT_EQ(m_nReads, 1);
    EXPECT_EQ(CountCalls("create 1 (17 bytes)"), 1u);
}

// Plays sounds with one, two and three loops, ending the stream by hand each time. With three
// loops the first two ends each cause a restart and only the third posts the record.
TEST_F(MusicModuleTest, LoopCountPlaysTheSoundThatManyTimes)
{
    for (uint32_t loops : {1u, 2u, 3u}) {
        std::string name = "Loop" + std::to_string(loops);
        AddSound(name, ".ogg", Wave(name.c_str()));
        m_pObjects->m_vecCommands.clear();
        EventRecord rec = Record(loops);
        uint32_t h = m_pMusic->PlaySound(name.c_str(), loops, &rec);
        ASSERT_NE(h, 0u);
        for (uint32_t round = 1; round <= loops; ++round) {
            EXPECT_TRUE(Notices().empty()) << loops << " round " << round;
            m_pAudio->EndStream(h);
            m_bench.Step(300);
        }
        // The first round is a play and not a restart, so one, two and three loops give 0, 1 and 2
        // restarts.
        EXPECT_EQ(CountCalls("restart " + std::to_string(h)), loops - 1) << loops;
        ASSERT_EQ(Notices().size(), 1u) << loops;
        EXPECT_EQ(Notices()[0].receiver, loops);
        // The records are freed before the list is cleared, as TearDown can only free what is
        // still in it.
        for (const ModuleCommand& c : m_pObjects->m_vecCommands)
            delete FromModuleParam<EventRecord>(c.param1);
        m_pObjects->m_vecCommands.clear();
    }
}

// A count of 0 means endless: each of the five ends leads to a restart and none to a notice, so
// the record can only leave through a stop.
TEST_F(MusicModuleTest, LoopCountZeroPlaysUntilStopped)
{
    AddSound("Bgm", ".mp3", Wave("bgm"));
    EventRecord rec = Record(5);
    uint32_t h = m_pMusic->PlaySound("Bgm", 0, &rec);
    for (int round = 0; round < 5; ++round) {
        m_pAudio->EndStream(h);
        m_bench.Step(300);
    }
    EXPECT_EQ(CountCalls("restart " + std::to_string(h)), 5u);
    EXPECT_TRUE(Notices().empty());

    m_pMusic->StopChannel(h);
    EXPECT_EQ(m_pAudio->IsActive(h), AUDIO_STOPPED);
    // StopChannel posts the record itself, and these ticks merely let the object module receive
    // it.
    m_bench.Step(50);
    EXPECT_EQ(Notices().size(), 1u);
    // The channel is forgotten: stopping it again sends nothing.
    m_pMusic->StopChannel(h);
    m_bench.Step(300);
    EXPECT_EQ(Notices().size(), 1u);
}

TEST_F(MusicModuleTest, PausedSoundIsNotCountedDown)
{
    AddSound("Snd_Deal", ".wav", Wave("deal"));
    EventRecord rec = Record(3);
    uint32_t h = m_pMusic->PlaySound("Snd_Deal", 1, &rec);
    m_pMusic->PauseChannel(h);
    EXPECT_EQ(m_pMusic->IsChannelActive(h), AUDIO_PAUSED);
    // Ten intervals pass with the stream paused. If the module took everything that is not playing
    // for finished, the record would be posted here.
    m_bench.Step(1000);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 1u);
    EXPECT_TRUE(Notices().empty());

    m_pMusic->ResumeChannel(h, 0);
    // Resuming is a plain play and not a restart, so the sound goes on from where it was paused.
    EXPECT_EQ(m_pAudio->Calls().back(), "play " + std::to_string(h));
    EXPECT_EQ(m_pMusic->IsChannelActive(h), AUDIO_PLAYING);
    m_pAudio->EndStream(h);
    m_bench.Step(300);
    EXPECT_EQ(Notices().size(), 1u);
}

// The module keeps one stream for each loaded sound but one record for each play. Both records
// watch the same handle, so a single end finishes both, and the notices come in the order of the
// plays.
TEST_F(MusicModuleTest, OneStreamPlayedTwiceEndsTwiceAtOnce)
{
    AddSound("Snd_Throw", ".wav", Wave("throw"));
    EventRecord first = Record(1), second = Record(2);
    uint32_t h1 = m_pMusic->PlaySound("Snd_Throw", 1, &first);
    uint32_t h2 = m_pMusic->PlaySound("Snd_Throw", 1, &second);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(m_pMusic->GetLoadedCount(), 1u);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 2u);
    m_pAudio->EndStream(h1);
    m_bench.Step(300);
    std::vector<EventRecord> notices = Notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].receiver, 1u);
    EXPECT_EQ(notices[1].receiver, 2u);
}

TEST_F(MusicModuleTest, StopChannelRemovesOnlyTheFirstRecordOfTheHandle)
{
    AddSound("Snd_Throw", ".wav", Wave("throw"));
    EventRecord first = Record(1), second = Record(2);
    uint32_t h = m_pMusic->PlaySound("Snd_Throw", 0, &first);
    m_pMusic->PlaySound("Snd_Throw", 1, &second);
    m_pMusic->StopChannel(h);
    // This is short of the update interval: the notice sent by StopChannel has arrived, but no
    // update has yet looked at the second record.
    m_bench.Step(50);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].receiver, 1u);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 1u);
    m_bench.Step(300); // the stream is stopped: the second record ends too
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Notices()[1].receiver, 2u);
}

// Mute is tested at the entry points, not on the output: PlaySound returns 0 without reaching the
// backend and UnloadSound does nothing, while PlaySoundByKey still returns the loaded handle and
// running streams are left alone.
TEST_F(MusicModuleTest, MuteStopsNewPlaysAndUnloadsButNotPlaysByKey)
{
    AddSound("Snd_Hit", ".wav", Wave("hit"));
    uint32_t h = m_pMusic->PlaySound("Snd_Hit", 0, nullptr);
    ASSERT_NE(h, 0u);
    m_pMusic->SetMute(1);
    m_pAudio->ClearCalls();
    EXPECT_EQ(m_pMusic->PlaySound("Snd_Hit", 1, nullptr), 0u);
    EXPECT_TRUE(m_pAudio->Calls().empty());
    EXPECT_EQ(m_pMusic->PlaySoundByKey(MusicModule::SoundKey("Snd_Hit"), 1, nullptr), h);
    m_pMusic->UnloadSound("Snd_Hit");
    EXPECT_EQ(m_pMusic->GetLoadedCount(), 1u);
    EXPECT_EQ(m_pMusic->IsChannelActive(h), AUDIO_PLAYING); // what plays goes on

    m_pMusic->SetMute(0);
    m_pMusic->UnloadSound("Snd_Hit");
    EXPECT_EQ(m_pMusic->GetLoadedCount(), 0u);
    EXPECT_EQ(m_pAudio->Calls().back(), "free " + std::to_string(h));
    // Records of the unloaded sound end at the next update, endless ones too.
    m_bench.Step(300);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 0u);
}

// Code 0 marks a record nobody waits for. It is still counted down and leaves the playing list,
// but no command is sent.
TEST_F(MusicModuleTest, RecordWithEventCodeZeroIsNotPosted)
{
    AddSound("Snd_Hit", ".wav", Wave("hit"));
    EventRecord none = Record(9, 0);
    uint32_t h = m_pMusic->PlaySound("Snd_Hit", 1, &none);
    m_pAudio->EndStream(h);
    m_bench.Step(300);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 0u);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(MusicModuleTest, UnknownSoundPlaysNothing)
{
    EventRecord rec = Record(1);
    EXPECT_EQ(m_pMusic->PlaySound("NoSuchSound", 1, &rec), 0u);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 0u);
    // The name is looked up before a stream is made, so the backend is not even asked.
    EXPECT_TRUE(m_pAudio->Calls().empty());
    m_bench.Step(300);
    EXPECT_TRUE(Notices().empty());
}

// Handle 0 means two things: a sound that failed, and the channel of MIDI music. A failed sound
// must therefore not be entered in the playing list, where its 0 would be read as the song left
// over from before.
TEST_F(MusicModuleTest, FailedSoundStreamIsNotTakenForMusic)
{
    AddSound("Tune", ".mid", TinySong(100));
    AddSound("Broken", ".wav", Bytes{'B', 'A', 'D', '!'});
    m_pAudio->SetUndecodablePrefix("BAD");
    ASSERT_EQ(m_pMusic->PlaySound("Tune", 1, nullptr), 0u);
    ASSERT_NE(m_pMusic->GetMidiPlayer(), nullptr);
    // The song has to be over before its messages are counted, or late ones would look like a
    // restart caused by the broken sound.
    ASSERT_TRUE(StepUntil([&] { return m_pMusic->GetPlayingCount() == 0; }));
    size_t midiMessages = m_midi.MessageCount();

    EventRecord rec = Record(1);
    // The second attempt shows that a failure is not remembered: the sound is created again, which
    // gives two "create failed" calls.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(m_pMusic->PlaySound("Broken", 1, &rec), 0u);
        EXPECT_EQ(m_pMusic->GetPlayingCount(), 0u);
        EXPECT_EQ(m_pMusic->GetLoadedCount(), 0u);
    }
    EXPECT_EQ(CountCalls("create failed"), 2u);
    EXPECT_EQ(m_pMusic->GetMidiPlayer()->IsPlaying(), 0u);
    m_bench.Step(300);
    EXPECT_EQ(m_midi.MessageCount(), midiMessages);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(MusicModuleTest, StopAllEndsEveryChannelWithItsRecord)
{
    AddSound("A", ".wav", Wave("a"));
    AddSound("B", ".wav", Wave("b"));
    AddSound("Tune", ".mid", TinySong(96));
    m_midi.HoldAt(0); // the song stays in the middle until released
    EventRecord ra = Record(1), rb = Record(2), rt = Record(3);
    uint32_t ha = m_pMusic->PlaySound("A", 0, &ra);
    uint32_t hb = m_pMusic->PlaySound("B", 2, &rb);
    EXPECT_EQ(m_pMusic->PlaySound("Tune", 0, &rt), 0u);
    // Waits until the player thread has reached the output, so that StopAll meets a song that is
    // really under way.
    ASSERT_TRUE(m_midi.WaitForCount(1, 10000));
    // The MIDI thread is held inside the output. If StopAll waits for that thread, a release
    // placed after the call would never be reached, so another thread does it shortly after the
    // stop has begun.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_midi.Release();
    });
    m_pMusic->StopAll();
    release.join();
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 0u);
    EXPECT_EQ(m_pAudio->IsActive(ha), AUDIO_STOPPED);
    EXPECT_EQ(m_pAudio->IsActive(hb), AUDIO_STOPPED);
    EXPECT_EQ(m_pMusic->IsChannelActive(0), 0u);
    m_bench.Step(50);
    std::vector<EventRecord> notices = Notices();
    ASSERT_EQ(notices.size(), 3u);
    // The records come in the order the plays began, sounds and song alike: receivers 1, 2 and 3.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(notices[i].receiver, i + 1);
}

TEST_F(MusicModuleTest, MidiSongPlaysOnChannelZeroTheGivenNumberOfTimes)
{
    AddSound("Tune", ".mid", TinySong());
    EventRecord rec = Record(11);
    // A song always returns 0, even when it starts, so success has to be read from the player and
    // the playing count.
    EXPECT_EQ(m_pMusic->PlaySound("music\\Tune.mid", 2, &rec), 0u);
    ASSERT_NE(m_pMusic->GetMidiPlayer(), nullptr);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 1u);
    ASSERT_TRUE(StepUntil([&] { return !Notices().empty(); }));
    EXPECT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].receiver, 11u);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 0u);
    // Played twice, each time from its start.
    std::vector<MidiOutRecorder::Message> messages = m_midi.Messages();
    // Each round sends a note on and a note off, and two rounds make 4; the end-of-track event is
    // not sent. Message 2 is thus the first of the second round, and its time of 0 shows that the
    // clock began anew.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[2].nMessage, messages[0].nMessage);
    EXPECT_EQ(messages[2].nMicros, 0u);
}

TEST_F(MusicModuleTest, StopChannelZeroStopsTheSongAndSendsItsRecord)
{
    AddSound("Tune", ".mid", TinySong(96));
    m_midi.HoldAt(0);
    EventRecord rec = Record(4);
    m_pMusic->PlaySound("Tune", 0, &rec);
    ASSERT_TRUE(m_midi.WaitForCount(1, 10000));
    // The pause is set while the output still holds the first message, so once released the player
    // stops there and does not run on to the note's end.
    m_pMusic->PauseChannel(0);
    EXPECT_EQ(m_pMusic->GetMidiPlayer()->IsPaused(), 1u);
    m_midi.Release();
    m_bench.Step(300);
    EXPECT_NE(m_pMusic->IsChannelActive(0), 0u); // paused music is not counted down
    EXPECT_TRUE(Notices().empty());

    m_pMusic->StopChannel(0);
    EXPECT_EQ(m_pMusic->IsChannelActive(0), 0u);
    m_bench.Step(300);
    EXPECT_EQ(Notices().size(), 1u);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 0u);
    EXPECT_LT(m_midi.MessageCount(), 2u); // the song did not start again
}

// Unloading a MIDI name ends the music altogether: the player is destroyed, and the record of an
// endless song is posted as if it had been stopped.
TEST_F(MusicModuleTest, UnloadingAMidiNameClosesThePlayer)
{
    AddSound("Tune", ".mid", TinySong(96));
    m_midi.HoldAt(0);
    EventRecord rec = Record(6);
    m_pMusic->PlaySound("Tune", 0, &rec);
    ASSERT_TRUE(m_midi.WaitForCount(1, 10000));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_midi.Release();
    });
    m_pMusic->UnloadSound("Tune");
    release.join();
    EXPECT_EQ(m_pMusic->GetMidiPlayer(), nullptr);
    m_bench.Step(300);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].receiver, 6u);
}

TEST_F(MusicModuleTest, TruncatedMidiFilePlaysNothing)
{
    Bytes song = TinySong();
    // Cuts off the 4 bytes of the end-of-track event. The header still promises 12 bytes of track
    // but only 8 follow, so the song is refused as a whole and no player is left behind.
    song.resize(song.size() - 4);
    AddSound("Cut", ".mid", song);
    EventRecord rec = Record(1);
    EXPECT_EQ(m_pMusic->PlaySound("Cut", 1, &rec), 0u);
    EXPECT_EQ(m_pMusic->GetMidiPlayer(), nullptr);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 0u);
    m_bench.Step(300);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(MusicModuleTest, VolumeGoesToTheBackend)
{
    EXPECT_FLOAT_EQ(m_pMusic->GetVolume(), 1.0f);
    m_pMusic->SetVolume(0.5f);
    EXPECT_EQ(m_pAudio->Calls().back(), "volume 0.50");
    EXPECT_FLOAT_EQ(m_pMusic->GetVolume(), 0.5f);
}

TEST_F(MusicModuleTest, ReleaseFreesEverySound)
{
    AddSound("A", ".wav", Wave("a"));
    m_pMusic->PlaySound("A", 1, nullptr);
    ASSERT_EQ(m_pAudio->LiveStreams(), 1u);
    m_pMusic->Release();
    // The streams are freed before the output is closed, so "close" is the last call.
    EXPECT_EQ(m_pAudio->Calls().back(), "close");
    EXPECT_EQ(m_pAudio->LiveStreams(), 0u);
    EXPECT_EQ(m_pMusic->GetLoadedCount(), 0u);
    EXPECT_EQ(m_pMusic->PlaySound("A", 1, nullptr), 0u);
}

TEST_F(MusicModuleTest, MissingSoundfontLeavesMidiSilentAndSaysSoOnce)
{
    // The fixture's module makes room for one without a MIDI recorder, since only the module's own
    // synthesiser looks for a soundfont. From here on only the local pointer is valid.
    m_bench.Core().UnloadModule(LUMADEX_MODULE_MUSIC);
    auto* music = new MusicModule(std::make_unique<AudioBackendRecorder>());
    Wire(music);
    music->SetSoundFontPath("/nonexistent/none.sf2");
    ASSERT_EQ(m_bench.Load(music), LUMADEX_RETURN_OK);
    AddSound("Tune", ".mid", TinySong());
    EventRecord rec = Record(8);
    // Two songs are played because a single one could not show that the message is logged once and
    // not for each play.
    for (int round = 1; round <= 2; ++round) {
        music->PlaySound("Tune", 1, &rec);
        ASSERT_NE(music->GetMidiPlayer(), nullptr);
        // The song keeps its time, silently, and ends with its record.
        ASSERT_TRUE(StepUntil([&] { return Notices().size() == static_cast<size_t>(round); })) << round;
    }
    std::string log = m_bench.RunLogText();
    size_t first = log.find("soundfont");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("soundfont", first + 1), std::string::npos) << log;
}

TEST_F(MusicModuleTest, MidiPlaysThroughTheSynthesiserOnTheAudioOutput)
{
    if (MidiOutFluidSynth::FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    m_bench.Core().UnloadModule(LUMADEX_MODULE_MUSIC);
    auto backend = std::make_unique<AudioBackendRecorder>();
    AudioBackendRecorder* audio = backend.get();
    auto* music = new MusicModule(std::move(backend));
    Wire(music);
    ASSERT_EQ(m_bench.Load(music), LUMADEX_RETURN_OK);
    EXPECT_FALSE(audio->HasRenderHook()); // the soundfont is read for the first song only
    AddSound("Tune", ".mid", TinySong());
    music->PlaySound("Tune", 1, nullptr);
    EXPECT_TRUE(audio->HasRenderHook());
    EXPECT_EQ(m_bench.RunLogText().find("soundfont"), std::string::npos);
    m_bench.Core().UnloadModule(LUMADEX_MODULE_MUSIC);
}

TEST(MusicModuleResourceTest, SoundsAreTakenFromTheResourceModule)
{
    // Declared before the engine so that it is destroyed after it, as the music module's player
    // sends to it.
    MidiOutRecorder midi;
    EngineBench bench;
    bench.Start();
    auto* resources = new ResourceModule();
    ASSERT_EQ(bench.Load(resources), LUMADEX_RETURN_OK);
    auto* objects = new ScriptedModule(LUMADEX_MODULE_OBJECT, "ObjectModule");
    ASSERT_EQ(bench.Load(objects), LUMADEX_RETURN_OK);
    auto backend = std::make_unique<AudioBackendRecorder>();
    AudioBackendRecorder* audio = backend.get();
    auto* music = new MusicModule(std::move(backend));
    music->SetMidiOutput(&midi, MidiPacing::Immediate);
    ASSERT_EQ(bench.Load(music), LUMADEX_RETURN_OK);

    Bytes wave = Wave("throw");
    // The block is handed on with AddBuffer and not freed here. It comes from the resource
    // module's own allocator so that whoever takes it over can release it.
    uint8_t* block = AllocResourceData(static_cast<uint32_t>(wave.size()));
    std::copy(wave.begin(), wave.end(), block);
    NameKey key{};
    resources->AddBuffer(&key, "Snd_Throw.wav", block, static_cast<uint32_t>(wave.size()));
    EXPECT_NE(music->PlaySound("Snd_Throw", 1, nullptr), 0u);
    EXPECT_EQ(audio->Calls().back(), "play 1");
    EXPECT_EQ(resources->GetEntryData(key), nullptr); // the module has the bytes now

    // A song in a loose file is read again for every play; one in a buffer only once.
    Bytes song = TinySong();
    std::string path = bench.Folder().Path() + "Tune.mid";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(song.data(), 1, song.size(), f);
    std::fclose(f);
    resources->AddFile(&key, path.c_str(), nullptr);
    uint8_t* jingle = AllocResourceData(static_cast<uint32_t>(song.size()));
    std::copy(song.begin(), song.end(), jingle);
    resources->AddBuffer(&key, "Jingle.mid", jingle, static_cast<uint32_t>(song.size()));
    for (int round = 0; round < 2; ++round) {
        music->PlaySound("Tune", 1, nullptr);
        ASSERT_NE(music->GetMidiPlayer(), nullptr);
        // Waits on the player alone, without ticking the engine: the song runs on its own thread
        // and needs no updates to finish.
        for (int i = 0; i < 20000 && music->GetMidiPlayer()->IsPlaying(); ++i)
            Nap();
    }
    // Two rounds of two messages each, so the second play did find the song's bytes again.
    EXPECT_EQ(midi.MessageCount(), 4u);
    music->PlaySound("Jingle", 1, nullptr);
    MidiStreamPlayer* player = music->GetMidiPlayer();
    EXPECT_NE(player, nullptr);
    // No tick runs in this test, so finished records may still be listed. The count is therefore
    // compared with itself and not with a fixed number.
    size_t playing = music->GetPlayingCount();
    // The return value is 0 for a song that starts as well as for one that does not, so the
    // unchanged count and player carry the proof.
    EXPECT_EQ(music->PlaySound("Jingle", 1, nullptr), 0u);
    EXPECT_EQ(music->GetPlayingCount(), playing);
    EXPECT_EQ(music->GetMidiPlayer(), player); // nothing was read, so the song in hand stays
    bench.Core().UnloadAll();
}

namespace {

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(MusicModuleInitTest, NeedsTheResourceModule)
{
    EngineBench bench;
    bench.Start();
    EXPECT_EQ(bench.Load(new MusicModule(std::make_unique<AudioBackendRecorder>())),
              LUMADEX_RETURN_MODULE_INITIAL_FAILD);
}

// Ticks until the music module has gone; false when it stays.
bool StepUntilMusicGone(EngineBench& bench)
{
    // Up to 5 seconds of engine time and at least 1 second of real time. The short sleep gives the
    // thread that opens the output a chance to report its result.
    for (int i = 0; i < 500 && bench.Core().FindModule(LUMADEX_MODULE_MUSIC); ++i) {
        bench.Step(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return bench.Core().FindModule(LUMADEX_MODULE_MUSIC) == nullptr;
}

TEST(MusicModuleInitTest, WithoutAudioOutputTheEngineRunsSilentAndSaysSoOnce)
{
    EngineBench bench;
    bench.Start();
    ASSERT_EQ(bench.Load(new ScriptedModule(LUMADEX_MODULE_RESOURCE, "ResourceModule")), LUMADEX_RETURN_OK);
    // The output opens on its own thread: the module loads, learns there is none and unloads itself; a sound
    // asked for meanwhile plays nothing.
    auto recorder = std::make_unique<AudioBackendRecorder>();
    recorder->SetOpenResult(false);
    auto* music = new MusicModule(std::move(recorder));
    EXPECT_EQ(bench.Load(music), LUMADEX_RETURN_OK);
    // The engine has not ticked since the load, so the module is still there. Once it has unloaded
    // itself the pointer must not be used.
    EXPECT_EQ(music->PlaySound("Snd_Throw", 1, nullptr), 0u);
    EXPECT_TRUE(StepUntilMusicGone(bench));
    bench.Step(500); // the engine goes on without the module
    EXPECT_EQ(Occurrences(bench.RunLogText(), "no audio output"), 1u);

    // The same on SDL when no driver can open, found without any call waiting for it.
    const char* old = getenv("SDL_AUDIODRIVER");
    // The value is copied because setenv may overwrite or free the text that getenv returned.
    // Afterwards the old pointer serves only to tell whether the variable was set at all.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(bench.Load(new MusicModule()), LUMADEX_RETURN_OK);
    EXPECT_TRUE(StepUntilMusicGone(bench));
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    // Both modules ran on the same engine and log, so one message from each makes two.
    EXPECT_EQ(Occurrences(bench.RunLogText(), "no audio output"), 2u);
}

TEST(MusicModuleInitTest, ASlowOutputHoldsUpNeitherTheLoadNorTheEngineOnlyTheFirstSound)
{
    EngineBench bench;
    bench.Start();
    ASSERT_EQ(bench.Load(new ScriptedModule(LUMADEX_MODULE_RESOURCE, "ResourceModule")), LUMADEX_RETURN_OK);
    // The slow output does not finish opening until this promise is fulfilled, which lets the test
    // decide exactly how long opening takes.
    std::promise<void> open;
    auto* music = new MusicModule(std::make_unique<enginebench::SlowAudioOutput>(open.get_future().share()));
    EXPECT_EQ(bench.Load(music), LUMADEX_RETURN_OK);
    bench.Step(300); // ticks while the output is still opening
    EXPECT_NE(bench.Core().FindModule(LUMADEX_MODULE_MUSIC), nullptr);
    // This has to come before IsLibraryLoaded, which waits for the output and would otherwise
    // block the test for good.
    open.set_value();
    EXPECT_TRUE(music->IsLibraryLoaded());
    bench.Step(300);
    EXPECT_EQ(bench.Core().FindModule(LUMADEX_MODULE_MUSIC), music);
    EXPECT_EQ(Occurrences(bench.RunLogText(), "no audio output"), 0u);
}

namespace {

// A mono 16-bit Wave file of a quiet square wave.
Bytes SquareWave(uint32_t frames)
{
    Bytes out;
    // Wave files store numbers with the lowest byte first: 44100, or 0xAC44, becomes 44 AC 00 00.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(v & 0xFF);
        out.push_back(v >> 8);
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, plus two
    // bytes for each frame.
    put32(36 + frames * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(1);
    put32(22050);
    // Bytes per second, which must agree with the other fields: 22050 frames of one 2-byte sample.
    put32(44100);
    put16(2);
    put16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(frames * 2);
    // The sign changes every 50 frames, so a period is 100 frames, about 220 Hz. The levels are
    // plus and minus 2048, a sixteenth of full scale.
    for (uint32_t i = 0; i < frames; ++i)
        put16((i / 50) % 2 ? 0x0800 : 0xF800);
    return out;
}

struct HookCount {
    // Atomic because the audio thread increments it while the test polls it.
    std::atomic<int> nCalls{0};
};

void CountHook(void* user, int16_t* samples, int frames, int channels)
{
    // The hook fills the whole interleaved buffer with silence. The cast makes the product of
    // frames and channels a size_t before it can overflow an int.
    std::fill(samples, samples + static_cast<size_t>(frames) * channels, 0);
    static_cast<HookCount*>(user)->nCalls++;
}

} // namespace

TEST(AudioBackendSdlTest, StreamsPlayPauseStopAndRestartOnTheDummyDriver)
{
    const char* old = getenv("SDL_AUDIODRIVER");
    std::string saved = old ? old : "";
    // Set before Open, since SDL picks its driver when audio is initialised. The inner block
    // destroys the backend before the variable is restored.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        AudioBackendSdl sdl;
        ASSERT_TRUE(sdl.Open());
        int rate = 0, channels = 0;
        sdl.GetOutputFormat(&rate, &channels);
        EXPECT_GT(rate, 0);
        EXPECT_GT(channels, 0);

        Bytes wave = SquareWave(22050 * 5); // five seconds: it outlasts the test
        uint32_t h = sdl.CreateStream(wave.data(), static_cast<uint32_t>(wave.size()));
        ASSERT_NE(h, 0u);
        EXPECT_EQ(sdl.IsActive(h), AUDIO_STOPPED);
        EXPECT_TRUE(sdl.Play(h, false));
        EXPECT_EQ(sdl.IsActive(h), AUDIO_PLAYING);
        sdl.Pause(h);
        EXPECT_EQ(sdl.IsActive(h), AUDIO_PAUSED);
        EXPECT_TRUE(sdl.Play(h, false));
        EXPECT_EQ(sdl.IsActive(h), AUDIO_PLAYING);
        // The second argument asks for a start from the beginning; the calls with false continue a
        // paused stream or start a stopped one.
        EXPECT_TRUE(sdl.Play(h, true));
        EXPECT_EQ(sdl.IsActive(h), AUDIO_PLAYING);
        sdl.Stop(h);
        EXPECT_EQ(sdl.IsActive(h), AUDIO_STOPPED);
        EXPECT_TRUE(sdl.Play(h, false)); // a stopped stream plays again
        EXPECT_EQ(sdl.IsActive(h), AUDIO_PLAYING);

        // Many voices at once: the mixer makes room.
        std::vector<uint32_t> handles;
        for (int i = 0; i < 40; ++i) {
            handles.push_back(sdl.CreateStream(wave.data(), static_cast<uint32_t>(wave.size())));
            EXPECT_TRUE(sdl.Play(handles.back(), false)) << i;
        }
        // With 41 streams started, the two oldest are still playing, so none was cut off to make
        // room for a later one.
        EXPECT_EQ(sdl.IsActive(handles.front()), AUDIO_PLAYING);
        EXPECT_EQ(sdl.IsActive(h), AUDIO_PLAYING);

        const char junk[] = "not a sound at all";
        EXPECT_EQ(sdl.CreateStream(junk, sizeof(junk)), 0u);
        // A handle that was never given out reads as stopped and not as an error, the same answer
        // a freed one gives below.
        EXPECT_EQ(sdl.IsActive(12345), AUDIO_STOPPED);

        sdl.SetVolume(0.5f);
        EXPECT_NEAR(sdl.GetVolume(), 0.5f, 0.01f);

        HookCount hook;
        sdl.SetRenderHook(CountHook, &hook);
        for (int i = 0; i < 5000 && hook.nCalls.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GT(hook.nCalls.load(), 0);
        // The hook is removed while the counter still exists. It is declared after the backend and
        // so destroyed first, and the audio thread must not call into it then.
        sdl.SetRenderHook(nullptr, nullptr);

        sdl.FreeStream(h);
        EXPECT_EQ(sdl.IsActive(h), AUDIO_STOPPED);
        sdl.Close();
        EXPECT_FALSE(sdl.IsOpen());
    }
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST_F(MusicModuleTest, EverySoundPlayedOutAtOnceEndsWithItsNotice)
{
    AddSound("SndA", ".wav", Wave("a"));
    AddSound("SndB", ".wav", Wave("b"));
    EventRecord a = Record(1), b = Record(2);
    const uint32_t hA = m_pMusic->PlaySound("SndA", 1, &a);
    const uint32_t hB = m_pMusic->PlaySound("SndB", 1, &b);
    // Paused on the backend directly, so the module has to learn the state by asking for it at its
    // update.
    m_pAudio->Pause(hB);
    // Ends only the streams that are playing. The next update finishes SndA and leaves SndB
    // listed, hence one notice and a playing count of 1.
    m_pAudio->EndAllStreams();
    m_bench.Step(300);
    // The paused sound has not played out.
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].receiver, 1u);
    EXPECT_EQ(m_pAudio->IsActive(hA), AUDIO_STOPPED);
    EXPECT_EQ(m_pAudio->IsActive(hB), AUDIO_PAUSED);
    EXPECT_EQ(m_pMusic->GetPlayingCount(), 1u);
}
