// The stand-in hall's web host: the advert pages the asset builder made, and the list of allowed hosts the hall
// writes into the platform folder for the advert view, naming that host.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "net/WhitelistFile.h"
#include "peers/hall/HallWebServer.h"
#include "peers/hall/StandInHall.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "tests/support/KeyFileText.h"
#include "tests/support/TempFolder.h"

namespace {

// Fetches pages from the hall's web host over a loopback socket and compares status, type and body
// with what the advert view needs. PAGES is the source folder for both groups of tests: the first
// serves straight from it, while the fixture copies it beside the program and starts a whole
// StandInHall there. Get opens one connection for each request. The whitelist tests go on to read
// the host list back, with the key they wrote and through the client's own lookup.
const std::string PAGES = std::string(VESK_BUILT_PROGRAM_DIR) + "/platform/Share/advert/web";

struct Reply {
    int nStatus = 0;
    std::string strType;
    std::string strBody;
};

// Reads until the peer closes, since the body's end is not worked out from a length header; a host
// that kept the connection open would hold the test here. The status stays 0 when there is no
// connection or no HTTP/1.1 status line, which matches neither 200 nor 404.
Reply Get(USHORT nPort, const std::string& strPath)
{
    Reply r;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(nPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return r;
    }
    const std::string request = "GET " + strPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    [[maybe_unused]] ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        all.append(buffer, static_cast<size_t>(n));
    close(fd);
    // Skips the nine characters of "HTTP/1.1 "; atoi stops at the space after the code, so
    // "HTTP/1.1 404 Not Found" gives 404.
    if (all.rfind("HTTP/1.1 ", 0) == 0) r.nStatus = std::atoi(all.c_str() + 9);
    const size_t type = all.find("Content-Type: ");
    // 14 is the length of "Content-Type: ". With the header at 30 and its line end at 53, the
    // value starts at 44 and has 53 - 30 - 14 = 9 characters, as "text/html" does.
    if (type != std::string::npos) r.strType = all.substr(type + 14, all.find("\r\n", type) - type - 14);
    const size_t body = all.find("\r\n\r\n");
    if (body != std::string::npos) r.strBody = all.substr(body + 4);
    return r;
}

TEST(HallWebTest, TheAdvertPagesAreServedByTheirPlainNamesOnly)
{
    HallWebServer web;
    web.SetPagesFolder(PAGES);
    // The 30 here is the number in the window path: /advert/window/30/ is served below and
    // /advert/window/31/ is not.
    ASSERT_TRUE(web.Start(30));
    const struct {
        const char* path;
        int nStatus;
        const char* type;
    } cases[] = {
        {"/advert/window/30/kw.htm", 200, "text/html"},
        {"/advert/kw.htm?uid=1001&sign=abc", 200, "text/html"},
        {"/advert/ranking.htm", 200, "text/html"},
        {"/advert/kw.css", 200, "text/css"},
        {"/advert/card.png", 200, "image/png"},
        {"/advert/window/31/kw.htm", 404, ""},
        {"/advert/../kw.htm", 404, ""},
        {"/advert/..%2fkw.htm", 404, ""},
        {"/advert/web/kw.htm", 404, ""},
        {"/advert/.htm", 404, ""},
        {"/advert/kw.htm.bak", 404, ""},
        {"/advert/missing.htm", 404, ""},
        {"/notify/game/30.txt", 404, ""}, // no notice: no tournament
    };
    for (const auto& c : cases) {
        const Reply r = Get(web.GetPort(), c.path);
        EXPECT_EQ(r.nStatus, c.nStatus) << c.path;
        if (c.nStatus == 200) {
            // A prefix test, so a charset after the type does not fail it.
            EXPECT_EQ(r.strType.rfind(c.type, 0), 0u) << c.path << ": " << r.strType;
        }
    }
    // The advert page links the ranking by the text the game clicks to refresh it.
    EXPECT_NE(Get(web.GetPort(), "/advert/window/30/kw.htm").strBody.find(reinterpret_cast<const char*>(u8"刷新排名")),
              std::string::npos);
    // The fourteen requests above, the refused notice among them, leave this counter at 0.
    EXPECT_EQ(web.GetRequestCount(), 0u);
}

class HallWhitelistTest : public ::testing::Test {
protected:
    // The display backend is shared by the whole process, so one that is already there is kept.
    static void SetUpTestSuite()
    {
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    }
    // Starts a hall with neither server nor client, on a key file of the text.
    void StartHall(const std::string& strKeys)
    {
        // The pages the asset builder made, where the hall finds them beside the program.
        const std::string strWeb = GetProgramFolderPosix() + "platform/Share/advert/web";
        // An existing folder is no error here, and overwrite_existing lets the next test copy the
        // same pages again.
        std::filesystem::create_directories(strWeb);
        std::filesystem::copy(PAGES, strWeb,
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        ASSERT_TRUE(WriteAllBytesPosix(m_folder.File("keys.ini"), strKeys.data(), strKeys.size()));
        HallOptions options;
        options.strKeyFile = m_folder.File("keys.ini");
        options.nServerPort = 1;
        std::string strError;
        // A failed ASSERT leaves StartHall but not the test that called it.
        ASSERT_TRUE(m_hall.Start(options, strError)) << strError;
    }
    static std::string ListFile() { return GetPlatformFolder() + "Share\\advert\\domain.dat"; }

    TempFolder m_folder;
    StandInHall m_hall;
};

const BYTE PACKET_KEY[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const BYTE HALL_KEY[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
const BYTE ADVERT_KEY[16] = {0x3a, 0x11, 0x52, 0x90, 0x0c, 0x7d, 0xe4, 0x21,
                             0x68, 0xb9, 0x05, 0xfa, 0x43, 0x2e, 0xd1, 0x76};

TEST_F(HallWhitelistTest, TheHallListsItsOwnWebHostUnderTheInstallationsKey)
{
    StartHall(KeyFileText(PACKET_KEY, HALL_KEY) + "AdvertDomainKey=" + KeyHex(ADVERT_KEY) + "\n");
    ASSERT_NE(m_hall.GetWebPort(), 0);
    const std::vector<std::string> expected = {"127.0.0.1:" + std::to_string(m_hall.GetWebPort())};
    // Read first with the test's own key, then with the key and path the client finds for itself;
    // both must give exactly one entry.
    EXPECT_EQ(webwhitelist::LoadFile(ListFile().c_str(), ADVERT_KEY), expected);
    BYTE key[WHITELIST_KEY_BYTES];
    ASSERT_TRUE(webwhitelist::LoadKey(key)) << "the client reads the key from the platform folder's copy";
    EXPECT_EQ(webwhitelist::LoadFile(webwhitelist::GetAdvertDomainFile().c_str(), key), expected);
    // The advert page is where the client asks for it.
    EXPECT_EQ(Get(m_hall.GetWebPort(), "/advert/window/30/kw.htm").nStatus, 200);
}

TEST_F(HallWhitelistTest, WithoutTheKeyThereIsNoList)
{
    StartHall(KeyFileText(PACKET_KEY, HALL_KEY));
    // No attributes means no such file. The hall itself still starts without AdvertDomainKey, as
    // StartHall asserts.
    EXPECT_EQ(GetFileAttributes(ListFile().c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
