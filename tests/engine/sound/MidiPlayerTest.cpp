// The MIDI stream player over a recording device: files parsed and merged into events at the right stream
// times, refused when they lie about their lengths, and played, paused, stopped and replayed cleanly.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/AudioBackendRecorder.h"
#include "engine/sound/MidiOutFluidSynth.h"
#include "engine/sound/MidiOutRecorder.h"
#include "engine/sound/MidiStreamPlayer.h"

// Builds small MIDI files in memory, plays them through a MidiStreamPlayer into a recording
// device, and checks which messages came out and at which stream time. TrackWriter gathers the
// bytes of a track, MakeSmf wraps the tracks in chunks, and PlayThrough loads the file, plays it,
// waits for the end and hands back what the device and the player recorded. Tests that must step
// in during the music keep their own device and player instead. A device is declared before the
// player that uses it, so the player is destroyed first. Two tests take a tune from the external
// abc2midi program, and the last one renders real sound with FluidSynth.
extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

// Chunk lengths are stored with the highest byte first, so the shift runs from 24 down to 0.
void PutBe32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Writes a MIDI variable-length number: seven bits a byte, highest group first, with bit 7 set on
// all bytes but the last. 200 splits into 0x48 and 0x01 and is written as 0x81 0x48.
void PutVarLen(Bytes& out, uint32_t v)
{
    // Five groups of seven bits hold 35 bits, enough for any 32-bit value.
    uint8_t groups[5];
    int n = 0;
    // The body runs at least once, so a value of 0 still gives one zero byte; a delta may not be
    // left out.
    do {
        groups[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n > 1)
        out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

// A track's events: each a delta and its bytes (status included unless running status is meant).
struct TrackWriter {
    Bytes body;
    // The delta counts from the previous event of the same track, not from its start. The bytes
    // are not checked, which lets the tests write broken events too.
    TrackWriter& Event(uint32_t delta, std::initializer_list<uint8_t> bytes)
    {
        PutVarLen(body, delta);
        body.insert(body.end(), bytes);
        return *this;
    }
    TrackWriter& Tempo(uint32_t delta, uint32_t micros)
    {
        // The tempo is three bytes of microseconds per quarter note, highest first: 500000 is
        // 0x07A120 and gives 07 A1 20. Bits above the 24th are dropped.
        return Event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                             static_cast<uint8_t>(micros)});
    }
    TrackWriter& End(uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0x00}); }
};

// The header takes 14 bytes, so the first track's tag is at offset 14, its length at 18 and its
// events at 22. BrokenFilesAreRefused patches bytes by these offsets, so the layout must not move.
Bytes MakeSmf(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks)
{
    Bytes out = {'M', 'T', 'h', 'd'};
    PutBe32(out, 6);
    out.push_back(format >> 8);
    out.push_back(format & 0xFF);
    out.push_back(static_cast<uint8_t>(tracks.size() >> 8));
    out.push_back(static_cast<uint8_t>(tracks.size()));
    out.push_back(division >> 8);
    out.push_back(division & 0xFF);
    for (const Bytes& body : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // The length comes from the real body size, so a file made here is honest about its
        // lengths until a test changes them.
        PutBe32(out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// A player that keeps what it is told of parse errors and stream failures.
class TestPlayer : public MidiStreamPlayer {
public:
    using MidiStreamPlayer::MidiStreamPlayer;
    void OnParseError(uint32_t, const char* text) override
    {
        // Playback runs beside the test thread, so the list is guarded on both sides, and
        // ParseErrors returns a copy rather than a reference that would outlive the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecParseErrors.push_back(text);
    }
    std::vector<std::string> ParseErrors()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecParseErrors;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_vecParseErrors;
};

// Waits generously for the music to play out; false when it did not.
bool WaitUntilEnded(MidiStreamPlayer& player, int seconds = 20)
{
    // Polls once a millisecond, so the limit is at least the given seconds; a sleep that overruns
    // only lengthens it.
    for (int i = 0; i < seconds * 1000; ++i) {
        if (!player.IsPlaying()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// One sounded note, with its stream time turned from microseconds into milliseconds.
struct Note {
    uint32_t nChannel;
    uint32_t nKey;
    double fMillis;
};

// Note-ons (velocity above 0) in the order they sounded.
std::vector<Note> NoteOns(const std::vector<MidiOutRecorder::Message>& messages)
{
    std::vector<Note> notes;
    for (const auto& m : messages) {
        // A message packs the status in the low byte, then the first and second data bytes above
        // it. 0x400090 is a note-on for channel 0, key 0, velocity 64.
        uint32_t status = m.nMessage & 0xFF;
        if ((status & 0xF0) == 0x90 && ((m.nMessage >> 16) & 0x7F) != 0)
            notes.push_back({status & 0x0F, (m.nMessage >> 8) & 0x7F, m.nMicros / 1000.0});
    }
    return notes;
}

std::vector<Note> ChannelNotes(const std::vector<Note>& notes, uint32_t channel)
{
    std::vector<Note> out;
    for (const Note& n : notes)
        if (n.nChannel == channel) out.push_back(n);
    return out;
}

// Messages with a note-off written as a note-on of velocity 0, as running-status writers do.
std::vector<MidiOutRecorder::Message> Normalised(std::vector<MidiOutRecorder::Message> messages)
{
    // The mask 0xFF00 keeps the key but drops the release velocity, so 0x403C81 becomes 0x003C91.
    // WithRunningStatus loses the same value, which makes the two sides comparable.
    for (auto& m : messages)
        if ((m.nMessage & 0xF0) == 0x80) m.nMessage = (m.nMessage & 0x0F) | 0x90 | (m.nMessage & 0xFF00);
    return messages;
}

// The fixture tune written by abc2midi into a temporary folder.
class AbcTune {
public:
    AbcTune()
    {
        char pattern[] = "/tmp/vesk-midi-XXXXXX";
        // mkdtemp fills in the X characters in place. When it fails the folder name stays empty,
        // and both Build and the destructor then do nothing.
        if (mkdtemp(pattern)) m_strDir = pattern;
    }
    ~AbcTune()
    {
        if (m_strDir.empty()) return;
        // The file goes first because rmdir removes only an empty folder.
        std::remove((m_strDir + "/tune.mid").c_str());
        rmdir(m_strDir.c_str());
    }

    // Empty when abc2midi is missing or fails.
    Bytes Build(const char* abcName)
    {
        if (m_strDir.empty()) return {};
        std::string abc = std::string(VESK_FIXTURES_DIR) + "/engine/midi/" + abcName;
        std::string mid = m_strDir + "/tune.mid";
        // The pointers refer to the strings above, which must stay alive and unchanged until the
        // spawn call returns.
        const char* argv[] = {"abc2midi", abc.c_str(), "-o", mid.c_str(), "-quiet", "-silent", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 go to /dev/null in the child only, so the tool's output does not mix
        // with the test log.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // Looks the tool up in PATH and gives it this process's environment. The result is an
        // error number, not -1 with errno.
        int rc = posix_spawnp(&pid, "abc2midi", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return {};
        int status = 0;
        // The child must have finished before its output is read, or the file could be missing or
        // half written. If no file was written the stream does not open and the iterators give an
        // empty vector.
        waitpid(pid, &status, 0);
        std::ifstream in(mid, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_strDir;
};

// Writes the file again with running status: note-offs become note-ons of velocity 0 and a status byte
// equal to the one before is left out. Meta and SysEx events end the running status.
Bytes WithRunningStatus(const Bytes& smf)
{
    // The 14 header bytes stay as they are, since the format, track count and division do not
    // change. The input must be well formed and carry a status byte on every event, because the
    // loop below reads one after each delta.
    Bytes out(smf.begin(), smf.begin() + 14);
    size_t pos = 14;
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(smf[at]) << 24 | smf[at + 1] << 16 | smf[at + 2] << 8 | smf[at + 3];
    };
    // Goes on while there is room for another tag and length; each turn rewrites one track.
    while (pos + 8 <= smf.size()) {
        uint32_t length = be32(pos + 4);
        size_t at = pos + 8, end = at + length;
        Bytes body;
        // 0 is no valid status, so the first channel event of a track always differs from it and
        // writes its status byte.
        uint8_t running = 0;
        // The reverse of PutVarLen, moving the read position on: 0x81 0x48 gives 1 * 128 + 72 =
        // 200.
        auto varlen = [&]() {
            uint32_t v = 0;
            uint8_t b;
            do {
                b = smf[at++];
                v = v << 7 | (b & 0x7F);
            } while (b & 0x80);
            return v;
        };
        while (at < end) {
            PutVarLen(body, varlen());
            uint8_t status = smf[at++];
            if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                body.push_back(status);
                // A meta event has a type byte between its status and its length; SysEx has none.
                if (status == 0xFF) body.push_back(smf[at++]);
                // Remembered before the length is read, so that the copy below takes the length
                // bytes along with the data they count.
                size_t from = at;
                uint32_t n = varlen();
                body.insert(body.end(), smf.begin() + from, smf.begin() + at + n);
                at += n;
                // The next channel event must spell out its status again, even if it equals the
                // one before the meta or SysEx event.
                running = 0;
                continue;
            }
            uint8_t d1 = smf[at++];
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
            // channel events two. Reading the wrong number would put the rest of the track out of
            // step.
            bool two = (status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0;
            uint8_t d2 = two ? smf[at++] : 0;
            // Once note-offs share the note-on status, notes of one channel in a row need no
            // status byte at all, which is where most of the saving comes from.
            if ((status & 0xF0) == 0x80) {
                status = 0x90 | (status & 0x0F);
                d2 = 0;
            }
            if (status != running) body.push_back(status);
            running = status;
            body.push_back(d1);
            if (two) body.push_back(d2);
        }
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // The length is taken from the new body, which is shorter than the one that was read.
        PutBe32(out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        pos = end;
    }
    return out;
}

// Both flags start false, so a file that was refused or would not start also counts as not ended.
struct PlayResult {
    bool bLoaded = false;
    bool bEnded = false;
    std::vector<MidiOutRecorder::Message> messages;
    std::vector<std::string> parseErrors;
};

// The messages are copied out before the player and device go away. With immediate pacing the
// recorded times are still those of the music, so tests can compare them exactly.
PlayResult PlayThrough(Bytes smf, MidiPacing pacing = MidiPacing::Immediate)
{
    PlayResult result;
    MidiOutRecorder device;
    TestPlayer player(&device, pacing);
    result.bLoaded = player.Load(std::move(smf), nullptr) != 0;
    if (result.bLoaded && player.Play(0)) result.bEnded = WaitUntilEnded(player);
    result.messages = device.Messages();
    result.parseErrors = player.ParseErrors();
    return result;
}

// 1 tick of 96 per quarter at the default tempo of 500000 us.
uint64_t DefaultTempoMicros(uint64_t ticks)
{
    // Multiplies first, so only the final result is rounded down: 10 ticks give 52083, and 96 give
    // exactly 500000.
    return ticks * 500000 / 96;
}

} // namespace

// Covers the whole path from a real file to timed notes, with tempo changes that must move both
// voices alike: the half notes of voice 2 last 1000, then 2000, then 500 ms.
TEST(MidiPlayerTest, AbcTuneWithTempoChangesSoundsAtTheMusicalTimes)
{
    AbcTune tune;
    Bytes smf = tune.Build("tempo_changes.abc");
    ASSERT_FALSE(smf.empty()) << "abc2midi did not write the tune";

    PlayResult played = PlayThrough(smf);
    ASSERT_TRUE(played.bLoaded);
    ASSERT_TRUE(played.bEnded);
    std::vector<Note> notes = NoteOns(played.messages);

    // Voice 1: quarter notes at 120, then 60, then 240 beats a minute; voice 2: half notes on channel 1.
    const std::vector<Note> voice1 = {{0, 60, 0},    {0, 62, 500},  {0, 64, 1000}, {0, 65, 1500},
                                      {0, 67, 2000}, {0, 69, 3000}, {0, 71, 4000}, {0, 72, 5000},
                                      {0, 72, 6000}, {0, 71, 6250}, {0, 69, 6500}, {0, 67, 6750}};
    const std::vector<Note> voice2 = {{1, 48, 0},    {1, 52, 1000}, {1, 55, 2000},
                                      {1, 59, 4000}, {1, 60, 6000}, {1, 57, 6500}};
    for (const auto* expected : {&voice1, &voice2}) {
        // The channels are compared apart, so the order of two notes that sound together does not
        // matter.
        std::vector<Note> got = ChannelNotes(notes, expected->front().nChannel);
        ASSERT_EQ(got.size(), expected->size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].nKey, (*expected)[i].nKey) << "note " << i;
            // abc2midi starts each note a tick late: at most about 2 ms at the slowest tempo.
            EXPECT_NEAR(got[i].fMillis, (*expected)[i].fMillis, 3.0) << "note " << i;
        }
    }
    // Every note also ends: as many note-offs as note-ons.
    size_t offs = 0;
    for (const auto& m : played.messages)
        if ((m.nMessage & 0xF0) == 0x80) ++offs;
    EXPECT_EQ(offs, notes.size());
}

// The same tune is played twice, once as written and once packed, and must give equal messages at
// equal times.
TEST(MidiPlayerTest, RunningStatusGivesTheSameEventsAsExplicitStatus)
{
    AbcTune tune;
    Bytes smf = tune.Build("tempo_changes.abc");
    ASSERT_FALSE(smf.empty()) << "abc2midi did not write the tune";
    Bytes running = WithRunningStatus(smf);
    ASSERT_LT(running.size(), smf.size()); // status bytes were left out

    PlayResult plain = PlayThrough(smf);
    PlayResult packed = PlayThrough(running);
    ASSERT_TRUE(packed.bLoaded);
    ASSERT_TRUE(packed.bEnded);
    EXPECT_TRUE(packed.parseErrors.empty());
    // Only the plain run is changed here; the packed file already holds its note-offs as note-ons
    // of velocity 0.
    std::vector<MidiOutRecorder::Message> expected = Normalised(plain.messages);
    ASSERT_EQ(packed.messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(packed.messages[i].nMessage, expected[i].nMessage) << "event " << i;
        EXPECT_EQ(packed.messages[i].nMicros, expected[i].nMicros) << "event " << i;
    }
}

// The tracks give keys 10 and 20 at tick 0, 21 at tick 48, then 11 and 22 at tick 96. The fourth
// message, key 11, is therefore due at 500000 us.
TEST(MidiPlayerTest, TracksMergeByTickAndEqualTicksTakeTheLowerTrackFirst)
{
    TrackWriter a, b;
    a.Event(0, {0x90, 10, 100}).Event(96, {0x90, 11, 100}).End();
    b.Event(0, {0x91, 20, 100}).Event(48, {0x91, 21, 100}).Event(48, {0x91, 22, 100}).End();
    PlayResult played = PlayThrough(MakeSmf(1, 96, {a.body, b.body}));
    ASSERT_TRUE(played.bEnded);
    std::vector<Note> notes = NoteOns(played.messages);
    std::vector<uint32_t> keys;
    for (const Note& n : notes)
        keys.push_back(n.nKey);
    EXPECT_EQ(keys, (std::vector<uint32_t>{10, 20, 21, 11, 22}));
    EXPECT_EQ(played.messages[3].nMicros, DefaultTempoMicros(96));
}

// The note-off comes 50 + 30 + 16 = 96 ticks after the note-on. Losing the delta of either dropped
// event would make it early.
TEST(MidiPlayerTest, SysExAndMetaEventsAreDroppedButTheirTimeCounts)
{
    TrackWriter t;
    t.Event(0, {0x90, 60, 100})
        .Event(50, {0xF0, 0x03, 0x7E, 0x7F, 0xF7})
        .Event(30, {0xFF, 0x01, 0x02, 'h', 'i'})
        .Event(16, {0x80, 60, 0})
        .End();
    PlayResult played = PlayThrough(MakeSmf(0, 96, {t.body}));
    ASSERT_TRUE(played.bEnded);
    ASSERT_EQ(played.messages.size(), 2u);
    EXPECT_EQ(played.messages[1].nMessage, 0x003C80u);
    EXPECT_EQ(played.messages[1].nMicros, DefaultTempoMicros(96));
}

// Checks that no time is lost or rounded away between buffers. The last note is at tick 96 + 10 *
// 299 = 3086, or 16072916 us; rounding each delta down by itself would come out 99 us short.
TEST(MidiPlayerTest, ManyBuffersWithoutTempoKeepEveryDelta)
{
    // Without a tempo event each buffer covers little time; 85 events at one tick fill a buffer by size and
    // the event that did not fit keeps its delta in the next one.
    TrackWriter t;
    for (int i = 0; i < 85; ++i)
        t.Event(0, {0xB0, 10, static_cast<uint8_t>(i)});
    // The first note waits 96 ticks behind the 85 controllers at tick 0, so a lost delta at that
    // point would shift all 300 notes.
    for (int i = 0; i < 300; ++i)
        t.Event(i == 0 ? 96 : 10, {0x90, static_cast<uint8_t>(i % 128), 64});
    t.End();
    PlayResult played = PlayThrough(MakeSmf(0, 96, {t.body}));
    ASSERT_TRUE(played.bEnded);
    ASSERT_EQ(played.messages.size(), 385u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(played.messages[85 + i].nMicros, DefaultTempoMicros(96 + 10 * i)) << "note " << i;
}

// At 250000 us a quarter the first 96 ticks end at 250000. The zero tempo leaves that rate in
// force, so the next 96 end at 500000 instead of adding nothing.
TEST(MidiPlayerTest, TempoOfZeroIsIgnored)
{
    TrackWriter t;
    t.Tempo(0, 250000).Event(96, {0x90, 60, 100}).Tempo(0, 0).Event(96, {0x80, 60, 0}).End();
    PlayResult played = PlayThrough(MakeSmf(0, 96, {t.body}));
    ASSERT_TRUE(played.bEnded);
    ASSERT_EQ(played.messages.size(), 2u);
    EXPECT_EQ(played.messages[0].nMicros, 250000u);
    EXPECT_EQ(played.messages[1].nMicros, 500000u);
}

// In 0xE728 the high byte is -25 as a signed value, the frame rate, and the low byte 0x28 is 40
// ticks a frame. That makes 1000 ticks a second.
TEST(MidiPlayerTest, SmpteDivisionCountsTicksPerFrame)
{
    // 25 frames a second of 40 ticks: a millisecond a tick, whatever the tempo says.
    TrackWriter t;
    t.Tempo(0, 250000).Event(500, {0x90, 60, 100}).Event(250, {0x80, 60, 0}).End();
    PlayResult played = PlayThrough(MakeSmf(0, 0xE728, {t.body}));
    ASSERT_TRUE(played.bEnded);
    ASSERT_EQ(played.messages.size(), 2u);
    EXPECT_EQ(played.messages[0].nMicros, 500000u);
    EXPECT_EQ(played.messages[1].nMicros, 750000u);
}

// Each case damages one thing. The first group fails on the chunk structure or division and
// reports no text; the second has sound chunks but a bad event, which Load reports once.
TEST(MidiPlayerTest, BrokenFilesAreRefused)
{
    TrackWriter good;
    good.Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0}).End();
    Bytes valid = MakeSmf(0, 96, {good.body});

    struct Case {
        const char* name;
        Bytes data;
        const char* parseError; // null: refused before any event is read
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, nullptr});
    Bytes notMidi = valid;
    notMidi[0] = 'X';
    cases.push_back({"no MThd", notMidi, nullptr});
    // Offset 7 is the low byte of the header length, which must be 6.
    Bytes header7 = valid;
    header7[7] = 7;
    cases.push_back({"header length 7", header7, nullptr});
    Bytes lying = valid;
    lying[14 + 7] += 1; // the track claims one byte more than the file holds
    cases.push_back({"track longer than the file", lying, nullptr});
    Bytes huge = valid;
    // Sets the top byte of the track length, giving 0x7F00000C. Added to a position in signed
    // 32-bit arithmetic, such a length could overflow and slip past a bounds check.
    huge[14 + 4] = 0x7F;
    cases.push_back({"track length near 2 GB", huge, nullptr});
    cases.push_back({"cut inside the track", Bytes(valid.begin(), valid.end() - 3), nullptr});
    // 18 bytes hold the header and the four letters MTrk, but none of the length that should
    // follow.
    cases.push_back({"cut inside the chunk header", Bytes(valid.begin(), valid.begin() + 18), nullptr});
    Bytes twoTracks = valid;
    twoTracks[11] = 2; // a second track that is not there
    cases.push_back({"fewer tracks than counted", twoTracks, nullptr});
    cases.push_back({"division 0", MakeSmf(0, 0, {good.body}), nullptr});
    cases.push_back({"SMPTE division of 0 ticks a frame", MakeSmf(0, 0xE700, {good.body}), nullptr});

    TrackWriter running;
    // The first event begins with the data byte 60, and there is no earlier status in the track
    // for it to use.
    running.Event(0, {60, 100}).End();
    cases.push_back({"running status first", MakeSmf(0, 96, {running.body}), "Reference to missing running status."});
    TrackWriter sysex;
    // Claims 0x7F = 127 bytes of data where one is left.
    sysex.Event(0, {0xF0, 0x7F, 0x01});
    cases.push_back({"SysEx longer than the track", MakeSmf(0, 96, {sysex.body}), "SysEx event truncated"});
    TrackWriter sysexLength;
    // 0xFF has the continuation bit set, so the length goes on past the end of the track.
    sysexLength.Event(0, {0xF0, 0xFF});
    cases.push_back({"SysEx length cut", MakeSmf(0, 96, {sysexLength.body}), "SysEx event truncated (length)"});
    TrackWriter meta;
    // Claims 0x10 = 16 bytes of text where one is left.
    meta.Event(0, {0xFF, 0x01, 0x10, 'a'});
    cases.push_back({"meta longer than the track", MakeSmf(0, 96, {meta.body}), "Meta event truncated"});
    TrackWriter metaLength;
    metaLength.Event(0, {0xFF, 0x01});
    cases.push_back({"meta length cut", MakeSmf(0, 96, {metaLength.body}), "Meta event truncated (length)"});

    for (Case& c : cases) {
        MidiOutRecorder device;
        TestPlayer player(&device, MidiPacing::Immediate);
        EXPECT_EQ(player.Load(std::move(c.data), nullptr), 0) << c.name;
        // A refused file must leave nothing to play. Play must not add a second parse error
        // either, as the count below expects exactly one.
        EXPECT_EQ(player.Play(0), 0) << c.name;
        EXPECT_EQ(player.IsPlaying(), 0u) << c.name;
        std::vector<std::string> errors = player.ParseErrors();
        if (c.parseError) {
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_EQ(errors[0], c.parseError) << c.name;
        } else {
            EXPECT_TRUE(errors.empty()) << c.name;
        }
    }
}

// A bad first event makes Load fail, but this one stands behind 200 good notes: Load succeeds, all
// 200 sound, and the player still comes to an end instead of hanging.
TEST(MidiPlayerTest, BadEventLaterInTheFileEndsTheMusicThere)
{
    TrackWriter t;
    for (int i = 0; i < 200; ++i)
        t.Event(4, {0x90, static_cast<uint8_t>(i % 128), 64});
    t.Event(4, {0xF4}); // not an event a file may hold
    PlayResult played = PlayThrough(MakeSmf(0, 96, {t.body}));
    ASSERT_TRUE(played.bLoaded);
    EXPECT_TRUE(played.bEnded);
    EXPECT_EQ(played.messages.size(), 200u);
}

TEST(MidiPlayerTest, ReplayWhilePlayingStartsAgainFromTheBeginning)
{
    // 60 notes 20 ms apart, played in real time so that the replay comes in the middle.
    TrackWriter t;
    t.Tempo(0, 500000);
    for (int i = 0; i < 60; ++i)
        t.Event(i == 0 ? 0 : 4, {0x90, static_cast<uint8_t>(40 + i), 64}); // 4 ticks of 96 = 20.8 ms
    t.End();
    Bytes smf = MakeSmf(0, 96, {t.body});

    MidiOutRecorder device;
    TestPlayer player(&device, MidiPacing::RealTime);
    ASSERT_EQ(player.Load(smf, nullptr), 1);
    ASSERT_EQ(player.Play(0), 1);
    // Waits for five notes, so the second Play surely falls into the running tune and not before
    // its first note.
    ASSERT_TRUE(device.WaitForCount(5, 10000));
    ASSERT_EQ(player.Play(0), 1);
    EXPECT_EQ(player.IsPlaying(), 1u);
    ASSERT_TRUE(WaitUntilEnded(player));

    EXPECT_GE(device.ResetCount(), 1);
    std::vector<MidiOutRecorder::Message> messages = device.Messages();
    ASSERT_GE(messages.size(), 60u);
    // The whole tune comes after the replay, from its first note at stream time 0, with nothing of the
    // first playing mixed in.
    std::vector<MidiOutRecorder::Message> tail(messages.end() - 60, messages.end());
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ((tail[i].nMessage >> 8) & 0x7F, static_cast<uint32_t>(40 + i)) << "note " << i;
        EXPECT_EQ(tail[i].nMicros, DefaultTempoMicros(4 * i)) << "note " << i;
    }
    // 120 messages would mean that the first playing ran to its end before the second began.
    EXPECT_LT(messages.size(), 120u);
}

TEST(MidiPlayerTest, PauseHoldsTheMusicAndPlayWhilePausedOnlyResumes)
{
    TrackWriter t;
    for (int i = 0; i < 40; ++i)
        t.Event(i == 0 ? 0 : 8, {0x90, static_cast<uint8_t>(i), 64});
    t.End();
    MidiOutRecorder device;
    TestPlayer player(&device, MidiPacing::Immediate);
    ASSERT_EQ(player.Load(MakeSmf(0, 96, {t.body}), nullptr), 1);
    // The device counts the eleventh message and then holds it, so Pause comes at a known place
    // however fast the player runs. Pause must also return while that message is held, since
    // Release comes after it.
    device.HoldAt(10);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_TRUE(device.WaitForCount(11, 10000));
    player.Pause();
    EXPECT_EQ(player.IsPaused(), 1u);
    device.Release();
    EXPECT_EQ(player.IsPlaying(), 1u); // paused music still counts as playing

    ASSERT_EQ(player.Play(0), 1);
    EXPECT_EQ(player.IsPaused(), 0u);
    ASSERT_TRUE(WaitUntilEnded(player));
    std::vector<MidiOutRecorder::Message> messages = device.Messages();
    // Exactly 40 messages at unbroken times, with no reset, show that the second Play went on from
    // the pause; a restart would have repeated the first notes.
    ASSERT_EQ(messages.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(messages[i].nMicros, DefaultTempoMicros(8 * i)) << "note " << i;
    EXPECT_EQ(device.ResetCount(), 0);
}

TEST(MidiPlayerTest, StopSilencesAndPlayStartsOverAfterwards)
{
    TrackWriter t;
    for (int i = 0; i < 30; ++i)
        t.Event(i == 0 ? 0 : 8, {0x90, static_cast<uint8_t>(i), 64});
    t.End();
    MidiOutRecorder device;
    TestPlayer player(&device, MidiPacing::Immediate);
    ASSERT_EQ(player.Load(MakeSmf(0, 96, {t.body}), nullptr), 1);
    device.HoldAt(3);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_TRUE(device.WaitForCount(4, 10000));
    // Stop blocks this thread while the note is held, so another thread has to let the note go.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        device.Release();
    });
    // The check must not be an ASSERT: returning before the join would destroy a running
    // std::thread, which terminates the program.
    EXPECT_EQ(player.Stop(0), 1); // waits for the buffers, which the held note keeps a moment
    release.join();
    EXPECT_EQ(player.IsPlaying(), 0u);
    EXPECT_EQ(device.ResetCount(), 1);
    size_t afterStop = device.MessageCount();
    EXPECT_LT(afterStop, 30u);

    // Drops the messages of the stopped playing, so that index 0 below is the first note of the
    // new one.
    device.Clear();
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_TRUE(WaitUntilEnded(player));
    std::vector<MidiOutRecorder::Message> messages = device.Messages();
    ASSERT_EQ(messages.size(), 30u);
    EXPECT_EQ(messages[0].nMessage, 0x400090u);
    EXPECT_EQ(messages[0].nMicros, 0u);
}

// One Load serves three playings. Each adds two messages, so round r owns entries 2r and 2r + 1,
// and its times begin at 0 again.
TEST(MidiPlayerTest, PlayedOutMusicPlaysAgainFromTheStart)
{
    TrackWriter t;
    t.Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0}).End();
    MidiOutRecorder device;
    TestPlayer player(&device, MidiPacing::Immediate);
    ASSERT_EQ(player.Load(MakeSmf(0, 96, {t.body}), nullptr), 1);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(player.Play(0), 1) << round;
        ASSERT_TRUE(WaitUntilEnded(player)) << round;
        EXPECT_EQ(player.GetState(), MIDI_STATE_STOPPED) << round;
    }
    std::vector<MidiOutRecorder::Message> messages = device.Messages();
    ASSERT_EQ(messages.size(), 6u);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(messages[2 * round].nMicros, 0u);
        EXPECT_EQ(messages[2 * round + 1].nMicros, 500000u);
    }
}

TEST(MidiPlayerTest, LoopingRepeatsAndATimelessLoopEnds)
{
    TrackWriter t;
    t.Event(0, {0x90, 60, 100}).Event(48, {0x80, 60, 0}).End();
    MidiOutRecorder device;
    TestPlayer player(&device, MidiPacing::Immediate);
    ASSERT_EQ(player.Load(MakeSmf(0, 96, {t.body}), nullptr), 1);
    ASSERT_EQ(player.Play(1), 1);
    // Ten messages are five passes over the two events, so the music has turned over at least four
    // times.
    ASSERT_TRUE(device.WaitForCount(10, 10000));
    EXPECT_EQ(player.IsPlaying(), 1u);
    EXPECT_EQ(player.Stop(0), 1);
    std::vector<MidiOutRecorder::Message> messages = device.Messages();
    // Only the first ten are checked, since an unknown number may follow before Stop takes effect.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(messages[i].nMessage & 0xFF, i % 2 ? 0x80u : 0x90u);

    // Every event at tick 0: looping would turn over without end, so the music simply ends.
    TrackWriter still;
    still.Event(0, {0x90, 60, 100}).Event(0, {0x80, 60, 0}).End();
    MidiOutRecorder device2;
    TestPlayer player2(&device2, MidiPacing::Immediate);
    ASSERT_EQ(player2.Load(MakeSmf(0, 96, {still.body}), nullptr), 1);
    ASSERT_EQ(player2.Play(1), 1);
    EXPECT_TRUE(WaitUntilEnded(player2));
    EXPECT_EQ(device2.MessageCount(), 2u);
}

// Controller 7 runs from 0 to 127 and is read back as a percentage: 127 gives 100, and 64 gives 64
// * 100 / 127, about 50. Channel 3 reads 100 before playing as well, so channel 5 is the one that
// shows a change. Its later controller 10 with value 0 must leave that volume alone.
TEST(MidiPlayerTest, VolumeControllerSetsTheChannelVolume)
{
    TrackWriter t;
    t.Event(0, {0xB3, 0x07, 0x7F}).Event(10, {0xB5, 0x07, 0x40}).Event(10, {0xB5, 0x0A, 0x00}).End();
    MidiOutRecorder device;
    TestPlayer player(&device, MidiPacing::Immediate);
    ASSERT_EQ(player.Load(MakeSmf(0, 96, {t.body}), nullptr), 1);
    EXPECT_EQ(player.GetChannelVolume(3), 100u);
    ASSERT_EQ(player.Play(0), 1);
    ASSERT_TRUE(WaitUntilEnded(player));
    EXPECT_EQ(player.GetChannelVolume(3), 100u);
    EXPECT_EQ(player.GetChannelVolume(5), 50u);
    EXPECT_EQ(device.MessageCount(), 3u);
}

// Stopping one player early must neither cut short nor reset the other: b still delivers all 20
// notes.
TEST(MidiPlayerTest, TwoPlayersStopIndependently)
{
    TrackWriter t;
    t.Tempo(0, 500000);
    for (int i = 0; i < 20; ++i)
        t.Event(i == 0 ? 0 : 2, {0x90, static_cast<uint8_t>(i), 64});
    t.End();
    Bytes smf = MakeSmf(0, 96, {t.body});
    MidiOutRecorder deviceA, deviceB;
    TestPlayer a(&deviceA, MidiPacing::RealTime), b(&deviceB, MidiPacing::RealTime);
    ASSERT_EQ(a.Load(smf, nullptr), 1);
    ASSERT_EQ(b.Load(smf, nullptr), 1);
    ASSERT_EQ(a.Play(0), 1);
    ASSERT_EQ(b.Play(0), 1);
    ASSERT_TRUE(deviceA.WaitForCount(2, 10000));
    EXPECT_EQ(a.Stop(0), 1);
    EXPECT_EQ(a.IsPlaying(), 0u);
    ASSERT_TRUE(WaitUntilEnded(b));
    EXPECT_EQ(deviceB.MessageCount(), 20u);
    EXPECT_EQ(deviceB.ResetCount(), 0);
}

TEST(MidiPlayerTest, FluidSynthRendersANote)
{
    std::string soundfont = MidiOutFluidSynth::FindSoundFont();
    if (soundfont.empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    // A soundfont that cannot be loaded gives a null result rather than a synthesiser without
    // sound.
    EXPECT_EQ(MidiOutFluidSynth::Create("/nonexistent/none.sf2", 44100, nullptr), nullptr);

    AudioBackendRecorder backend;
    ASSERT_TRUE(backend.Open());
    auto synth = MidiOutFluidSynth::Create(soundfont.c_str(), 44100, &backend);
    ASSERT_NE(synth, nullptr);
    // Returns the loudest sample over the given blocks of 1024 frames. Samples are widened to int
    // first, because the absolute value of -32768 does not fit in 16 bits.
    auto peakOf = [&](int blocks) {
        int peak = 0;
        for (int block = 0; block < blocks; ++block)
            for (int16_t s : backend.Render(1024))
                peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    };
    EXPECT_LE(peakOf(1), 4); // nothing but dither

    synth->ShortMessage(0x0000C0, 0); // piano
    synth->ShortMessage(0x7F3C90, 0); // middle C, loud
    // Eight blocks are 8192 frames, about 186 ms at 44100 Hz, which gives the note time to rise.
    EXPECT_GT(peakOf(8), 100);
    synth.reset();
    // 16 frames of two channels make 32 samples. They must be exactly zero, as even the dither
    // ends with the synthesiser.
    EXPECT_EQ(backend.Render(16), std::vector<int16_t>(32, 0)); // the hook is gone with the synthesiser
}
