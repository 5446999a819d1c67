// The tournament notice download against a local HTTP server: a file that begins with "<notify>" is kept, any
// other is not, and the host text of the room cannot change the address.

#include "app/NoticeDownload.h"

#include <gtest/gtest.h>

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

TEST(NoticeDownloadTest, AHostTextThatIsNoHostStartsNothing)
{
    for (const char* host : {"", "evil.example/x?", "user@host", "a b", "host/../../x"})
        EXPECT_FALSE(StartNoticeDownload(Record(host, 30))) << host;
}

} // namespace
