/*
 * Checks how a pack reader opens, walks and reads a pack, with the same cases run against a pack
 * on disk and a pack in memory. MakePackBytes builds a valid pack from ITEMS, a test may spoil
 * some of its bytes, and Open hands the result to the reader that the bool parameter picks. A
 * reader starts on record 0, moves forward with NextEntry and goes back with Reset. Plain tests at
 * the end cover bad constructor arguments and a file that shrinks after it was opened.
 */
#include "engine/image/CResourcePack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/CMemResourcePack.h"
#include "tests/support/PackBytes.h"
#include "tests/support/TempFolder.h"

namespace {

// The tests depend on this order and on these sizes: 7, 8, 2 and 0 bytes, with the two ".png"
// kinds at indices 0 and 2 and an empty entry last.
const std::vector<PackItem> ITEMS = {
    {"btnFrameClose.imge", ".png", "PNGDATA"},
    {"Snd_Throw.sound", ".wav", "RIFF...."},
    {"logo.imge", ".png", "XY"},
    {"readme.text", ".txt", ""},
};

// The same tests run over a pack file and over a pack in memory.
class PackReaderTest : public ::testing::TestWithParam<bool> {
protected:
    // The memory reader is given a pointer into m_bytes, so the bytes are held in the fixture and
    // not in a local. A second call replaces them, so a reader from an earlier call must not be
    // used after it.
    std::unique_ptr<CResourcePack> Open(const std::vector<uint8_t>& bytes)
    {
        m_bytes = bytes;
        if (!GetParam()) return std::make_unique<CMemResourcePack>(m_bytes.data(), m_bytes.size());
        m_folder.Write("pack.kwr", std::string(m_bytes.begin(), m_bytes.end()));
        return std::make_unique<CResourcePack>(m_folder.File("pack.kwr").c_str());
    }

    TempFolder m_folder;
    std::vector<uint8_t> m_bytes;
};

TEST_P(PackReaderTest, VisitsAndReadsEveryEntry)
{
    auto pack = Open(MakePackBytes(ITEMS));
    ASSERT_TRUE(pack->IsOpen());
    ASSERT_EQ(pack->GetEntryCount(), ITEMS.size());
    const NameKey first = MakeNameKey("btnFrameClose.imge");
    EXPECT_EQ(pack->CurrentEntry().hash1, first.rs);
    EXPECT_EQ(pack->CurrentEntry().hash2, first.js);
    EXPECT_EQ(pack->CurrentEntry().hash3, first.h31);
    EXPECT_EQ(pack->CurrentEntry().kind, TypeHash(".png"));
    // The reader already stands on record 0, which is counted here. Kind 0 matches any record, so
    // three steps succeed, the fourth call returns 0, and the total is 4.
    int visited = 1;
    while (pack->NextEntry(0))
        ++visited;
    EXPECT_EQ(visited, 4);
    EXPECT_EQ(pack->GetCurrentIndex(), 3u);

    // Exactly the size fits; one byte less does not.
    char buffer[16] = {};
    EXPECT_EQ(pack->ReadEntry(0, buffer, 7), 1);
    EXPECT_EQ(std::string(buffer, 7), "PNGDATA");
    EXPECT_EQ(pack->ReadEntry(0, buffer, 6), 0);
    // Index 4 is one past the last record, and the 16-byte buffer rules out a refusal for lack of
    // room.
    EXPECT_EQ(pack->ReadEntry(4, buffer, 16), 0);
    // The block comes from new[] and belongs to the caller, who releases it with delete[].
    uint8_t* block = pack->ReadEntryAlloc(2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 2), "XY");
    delete[] block;
    EXPECT_EQ(pack->ReadEntryAlloc(4), nullptr);
}

TEST_P(PackReaderTest, NextEntryOfAKindStopsOnTheLastRecord)
{
    auto pack = Open(MakePackBytes(ITEMS));
    ASSERT_TRUE(pack->IsOpen());
    // The search begins after the current record: from 0 it passes the ".wav" at 1 and stops at 2.
    // The next search finds no other ".png" and returns 0, but leaves the position on record 3,
    // not back on 2.
    EXPECT_EQ(pack->NextEntry(TypeHash(".png")), 1);
    EXPECT_EQ(pack->GetCurrentIndex(), 2u);
    EXPECT_EQ(pack->NextEntry(TypeHash(".png")), 0);
    EXPECT_EQ(pack->GetCurrentIndex(), 3u);
    EXPECT_EQ(pack->NextEntry(0), 0);
    pack->Reset();
    EXPECT_EQ(pack->GetCurrentIndex(), 0u);
}

TEST_P(PackReaderTest, OnlyTheTwoCountsOfTheHeaderMatter)
{
    std::vector<uint8_t> bytes = MakePackBytes(ITEMS);
    // Overwrites the header with a byte pattern except for bytes 100 to 107, the two 32-bit
    // counts. A reader that checked a signature or any other header field would refuse this pack.
    for (size_t i = 0; i < sizeof(KwrPackHeader); ++i)
        if (i < 100 || i >= 108) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    auto pack = Open(bytes);
    ASSERT_TRUE(pack->IsOpen());
    EXPECT_EQ(pack->GetEntryCount(), ITEMS.size());
}

TEST_P(PackReaderTest, CountsBeyondTheDirectoryDoNotExist)
{
    std::vector<uint8_t> bytes = MakePackBytes(ITEMS);
    // The header claims 1000 records where the directory has room for 4, so the reader must take
    // the smaller number instead of trusting the header.
    PackHeader(bytes)->entryCount = 1000;
    auto pack = Open(bytes);
    ASSERT_TRUE(pack->IsOpen());
    EXPECT_EQ(pack->GetEntryCount(), ITEMS.size());

    bytes = MakePackBytes(ITEMS);
    // A count of zero still opens. There is no record to stand on, so CurrentEntry has to answer
    // with an entry of size 0.
    PackHeader(bytes)->entryCount = 0;
    pack = Open(bytes);
    ASSERT_TRUE(pack->IsOpen());
    EXPECT_EQ(pack->GetEntryCount(), 0u);
    EXPECT_EQ(pack->NextEntry(0), 0);
    EXPECT_EQ(pack->CurrentEntry().size, 0u);
}

TEST_P(PackReaderTest, TruncatedOrLyingPacksAreRefused)
{
    // Each case spoils a fresh valid pack in one way. The name goes into the failure message,
    // since all the cases share the same three checks.
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    } cases[] = {
        {"header cut short", [](std::vector<uint8_t>& b) { b.resize(100); }},
        {"directory past the end", [](std::vector<uint8_t>& b) { PackHeader(b)->directoryLength = 5; }},
        {"huge directory", [](std::vector<uint8_t>& b) { PackHeader(b)->directoryLength = 0xFFFFFFFF; }},
        {"data cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"offset past the end", [](std::vector<uint8_t>& b) { PackRecord(b, 1)->offset = 0x7FFFFFF0; }},
        {"size past the end", [](std::vector<uint8_t>& b) { PackRecord(b, 2)->size = 0xFFFFFFFF; }},
        {"offset and size wrap",
         [](std::vector<uint8_t>& b) {
             // In 32 bits 0xFFFFFFFF + 2 wraps round to 1, which looks like an end inside the
             // pack. The bounds check must therefore not rely on a 32-bit sum.
             PackRecord(b, 0)->offset = 0xFFFFFFFF;
             PackRecord(b, 0)->size = 2;
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = MakePackBytes(ITEMS);
        c.spoil(bytes);
        auto pack = Open(bytes);
        EXPECT_FALSE(pack->IsOpen()) << c.what;
        EXPECT_EQ(pack->GetEntryCount(), 0u) << c.what;
        EXPECT_EQ(pack->ReadEntryAlloc(0), nullptr) << c.what;
    }
}

// True selects the file reader in Open and false the memory reader; the lambda turns them into
// readable test name suffixes.
INSTANTIATE_TEST_SUITE_P(FileAndMemory, PackReaderTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(CResourcePackTest, MissingFilesAndNullBlocksGiveClosedReaders)
{
    TempFolder folder;
    CResourcePack missing(folder.File("none.kwr").c_str());
    EXPECT_FALSE(missing.IsOpen());
    CMemResourcePack null(nullptr, 1000);
    EXPECT_FALSE(null.IsOpen());
    CResourcePack noPath(nullptr);
    EXPECT_FALSE(noPath.IsOpen());
    // The path is 305 characters long: the slash, 300 letters and the extension. The reader must
    // end up closed and not overrun a path buffer.
    const std::string tooLong = "/" + std::string(300, 'a') + ".kwr";
    CResourcePack longPath(tooLong.c_str());
    EXPECT_FALSE(longPath.IsOpen());
}

TEST(CResourcePackTest, AFileReadFailsCleanlyWhenThePackShrankSinceItWasIndexed)
{
    TempFolder folder;
    const std::vector<uint8_t> bytes = MakePackBytes(ITEMS);
    folder.Write("pack.kwr", std::string(bytes.begin(), bytes.end()));
    CResourcePack pack(folder.File("pack.kwr").c_str());
    ASSERT_TRUE(pack.IsOpen());
    // The reader indexed the whole file, so its record for entry 0 still looks valid. Only the
    // read itself can notice that 200 bytes are left, and both ways of reading must report it.
    folder.Write("pack.kwr", std::string(bytes.begin(), bytes.begin() + 200));
    char buffer[16];
    EXPECT_EQ(pack.ReadEntry(0, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(pack.ReadEntryAlloc(0), nullptr);
}

} // namespace
