/*
 * Checks reading and writing of INI profiles through the Windows-style calls, against a real file
 * in a temporary folder made for each test. The base fixture puts and gets that file's raw bytes
 * by its host path, while the calls under test get the Windows path of the same file. Its tests
 * cover parsing, truncation and what a write leaves behind. The derived fixture is for content
 * kept between reads: it moves the clock FileStamp judges by, changes the file behind the calls
 * and expects the new content. That clock shift is shared by the whole process, so teardown has to
 * undo it.
 */
#include "platform/base/FileStamp.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in the buffer it is given, so the template has to
        // be a writable string, and m_root is taken from it only after the call.
        std::string tmpl = (fs::temp_directory_path() / "vesk-profile-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_root = tmpl;
        ASSERT_TRUE(ToWindowsPath(m_root.string() + "/Vesk.ini", m_strIni));
    }
    void TearDown() override { fs::remove_all(m_root); }
    // Replaces the whole file. The stream is a temporary, closed and flushed at the end of the
    // statement, so a profile call on the next line sees all the bytes. Binary mode keeps CR and
    // NUL bytes as given.
    void Put(const std::string& text) { std::ofstream(m_root / "Vesk.ini", std::ios::binary) << text; }
    std::string Get()
    {
        std::ifstream in(m_root / "Vesk.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Each read also checks that the returned count is the text's length without its NUL. The size
    // passed on must not exceed the 64 bytes of the local buffer; smaller sizes test truncation.
    std::string Read(const char* section, const char* key, const char* def = "<none>", DWORD size = 64)
    {
        char out[64];
        DWORD n = GetPrivateProfileString(section, key, def, out, size, m_strIni.c_str());
        EXPECT_EQ(n, std::string(out).size());
        return out;
    }
    INT ReadInt(const char* section, const char* key, INT def)
    {
        // The call's result is unsigned, so the cast is what lets a stored -12 compare equal to
        // -12.
        return static_cast<INT>(GetPrivateProfileInt(section, key, def, m_strIni.c_str()));
    }

    fs::path m_root;
    // The Windows form of m_root's Vesk.ini, which is what the profile calls take. It is set once
    // in SetUp and holds whether or not the file exists yet.
    std::string m_strIni;
};

// Spacing, quotes, a blank line and a commented-out key are all deliberate, as the write test
// compares the file byte for byte. The last two section names are double-byte characters whose
// second bytes, 0x41 and 0x5d, are also the ASCII codes of 'A' and ']'.
const char* const SAMPLE = "; settings\r\n"
                           "[GameSet]\r\n"
                           "SoundEffect = 1\r\n"
                           "Music=  -12abc\r\n"
                           "Name = \"  quoted  \"\r\n"
                           "Empty =\r\n"
                           "Word=abc\r\n"
                           "Big=99999999999\r\n"
                           "\r\n"
                           "[PROXY]\r\n"
                           "  Host =  example.org  \r\n"
                           ";Port=1\r\n"
                           "[\x81\x41]\r\n"
                           "k=double-byte section\r\n"
                           "[\x81\x5d]\r\n"
                           "k=trail byte ']'\r\n";

TEST_F(ProfileTest, ReadsWithWindowsSemantics)
{
    Put(SAMPLE);
    EXPECT_EQ(ReadInt("gameset", "SOUNDEFFECT", 5), 1);
    EXPECT_EQ(ReadInt("GAMESET", "music", 0), -12) << "sign and digits up to the first other character";
    EXPECT_EQ(ReadInt("GameSet", "Word", 7), 0) << "present but not a number";
    // An empty value gives the default 7, unlike the non-numeric "abc" above, which gives 0.
    EXPECT_EQ(ReadInt("GameSet", "Empty", 7), 7);
    // 99999999999 does not fit an INT and is held at the largest one instead of wrapping.
    EXPECT_EQ(ReadInt("GameSet", "Big", 0), INT_MAX);
    EXPECT_EQ(ReadInt("GameSet", "Missing", 20), 20);
    EXPECT_EQ(ReadInt("throwwait", "-1", 20), 20);

    EXPECT_EQ(Read("proxy", "host"), "example.org");
    // One pair of enclosing quotes is dropped and the blanks inside them stay, whereas the
    // unquoted Host above loses its blanks on both sides.
    EXPECT_EQ(Read("GameSet", "Name"), "  quoted  ");
    EXPECT_EQ(Read("GameSet", "Empty"), "");
    EXPECT_EQ(Read("PROXY", "Port", ""), "") << "a comment is not an entry";
    EXPECT_EQ(Read("PROXY", "SoundEffect"), "<none>") << "keys belong to their section";
    EXPECT_EQ(Read("PROXY", "Missing", nullptr), "");
    EXPECT_EQ(Read("\x81\x41", "k"), "double-byte section");
    // 0x61 is 'a' and 0x41 is 'A', so folding case byte by byte would wrongly match this name to
    // the section \x81\x41.
    EXPECT_EQ(Read("\x81\x61", "k"), "<none>") << "a trail byte is not a letter to fold";
    EXPECT_EQ(Read("\x81\x5d", "k"), "trail byte ']'") << "nor the end of a section name";
}

// Reads made together at one look at the file give, each, what the single calls give: for the sample file, for one
// missing, and for one that names no file.
TEST_F(ProfileTest, ReadsTogetherGiveWhatEachCallAloneGives)
{
    // The small sizes force truncation: "abc" into 2 bytes leaves "a", "defaults" into 4 leaves
    // "def", and 7 bytes hold "double" and its NUL. Rows with a null section or key only require
    // that both ways of reading agree.
    const struct {
        const char* section;
        const char* key;
        INT defaultInt;
        const char* defaultText;
        DWORD size;
    } cases[] = {
        {"gameset", "SOUNDEFFECT", 5, "<none>", 64}, {"GAMESET", "music", 0, "", 64},
        {"GameSet", "Word", 7, "x", 2},             {"GameSet", "Empty", 7, "<none>", 64},
        {"GameSet", "Big", 0, "", 5},               {"GameSet", "Missing", 20, "defaults", 4},
        {"PROXY", "Port", 1, nullptr, 64},          {"\x81\x41", "k", 3, "", 7},
        {"GameSet", "Name", 0, "", 64},             {nullptr, "k", 4, "def", 64},
        {"PROXY", nullptr, 6, "def", 64},
    };
    for (const bool present : {true, false}) {
        if (present)
            Put(SAMPLE);
        else
            fs::remove(m_root / "Vesk.ini");
        for (const char* file : {m_strIni.c_str(), static_cast<const char*>(nullptr), ""}) {
            std::vector<ProfileRead> reads;
            // Each entry starts out with the text "stale" and a true flag, so a batch read that
            // skipped an entry, say because the file is missing, would show up as a difference
            // below.
            for (const auto& c : cases)
                reads.push_back({c.section, c.key, "stale", true});
            ReadPrivateProfile(reads, file);
            for (size_t i = 0; i < std::size(cases); ++i) {
                const auto& c = cases[i];
                const std::string label = std::string(c.section ? c.section : "(null)") + "/" + (c.key ? c.key : "(null)") +
                                          (present ? " in the file" : " without it") + (file ? "" : ", no name");
                // Defaults are given only when a result is taken out, not when the file is read,
                // so one batch can serve both the number and the text form of the same entry.
                EXPECT_EQ(reads[i].Int(c.defaultInt), GetPrivateProfileInt(c.section, c.key, c.defaultInt, file)) << label;
                // Both buffers start out alike, so a call that writes nothing compares equal only
                // if its counterpart wrote nothing either.
                char together[64] = "untouched", alone[64] = "untouched";
                const DWORD n = reads[i].Copy(c.defaultText, together, c.size);
                EXPECT_EQ(n, GetPrivateProfileString(c.section, c.key, c.defaultText, alone, c.size, file)) << label;
                EXPECT_STREQ(together, alone) << label;
            }
        }
    }
}

TEST_F(ProfileTest, TruncatesWithoutSplittingACharacter)
{
    Put("[S]\nHost=example.org\nGbk=中文字\n");
    // The size counts the NUL: 5 bytes hold four characters of the value.
    EXPECT_EQ(Read("S", "Host", "", 5), "exam");
    // Each of these characters takes two bytes here. Of the 5 bytes left beside the NUL, two
    // characters use 4, and the fifth stays unused rather than take half of the third.
    EXPECT_EQ(Read("S", "Gbk", "", 6), "中文") << "5 bytes fit, the third character does not";
    EXPECT_EQ(Read("S", "Gbk", "", 7), "中文字");
    EXPECT_EQ(Read("S", "None", "defaults", 4), "def");
    char out[4] = "xyz";
    EXPECT_EQ(GetPrivateProfileString("S", "Host", "", out, 0, m_strIni.c_str()), 0u);
    EXPECT_EQ(std::string(out), "xyz") << "a zero-sized buffer is not touched";
}

TEST_F(ProfileTest, MissingFileReadsAsDefaultsAndWriteCreatesIt)
{
    EXPECT_EQ(ReadInt("GAMESET", "Music", 3), 3);
    EXPECT_EQ(Read("SYSTEM", "UniqueID", ""), "");
    // A null value deletes the key. Having nothing to delete counts as success.
    EXPECT_TRUE(WritePrivateProfileString("SYSTEM", "UniqueID", nullptr, m_strIni.c_str()));
    EXPECT_FALSE(fs::exists(m_root / "Vesk.ini")) << "deleting from nothing creates nothing";
    EXPECT_TRUE(WritePrivateProfileString("SYSTEM", "UniqueID", "0123abc", m_strIni.c_str()));
    EXPECT_EQ(Get(), "[SYSTEM]\r\nUniqueID=0123abc\r\n");
    EXPECT_EQ(Read("system", "uniqueid"), "0123abc");

    std::string elsewhere;
    ASSERT_TRUE(ToWindowsPath(m_root.string() + "/none/x.ini", elsewhere));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", elsewhere.c_str())) << "the folder must exist";
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", m_strIni.c_str()));
}

TEST_F(ProfileTest, WriteKeepsEveryOtherLine)
{
    Put(SAMPLE);
    // The matching line is replaced whole: "SoundEffect = 1" becomes "soundeffect=0", with the
    // caller's spelling and no blanks, while the section heading keeps its own case.
    ASSERT_TRUE(WritePrivateProfileString("GAMESET", "soundeffect", "0", m_strIni.c_str()));
    // A new key goes after the last entry of its section and before the blank line that follows,
    // so the gap between sections survives.
    ASSERT_TRUE(WritePrivateProfileString("gameset", "SortType", "2", m_strIni.c_str()));
    // ";Port=1" is a comment and no match, so Port is added as a new line below it.
    ASSERT_TRUE(WritePrivateProfileString("proxy", "Port", "1080", m_strIni.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("DEPOSIT", "Save", "100", m_strIni.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("GameSet", "Word", nullptr, m_strIni.c_str()));
    EXPECT_EQ(Get(), "; settings\r\n"
                     "[GameSet]\r\n"
                     "soundeffect=0\r\n"
                     "Music=  -12abc\r\n"
                     "Name = \"  quoted  \"\r\n"
                     "Empty =\r\n"
                     "Big=99999999999\r\n"
                     "SortType=2\r\n"
                     "\r\n"
                     "[PROXY]\r\n"
                     "  Host =  example.org  \r\n"
                     ";Port=1\r\n"
                     "Port=1080\r\n"
                     "[\x81\x41]\r\n"
                     "k=double-byte section\r\n"
                     "[\x81\x5d]\r\n"
                     "k=trail byte ']'\r\n"
                     "[DEPOSIT]\r\n"
                     "Save=100\r\n");

    // A null key removes the section from its heading up to the next heading.
    ASSERT_TRUE(WritePrivateProfileString("Proxy", nullptr, nullptr, m_strIni.c_str()));
    EXPECT_EQ(Read("PROXY", "Host"), "<none>");
    EXPECT_EQ(Read("\x81\x41", "k"), "double-byte section");
    EXPECT_EQ(Get().find("Port"), std::string::npos) << "the section goes with its comments";
}

TEST_F(ProfileTest, WriteKeepsLfEndingsAndOneValuePerLine)
{
    Put("[S]\nA=1\n");
    // The value is cut at its first line break. Written whole, the rest would become a section and
    // a key of their own on the next read.
    ASSERT_TRUE(WritePrivateProfileString("S", "B", "two\r\n[Injected]\r\nX=1", m_strIni.c_str()));
    EXPECT_EQ(Get(), "[S]\nA=1\nB=two\n");
}

TEST_F(ProfileTest, AValueBeginningWithANulReadsAsEmpty)
{
    // The length 16 is passed because the text holds NULs, at which a plain C string would end.
    // The literals are split after each \0 since "\012" would be read as one octal escape, a
    // newline.
    Put(std::string("[S]\nA=\0" "12\nB=3\0" "4\n", 16));
    EXPECT_EQ(ReadInt("S", "A", 7), 7);
    EXPECT_EQ(Read("S", "A"), "");
    // The NUL ends the value, so B is 3 and not 34.
    EXPECT_EQ(ReadInt("S", "B", 7), 3);
}

TEST_F(ProfileTest, CarriageReturnsThatAreNotTheLineEndingSurviveAWrite)
{
    // The CRs kept before a line's ending are no part of the value, yet a write to B has to leave
    // A's line exactly as it was. In the second case A's line ends in CR LF and B's still gets a
    // bare LF.
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"[S]\nA=1\r\r\nB=2\n", "[S]\nA=1\r\r\nB=3\n"},
        {"[S]\nA=1\r\nB=2\n", "[S]\nA=1\r\nB=3\n"},
        {"[S]\r\nA=1\r\r\nB=2\r\n", "[S]\r\nA=1\r\r\nB=3\r\n"},
    };
    for (const Case& c : cases) {
        Put(c.before);
        EXPECT_EQ(ReadInt("S", "A", 7), 1) << c.before;
        EXPECT_EQ(Read("S", "A"), "1");
        ASSERT_TRUE(WritePrivateProfileString("S", "B", "3", m_strIni.c_str()));
        EXPECT_EQ(Get(), c.after);
    }
}

TEST_F(ProfileTest, AProfileBeyondTheReadLimitIsNeverOverwritten)
{
    // 9 << 20 is 9437184 filler bytes; with the 8 before them and the closing newline the file has
    // 9437193.
    std::string big = "[S]\nA=1\n" + std::string(9u << 20, ';') + "\n";
    Put(big);
    // A stands at the very start, yet the default comes back: a file over the limit is not read in
    // part. Writing from such a partial read would lose the rest, hence the refusal below.
    EXPECT_EQ(ReadInt("S", "A", 7), 7);
    EXPECT_FALSE(WritePrivateProfileString("S", "A", "2", m_strIni.c_str()));
    EXPECT_EQ(fs::file_size(m_root / "Vesk.ini"), big.size());
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoLines)
{
    // Both threads add different keys to one section of one file. A write that started from
    // content read before the other thread's write would drop that line, and its key would then
    // read as -1.
    constexpr int PER_THREAD = 40;
    auto writer = [this](const char* prefix) {
        for (int i = 0; i < PER_THREAD; ++i) {
            std::string key = prefix + std::to_string(i);
            WritePrivateProfileString("FIXDEPOSIT", key.c_str(), std::to_string(i).c_str(), m_strIni.c_str());
        }
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    for (int i = 0; i < PER_THREAD; ++i) {
        for (const char* prefix : {"a", "b"}) {
            std::string key = prefix + std::to_string(i);
            EXPECT_EQ(ReadInt("FIXDEPOSIT", key.c_str(), -1), i) << key;
        }
    }
}

// A read keeps the file parsed; whatever then changes the file is read again, by this process or another.
class ProfileCacheTest : public ProfileTest {
protected:
    // Times as if a while later: the files just written are settled and their reads kept.
    void Later() { FileStamp::SetClockAheadForTesting(10 * FileStamp::STAMP_SETTLE_NS); }
    void TearDown() override
    {
        // The shift is static, so without this it would carry over into tests that expect the real
        // clock.
        FileStamp::SetClockAheadForTesting(0);
        ProfileTest::TearDown();
    }
    // Rewrites the file in place (same inode), as an editor or another program may.
    void Rewrite(const std::string& text)
    {
        // Truncating keeps the inode, so only size and times can tell the new content from the
        // old.
        std::ofstream(m_root / "Vesk.ini", std::ios::binary | std::ios::trunc) << text;
    }
    // The file's modification time set to a second of its own, as a copy that keeps times gives it.
    void SetModified(time_t seconds)
    {
        // The two entries are the access and the modification time. Setting them moves the change
        // time to the present, and that one cannot be chosen.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (m_root / "Vesk.ini").c_str(), times, 0), 0);
    }
    // Until the file system's clock has gone past the file's change time: a change from now on gets another.
    void NextTick()
    {
        struct stat was, probe;
        ASSERT_EQ(stat((m_root / "Vesk.ini").c_str(), &was), 0);
        // The probe lies in the same folder, so its change time comes from the same file system's
        // clock. It is rewritten until that time differs from the profile's.
        do {
            std::ofstream(m_root / "probe", std::ios::binary | std::ios::trunc) << "x";
            ASSERT_EQ(stat((m_root / "probe").c_str(), &probe), 0);
        } while (probe.st_ctim.tv_sec == was.st_ctim.tv_sec && probe.st_ctim.tv_nsec == was.st_ctim.tv_nsec);
    }
};

TEST_F(ProfileCacheTest, AFileRewrittenBehindAKeptReadIsReadAgain)
{
    Later();
    Put("[S]\nA=1\n");
    ASSERT_EQ(ReadInt("S", "A", 7), 1);
    // With the file settled and unchanged, this second read may be answered from what the first
    // one kept.
    ASSERT_EQ(ReadInt("S", "A", 7), 1);
    // The same size, and the modification time set back to one the first state had as well.
    SetModified(1000000000);
    ASSERT_EQ(ReadInt("S", "A", 7), 1);
    // (A rewrite within the same tick of the file system's clock is the next test's.)
    NextTick();
    // Size, inode and modification time will all match the kept state; the change time alone
    // differs, which is why NextTick has to come first.
    Rewrite("[S]\nA=2\n");
    SetModified(1000000000);
    EXPECT_EQ(ReadInt("S", "A", 7), 2) << "the change time tells the rewrite";
    // Replaced by another file (a rename over it), of the same size.
    const fs::path other = m_root / "other.ini";
    std::ofstream(other, std::ios::binary) << "[S]\nA=3\n";
    fs::rename(other, m_root / "Vesk.ini");
    EXPECT_EQ(ReadInt("S", "A", 7), 3);
    Rewrite("[S]\nA=45\n");
    EXPECT_EQ(Read("S", "A"), "45");
}

TEST_F(ProfileCacheTest, AReadJustAfterAChangeIsNotKept)
{
    // Where the file system's clock is coarse (whole seconds on some, a kernel tick on others), two rewrites in
    // quick succession at the same size leave the same times: what was read just after a change is not kept.
    Put("[S]\nA=1\n");
    FileStamp stamp;
    ASSERT_TRUE(FileStamp::Take((m_root / "Vesk.ini").string(), stamp));
    EXPECT_FALSE(stamp.settled);
    Later();
    // The file is the same as above and only the clock has moved, so settling depends on the
    // file's age and not on its content.
    ASSERT_TRUE(FileStamp::Take((m_root / "Vesk.ini").string(), stamp));
    EXPECT_TRUE(stamp.settled);
    // Nor is what bears a time ahead of the clock (a clock set back, a file server ahead).
    SetModified(time(nullptr) + 3600);
    ASSERT_TRUE(FileStamp::Take((m_root / "Vesk.ini").string(), stamp));
    // The clock is still shifted here, so the hour added has to be longer than ten settle times
    // for the file to lie in the future.
    EXPECT_FALSE(stamp.settled);
    FileStamp::SetClockAheadForTesting(0);
    for (int i = 0; i < 50; ++i) {
        // The values alternate between 10 and 11, so the size stays the same and a wrongly kept
        // read would return the previous round's value.
        const std::string value = std::to_string(10 + i % 2);
        Rewrite("[S]\nA=" + value + "\n");
        ASSERT_EQ(Read("S", "A"), value) << i;
    }
}

TEST_F(ProfileCacheTest, AKeyWrittenIsReadBackAndARemovedFileReadsAsDefaults)
{
    Later();
    Put("[S]\nA=1\n");
    ASSERT_EQ(ReadInt("S", "A", 7), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WritePrivateProfileString("S", "A", std::to_string(20 + i).c_str(), m_strIni.c_str()));
        EXPECT_EQ(ReadInt("S", "A", 7), 20 + i);
        // A key that is absent must still give the default when the answer comes from kept
        // content.
        EXPECT_EQ(ReadInt("s", "b", 7), 7);
    }
    ASSERT_TRUE(WritePrivateProfileString("S", "A", nullptr, m_strIni.c_str()));
    EXPECT_EQ(ReadInt("S", "A", 7), 7);
    ASSERT_TRUE(WritePrivateProfileString("S", "A", "5", m_strIni.c_str()));
    ASSERT_EQ(ReadInt("S", "A", 7), 5);
    fs::remove(m_root / "Vesk.ini");
    EXPECT_EQ(ReadInt("S", "A", 7), 7);
    EXPECT_EQ(Read("S", "A"), "<none>");
    // A folder in its place is refused (and is not written over), as is a named pipe (FileTest), without waiting.
    fs::create_directory(m_root / "Vesk.ini");
    EXPECT_EQ(ReadInt("S", "A", 7), 7);
    EXPECT_FALSE(WritePrivateProfileString("S", "A", "6", m_strIni.c_str()));
}

TEST_F(ProfileCacheTest, ReadsThatFindTheSameNameOtherwiseCasedOrTheFileMovedAway)
{
    Later();
    Put("[S]\nA=1\n");
    std::string upper;
    ASSERT_TRUE(ToWindowsPath(m_root.string() + "/VESK.INI", upper));
    // Only Vesk.ini exists so far, and the differently cased name finds it. This needs a file
    // system that tells case apart, or the file created below would overwrite the first one.
    EXPECT_EQ(GetPrivateProfileInt("S", "A", 7, upper.c_str()), 1u);
    ASSERT_EQ(ReadInt("S", "A", 7), 1);
    // The name that was found without regard to case now exists as asked for: that file is read.
    std::ofstream(m_root / "VESK.INI", std::ios::binary) << "[S]\nA=2\n";
    // An exact match wins over the one found earlier without regard to case, so that earlier
    // finding must not be reused blindly.
    EXPECT_EQ(GetPrivateProfileInt("S", "A", 7, upper.c_str()), 2u);
    EXPECT_EQ(ReadInt("S", "A", 7), 1);
}

TEST_F(ProfileCacheTest, ReadersAndWritersOnSeveralThreadsSeeEveryWrite)
{
    Later();
    constexpr int ROUNDS = 40;
    std::atomic<bool> bad{false};
    auto worker = [&](const char* key) {
        for (int i = 0; i < ROUNDS; ++i) {
            WritePrivateProfileString("S", key, std::to_string(i).c_str(), m_strIni.c_str());
            // Each thread reads back only its own key, which the other never writes, so any other
            // value means its write was lost or a stale parse was used. The flag is atomic because
            // both threads may set it.
            if (ReadInt("S", key, -1) != i) bad = true;
        }
    };
    std::thread a(worker, "a"), b(worker, "b");
    a.join();
    b.join();
    EXPECT_FALSE(bad.load());
    EXPECT_EQ(ReadInt("S", "a", -1), ROUNDS - 1);
    EXPECT_EQ(ReadInt("S", "b", -1), ROUNDS - 1);
}

} // namespace
