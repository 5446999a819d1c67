#include "platform/base/FileStamp.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Literals are GBK through the exec charset; u8 literals give the file system's UTF-8.
std::string Utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

class PathTest : public ::testing::Test {
protected:
    static constexpr const char* kFolderSettings[] = {"VESK_PROGRAM_DIR", "VESK_SYSTEM_DIR", "VESK_PLATFORM_DIR"};
    std::vector<std::pair<std::string, std::string>> m_savedFolders;

    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vesk-path-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_root = tmpl;
        ASSERT_TRUE(ToWindowsPath(m_root.string(), m_strRootWin));
        // Each test starts from the built-in defaults and gives back the folders it found.
        for (const char* name : kFolderSettings) {
            if (const char* old = std::getenv(name)) m_savedFolders.emplace_back(name, old);
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const char* name : kFolderSettings)
            unsetenv(name);
        for (const auto& [name, value] : m_savedFolders)
            setenv(name.c_str(), value.c_str(), 1);
        if (m_bXdgSet) {
            if (m_strOldXdg.has_value())
                setenv("XDG_DATA_HOME", m_strOldXdg->c_str(), 1);
            else
                unsetenv("XDG_DATA_HOME");
        }
        fs::remove_all(m_root);
    }
    void SetXdg(const fs::path& path)
    {
        if (const char* old = std::getenv("XDG_DATA_HOME")) m_strOldXdg = old;
        m_bXdgSet = true;
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    void Touch(const fs::path& relative)
    {
        fs::create_directories((m_root / relative).parent_path());
        std::ofstream(m_root / relative) << "x";
    }

    fs::path m_root;
    std::string m_strRootWin;
    std::optional<std::string> m_strOldXdg;
    bool m_bXdgSet = false;
};

TEST_F(PathTest, MapsWindowsFormsToPosix)
{
    struct Case {
        std::string windows;
        std::string posix;
    } cases[] = {
        {"skins\\frame.kwr", "skins/frame.kwr"},
        {"\\opt\\vesk\\Vesk.ini", "/opt/vesk/Vesk.ini"},
        {"replays/a\\b.zrrep", "replays/a/b.zrrep"},
        {"skins\\聊天框资源包.kwr", Utf8(u8"skins/聊天框资源包.kwr")},
        // 0x8A 0x5C is one character; its trail byte is not a separator.
        {"users\\\x8a\x5c.dat", Utf8(u8"users/奬.dat")},
        {"\x8a\x5c\\\x8a\x5c", Utf8(u8"奬/奬")},
        {"", ""},
        // The path ends at its first NUL, a double-byte character's trail never being one.
        {std::string("a\\b\0\\c", 6), "a/b"},
        {std::string("\x8a\x5c\0\x8a\x5c", 5), Utf8(u8"奬")},
        {std::string("\0\\x", 3), ""},
    };
    for (const Case& c : cases) {
        std::string posix;
        EXPECT_TRUE(MapPath(c.windows, posix)) << c.windows;
        EXPECT_EQ(posix, c.posix) << c.windows;
    }
    std::string posix;
    EXPECT_FALSE(MapPath("bad\xff\xff", posix)) << "not GBK";
    EXPECT_FALSE(MapPath("cut\x8a", posix)) << "a lead byte without its trail";
    EXPECT_FALSE(MapPath(std::string("cut\x8a\0\x5c", 6), posix)) << "a lead byte whose trail is the end";
}

TEST_F(PathTest, ResolvesComponentsWithoutRegardToCase)
{
    Touch("Skins/Frame.KWR");
    fs::create_directories(m_root / "Skins/sub");
    Touch(Utf8(u8"用户/奬.dat"));
    fs::create_directories(m_root / "replays");
    const std::string root = m_root.string();
    struct Case {
        std::string windows;
        std::string posix;
    } cases[] = {
        {"\\Skins\\Frame.KWR", "/Skins/Frame.KWR"},
        {"\\skins\\frame.kwr", "/Skins/Frame.KWR"},
        {"\\SKINS\\new.kwr", "/Skins/new.kwr"},          // a new file in an existing folder
        {"\\Replays\\x\\y.zrrep", "/replays/x/y.zrrep"}, // from the first missing component on, as mapped
        {"\\用户\\\x8a\x5c.DAT", Utf8(u8"/用户/奬.dat")},
        {"\\missing\\Skins", "/missing/Skins"},
        {"\\skins\\", "/Skins/"},
        {"\\skins\\\\frame.kwr", "/Skins/Frame.KWR"},
        {"\\Skins\\SUB\\deeper\\f.ini", "/Skins/sub/deeper/f.ini"}, // under a folder that exists as named
        {"\\Skins\\sub\\..\\FRAME.kwr", "/Skins/sub/../Frame.KWR"},
    };
    for (const Case& c : cases) {
        std::string posix;
        EXPECT_TRUE(ResolvePath(m_strRootWin + c.windows, posix)) << c.windows;
        EXPECT_EQ(posix, root + c.posix) << c.windows;
    }
}

TEST_F(PathTest, ALookupWithoutRegardToCaseFollowsTheFolderAsItChanges)
{
    // The folders' listings are kept between lookups (as if settled long since): each change to a folder's
    // entries is seen by the next lookup.
    FileStamp::SetClockAheadForTesting(10 * FileStamp::STAMP_SETTLE_NS);
    struct Restore {
        ~Restore() { FileStamp::SetClockAheadForTesting(0); }
    } restore;
    fs::create_directories(m_root / "Skins");
    const auto resolved = [this](const std::string& windows) {
        std::string posix;
        EXPECT_TRUE(ResolvePath(m_strRootWin + windows, posix)) << windows;
        return posix.substr(m_root.string().size());
    };
    EXPECT_EQ(resolved("\\skins\\skin.ini"), "/Skins/skin.ini") << "nothing of that name yet";
    Touch("Skins/SKIN.INI");
    EXPECT_EQ(resolved("\\skins\\skin.ini"), "/Skins/SKIN.INI") << "added";
    Touch("Skins/Skin.ini");
    EXPECT_EQ(resolved("\\skins\\skin.ini"), "/Skins/SKIN.INI") << "the first in byte order of the two";
    fs::remove(m_root / "Skins/SKIN.INI");
    EXPECT_EQ(resolved("\\skins\\skin.ini"), "/Skins/Skin.ini") << "removed";
    fs::rename(m_root / "Skins/Skin.ini", m_root / "Skins/sKin.ini");
    EXPECT_EQ(resolved("\\skins\\SKIN.ini"), "/Skins/sKin.ini") << "renamed";
    EXPECT_EQ(resolved("\\SKINS\\SKIN.ini"), "/Skins/sKin.ini") << "the folder's own name looked up too";
    // Another folder in the place of the first.
    fs::rename(m_root / "Skins", m_root / "old");
    fs::create_directories(m_root / "Skins");
    Touch("Skins/skin.INI");
    EXPECT_EQ(resolved("\\skins\\skin.ini"), "/Skins/skin.INI") << "replaced";
    fs::remove_all(m_root / "Skins");
    EXPECT_EQ(resolved("\\skins\\skin.ini"), "/skins/skin.ini") << "gone, the names as mapped";
}

TEST_F(PathTest, AMissingPathIsFoundOnceItIsMade)
{
    // A path found missing is kept with the stamp of the deepest folder on its way that exists (as if settled long
    // since): whatever is made on the way to it is seen by the next lookup, in any case of its names.
    FileStamp::SetClockAheadForTesting(10 * FileStamp::STAMP_SETTLE_NS);
    struct Restore {
        ~Restore() { FileStamp::SetClockAheadForTesting(0); }
    } restore;
    const auto resolved = [this](const std::string& windows, bool expectMissing) {
        std::string posix;
        bool missing = !expectMissing;
        EXPECT_TRUE(ResolvePath(m_strRootWin + windows, posix, &missing)) << windows;
        EXPECT_EQ(missing, expectMissing) << windows;
        return posix.substr(m_root.string().size());
    };
    struct Step {
        const char* made; // made before the lookups, relative to the root; a name ending in '/' is a folder
        const char* windows;
        const char* posix;
        bool missing;
    } steps[] = {
        {nullptr, "\\Share\\Image\\0\\32x32.png", "/Share/Image/0/32x32.png", true},
        {nullptr, "\\share\\image\\0\\32x32.png", "/share/image/0/32x32.png", true},
        {"SHARE/", "\\Share\\Image\\0\\32x32.png", "/SHARE/Image/0/32x32.png", true},
        {"SHARE/image/0/", "\\Share\\Image\\0\\32x32.png", "/SHARE/image/0/32x32.png", true},
        {"SHARE/image/0/32X32.PNG", "\\Share\\Image\\0\\32x32.png", "/SHARE/image/0/32X32.PNG", false},
        {"SHARE/image/0/32X32.PNG", "\\share\\image\\0\\32x32.png", "/SHARE/image/0/32X32.PNG", false},
        {nullptr, "\\Share\\x.ini", "/SHARE/x.ini", true},
        {"Share/", "\\Share\\x.ini", "/Share/x.ini", true},
        {"Share/x.ini", "\\Share\\x.ini", "/Share/x.ini", false},
    };
    // The file system's times come from a coarse clock: each change waits for its next tick, so that the folder it
    // changes cannot keep the stamp taken before it.
    const auto nextTick = [] { Sleep(20); };
    for (const Step& step : steps) {
        if (step.made) {
            nextTick();
            const std::string made = step.made;
            if (made.back() == '/')
                fs::create_directories(m_root / made);
            else
                Touch(made);
        }
        // Twice: the second lookup is the one a kept answer would serve.
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(resolved(step.windows, step.missing), step.posix) << step.windows << " pass " << pass;
    }
    nextTick();
    fs::remove_all(m_root / "SHARE");
    fs::remove_all(m_root / "Share");
    EXPECT_EQ(resolved("\\Share\\x.ini", true), "/Share/x.ini") << "removed again";
    nextTick();
    fs::create_directories(m_root / "Share");
    Touch("Share/x.ini");
    EXPECT_EQ(resolved("\\Share\\x.ini", false), "/Share/x.ini") << "made again";
}

TEST_F(PathTest, ModuleFileNameIsTheProgramFolderInWindowsForm)
{
    fs::create_directories(m_root / Utf8(u8"程序"));
    setenv("VESK_PROGRAM_DIR", (m_root / Utf8(u8"程序")).c_str(), 1);
    char path[MAX_PATH];
    DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    std::string text(path, n);
    size_t cut = text.rfind('\\');
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(text.substr(0, cut + 1), m_strRootWin + "\\程序\\");
    EXPECT_EQ(GetProgramFolder(), m_strRootWin + "\\程序\\");
    EXPECT_EQ(text.substr(cut + 1), "platform_tests");

    char small[6];
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small), text.substr(0, 5));
    // A buffer of exactly the path's length has no room for the NUL: the path is cut inside it.
    std::vector<char> exact(n + 1, '#');
    EXPECT_EQ(GetModuleFileName(nullptr, exact.data(), n), n);
    EXPECT_EQ(exact[n - 1], '\0');
    EXPECT_EQ(exact[n], '#');
    EXPECT_EQ(std::string(exact.data()), text.substr(0, n - 1));
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(1), path, sizeof path), 0u);
}

TEST_F(PathTest, FoldersAreSettingsCreatedOnDemand)
{
    setenv("VESK_SYSTEM_DIR", (m_root / "sys").c_str(), 1);
    char folder[MAX_PATH];
    UINT n = GetSystemDirectory(folder, sizeof folder);
    EXPECT_EQ(std::string(folder, n), m_strRootWin + "\\sys");
    EXPECT_TRUE(fs::is_directory(m_root / "sys"));
    EXPECT_EQ(GetSystemDirectory(folder, n), n + 1) << "too small: the size needed with the NUL";

    unsetenv("VESK_SYSTEM_DIR");
    SetXdg(m_root / "xdg");
    EXPECT_EQ(GetSystemFolderPosix(), (m_root / "xdg/vesk/system/").string());
    EXPECT_EQ(GetPlatformFolder(), m_strRootWin + "\\xdg\\vesk\\platform\\");
    EXPECT_TRUE(fs::is_directory(m_root / "xdg/vesk/platform"));
    setenv("VESK_PLATFORM_DIR", (m_root / "hall").c_str(), 1);
    EXPECT_EQ(GetPlatformFolderPosix(), (m_root / "hall/").string());
}

TEST_F(PathTest, WindowsFormRoundTrips)
{
    std::string windows, posix;
    ASSERT_TRUE(ToWindowsPath(Utf8(u8"/a/奬/聊天.kwr"), windows));
    EXPECT_EQ(windows, "\\a\\\x8a\x5c\\聊天.kwr");
    ASSERT_TRUE(MapPath(windows, posix));
    EXPECT_EQ(posix, Utf8(u8"/a/奬/聊天.kwr"));
    EXPECT_FALSE(ToWindowsPath(Utf8(u8"/a/\U0001F600"), windows)) << "no GBK form";
}

} // namespace
