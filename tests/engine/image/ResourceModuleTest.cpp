/*
 * Checks how resource names are derived, how entries reach a module from loose files, folders,
 * packs and buffers, and how their bytes are loaded and handed over. The name tests call free
 * functions directly, while the module tests get a new module and two temporary folders per test
 * from a fixture. An entry is found by the key of its resource name, and ReadEntry loads its
 * bytes. Whoever takes those bytes frees them and nulls the entry's pointer, so that the next read
 * goes back to the file or pack stream, if the entry has one. The fixture also swaps an
 * environment variable, which is state of the whole process, and puts it back after the test.
 */
#include "engine/image/ResourceModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/PackBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WatchedFifo.h"

namespace {

std::string Data(const ResourceEntry* entry)
{
    // The explicit size keeps zero bytes inside the data. A null entry becomes readable text, so a
    // failed lookup shows up as a mismatch instead of a crash.
    return entry ? std::string(reinterpret_cast<const char*>(entry->data), entry->size) : std::string("<null>");
}

class ResourceModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Failure reports go to the dated error log in the program folder.
        const char* old = std::getenv("VESK_PROGRAM_DIR");
        // Kept apart from the value, because a variable that was unset must be unset again
        // afterwards, not set to an empty string.
        m_bHadProgramDir = old != nullptr;
        // Copied at once: the pointer from getenv may no longer hold the old value after the
        // setenv below.
        if (old) m_oldProgramDir = old;
        setenv("VESK_PROGRAM_DIR", m_program.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_bHadProgramDir)
            setenv("VESK_PROGRAM_DIR", m_oldProgramDir.c_str(), 1);
        else
            unsetenv("VESK_PROGRAM_DIR");
    }

    // Takes the entry's bytes as a consumer does.
    std::string Take(NameKey key)
    {
        // Loads the bytes if the entry holds none, so a second Take of the same key shows whether
        // the source can be read again.
        ResourceEntry* entry = m_module.ReadEntry(key);
        if (!entry) return "<null>";
        std::string bytes = Data(entry);
        FreeResourceData(entry->data);
        // Marks the entry as empty. Without this the module would still point at the freed block,
        // and a later read could return it.
        entry->data = nullptr;
        return bytes;
    }

    // Both folders are declared before the module and so are destroyed after it, which means the
    // module never outlives the folders its entries come from.
    TempFolder m_program;
    TempFolder m_files;
    ResourceModule m_module;
    bool m_bHadProgramDir = false;
    std::string m_oldProgramDir;
};

TEST(ResourceNameTest, NamesAreTheFileTitleAndTheSuffixOfTheKind)
{
    // The title keeps its case while the extension is matched without regard to case: "Menu.PNG"
    // gives "Menu.imge" and "menu.png" gives "menu.imge". A given name replaces only the title, so
    // "a\b.png" with "logo" gives "logo.imge". An extension without a kind of its own, such as
    // ".midi", stays as it is.
    struct Case {
        const char* path;
        const char* name;
        const char* resource;
    } cases[] = {
        {"skins\\btnFrameClose.PNG", nullptr, "btnFrameClose.imge"},
        {"Snd_Throw.wav", nullptr, "Snd_Throw.sound"},
        {"Menu.PNG", nullptr, "Menu.imge"},
        {"menu.png", nullptr, "menu.imge"},
        {"icon.midi", nullptr, "icon.midi"},
        {"noext", nullptr, "noext"},
        {"notes.txt", nullptr, "notes.text"},
        {"game.KWI", nullptr, "game.ini"},
        {"a\\b.png", "logo", "logo.imge"},
        {"dir/clip.rmvb", nullptr, "clip.vedio"},
        {"x.sound", nullptr, "x.sound"},
        {"page.aspx", nullptr, "page.http"},
        {"run.lua", nullptr, "run.script"},
        {"按钮_挨牌.pps", nullptr, "按钮_挨牌.imge"},
    };
    for (const Case& c : cases) {
        char out[RESOURCE_NAME_MAX];
        // Asserted rather than expected, since the buffer is uninitialised and must not be
        // compared if the call fails.
        ASSERT_TRUE(MakeResourceName(c.path, c.name, out)) << c.path;
        EXPECT_STREQ(out, c.resource) << c.path;
    }
    char out[RESOURCE_NAME_MAX];
    // The 258 letters and ".imge" would need 263 characters and a terminator. A name that long is
    // refused, not shortened, as two shortened names could end up with the same key.
    EXPECT_FALSE(MakeResourceName((std::string(258, 'n') + ".png").c_str(), nullptr, out));
}

TEST(ResourceNameTest, CategoriesComeFromTheExtensionTable)
{
    // Categories are not the suffixes used in names: ".txt" stays ".txt" here, although
    // "notes.txt" is named "notes.text" above. An unlisted or empty extension comes back as its
    // own hash.
    struct Case {
        const char* extension;
        const char* category;
    } cases[] = {
        {".png", ".imge"},   {".pps", ".imge"},  {".wmf", ".imge"},    {".mid", ".sound"}, {".ogg", ".sound"},
        {".kws", ".script"}, {".flv", ".flash"}, {".mpeg", ".vedio"},  {".cgi", ".http"},  {".midi", ".midi"},
        {".txt", ".txt"},    {".ini", ".ini"},   {".sound", ".sound"}, {"", ""},
    };
    // No module is constructed in this test, so the table is built here before the first lookup.
    BuildExtensionTable();
    for (const Case& c : cases)
        EXPECT_EQ(LookupCategory(TypeHash(c.extension)), TypeHash(c.category)) << c.extension;
}

TEST_F(ResourceModuleTest, LooseFilesAreMeasuredOnFirstReadAndReadAgainAfterATake)
{
    ASSERT_TRUE(m_files.Write("Menu.PNG", "upper"));
    // Differs from the first file only in case, so this needs a file system that tells the two
    // names apart. The keys must differ as well.
    ASSERT_TRUE(m_files.Write("menu.png", "lower!"));
    NameKey upper, lower;
    m_module.AddFile(&upper, m_files.File("Menu.PNG").c_str(), nullptr);
    m_module.AddFile(&lower, m_files.File("menu.png").c_str(), nullptr);
    EXPECT_EQ(upper, MakeNameKey("Menu.imge"));
    EXPECT_EQ(lower, MakeNameKey("menu.imge"));
    EXPECT_EQ(m_module.GetEntryCount(), 2u);

    ResourceEntry* entry = m_module.ReadEntry(upper);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->size, 5u);
    EXPECT_EQ(entry->data[5], 0); // a terminating zero after the bytes
    EXPECT_EQ(entry->sourceKind, RESOURCE_SOURCE_LOOSE);
    EXPECT_EQ(entry->typeHash, TypeHash(".png"));
    EXPECT_EQ(entry->categoryHash, TypeHash(".imge"));
    EXPECT_EQ(m_module.GetEntryData(upper), entry->data);
    // The first Take hands over the block loaded above. The second finds the entry empty and has
    // to read the file again.
    EXPECT_EQ(Take(upper), "upper");
    EXPECT_EQ(Take(upper), "upper");
    EXPECT_EQ(Data(m_module.ReadEntry(lower)), "lower!");
    EXPECT_EQ(m_module.GetOpenStreamCount(), 0u); // loose files are not held open
}

TEST_F(ResourceModuleTest, AFileThatCannotBeOpenedIsNotRegistered)
{
    // Filled beforehand, so that the check below can tell a key the failed call reset from one it
    // left untouched.
    NameKey key{1, 2, 3};
    m_module.AddFile(&key, m_files.File("missing.png").c_str(), nullptr);
    EXPECT_EQ(key, (NameKey{0, 0, 0}));
    EXPECT_EQ(m_module.GetEntryCount(), 0u);
}

TEST_F(ResourceModuleTest, AGivenNameTakesTheSuffixOfThePathsExtension)
{
    ASSERT_TRUE(m_files.Write("b.png", "png"));
    NameKey key;
    m_module.AddFile(&key, m_files.File("b.png").c_str(), "logo");
    EXPECT_EQ(key, MakeNameKey("logo.imge"));
    EXPECT_FALSE(m_module.HasEntry(MakeNameKey("b.imge")));
    // The path is only turned into a resource name: the folder is dropped and "logo.png" becomes
    // "logo.imge". It matches the entry even though the file on disk is b.png.
    m_module.RemoveFile("x\\logo.png");
    EXPECT_FALSE(m_module.HasEntry(key));
}

// A pack that is a FIFO or a folder fails as a pack that cannot be opened, without waiting.
TEST_F(ResourceModuleTest, APackThatIsNoRegularFileIsRefusedAtOnce)
{
    WatchedFifo fifo(m_files.File("pipe.kwr"));
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(m_files.MakeFolder("folder.kwr"));
    EXPECT_EQ(m_module.LoadPack(m_files.File("pipe.kwr").c_str()), 0);
    EXPECT_EQ(m_module.LoadPack(m_files.File("folder.kwr").c_str()), 0);
    NameKey key;
    m_module.AddFile(&key, m_files.File("pipe.kwr").c_str(), nullptr);
    // Holds whether AddFile refused the pipe or registered it, since in neither case are there
    // bytes to return.
    EXPECT_EQ(m_module.ReadEntry(key), nullptr);
    // Checked last so that it covers the pack load, the registration and the read together.
    // Opening a pipe for reading would normally block until a writer appears.
    EXPECT_FALSE(fifo.WasOpened());
}

TEST_F(ResourceModuleTest, LooseFilesReplacePackEntriesButNotTheOtherWayRound)
{
    ASSERT_TRUE(m_files.Write("x.png", "loose"));
    // The packed x.imge has the type ".pps" and the loose one ".png", so the type hash shows which
    // source won, besides the bytes.
    const std::vector<uint8_t> pack = MakePackBytes({{"x.imge", ".pps", "packed"}, {"y.imge", ".pps", "why"}});
    ASSERT_TRUE(m_files.Write("p.kwr", std::string(pack.begin(), pack.end())));

    NameKey key;
    m_module.AddFile(&key, m_files.File("x.png").c_str(), nullptr);
    // The result is 2 although x.imge is already held by the loose file, so it counts the pack's
    // records and not the entries added.
    EXPECT_EQ(m_module.LoadPack(m_files.File("p.kwr").c_str()), 2);
    EXPECT_EQ(Data(m_module.ReadEntry(key)), "loose");
    EXPECT_EQ(m_module.ReadEntry(key)->typeHash, TypeHash(".png"));

    // A second module takes the same two sources in the opposite order.
    ResourceModule other;
    EXPECT_EQ(other.LoadPack(m_files.File("p.kwr").c_str()), 2);
    ResourceEntry* packed = other.ReadEntry(key);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(Data(packed), "packed");
    EXPECT_EQ(packed->sourceKind, RESOURCE_SOURCE_PACK);
    EXPECT_EQ(packed->typeHash, TypeHash(".pps"));
    EXPECT_EQ(packed->data[packed->size], 0);
    // Replaces an entry whose bytes are already loaded, so the pointer in packed is not used from
    // here on.
    other.AddFile(&key, m_files.File("x.png").c_str(), nullptr);
    EXPECT_EQ(Data(other.ReadEntry(key)), "loose");
    // The pack's shared stream stays open for its other entries; taken bytes are read again from it.
    EXPECT_EQ(other.GetOpenStreamCount(), 1u);
    ResourceEntry* y = other.ReadEntry(MakeNameKey("y.imge"));
    ASSERT_NE(y, nullptr);
    FreeResourceData(y->data);
    y->data = nullptr;
    EXPECT_EQ(Data(other.ReadEntry(MakeNameKey("y.imge"))), "why");
    other.Release();
    EXPECT_EQ(other.GetOpenStreamCount(), 0u);
}

TEST_F(ResourceModuleTest, MemoryPacksAreCopiedAndBuffersAreTaken)
{
    std::vector<uint8_t> pack = MakePackBytes({{"a.imge", ".png", "alpha"}, {"a.imge", ".png", "again"}});
    // The block's address and size travel as the two command parameters, and the result is the
    // record count, 2, even though both records share one key.
    EXPECT_EQ(m_module.HandleCommand(LUMADEX_CMD_LOAD_PACK_MEMORY, ToModuleParam(pack.data()), pack.size()), 2);
    std::fill(pack.begin(), pack.end(), 0); // the module keeps no reference to the block
    const NameKey a = MakeNameKey("a.imge");
    EXPECT_EQ(m_module.GetEntryCount(), 1u); // the second record of the same key is skipped
    EXPECT_EQ(Take(a), "alpha");
    EXPECT_EQ(m_module.ReadEntry(a), nullptr); // nothing to read it again from

    // Comes from the resource allocator because AddBuffer takes over the block itself, as the
    // pointer comparison below shows, and the module later frees it.
    uint8_t* block = AllocResourceData(3);
    std::memcpy(block, "buf", 3);
    NameKey key;
    m_module.AddBuffer(&key, "folder\\sound.wav", block, 3);
    EXPECT_EQ(key, MakeNameKey("sound.sound"));
    EXPECT_EQ(m_module.GetEntryData(key), block);
    m_module.RemoveEntry(key); // frees the block
    EXPECT_FALSE(m_module.HasEntry(key));
}

TEST_F(ResourceModuleTest, FoldersAreScannedWithoutSubfolders)
{
    ASSERT_TRUE(m_files.Write("one.png", "1"));
    ASSERT_TRUE(m_files.Write("two.wav", "2"));
    ASSERT_TRUE(m_files.Write("three", "3"));
    ASSERT_TRUE(m_files.MakeFolder("sub"));
    ASSERT_TRUE(m_files.Write("sub/inner.png", "4"));
    // Counts one.png, two.wav and three. The folder sub is neither counted nor entered.
    EXPECT_EQ(m_module.AddFolder(m_files.Path().c_str()), 3);
    EXPECT_TRUE(m_module.HasEntry(MakeNameKey("one.imge")));
    EXPECT_TRUE(m_module.HasEntry(MakeNameKey("two.sound")));
    EXPECT_TRUE(m_module.HasEntry(MakeNameKey("three")));
    EXPECT_FALSE(m_module.HasEntry(MakeNameKey("inner.imge")));
    // A trailing backslash is accepted. The count is 3 again although the names are already
    // registered, so it tells files found, not new entries.
    EXPECT_EQ(m_module.AddFolder((m_files.Path() + "\\").c_str()), 3);
    EXPECT_EQ(m_module.AddFolder(m_files.File("nothing-here").c_str()), 0);
}

TEST_F(ResourceModuleTest, CommandsAndFailedPacks)
{
    ASSERT_TRUE(m_files.Write("c.png", "c"));
    const std::string path = m_files.File("c.png");
    // Adding a file returns 0 even when it works, so success has to be read from HasEntry.
    EXPECT_EQ(m_module.HandleCommand(LUMADEX_CMD_ADD_FILE, ToModuleParam(path.c_str()), 0), 0);
    EXPECT_TRUE(m_module.HasEntry(MakeNameKey("c.imge")));
    // Must run before the packs below are written into the same folder, or they would be counted
    // too.
    EXPECT_EQ(m_module.HandleCommand(LUMADEX_CMD_ADD_FOLDER, ToModuleParam(m_files.Path().c_str()), 0), 1);
    EXPECT_EQ(m_module.HandleCommand(1099, 0, 0), LUMADEX_RETURN_OK);
    EXPECT_EQ(m_module.GetID(), LUMADEX_MODULE_RESOURCE);
    EXPECT_STREQ(m_module.GetName(), "ResourceModule");
    EXPECT_TRUE(m_module.Init());

    const std::string missing = m_files.File("none.kwr");
    EXPECT_EQ(m_module.HandleCommand(LUMADEX_CMD_LOAD_PACK, ToModuleParam(missing.c_str()), 0), 0);
    std::vector<uint8_t> lying = MakePackBytes({{"z.imge", ".png", "zz"}});
    // The record now claims 1000 bytes for an entry of two. Loading must refuse it from disk and
    // from memory alike.
    PackRecord(lying, 0)->size = 1000;
    ASSERT_TRUE(m_files.Write("lying.kwr", std::string(lying.begin(), lying.end())));
    EXPECT_EQ(m_module.LoadPack(m_files.File("lying.kwr").c_str()), 0);
    EXPECT_EQ(m_module.LoadPackMemory(lying.data(), lying.size()), 0);
    EXPECT_EQ(m_module.LoadPackMemory(lying.data(), 50), 0);
    EXPECT_EQ(m_module.LoadPackMemory(nullptr, 0), 0);
    // Only c.png is left, so the refused packs added no entries, and the next check shows that
    // they left no stream open either.
    EXPECT_EQ(m_module.GetEntryCount(), 1u);
    EXPECT_EQ(m_module.GetOpenStreamCount(), 0u);
}

TEST_F(ResourceModuleTest, APackMadeByTheToolIsReadFromDisk)
{
    const std::string path = std::string(VESK_FIXTURES_DIR) + "/engine/sample.kwr";
    ASSERT_EQ(m_module.LoadPack(path.c_str()), 3);
    EXPECT_EQ(Data(m_module.ReadEntry(MakeNameKey("btnFrameClose.imge"))), "png-stand-in");
    EXPECT_EQ(Data(m_module.ReadEntry(MakeNameKey("Snd_Throw.sound"))), "RIFF-stand-in");
    ResourceEntry* chinese = m_module.ReadEntry(MakeNameKey("按钮_挨牌.imge"));
    // Comes before the null check because Data copes with null; only the type hash below needs a
    // real entry.
    EXPECT_EQ(Data(chinese), "pps-stand-in");
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(chinese->typeHash, TypeHash(".pps"));
}

TEST_F(ResourceModuleTest, ChineseFileNamesInAFolderAreKeyedByTheirGbkNames)
{
    // On disk the name is UTF-8; the resource name is its GBK spelling, as the game writes it.
    const std::string utf8Name = reinterpret_cast<const char*>(u8"牌背面71x96.png");
    ASSERT_TRUE(m_files.Write(utf8Name, "back"));
    EXPECT_EQ(m_module.AddFolder(m_files.Path().c_str()), 1);
    // Has no u8 prefix, unlike the name on disk, so its bytes follow the compiler's execution
    // character set. That must be GBK for the key to match.
    EXPECT_EQ(Data(m_module.ReadEntry(MakeNameKey("牌背面71x96.imge"))), "back");
}

} // namespace

TEST_F(ResourceModuleTest, MemoryPackEntriesCoveringTheSameBytesAreNotCopiedOverAndOver)
{
    // Every directory record covers the whole pack under a name of its own: copied each, 256 KiB would take
    // 64 MiB here (and 2 GiB with the pack's largest directory).
    std::vector<PackItem> items;
    for (int i = 0; i < 256; ++i)
        items.push_back({"r" + std::to_string(i) + ".imge", ".png", std::string(1024, char('a' + i % 26))});
    std::vector<uint8_t> pack = MakePackBytes(items);
    for (size_t i = 0; i < items.size(); ++i) {
        // With offset 0 and the pack's full size, each record spans the header, the directory and
        // all the data.
        PackRecord(pack, i)->offset = 0;
        PackRecord(pack, i)->size = static_cast<uint32_t>(pack.size());
    }
    EXPECT_EQ(m_module.LoadPackMemory(pack.data(), pack.size()), 256);
    // Only r0 is kept, as it alone is already as large as the pack. The load still returned 256,
    // so callers can't take that result as the number of entries held.
    EXPECT_EQ(m_module.GetEntryCount(), 1u);
    EXPECT_EQ(Data(m_module.ReadEntry(MakeNameKey("r0.imge"))).size(), pack.size());

    // A pack whose entries lie side by side loads whole, its entries' sizes adding up to nearly all of it.
    ResourceModule fresh;
    // Built anew from the items, because the records in the first pack were overwritten.
    std::vector<uint8_t> plain = MakePackBytes(items);
    EXPECT_EQ(fresh.LoadPackMemory(plain.data(), plain.size()), 256);
    EXPECT_EQ(fresh.GetEntryCount(), 256u);
    // The last entry is the one lost first if the size limit were too tight. Its fill is 255 % 26
    // = 21, the letter 'v'.
    EXPECT_EQ(Data(fresh.ReadEntry(MakeNameKey("r255.imge"))), std::string(1024, char('a' + 255 % 26)));
}
