// The tournament notice download against a local HTTP server: a file that begins with "<notify>" is kept, any
// other is not, and the host text of the room cannot change the address.

#include "app/NoticeDownload.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "peers/hall/HallWebServer.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"

namespace {

std::shared_ptr<NoticeDownload> Record(const std::string& host, int nGameId)
{
    auto p = std::make_shared<NoticeDownload>();
    p->dwWindow = 0;
    std::snprintf(p->szHost, sizeof(p->szHost), "%s", host.c_str());
    std::snprintf(p->szPath, sizeof(p->szPath), "/notify/game/%d.txt", nGameId);
    std::snprintf(p->szLocalFile, sizeof(p->szLocalFile), "%snotice_%d.txt", GetProgramFolder().c_str(), nGameId);
    return p;
}

TEST(NoticeDownloadTest, OnlyANoticeFileIsKept)
{
    const struct {
        const char* body;
        bool bKept;
    } cases[] = {{"<NOTIFY>\r\n比赛通知", true}, {"<notify>", true}, {"<html>not a notice", false}, {"", false}};
    for (const auto& c : cases) {
        HallWebServer server;
        ASSERT_TRUE(server.Start(30, c.body));
        auto p = Record("127.0.0.1:" + std::to_string(server.GetPort()), 30);
        ::DeleteFile(p->szLocalFile);
        RunNoticeDownload(*p);
        EXPECT_EQ(p->bDone.load() != 0, c.bKept) << c.body;
        std::vector<uint8_t> bytes;
        EXPECT_EQ(ReadAllBytes(p->szLocalFile, bytes, 1 << 20) != 0, c.bKept) << c.body;
        if (c.bKept) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.body);
        }
        EXPECT_EQ(server.GetRequestCount(), 1u);
    }
}

TEST(NoticeDownloadTest, ANoticeLargerThanItsLimitIsNotKept)
{
    HallWebServer server;
    ASSERT_TRUE(server.Start(31, "<notify>" + std::string(NOTICE_MAX_BYTES + 10, 'a')));
    auto p = Record("127.0.0.1:" + std::to_string(server.GetPort()), 31);
    RunNoticeDownload(*p);
    EXPECT_EQ(p->bDone.load(), 0);
}

// A server that takes the connection and never answers: the worker would wait out the whole transfer time.
TEST(NoticeDownloadTest, StoppingTheWindowsDownloadsEndsAWorkerThatIsStillWaiting)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof(addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLength), 0);
    auto p = Record("127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), 32);
    p->dwWindow = 77;
    auto other = Record("127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), 33);
    other->dwWindow = 78;
    ASSERT_TRUE(StartNoticeDownload(p));
    ASSERT_TRUE(StartNoticeDownload(other));
    StopNoticeDownloads(77);
    // The worker has ended and let go of the record; the other window's download was left alone.
    EXPECT_EQ(p.use_count(), 1);
    EXPECT_EQ(p->bDone.load(), 0);
    EXPECT_FALSE(other->bCancel.load());
    StopNoticeDownloads(78);
    EXPECT_EQ(other.use_count(), 1);
    close(fd);
}

TEST(NoticeDownloadTest, AHostTextThatIsNoHostStartsNothing)
{
    for (const char* host : {"", "evil.example/x?", "user@host", "a b", "host/../../x"})
        EXPECT_FALSE(StartNoticeDownload(Record(host, 30))) << host;
}

} // namespace
