// Media files played to their end on the calling thread, on the audio driver of the run (the dummy driver under
// scripts/test, which consumes samples at the pace of a real device).

#include "app/MediaPlayback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/services/LogFile.h"
#include "engine/sound/AudioBackendSdl.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"
#include "tests/support/DailyLog.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int RATE = 22050;

// A mono 16-bit Wave file of a quiet tone, nMs long.
std::vector<uint8_t> ToneWav(int nMs)
{
    const uint32_t nFrames = static_cast<uint32_t>(RATE) * static_cast<uint32_t>(nMs) / 1000;
    const uint32_t nData = nFrames * 2;
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    put32(36 + nData);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1); // PCM
    put16(1);
    put32(RATE);
    put32(RATE * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(nData);
    for (uint32_t i = 0; i < nFrames; ++i)
        put16(static_cast<uint16_t>(static_cast<int16_t>(2000.0 * std::sin(i * 2.0 * M_PI * 440.0 / RATE))));
    return out;
}

class MediaPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override { ZebLogInit("Game", ZEBLOG_DEFAULT_FLAGS); }
    // The Windows form of a file of the test's folder holding the bytes.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(WriteAllBytesPosix(m_folder.File(name), bytes.data(), bytes.size()));
        return WindowsPath(name);
    }
    std::string WindowsPath(const std::string& name) const
    {
        std::string path;
        EXPECT_TRUE(ToWindowsPath(m_folder.File(name), path));
        return path;
    }
    static int LogLinesNaming(const std::string& text)
    {
        const std::string log = ReadDailyLog();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    TempFolder m_folder;
};

long MsSince(ULONGLONG ullStart)
{
    return static_cast<long>(GetTickCount64() - ullStart);
}

TEST_F(MediaPlaybackTest, AFileReturnsOnlyOnceItHasPlayedToItsEnd)
{
    constexpr int LENGTH_MS = 400;
    const std::string path = Write("tick.wav", ToneWav(LENGTH_MS));
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(PlayMediaFileSync(path.c_str()));
    // The mixer lets go of a sound once its last samples are in the device's buffer of 1024 frames (23 ms).
    EXPECT_GE(MsSince(start), LENGTH_MS - 25);
}

TEST_F(MediaPlaybackTest, AFilePlayedBesideTheEnginesOutputLeavesItOpenAndItsSoundPlaying)
{
    const std::vector<uint8_t> music = ToneWav(3000);
    AudioBackendSdl engine;
    ASSERT_TRUE(engine.Open());
    const uint32_t hMusic = engine.CreateStream(music.data(), static_cast<uint32_t>(music.size()));
    ASSERT_NE(hMusic, 0u);
    ASSERT_TRUE(engine.Play(hMusic, true));

    ASSERT_TRUE(PlayMediaFileSync(Write("tick.wav", ToneWav(100)).c_str()));
    EXPECT_TRUE(engine.IsOpen());
    EXPECT_EQ(engine.IsActive(hMusic), AUDIO_PLAYING);
    // And the engine plays a sound it makes after that.
    const uint32_t hLater = engine.CreateStream(music.data(), static_cast<uint32_t>(music.size()));
    EXPECT_TRUE(engine.Play(hLater, true));
    EXPECT_EQ(engine.IsActive(hLater), AUDIO_PLAYING);
    engine.Close();
    engine.EndOpeningThread();
}

TEST_F(MediaPlaybackTest, AMissingOrUndecodableFileFailsAtOnceAndIsLoggedOnce)
{
    const std::string missing = WindowsPath("missing.wav");
    const std::string noise = Write("noise.wav", std::vector<uint8_t>(4096, 0x5A));
    EXPECT_FALSE(PlayMediaFileSync(missing.c_str()));
    EXPECT_FALSE(PlayMediaFileSync(missing.c_str()));
    EXPECT_FALSE(PlayMediaFileSync(noise.c_str()));
    EXPECT_FALSE(PlayMediaFileSync(nullptr));
    EXPECT_FALSE(PlayMediaFileSync(""));
    EXPECT_EQ(LogLinesNaming("media file "), 1);
}

TEST_F(MediaPlaybackTest, WithoutAnAudioOutputAFileFailsAndTheLogSaysSoOnce)
{
    const std::string path = Write("tick.wav", ToneWav(2000));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A process of its own, whose audio driver is one that does not exist.
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            const bool bFailed = !PlayMediaFileSync(path.c_str()) && !PlayMediaFileSync(path.c_str());
            std::exit(bFailed && LogLinesNaming("no audio output") == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
