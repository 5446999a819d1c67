/*
 * Runs the log writer against a temporary folder and a test clock, then reads the day files back
 * byte for byte. The fixture points VESK_PROGRAM_DIR at that folder and opens the log before each
 * test. A test fixes the time with SetDay before it writes, since the time decides both the file's
 * name and the line's prefix.
 */
#include "app/services/LogFile.h"

#include "platform/base/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_dir = fs::temp_directory_path() / ("vesk_log_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ::setenv("VESK_PROGRAM_DIR", m_dir.c_str(), 1);
        ZebLogInit("Game", 0xA001D);
    }
    void TearDown() override
    {
        // The log is closed before its folder goes, and the clock is released so that later tests
        // don't inherit a fixed time.
        ZebLogClose();
        platform::ClearTestClock();
        fs::remove_all(m_dir);
    }

    static void SetDay(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
    {
        SYSTEMTIME local{};
        local.wYear = year;
        local.wMonth = month;
        local.wDay = day;
        local.wHour = hour;
        local.wMinute = minute;
        local.wSecond = second;
        platform::SetTestClock(1000, local);
    }

    std::string Read(const char* name) const
    {
        std::ifstream file(m_dir / name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    fs::path m_dir;
};

TEST_F(LogFileTest, LinesGoToTheFileOfTheirDay)
{
    SetDay(2026, 12, 17, 23, 59, 58);
    ZebLogWrite("score %d", 7);
    // 23:59:58 plus 3000 ms is 00:00:01 on the 18th, so the second line must open a new file
    // without another init.
    platform::AdvanceTestClock(3000);
    ZebLogWrite("%s", "next day");

    EXPECT_EQ(Read("Game20261217.log"), "2026/12/17  23:59:58  score 7\r\n");
    EXPECT_EQ(Read("Game20261218.log"), "2026/12/18  00:00:01  next day\r\n");
}

TEST_F(LogFileTest, LongTextIsCutWithoutSplittingACharacter)
{
    SetDay(2026, 1, 2, 3, 4, 5);
    std::string text = "a" + std::string(5000, '\xB0');
    ZebLogWriteLine(text.c_str());
    std::string line = Read("Game20260102.log");
    ASSERT_GE(line.size(), 2u);
    EXPECT_LE(line.size(), 4095u + 2);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    // Prefix of 22 bytes, then "a", then whole double-byte characters only.
    EXPECT_EQ((line.size() - 2 - 22 - 1) % 2, 0u);
}

TEST_F(LogFileTest, FlagsDecideFileAndLineEnd)
{
    SetDay(2026, 3, 4, 5, 6, 7);
    ZebLogInit(nullptr, ZEBLOG_TO_FILE);
    ZebLogWrite("plain");
    EXPECT_EQ(Read("Game20260304.log"), "2026/03/04  05:06:07  plain");
    // Without ZEBLOG_TO_FILE nothing reaches the file; the null name leaves "Game" in use.
    ZebLogInit(nullptr, ZEBLOG_CRLF);
    ZebLogWrite("dropped");
    EXPECT_EQ(Read("Game20260304.log"), "2026/03/04  05:06:07  plain");
    ZebLogInit(nullptr, 0xA001D);
}

TEST_F(LogFileTest, ConcurrentWritersWriteWholeLines)
{
    SetDay(2026, 5, 6, 7, 8, 9);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                ZebLogWrite("writer %d line %d %s", t, i, std::string(200, 'a' + t).c_str());
        });
    }
    for (std::thread& writer : writers)
        writer.join();

    std::istringstream lines(Read("Game20260506.log"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        ASSERT_EQ(line.back(), '\r');
        // getline drops the \n but leaves the \r, so the 200 bytes before the last one are the
        // writer's repeated letter. A different letter among them means two lines were mixed.
        std::string tail = line.substr(line.size() - 201, 200);
        EXPECT_EQ(tail, std::string(200, tail[0]));
    }
    EXPECT_EQ(count, 200);
}

} // namespace
