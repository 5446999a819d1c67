/*
 * Checks the path helpers and the whole-file calls against real files in the program folder. Paths
 * are built from GetExeDir or GetExeRelativePath, whose separator is the backslash. Failures are
 * read back through the bench from two places: refused reads appear in the error log, and a folder
 * that cannot be made raises a message box.
 */
#include "engine/core/EngineFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/EngineBench.h"
#include "tests/support/WatchedFifo.h"
#include "platform/base/Path.h"

using enginebench::EngineBench;

namespace {

TEST(EngineFilesTest, NamePartsStepOverDoubleByteCharacters)
{
    // The extension comes back in lower case while the title keeps its own: Card.PNG gives .png,
    // Card and Card.png. The last dot decides, as a.b.C shows, and a dot in a folder name such as
    // Dir.x is passed over.
    struct Case {
        const char* path;
        const char* ext;
        const char* title;
        const char* nameWithExt;
    } cases[] = {
        {"C:\\Dir.x\\Card.PNG", ".png", "Card", "Card.png"},
        {"skins/frame.KWR", ".kwr", "frame", "frame.kwr"},
        {"dir\\\x95\x5C.TXT", ".txt", "\x95\x5C", "\x95\x5C.txt"}, // the trail byte 0x5C is no separator
        {"noext", "", "noext", "noext"},
        {"a.b.C", ".c", "a.b", "a.b.c"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetExtensionLower(c.path).GetString(), c.ext) << c.path;
        EXPECT_STREQ(GetFileTitle(c.path).GetString(), c.title) << c.path;
        EXPECT_STREQ(GetFileNameWithExt(c.path).GetString(), c.nameWithExt) << c.path;
    }
}

TEST(EngineFilesTest, WholeFilesRoundTripAndAMissingFileIsLogged)
{
    EngineBench bench;
    std::string dir = GetExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    std::string path = GetExeRelativePath("data.bin");
    const char bytes[] = {'a', '\0', 'b', '\xFF'};
    ASSERT_EQ(WriteWholeFile(path.c_str(), bytes, 4), TRUE);
    EXPECT_EQ(FileExistsInExeDir("data.bin"), TRUE);
    // The name may be a pattern: data.bin satisfies *.bin, and nothing satisfies *.png.
    EXPECT_EQ(FileExists((dir + "*.bin").c_str()), TRUE);
    EXPECT_EQ(FileExists((dir + "*.png").c_str()), FALSE);

    // Forward slashes are taken as separators too.
    std::string slashed = path;
    for (char& ch : slashed)
        if (ch == '\\') ch = '/';
    uint32_t size = 0;
    uint8_t* data = ReadWholeFile(slashed.c_str(), &size, 1 << 20);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(data, bytes, 4), 0);
    // A zero byte follows the data without being counted in size, so text read this way can be
    // used as a C string.
    EXPECT_EQ(data[4], 0);
    delete[] data;

    EXPECT_EQ(ReadWholeFile("", &size, 1 << 20), nullptr);
    // An empty path fails silently; the missing file below is what adds the log line.
    EXPECT_EQ(bench.ErrorLogText(), "");
    std::string missing = GetExeRelativePath("missing.txt");
    EXPECT_EQ(ReadWholeFile(missing.c_str(), &size, 1 << 20), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(bench.ErrorLogText(), "2026/12/18     21:05:09      文件" + missing + " 打开失败!\r\n");
    EXPECT_EQ(FileExistsInExeDir("missing.txt"), FALSE);
}

// The bound is the caller's, checked from the size; a FIFO or a folder is refused without waiting.
TEST(EngineFilesTest, AWholeFileOverItsBoundOrNoRegularFileIsRefusedAndLogged)
{
    EngineBench bench;
    const std::string path = GetExeRelativePath("big.bin");
    const std::string bytes(1000, 'x');
    ASSERT_EQ(WriteWholeFile(path.c_str(), bytes.data(), 1000), TRUE);
    uint32_t size = 0;
    // The bound itself is allowed: 1000 bytes fail against 999 and pass against 1000.
    EXPECT_EQ(ReadWholeFile(path.c_str(), &size, 999), nullptr);
    EXPECT_NE(bench.ErrorLogText().find("(1000字节, 最多999字节)"), std::string::npos) << bench.ErrorLogText();
    uint8_t* data = ReadWholeFile(path.c_str(), &size, 1000);
    EXPECT_NE(data, nullptr);
    delete[] data;
    std::string posix;
    ASSERT_TRUE(ResolvePath(GetExeRelativePath("pipe").c_str(), posix));
    // Opening a FIFO for reading normally blocks until a writer comes, so the read has to be
    // refused before any open. WasOpened checks exactly that.
    WatchedFifo fifo(posix);
    ASSERT_TRUE(fifo.Made());
    EXPECT_EQ(ReadWholeFile(GetExeRelativePath("pipe").c_str(), &size, 1000), nullptr);
    EXPECT_EQ(ReadWholeFile(GetExeDir().c_str(), &size, 1000), nullptr);
    EXPECT_FALSE(fifo.WasOpened());
}

TEST(EngineFilesTest, MakeDirectoryPathChecksOrCreatesEveryLevel)
{
    EngineBench bench;
    std::string dir = GetExeDir();
    // FALSE just asks whether the folders exist; the next check shows that nothing was created.
    EXPECT_EQ(MakeDirectoryPath((dir + "a\\b").c_str(), FALSE), FALSE);
    EXPECT_EQ(FileExistsInExeDir("a"), FALSE);
    // A doubled separator is collapsed; without a final separator the last name is a folder too.
    EXPECT_EQ(MakeDirectoryPath((dir + "a\\\\b\\c").c_str(), TRUE), TRUE);
    EXPECT_EQ(FileExistsInExeDir("a\\b\\c"), TRUE);
    EXPECT_EQ(MakeDirectoryPath((dir + "a\\b\\c").c_str(), FALSE), TRUE);
    // With a final separator the last part is not made.
    EXPECT_EQ(MakeDirectoryPath((dir + "x\\y\\").c_str(), TRUE), TRUE);
    EXPECT_EQ(FileExistsInExeDir("x\\y"), TRUE);
    // A level that cannot be made: a file stands in its place.
    std::string file = GetExeRelativePath("plain");
    WriteWholeFile(file.c_str(), "x", 1);
    // A plain file cannot act as a parent folder, so creation fails. The box names the full path
    // asked for, not the level that failed.
    EXPECT_EQ(MakeDirectoryPath((file + "\\sub").c_str(), TRUE), FALSE);
    ASSERT_EQ(bench.Boxes().size(), 1u);
    EXPECT_EQ(bench.Boxes()[0].text, "Build   Directory" + file + "\\sub   Fail!");
}

} // namespace
