// The replay panel's file chooser: zenity's answer is another program's output, taken only when it names an
// existing replay file, and a desktop without zenity is told apart from a chooser that was cancelled. A stand-in
// zenity on PATH gives the answers.

#include "client/ReplayPanels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "tests/support/TempFolder.h"

namespace {

class ReplayChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        std::filesystem::create_directories(m_folder.File("bin"));
        std::filesystem::create_directories(m_folder.File("a.zrrep"));
        Write("game.zrrep", "replay");
        Write("notes.txt", "text");
        // Prints what ANSWER holds (with its line end), ends with STATUS.
        Write("bin/zenity", "#!/bin/sh\nprintf '%s\\n' \"$ANSWER\"\nexit \"${STATUS:-0}\"\n");
        chmod(m_folder.File("bin/zenity").c_str(), 0755);
        setenv("PATH", (m_folder.File("bin") + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_strPath.c_str(), 1);
        unsetenv("ANSWER");
        unsetenv("STATUS");
    }
    void Write(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(WriteAllBytesPosix(m_folder.File(name), text.data(), text.size()));
    }
    ReplayChoice Ask(const std::string& answer, int nStatus, CString& strPath)
    {
        setenv("ANSWER", answer.c_str(), 1);
        setenv("STATUS", std::to_string(nStatus).c_str(), 1);
        return ChooseReplayFile(CString("\\tmp\\"), strPath);
    }

    TempFolder m_folder;
    std::string m_strPath;
};

TEST_F(ReplayChooserTest, OnlyAnExistingReplayFileIsTaken)
{
    const std::string game = m_folder.File("game.zrrep");
    const struct {
        std::string answer;
        int nStatus;
        ReplayChoice expected;
    } cases[] = {
        {game, 0, ReplayChoice::Chosen},
        {game, 1, ReplayChoice::None}, // cancelled
        {"", 0, ReplayChoice::None},
        {m_folder.File("missing.zrrep"), 0, ReplayChoice::None},
        {m_folder.File("a.zrrep"), 0, ReplayChoice::None}, // a folder
        {m_folder.File("notes.txt"), 0, ReplayChoice::None},
        {"game.zrrep", 0, ReplayChoice::None}, // not absolute
        {game + "\n" + game, 0, ReplayChoice::None},
        {"/" + std::string(5000, 'x') + ".zrrep", 0, ReplayChoice::None},
    };
    for (const auto& c : cases) {
        CString strPath("old");
        EXPECT_EQ(Ask(c.answer, c.nStatus, strPath), c.expected) << c.answer.substr(0, 80);
        if (c.expected == ReplayChoice::Chosen) {
            std::string posix;
            ASSERT_TRUE(MapPath(static_cast<const char*>(strPath), posix));
            EXPECT_EQ(posix, game);
        } else {
            EXPECT_TRUE(strPath.IsEmpty());
        }
    }
}

TEST_F(ReplayChooserTest, WithoutZenityTheChooserIsUnavailable)
{
    setenv("PATH", m_folder.File("a.zrrep").c_str(), 1);
    CString strPath;
    EXPECT_EQ(ChooseReplayFile(CString("\\tmp\\"), strPath), ReplayChoice::Unavailable);
    EXPECT_TRUE(strPath.IsEmpty());
}

} // namespace
