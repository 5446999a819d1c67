/*
 * Checks that packs made by PackWriter can be read back by the engine's own readers:
 * ResourceModule from memory, CResourcePack from a file and CMemResourcePack for an empty pack.
 * The tests add files or ready-made entries, build the bytes, and compare names, type hashes,
 * offsets and data. One further test compares the output byte for byte with a stored sample, so a
 * layout change made in writer and readers together is still caught.
 */
#include "tools/packwriter/PackWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image/CMemResourcePack.h"
#include "engine/image/CResourcePack.h"
#include "engine/image/ResourceModule.h"
#include "platform/base/File.h"
#include "tests/support/TempFolder.h"

namespace {

NameKey Key(const char* name)
{
    return MakeNameKey(name);
}

TEST(PackWriterTest, PacksAreFoundUnderTheNamesTheResourceModuleLooksUp)
{
    PackWriter writer;
    // The folder and the case of the extension drop out: this one is looked up as
    // btnFrameClose.imge and carries the type hash of .png.
    EXPECT_TRUE(writer.AddFile("skins\\btnFrameClose.PNG", "png-bytes", 9));
    EXPECT_TRUE(writer.AddFile("Snd_Throw.wav", "wav", 3));
    EXPECT_TRUE(writer.AddFile("按钮_挨牌.pps", "pps", 3));
    EXPECT_TRUE(writer.AddFile("empty.txt", nullptr, 0));
    EXPECT_FALSE(writer.AddFile("other\\btnFrameClose.png", "x", 1)); // the same resource name
    // AddEntry is handed the resource name and type hash, where AddFile works from a file name.
    EXPECT_TRUE(writer.AddEntry("raw.bin", TypeHash(".bin"), "r", 1));
    EXPECT_EQ(writer.GetEntryCount(), 5u);

    const std::vector<uint8_t> bytes = writer.Build();
    ResourceModule module;
    ASSERT_EQ(module.LoadPackMemory(bytes.data(), bytes.size()), 5);
    struct Case {
        const char* name;
        const char* data;
        const char* kind;
        const char* category;
    } cases[] = {
        {"btnFrameClose.imge", "png-bytes", ".png", ".imge"},
        {"Snd_Throw.sound", "wav", ".wav", ".sound"},
        {"按钮_挨牌.imge", "pps", ".pps", ".imge"},
        {"empty.text", "", ".txt", ".txt"},
        {"raw.bin", "r", ".bin", ".bin"},
    };
    for (const Case& c : cases) {
        ResourceEntry* entry = module.ReadEntry(Key(c.name));
        ASSERT_NE(entry, nullptr) << c.name;
        // Built with the entry's own size, so a wrong length fails and the empty entry compares
        // equal to an empty text.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(entry->data), entry->size), c.data) << c.name;
        EXPECT_EQ(entry->typeHash, TypeHash(c.kind)) << c.name;
        EXPECT_EQ(entry->categoryHash, TypeHash(c.category)) << c.name;
    }
}

TEST(PackWriterTest, HeaderCountsAndTheWrittenFileMatchTheReader)
{
    PackWriter writer;
    writer.AddFile("a.png", "AAAA", 4);
    writer.AddFile("b.wav", "BB", 2);
    const std::vector<uint8_t> bytes = writer.Build();
    // 176 bytes before the directory, two entries of 32 bytes and 4 + 2 bytes of data make 246.
    ASSERT_EQ(bytes.size(), 176u + 2 * 32 + 6);
    KwrPackHeader header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    EXPECT_EQ(header.entryCount, 2u);
    EXPECT_EQ(header.directoryLength, 2u);
    EXPECT_EQ(writer.Build(), bytes); // the same input gives the same bytes

    TempFolder folder;
    ASSERT_TRUE(writer.Write(folder.File("out.kwr").c_str()));
    CResourcePack pack(folder.File("out.kwr").c_str());
    ASSERT_TRUE(pack.IsOpen());
    ASSERT_EQ(pack.GetEntryCount(), 2u);
    // Data starts right after the directory: 176 + 2 * 32 = 240.
    EXPECT_EQ(pack.CurrentEntry().offset, 176u + 64);
    char buffer[4];
    ASSERT_EQ(pack.ReadEntry(0, buffer, 4), 1);
    EXPECT_EQ(std::string(buffer, 4), "AAAA");
}

TEST(PackWriterTest, RefusesUnusableInput)
{
    PackWriter writer;
    // A null name, an empty name, a size without data and an overlong name; none may leave an
    // entry behind, as the count below shows.
    EXPECT_FALSE(writer.AddFile(nullptr, "x", 1));
    EXPECT_FALSE(writer.AddEntry("", 0, "x", 1));
    EXPECT_FALSE(writer.AddEntry("x.imge", 0, nullptr, 5));
    EXPECT_FALSE(writer.AddFile((std::string(300, 'n') + ".png").c_str(), "x", 1));
    // Refused before a byte is read: offsets past 4 GiB would wrap.
    EXPECT_FALSE(writer.AddEntry("huge.imge", 0, "x", size_t{UINT32_MAX} - 200));
    EXPECT_EQ(writer.GetEntryCount(), 0u);
    // A pack without entries is still valid and opens.
    const std::vector<uint8_t> empty = writer.Build();
    CMemResourcePack pack(empty.data(), empty.size());
    EXPECT_TRUE(pack.IsOpen());
    EXPECT_EQ(pack.GetEntryCount(), 0u);
}

TEST(PackWriterTest, OutputMatchesTheCommittedSamplePack)
{
    // The sample was written by kwrpack from three files; the layout must not drift.
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ReadAllBytesPosix(std::string(VESK_FIXTURES_DIR) + "/engine/sample.kwr", expected, 1 << 20));
    PackWriter writer;
    writer.AddFile("btnFrameClose.png", "png-stand-in", 12);
    writer.AddFile("Snd_Throw.wav", "RIFF-stand-in", 13);
    writer.AddFile("按钮_挨牌.pps", "pps-stand-in", 12);
    EXPECT_EQ(writer.Build(), expected);
}

} // namespace
