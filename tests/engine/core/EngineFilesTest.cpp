#include "engine/core/EngineFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/EngineBench.h"

using enginebench::EngineBench;

namespace {

TEST(EngineFilesTest, NamePartsStepOverDoubleByteCharacters)
{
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
    EXPECT_EQ(FileExists((dir + "*.bin").c_str()), TRUE);
    EXPECT_EQ(FileExists((dir + "*.png").c_str()), FALSE);

    // Forward slashes are taken as separators too.
    std::string slashed = path;
    for (char& ch : slashed)
        if (ch == '\\') ch = '/';
    uint32_t size = 0;
    uint8_t* data = ReadWholeFile(slashed.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(data, bytes, 4), 0);
    EXPECT_EQ(data[4], 0);
    delete[] data;

    EXPECT_EQ(ReadWholeFile("", &size), nullptr);
    EXPECT_EQ(bench.ErrorLogText(), "");
    std::string missing = GetExeRelativePath("missing.txt");
    EXPECT_EQ(ReadWholeFile(missing.c_str(), &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(bench.ErrorLogText(), "2026/12/18     21:05:09      文件" + missing + " 打开失败!\r\n");
    EXPECT_EQ(FileExistsInExeDir("missing.txt"), FALSE);
}

TEST(EngineFilesTest, MakeDirectoryPathChecksOrCreatesEveryLevel)
{
    EngineBench bench;
    std::string dir = GetExeDir();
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
    EXPECT_EQ(MakeDirectoryPath((file + "\\sub").c_str(), TRUE), FALSE);
    ASSERT_EQ(bench.Boxes().size(), 1u);
    EXPECT_EQ(bench.Boxes()[0].text, "Build   Directory" + file + "\\sub   Fail!");
}

} // namespace
