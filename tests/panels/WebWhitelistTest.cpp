// The web view's whitelist: the rule as a table of addresses, the tries to slip past it, and the file of
// enciphered records with its key from the installation's key file.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "panels/WebWhitelist.h"
#include "platform/base/Path.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WatchedFifo.h"

namespace {

// Checks the web view's list of hosts from three sides: judging addresses against a list held in
// memory, writing and reading the record file, and reading the key from the settings file. The
// last two share KEY: the record file is written and read with it, and the hex text in the
// settings must decode to the same sixteen bytes. The key test works in the platform folder, so it
// deletes its settings file at the end; the record files live in a temporary folder.
const BYTE KEY[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xf0, 0x01};

TEST(WebWhitelistTest, AddressesAreJudgedByHostParentDomainAndLastTwoLabels)
{
    const std::vector<std::string> list = {"good.com", "127.0.0.1:8080", "play.example.org"};
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://good.com/", true},
        {"http://www.good.com/advert/kw.htm", true},
        {"http://a.b.c.good.com/x", true},
        {"http://WWW.GOOD.COM/", true},
        {"http://good.com./", true},
        {"http://bad.com/", false},
        {"http://goodxcom/", false},
        {"http://notgood.com/", false},
        {"javascript:void(0)", true},
        {"about:blank", false},
        {"https://good.com/", false},
        {"http://", false},
        {"", false},
        {"http://127.0.0.1:8080/page.htm", true},
        {"http://127.0.0.1:9090/page.htm", false},
        {"http://127.0.0.1/page.htm", false},
        {"http://www.good.com:8080/", false},
        {"http://x.play.example.org/", true},
        {"http://other.example.org/", false},
        // Tries to slip past: the host is what the browser would go to.
        {"http://evil.example?.good.com/", false},
        {"http://evil.example#.good.com/", false},
        {"http://evil.example\\.good.com/", false},
        {"http://good.com@evil.example/", false},
        {"http://user:pw@good.com/", true},
        {"http://evil.example%2egood.com/", false},
        {"http://evil..good.com/", false},
        {"http://evil.example:80@good.com/", true},
    };
    for (const Case& c : cases) EXPECT_EQ(webwhitelist::IsAllowed(c.url, list), c.allowed) << c.url;
}

// A script address has no host to match, so it passes even with nothing listed. The mixed case
// shows that the scheme is compared without regard to case.
TEST(WebWhitelistTest, AnEmptyListAllowsOnlyScripts)
{
    EXPECT_FALSE(webwhitelist::IsAllowed("http://good.com/", {}));
    EXPECT_TRUE(webwhitelist::IsAllowed("JavaScript:alert(1)", {}));
}

TEST(WebWhitelistTest, TheFileHoldsOneEncipheredHostPerRecord)
{
    TempFolder folder;
    std::string windows;
    ASSERT_TRUE(ToWindowsPath(folder.File("domain.dat"), windows));
    ASSERT_TRUE(webwhitelist::WriteFile(windows.c_str(), KEY, {"Good.com", "127.0.0.1:8080"}));
    std::FILE* f = std::fopen(folder.File("domain.dat").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> bytes(256);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // Two hosts give exactly two records, so the file has no header and no separators.
    EXPECT_EQ(n, 2 * WHITELIST_RECORD_BYTES);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8).find("Good"), std::string::npos) << "stored in the clear";
    // Good.com comes back as good.com: case is folded somewhere on the way through the file.
    EXPECT_EQ(webwhitelist::LoadFile(windows.c_str(), KEY), (std::vector<std::string>{"good.com", "127.0.0.1:8080"}));
    // A short last record is no host.
    f = std::fopen(folder.File("domain.dat").c_str(), "ab");
    std::fwrite("short", 1, 5, f);
    std::fclose(f);
    EXPECT_EQ(webwhitelist::LoadFile(windows.c_str(), KEY).size(), 2u);
    // What a different key yields is not fixed here, just that it is not the two hosts.
    BYTE other[16] = {};
    EXPECT_NE(webwhitelist::LoadFile(windows.c_str(), other), (std::vector<std::string>{"good.com", "127.0.0.1:8080"}));
    EXPECT_TRUE(webwhitelist::LoadFile("\\no\\such\\file.dat", KEY).empty());
    // A FIFO or a folder is no list, and nothing waits on it.
    WatchedFifo fifo(folder.File("pipe.dat"));
    // Opening a FIFO to read can block until a writer comes, so LoadFile has to turn it down
    // before opening it; WasOpened checks that below.
    ASSERT_TRUE(fifo.Made());
    std::string pipe;
    ASSERT_TRUE(ToWindowsPath(fifo.Path(), pipe));
    EXPECT_TRUE(webwhitelist::LoadFile(pipe.c_str(), KEY).empty());
    ASSERT_TRUE(ToWindowsPath(folder.Path(), pipe));
    EXPECT_TRUE(webwhitelist::LoadFile(pipe.c_str(), KEY).empty());
    EXPECT_FALSE(fifo.WasOpened());
}

TEST(WebWhitelistTest, TheKeyIsASettingOfTheInstallation)
{
    BYTE key[16];
    EXPECT_FALSE(webwhitelist::LoadKey(key)) << "no key file yet";
    const std::string file = GetPlatformFolderPosix() + "VeskKeys.ini";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Two hex digits make one byte: 32 digits fill the key, from 11 as 0x11 to 01 as 0x01.
    std::fputs("[Keys]\nAdvertDomainKey=112233445566778899aabbccddeef001\n", f);
    std::fclose(f);
    ASSERT_TRUE(webwhitelist::LoadKey(key));
    EXPECT_EQ(std::vector<BYTE>(key, key + 16), std::vector<BYTE>(KEY, KEY + 16));
    f = std::fopen(file.c_str(), "w");
    // Eight digits would fill just four of the sixteen bytes, so the key is refused as a whole.
    std::fputs("[Keys]\nAdvertDomainKey=11223344\n", f);
    std::fclose(f);
    EXPECT_FALSE(webwhitelist::LoadKey(key));
    std::remove(file.c_str());
}

} // namespace
