/*
 * Runs the Windows-style file calls against a temporary folder on the real disk. Put and Get reach
 * the files by POSIX path and plain streams, while the calls under test get the same places as
 * Windows paths from W, so each side checks the other. Names are given in GBK and found without
 * regard to case, though the disk holds them in UTF-8. The tests cover creating and deleting,
 * whole-file writing and limited reading, the refusal of whatever is not a regular file, and
 * wildcard searches.
 */
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "tests/support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Names passed to std::filesystem here must be UTF-8, unlike the GBK literals given to the
// Windows-style calls.
std::string Utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

// Each test gets a folder of its own that is removed afterwards, so tests may leave files behind
// and never see one another's.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's, so they must end the string and the
        // string must be writable.
        std::string tmpl = (fs::temp_directory_path() / "vesk-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_root = tmpl;
        // The added slash becomes the trailing backslash that W relies on, as it only joins two
        // strings.
        ASSERT_TRUE(ToWindowsPath(m_root.string() + "/", m_strWin));
    }
    void TearDown() override { fs::remove_all(m_root); }
    void Put(const std::string& relative, const std::string& bytes)
    {
        fs::create_directories((m_root / relative).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the bytes are
        // written out before the next call looks at the file.
        std::ofstream(m_root / relative, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& relative)
    {
        std::ifstream in(m_root / relative, std::ios::binary);
        // A missing file reads as an empty string, just like an empty one.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string W(const std::string& windowsRelative) { return m_strWin + windowsRelative; }

    fs::path m_root;
    std::string m_strWin; // the folder in Windows form, with its trailing backslash
};

TEST_F(FileTest, AttributesCreateAndDelete)
{
    Put("Skins/Frame.kwr", "x");
    EXPECT_EQ(GetFileAttributes(W("skins").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes(W("skins\\FRAME.KWR").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributes(W("skins\\none.kwr").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributes(""), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributes(nullptr), INVALID_FILE_ATTRIBUTES);

    EXPECT_TRUE(CreateDirectory(W("临时").c_str(), nullptr));
    // Checks that the GBK name arrived on disk in UTF-8.
    EXPECT_TRUE(fs::is_directory(m_root / Utf8(u8"临时")));
    EXPECT_FALSE(CreateDirectory(W("临时").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last folder of a path is created; "a" does not exist, so the error names the path.
    EXPECT_FALSE(CreateDirectory(W("a\\b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The parent is spelled differently from the disk, and the new folder must land in the
    // existing one.
    EXPECT_TRUE(CreateDirectory(W("SKINS\\sub").c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(m_root / "Skins/sub"));

    EXPECT_FALSE(DeleteFile(W("skins\\sub").c_str())) << "never a folder";
    EXPECT_TRUE(DeleteFile(W("skins\\frame.kwr").c_str()));
    EXPECT_FALSE(fs::exists(m_root / "Skins/Frame.kwr"));
    EXPECT_FALSE(DeleteFile(W("skins\\frame.kwr").c_str()));
}

TEST_F(FileTest, WholeFileWriteReplacesAtomicallyAndReadHonoursTheLimit)
{
    // The length is given because the text contains a NUL. The line end and the FF byte would
    // reveal a translation on the way to disk.
    const std::string bytes("a\0b\r\n\xff", 6);
    EXPECT_FALSE(WriteAllBytes(W("replays\\x.zrrep").c_str(), bytes.data(), bytes.size())) << "folder missing";
    fs::create_directories(m_root / "replays");
    ASSERT_TRUE(WriteAllBytes(W("Replays\\x.zrrep").c_str(), bytes.data(), bytes.size()));
    EXPECT_EQ(Get("replays/x.zrrep"), bytes);

    // Sets a particular mode so that the check below can tell whether replacing the file keeps its
    // permissions.
    chmod((m_root / "replays/x.zrrep").c_str(), 0640);
    ASSERT_TRUE(WriteAllBytes(W("replays\\X.ZRREP").c_str(), "new", 3)) << "replaces the existing name";
    EXPECT_EQ(Get("replays/x.zrrep"), "new");
    EXPECT_EQ(fs::status(m_root / "replays/x.zrrep").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A single entry also rules out a second file under the upper-case name.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "replays"), fs::directory_iterator{}), 1)
        << "no temporary file left behind";

    // Filled beforehand to show that reading replaces the content and does not append to it.
    std::vector<uint8_t> out{1, 2};
    EXPECT_TRUE(ReadAllBytes(W("replays\\x.zrrep").c_str(), out, 3));
    EXPECT_EQ(std::string(out.begin(), out.end()), "new");
    // The limit is inclusive: 3 bytes pass with 3 and fail with 2. On failure the vector is
    // emptied, not filled with a part.
    EXPECT_FALSE(ReadAllBytes(W("replays\\x.zrrep").c_str(), out, 2));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ReadAllBytes(W("replays").c_str(), out, 100)) << "a folder is not a file";
    EXPECT_FALSE(ReadAllBytes(W("none").c_str(), out, 100));
    ASSERT_TRUE(WriteAllBytes(W("empty").c_str(), nullptr, 0));
    EXPECT_TRUE(ReadAllBytes(W("empty").c_str(), out, 0));
    EXPECT_TRUE(out.empty());
}

// A FIFO, a folder or a device given to any reader of the layer: refused at once, nothing opened that could wait.
TEST_F(FileTest, NoReaderWaitsOnWhatIsNoRegularFile)
{
    // Opening a FIFO for reading normally waits for a writer, so a reader that opened first and
    // checked the type later would hang here.
    WatchedFifo fifo((m_root / "pipe").string());
    ASSERT_TRUE(fifo.Made());
    fs::create_directories(m_root / "folder");
    // Gives calls of different shape one yes-or-no form; each takes whichever form of the path it
    // needs.
    struct Reader {
        const char* name;
        std::function<bool(const std::string& posix, const std::string& windows)> read; // true: read something
    };
    const Reader readers[] = {
        {"ReadAllBytesPosix",
         [](const std::string& p, const std::string&) {
             std::vector<uint8_t> out;
             const bool ok = ReadAllBytesPosix(p, out, 1 << 20);
             EXPECT_TRUE(ok || GetLastError() == static_cast<DWORD>(ERROR_BAD_FILE_TYPE)) << p;
             return ok;
         }},
        {"ReadAllBytes",
         [](const std::string&, const std::string& w) {
             std::vector<uint8_t> out;
             return ReadAllBytes(w.c_str(), out, 1 << 20) != FALSE;
         }},
        {"FileOpen rb", [](const std::string&, const std::string& w) { return FileOpen(w.c_str(), "rb") != nullptr; }},
        {"FileOpen r+b",
         [](const std::string&, const std::string& w) { return FileOpen(w.c_str(), "r+b") != nullptr; }},
        {"FileOpen ab", [](const std::string&, const std::string& w) { return FileOpen(w.c_str(), "ab") != nullptr; }},
        {"profile",
         [](const std::string&, const std::string& w) {
             char out[16] = {};
             // The default coming back means nothing was read from the path.
             GetPrivateProfileString("s", "k", "none", out, sizeof out, w.c_str());
             return std::string(out) != "none";
         }},
        {"registry",
         [](const std::string& p, const std::string&) {
             // Makes the target serve as the registry's file for this one call; the variable is
             // removed again so that later tests are not affected.
             setenv("VESK_REGISTRY_FILE", p.c_str(), 1);
             HKEY key = nullptr;
             const bool ok = RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key) == ERROR_SUCCESS;
             if (key) RegCloseKey(key);
             unsetenv("VESK_REGISTRY_FILE");
             return ok;
         }},
    };
    std::string fifoWin, folderWin, zeroWin;
    ASSERT_TRUE(ToWindowsPath(fifo.Path(), fifoWin));
    ASSERT_TRUE(ToWindowsPath((m_root / "folder").string(), folderWin));
    ASSERT_TRUE(ToWindowsPath("/dev/zero", zeroWin));
    const std::pair<std::string, std::string> targets[] = {
        {fifo.Path(), fifoWin}, {(m_root / "folder").string(), folderWin}, {"/dev/zero", zeroWin}};
    // Seven readers against three targets; the message names the pair that failed.
    for (const Reader& r : readers)
        for (const auto& [posix, windows] : targets)
            EXPECT_FALSE(r.read(posix, windows)) << r.name << " read " << posix;
    // A refusal alone does not show whether the pipe was opened and closed again, so the watcher
    // is asked.
    EXPECT_FALSE(fifo.WasOpened());
    // A regular file still reads, and one over the bound is refused from its size, the size told.
    Put("big", std::string(100, 'x'));
    std::vector<uint8_t> out;
    uint64_t size = 0;
    // One byte under the file's size: refused, but the size is still returned, so a caller can
    // report it.
    EXPECT_FALSE(ReadAllBytesPosix((m_root / "big").string(), out, 99, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(size, 100u);
    EXPECT_TRUE(ReadAllBytesPosix((m_root / "big").string(), out, 100, &size));
    EXPECT_EQ(out.size(), 100u);
}

TEST_F(FileTest, FileOpenWritesLinesUnchangedUnderAGbkName)
{
    FILE* file = FileOpen(W("Game日志.log").c_str(), "at");
    ASSERT_NE(file, nullptr);
    std::fputs("line\r\n", file);
    std::fclose(file);
    // The other spelling must append to the same file; a second file would leave only "line" in
    // the one read below.
    file = FileOpen(W("GAME日志.LOG").c_str(), "a+");
    ASSERT_NE(file, nullptr);
    std::fputs("two\r\n", file);
    std::fclose(file);
    EXPECT_EQ(Get(Utf8(u8"Game日志.log")), "line\r\ntwo\r\n");
    EXPECT_EQ(FileOpen(W("none.bin").c_str(), "rb"), nullptr);
    EXPECT_EQ(FileOpen(nullptr, "rb"), nullptr);
}

TEST_F(FileTest, FindFirstFileMatchesWildcardsWithoutCase)
{
    Put("res/a.kwr", "1");
    Put("res/B.KWR", "22");
    Put("res/c.txt", "333");
    Put(Utf8(u8"res/聊天.kwr"), "4444");
    fs::create_directories(m_root / "res/sub");
    // Collects into a set because the order of directory entries is not fixed.
    auto names = [&](const std::string& pattern) {
        std::set<std::string> found;
        WIN32_FIND_DATA data;
        HANDLE find = FindFirstFile(W(pattern).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return found;
        // FindFirstFile has already filled in the first match, so it is stored before the next one
        // is fetched.
        do {
            found.insert(data.cFileName);
        } while (FindNextFile(find, &data));
        EXPECT_TRUE(FindClose(find));
        return found;
    };
    using Names = std::set<std::string>;
    EXPECT_EQ(names("RES\\*.kwr"), (Names{"a.kwr", "B.KWR", "聊天.kwr"}));
    // "*.*" matches names without a dot too, such as "sub", and the entries "." and ".." do not
    // appear.
    EXPECT_EQ(names("res\\*.*"), (Names{"a.kwr", "B.KWR", "c.txt", "聊天.kwr", "sub"}));
    EXPECT_EQ(names("res\\?.kwr"), (Names{"a.kwr", "B.KWR"}));
    EXPECT_EQ(names("res\\??.kwr"), (Names{"聊天.kwr"})) << "'?' is one character, double-byte ones too";
    // The name comes back as the disk spells it, not as the pattern does.
    EXPECT_EQ(names("res\\b.kwr"), (Names{"B.KWR"}));
    // 聋 and 联 share 聊's lead byte: a double-byte prefix matches only with both its bytes.
    Put(Utf8(u8"res/聋.kwr"), "5");
    Put(Utf8(u8"res/联.kwr"), "6");
    EXPECT_EQ(names("res\\聊*"), (Names{"聊天.kwr"}));
    EXPECT_EQ(names("res\\聋*"), (Names{"聋.kwr"}));
    EXPECT_TRUE(names("res\\*.bmp").empty());
    EXPECT_TRUE(names("none\\*.*").empty());

    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(W("res\\SUB").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    // A pattern without wildcards finds one entry, and the end of the search has an error code of
    // its own, which tells it apart from a real failure.
    EXPECT_FALSE(FindNextFile(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);
    find = FindFirstFile(W("res\\c.txt").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 3u);
    FindClose(find);
    EXPECT_FALSE(FindClose(find)) << "a closed handle is no longer known";
}

} // namespace
