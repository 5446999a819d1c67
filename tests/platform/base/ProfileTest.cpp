#include "platform/base/Path.h"
#include "platform/base/Profile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vesk-profile-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_root = tmpl;
        ASSERT_TRUE(ToWindowsPath(m_root.string() + "/Vesk.ini", m_strIni));
    }
    void TearDown() override { fs::remove_all(m_root); }
    void Put(const std::string& text) { std::ofstream(m_root / "Vesk.ini", std::ios::binary) << text; }
    std::string Get()
    {
        std::ifstream in(m_root / "Vesk.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Read(const char* section, const char* key, const char* def = "<none>", DWORD size = 64)
    {
        char out[64];
        DWORD n = GetPrivateProfileString(section, key, def, out, size, m_strIni.c_str());
        EXPECT_EQ(n, std::string(out).size());
        return out;
    }
    INT ReadInt(const char* section, const char* key, INT def)
    {
        return static_cast<INT>(GetPrivateProfileInt(section, key, def, m_strIni.c_str()));
    }

    fs::path m_root;
    std::string m_strIni;
};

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
    EXPECT_EQ(ReadInt("GameSet", "Empty", 7), 7);
    EXPECT_EQ(ReadInt("GameSet", "Big", 0), INT_MAX);
    EXPECT_EQ(ReadInt("GameSet", "Missing", 20), 20);
    EXPECT_EQ(ReadInt("throwwait", "-1", 20), 20);

    EXPECT_EQ(Read("proxy", "host"), "example.org");
    EXPECT_EQ(Read("GameSet", "Name"), "  quoted  ");
    EXPECT_EQ(Read("GameSet", "Empty"), "");
    EXPECT_EQ(Read("PROXY", "Port", ""), "") << "a comment is not an entry";
    EXPECT_EQ(Read("PROXY", "SoundEffect"), "<none>") << "keys belong to their section";
    EXPECT_EQ(Read("PROXY", "Missing", nullptr), "");
    EXPECT_EQ(Read("\x81\x41", "k"), "double-byte section");
    EXPECT_EQ(Read("\x81\x61", "k"), "<none>") << "a trail byte is not a letter to fold";
    EXPECT_EQ(Read("\x81\x5d", "k"), "trail byte ']'") << "nor the end of a section name";
}

TEST_F(ProfileTest, TruncatesWithoutSplittingACharacter)
{
    Put("[S]\nHost=example.org\nGbk=中文字\n");
    EXPECT_EQ(Read("S", "Host", "", 5), "exam");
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
    ASSERT_TRUE(WritePrivateProfileString("GAMESET", "soundeffect", "0", m_strIni.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("gameset", "SortType", "2", m_strIni.c_str()));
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

    ASSERT_TRUE(WritePrivateProfileString("Proxy", nullptr, nullptr, m_strIni.c_str()));
    EXPECT_EQ(Read("PROXY", "Host"), "<none>");
    EXPECT_EQ(Read("\x81\x41", "k"), "double-byte section");
    EXPECT_EQ(Get().find("Port"), std::string::npos) << "the section goes with its comments";
}

TEST_F(ProfileTest, WriteKeepsLfEndingsAndOneValuePerLine)
{
    Put("[S]\nA=1\n");
    ASSERT_TRUE(WritePrivateProfileString("S", "B", "two\r\n[Injected]\r\nX=1", m_strIni.c_str()));
    EXPECT_EQ(Get(), "[S]\nA=1\nB=two\n");
}

TEST_F(ProfileTest, AValueBeginningWithANulReadsAsEmpty)
{
    Put(std::string("[S]\nA=\0" "12\nB=3\0" "4\n", 16));
    EXPECT_EQ(ReadInt("S", "A", 7), 7);
    EXPECT_EQ(Read("S", "A"), "");
    EXPECT_EQ(ReadInt("S", "B", 7), 3);
}

TEST_F(ProfileTest, CarriageReturnsThatAreNotTheLineEndingSurviveAWrite)
{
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
    std::string big = "[S]\nA=1\n" + std::string(9u << 20, ';') + "\n";
    Put(big);
    EXPECT_EQ(ReadInt("S", "A", 7), 7);
    EXPECT_FALSE(WritePrivateProfileString("S", "A", "2", m_strIni.c_str()));
    EXPECT_EQ(fs::file_size(m_root / "Vesk.ini"), big.size());
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoLines)
{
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

} // namespace
