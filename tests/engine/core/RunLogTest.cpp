/*
 * Checks the run log and the error log by writing through the real functions and comparing what
 * the bench reads back. The bench must exist before the first write, because it pins the time
 * printed on the lines and points the program folder at a temporary one. The last test looks at a
 * recorded message box instead of a log.
 */
#include "engine/core/RunLog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/LastError.h"
#include "tests/support/EngineBench.h"

using enginebench::EngineBench;

namespace {

TEST(RunLogTest, LinesCarryDateTimeAndTextInTheirTwoLayouts)
{
    EngineBench bench; // fixed log time, temporary program folder
    StartRunLog();
    RunLog("%s", "100% of C:\\path");
    RunLog("count %d", 3);
    EXPECT_EQ(bench.RunLogText(), "2026/12/18     21:05:09     GameCore Start\r\n"
                                  "2026/12/18     21:05:09     100% of C:\\path\r\n"
                                  "2026/12/18     21:05:09     count 3\r\n");
    // The text goes in as the argument of %s, so its own percent sign is printed, not acted on.
    ErrorLog("%s", "bad %n thing");
    EXPECT_EQ(bench.ErrorLogText(), "2026/12/18     21:05:09      bad %n thing\r\n");
    StartRunLog();
    EXPECT_EQ(bench.RunLogText(), "2026/12/18     21:05:09     GameCore Start\r\n");
}

TEST(RunLogTest, LongTextsAreWrittenWhole)
{
    EngineBench bench;
    std::string longText(5000, 'n');
    longText += "END";
    ErrorLog("%s", longText.c_str());
    EXPECT_NE(bench.ErrorLogText().find(longText + "\r\n"), std::string::npos);
}

// The next session's log starts with its first line alone, whatever the last one left, small or past a block.
TEST(RunLogTest, ARestartLeavesNothingOfTheLastSession)
{
    EngineBench bench;
    for (size_t nLast : {size_t{0}, size_t{10}, size_t{9000}}) {
        StartRunLog();
        if (nLast) RunLog("%s", std::string(nLast, 'x').c_str());
        StartRunLog();
        EXPECT_EQ(bench.RunLogText(), "2026/12/18     21:05:09     GameCore Start\r\n") << nLast;
    }
}

TEST(RunLogTest, ShowLastErrorNamesTheSystemMessageInAStopBox)
{
    EngineBench bench;
    // The code is set right before the call, since a system call in between could overwrite it.
    SetLastError(ERROR_FILE_NOT_FOUND);
    ShowLastError("打开文件");
    ASSERT_EQ(bench.Boxes().size(), 1u);
    EXPECT_EQ(bench.Boxes()[0].text, "打开文件 由于以下错误而失败: 系统找不到指定的文件。");
    EXPECT_EQ(bench.Boxes()[0].caption, "错误");
    EXPECT_EQ(bench.Boxes()[0].type, ENGINE_BOX_ICON_STOP);
}

} // namespace
