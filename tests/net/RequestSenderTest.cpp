// The request tiers against the stand-in server on 127.0.0.1: time-outs by id, the local result codes, replies
// matched to their own request, the version check, the result texts, and the bodies the builders send.

#include "net/RequestSenderBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "app/services/LogFile.h"
#include "net/CardRequestSender.h"
#include "net/GameRequestSender.h"
#include "net/protocol/MessageIds.h"
#include "net/WireBytes.h"
#include "peers/proxy/StandInProxy.h"
#include "peers/server/ServerTransport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"

namespace {

const BYTE KEY[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

// A session of one seated player.
class FakeApp : public CNetApp {
public:
    // The login, quit and silver tests look for these values in the bodies sent, so they have to
    // change together.
    FakeApp()
    {
        me.nUserId = 4242;
        me.nUserFlags = 0x1001;
        me.nSilver = 777;
        me.nChairNo = 2;
        std::strcpy(me.szName, "me");
    }
    int GetUserId() override { return 4242; }
    int GetRoomId() override { return 7; }
    int GetTableNo() override { return 3; }
    int GetChairNo() override { return 2; }
    int GetGameId() override { return 30; }
    BOOL IsLookOn() override { return bLookOn; }
    CString GetGameName() override { return CString("攻守"); }
    int GetVersionMajor() override { return 5; }
    int GetVersionMinor() override { return 0; }
    int GetRoomWord130() override { return 0x130; }
    BOOL IsRoomOptionBit40() override { return bOption40; }
    BOOL CanMoveSilver() override { return TRUE; }
    // Hands out the fixture's own record, not a copy. Any other id gives null, and bHasRecord
    // turned off gives null even for the player, which is how a missing record is tested.
    PlayerRecord* FindUser(int nUserId) override { return nUserId == me.nUserId && bHasRecord ? &me : nullptr; }
    void PackPlayerRecord(const PlayerRecord& r, CompactPlayerRecord& out) override
    {
        // Everything except the user id stays zero.
        out = CompactPlayerRecord{};
        out.nUserId = r.nUserId;
    }
    void SetLoginState(int n) override { nLoginState = n; }
    void OnMatchEvent1(const BYTE*, DWORD n) override { nEvent1Length = static_cast<int>(n); }
    // The caller gets the array itself together with its capacity of 64 bytes and writes the login
    // reply into it, so a test can read the result from history.
    BYTE* GetRoundHistoryBytes(DWORD* pSize) override
    {
        *pSize = sizeof(history);
        return history;
    }
    BYTE* GetTableStateBytes(DWORD* pSize) override
    {
        *pSize = sizeof(state);
        return state;
    }

    PlayerRecord me{};
    BOOL bLookOn = FALSE;
    // Turns on the longer login body, 244 bytes in place of 108.
    BOOL bOption40 = FALSE;
    BOOL bHasRecord = TRUE;
    // No call has come while this is -1; a successful login sets it to 0.
    int nLoginState = -1;
    int nEvent1Length = -1;
    BYTE history[64] = {};
    BYTE state[32] = {};
};

class RequestSenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The backend belongs to the whole process, so one set by an earlier suite is kept.
        if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
        RegisterZebSocketWindowClass();
    }

    // The server must run before a test can ask for its port. Application, key and codec are all
    // set before any test connects, and both ends get the same key.
    void SetUp() override
    {
        ServerOptions options;
        std::memcpy(options.key, KEY, 16);
        options.nRequestLogLimit = 256; // these tests read what the sender put on the wire
        std::string error;
        ASSERT_TRUE(server.Start(options, error)) << error;
        sender.SetApp(&app);
        sender.SetPacketKey(KEY);
        ASSERT_TRUE(sender.InitCodec());
    }
    void TearDown() override
    {
        // The client lets go first, so the server does not stop under an open connection.
        sender.Close();
        server.Stop();
    }

    BOOL Connect()
    {
        // Starts at -1, so the check below also proves that the call wrote its result.
        int nProxyFailed = -1;
        const BOOL bOk = sender.ConnectServer("", "127.0.0.1", server.GetPort(), &nProxyFailed);
        EXPECT_EQ(nProxyFailed, 0);
        return bOk;
    }
    // The body of the last request of that id the server received.
    std::vector<BYTE> LastBody(DWORD dwId)
    {
        // Runs through all requests and keeps the latest match. The result is empty when none has
        // come, and equally when the request had no body, so callers check the size before they
        // read words.
        std::vector<BYTE> body;
        for (const ServerRequest& r : server.GetRequests())
            if (r.dwMessageId == dwId) body = r.body;
        return body;
    }
    // Word n is the little-endian value at byte 4 * n, so word 5 covers bytes 20 to 23. The length
    // is not checked here.
    static int Word(const std::vector<BYTE>& body, size_t n) { return static_cast<int>(ReadLE32(body.data() + 4 * n)); }
    void Reply(DWORD dwId, DWORD dwCode, std::vector<BYTE> body = {}, DWORD dwDelayMs = 0)
    {
        // The handler runs after this function has returned and therefore holds copies. Setting it
        // again for the same id lets one test go through several replies on one connection.
        server.SetHandler(dwId, [=](const ServerRequest&) {
            ServerReply reply;
            reply.dwResultCode = dwCode;
            reply.body = body;
            reply.dwDelayMs = dwDelayMs;
            return reply;
        });
    }
    static std::vector<BYTE> Words(std::initializer_list<int> words)
    {
        // Four bytes per word, lowest first: 15 becomes 0F 00 00 00 and -1 becomes four bytes of
        // FF.
        std::vector<BYTE> out(words.size() * 4);
        size_t i = 0;
        for (int w : words)
            WriteLE32(out.data() + 4 * i++, static_cast<DWORD>(w));
        return out;
    }

    // Declared before the sender, which keeps a pointer to it, and so destroyed after it.
    FakeApp app;
    CGameRequestSender sender;
    ServerTransport server;
};

TEST_F(RequestSenderTest, ConnectsThroughTheHallsProxySettings)
{
    StandInProxy proxy;
    std::string strError;
    ASSERT_TRUE(proxy.Start(strError)) << strError;
    // The settings take the hall's own way: written to the ini file, then loaded by the sender,
    // and not set directly.
    const std::string ini = GetProgramFolder() + "GameHall.ini";
    WritePrivateProfileString("PROXY", "Need", "1", ini.c_str());
    WritePrivateProfileString("PROXY", "Sock", "3", ini.c_str());
    WritePrivateProfileString("PROXY", "Host", "127.0.0.1", ini.c_str());
    WritePrivateProfileString("PROXY", "Port", std::to_string(proxy.GetPort()).c_str(), ini.c_str());
    sender.LoadProxySettings(ini.c_str());
    EXPECT_TRUE(sender.IsProxyNeeded());
    EXPECT_STREQ(sender.GetProxyHost(), "127.0.0.1");
    ASSERT_TRUE(Connect());
    CString strText;
    int nMajor = 0, nMinor = 0;
    EXPECT_TRUE(sender.CheckVersion(strText, &nMajor, &nMinor)) << strText.GetString();
    // A direct connection would pass the version check as well. Only the requests seen by the
    // proxy show that the connection went through it.
    EXPECT_FALSE(proxy.GetRequests().empty());
    // A proxy that is not there fails the connection as the proxy's failure.
    proxy.Stop();
    // Starts at the value for no proxy failure, so the 1 must come from the call. The game server
    // still runs, which leaves the stopped proxy as the only cause.
    int nProxyFailed = 0;
    EXPECT_FALSE(sender.ConnectServer("", "127.0.0.1", server.GetPort(), &nProxyFailed));
    EXPECT_EQ(nProxyFailed, 1);
    EXPECT_FALSE(sender.IsConnected());
}

TEST_F(RequestSenderTest, TimeOutsByRequestId)
{
    CRequestSenderBase platformTier(nullptr, 0, 0, 0);
    // The two tiers differ only in the last two rows, where the game tier waits 5 seconds in place
    // of 10. The row for 220000 marks the edge: it still has 10 in both, and 220001 is the first
    // shown with the shorter time.
    const struct {
        DWORD id;
        UINT platform;
        UINT game;
    } cases[] = {
        {REQ_LOGIN_GAME, 30, 30}, {REQ_ENTER_GAME, 30, 30}, {REQ_CHECK_VERSION, 15, 15}, {REQ_EXIT_QUERY, 5, 5},
        {201131, 10, 10},         {220000, 10, 10},         {220001, 10, 5},             {19840340, 10, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platformTier.GetRequestTimeout(c.id), c.platform) << c.id;
        EXPECT_EQ(sender.GetRequestTimeout(c.id), c.game) << c.id;
    }
}

TEST_F(RequestSenderTest, WithoutAConnectionTheRequestFailsWith1031)
{
    CString strError;
    DWORD n = 0, dwCode = 0;
    // A pointer that is not null and not valid, so the last check proves that the call cleared it.
    // A caller may then delete the reply after a failure too.
    BYTE* pReply = reinterpret_cast<BYTE*>(1);
    EXPECT_FALSE(sender.SendRequest(strError, REQ_CHECK_VERSION, n, nullptr, dwCode, pReply, 1));
    EXPECT_EQ(dwCode, RC_NOT_CONNECTED);
    EXPECT_STREQ(strError, "与服务器连接断开。");
    EXPECT_EQ(pReply, nullptr);
}

TEST_F(RequestSenderTest, NoReplyWithinTheTimeOutIs1030AndALateReplyIsNeverTakenForTheNextRequest)
{
    // The exit query waits 5 s; its reply comes after 6 s, while the next request already waits for its own.
    Reply(REQ_EXIT_QUERY, RPL_EXIT_QUERY_OK, Words({99}), 6000);
    // The first request gives up at about 5 s and this one goes out. The late reply comes at about
    // 6 s, this request's own at about 6.5 s. A mix-up would show as one word, 99, where three
    // words starting with 1 are expected.
    Reply(REQ_PLATFORM_201140, RC_SUCCESS, Words({1, 2, 3}), 1500);
    ASSERT_TRUE(Connect());
    CString strError;
    // The length goes in as the size of the body and comes out as the size of the reply, so it
    // must be set again before the next request.
    DWORD n = 32, dwCode = 0;
    BYTE* pReply = nullptr;
    BYTE body[32] = {};
    const DWORD dwStart = GetTickCount();
    EXPECT_FALSE(sender.SendRequest(strError, REQ_EXIT_QUERY, n, body, dwCode, pReply, 1));
    // The lower bound shows that the full 5 seconds were waited, less 100 ms for the coarse tick
    // count.
    EXPECT_GE(GetTickCount() - dwStart, 4900u);
    EXPECT_EQ(dwCode, RC_TIMEOUT);
    EXPECT_STREQ(strError, "请求处理超时。");
    n = 32;
    ASSERT_TRUE(sender.SendRequest(strError, REQ_PLATFORM_201140, n, body, dwCode, pReply, 1));
    EXPECT_EQ(dwCode, RC_SUCCESS);
    ASSERT_EQ(n, 12u);
    EXPECT_EQ(ReadLE32(pReply), 1u);
    // A successful reply belongs to the caller, who frees it with delete[].
    delete[] pReply;
    // A time-out costs only the request; the connection remains usable.
    EXPECT_TRUE(sender.IsConnected());
}

TEST_F(RequestSenderTest, TheConnectionClosedWhileARequestWaitsIs1030)
{
    // The connection is dropped from inside the handler, when the request has surely arrived and
    // the sender is waiting. bSend is turned off because there is nobody left to answer.
    server.SetHandler(REQ_EXIT_QUERY, [&](const ServerRequest& r) {
        server.DropConnection(r.dwConnectionId);
        ServerReply reply;
        reply.bSend = FALSE;
        return reply;
    });
    ASSERT_TRUE(Connect());
    CString strError;
    DWORD n = 0, dwCode = 0;
    BYTE* pReply = nullptr;
    EXPECT_FALSE(sender.SendRequest(strError, REQ_EXIT_QUERY, n, nullptr, dwCode, pReply, 1));
    // A loss during the wait gives the time-out code. RC_NOT_CONNECTED is for a request made when
    // there is no connection to begin with.
    EXPECT_EQ(dwCode, RC_TIMEOUT);
    EXPECT_STREQ(strError, "请求处理超时。");
}

TEST_F(RequestSenderTest, NoWaitCountsNoRoundTripAndAnswersCode0)
{
    ASSERT_TRUE(Connect());
    CString strError;
    // 77 is a value the call must overwrite with 0. The last argument of SendRequest decides
    // whether it waits: 0 returns once the request is sent, with no reply and length 0.
    DWORD n = 4, dwCode = 77;
    BYTE* pReply = nullptr;
    BYTE body[4] = {1, 2, 3, 4};
    EXPECT_TRUE(sender.SendRequest(strError, REQ_PLATFORM_201161, n, body, dwCode, pReply, 0));
    EXPECT_EQ(dwCode, 0u);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(sender.GetRoundTripCount(), 0u);
    n = 0;
    EXPECT_TRUE(sender.SendRequest(strError, REQ_CHECK_VERSION, n, nullptr, dwCode, pReply, 1));
    delete[] pReply;
    // Only the waited request counts, because without a reply there is no round trip to measure.
    EXPECT_EQ(sender.GetRoundTripCount(), 1u);
}

TEST_F(RequestSenderTest, ServerTextReplyFailsWithItsText)
{
    // The three bytes have no terminating zero, so the text must be taken by its length. It goes
    // into the error string alone, and the caller receives neither reply nor length.
    Reply(REQ_PLATFORM_201165, RC_SERVER_TEXT, {'a', 'b', 'c'});
    ASSERT_TRUE(Connect());
    CString strError;
    DWORD n = 0, dwCode = 0;
    BYTE* pReply = nullptr;
    EXPECT_FALSE(sender.SendRequest(strError, REQ_PLATFORM_201165, n, nullptr, dwCode, pReply, 1));
    EXPECT_EQ(dwCode, RC_SERVER_TEXT);
    EXPECT_STREQ(strError, "abc");
    EXPECT_EQ(pReply, nullptr);
    EXPECT_EQ(n, 0u);
}

TEST_F(RequestSenderTest, VersionCheck)
{
    // The application is version 5.0, and the first two words are the server's version. A higher
    // minor asks for an update, a higher major for a new program. A lower one of either kind, with
    // -1 compared as signed, means the server is being updated. Eight bytes are enough to be
    // judged; a body of none or three is taken as a busy server.
    const struct {
        std::vector<BYTE> body;
        BOOL ok;
        const char* text;
        int major;
        int minor;
    } cases[] = {
        {Words({5, 0, 0, 0, 0, 0, 0}), TRUE, "", 0, 0},
        {Words({5, 1, 0, 0, 0, 0, 0}), FALSE, "您的游戏程序需要更新。", 0, 1},
        {Words({6, 0, 0, 0, 0, 0, 0}), FALSE, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 6, 0},
        {Words({4, 9, 0, 0, 0, 0, 0}), FALSE, "服务正在更新中，请稍候再试。", 0, 0},
        {Words({5, -1}), FALSE, "服务正在更新中，请稍候再试。", 0, 0},
        {{}, FALSE, "服务器繁忙，请稍候再试。", 0, 0},
        {{5, 0, 0}, FALSE, "服务器繁忙，请稍候再试。", 0, 0},
    };
    ASSERT_TRUE(Connect());
    for (const auto& c : cases) {
        Reply(REQ_CHECK_VERSION, RC_SUCCESS, c.body);
        CString strError;
        // Reset for each case, so an output the call leaves alone reads as 0.
        int nMajor = 0, nMinor = 0;
        EXPECT_EQ(sender.CheckVersion(strError, &nMajor, &nMinor), c.ok) << c.text;
        EXPECT_STREQ(strError, c.text);
        EXPECT_EQ(nMajor, c.major);
        EXPECT_EQ(nMinor, c.minor);
    }
}

TEST(ResultTextTest, TheThreeTables)
{
    CRequestSenderBase s(nullptr, 0, 0, 0);
    // The text starts as "x", so an "x" in the table means that the function has no words for the
    // code and left the string as it was. Only the safe box has a general text for unknown codes.
    // Code 60023 shows that the same number can read differently in each table.
    const struct {
        DWORD code;
        const char* enter;
        const char* safeBox;
        const char* hall;
    } cases[] = {
        {60023, "x", "请求失败，请您重新登录大厅进行身份验证。", "与服务器连接已经断开。"},
        {RC_SUCCESS, "x", "操作失败！", "x"},
        {RC_INVALID_PARAM, "x", "操作失败！", "无效的参数。"},
        {210535, "进入游戏失败，请重新开始。", "操作失败！", "x"},
        {0xFFFFFFFFu, "x", "操作失败！", "x"},
    };
    for (const auto& c : cases) {
        CString a = "x", b = "x", h = "x";
        s.GetEnterResultText(a, c.code);
        s.GetSafeBoxResultText(b, c.code);
        s.GetHallResultText(h, c.code);
        EXPECT_STREQ(a, c.enter) << c.code;
        EXPECT_STREQ(b, c.safeBox) << c.code;
        EXPECT_STREQ(h, c.hall) << c.code;
    }
}

TEST_F(RequestSenderTest, LoginBodyAndItsReplies)
{
    Reply(REQ_LOGIN_GAME, RPL_LOGIN_210200, Words({1, 2, 3}));
    ASSERT_TRUE(Connect());
    CString strError;
    ASSERT_TRUE(sender.LoginGame(strError));
    std::vector<BYTE> body = LastBody(REQ_LOGIN_GAME);
    // 108 bytes are 27 words. The text checked below starts at byte 24, right after the first six
    // words.
    ASSERT_EQ(body.size(), 108u);
    EXPECT_EQ(Word(body, 0), 4242);
    EXPECT_EQ(Word(body, 1), 0x1001);
    EXPECT_EQ(Word(body, 2), 30);
    EXPECT_EQ(Word(body, 3), 7);
    EXPECT_EQ(Word(body, 4), 3);
    EXPECT_EQ(Word(body, 5), 2);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(body.data() + 24)), 31u);
    EXPECT_EQ(Word(body, 22), 0x130);
    EXPECT_EQ(app.nLoginState, 0);
    // The three words of the reply reach the application twice: as a 12-byte event and copied into
    // its history buffer.
    EXPECT_EQ(app.nEvent1Length, 12);
    EXPECT_EQ(app.history[0], 1);

    app.bOption40 = TRUE;
    ASSERT_TRUE(sender.LoginGame(strError));
    // The option adds 136 bytes to the same request.
    EXPECT_EQ(LastBody(REQ_LOGIN_GAME).size(), 244u);

    // A reply the login does not know fails it; without my record nothing is sent.
    Reply(REQ_LOGIN_GAME, 210008);
    EXPECT_FALSE(sender.LoginGame(strError));
    EXPECT_STREQ(strError, "用户认证失败。");
    const size_t nBefore = server.GetRequests().size();
    app.bHasRecord = FALSE;
    EXPECT_FALSE(sender.LoginGame(strError));
    EXPECT_STREQ(strError, "对象不存在。");
    // An unchanged request count proves that the missing record is noticed before anything is
    // sent.
    EXPECT_EQ(server.GetRequests().size(), nBefore);
}

TEST_F(RequestSenderTest, QuitCheckRepliesAndTheQuitRecord)
{
    ASSERT_TRUE(Connect());
    CString strError;
    // The return value answers whether the player must wait. It is TRUE with the reason in the
    // text here, and FALSE with an empty text once the server lets the player go.
    Reply(REQ_QUIT_CHECK, RPL_QUIT_WAIT_RANDOM_SEAT, Words({15}));
    EXPECT_TRUE(sender.AskQuitGame(strError, 5555, 1));
    EXPECT_STREQ(strError, "系统已经为您分配了随机桌位，\r\n\r\n必须再等 15 秒钟才能离开。");
    // A reply too short for its seconds reads them as 0.
    Reply(REQ_QUIT_CHECK, RPL_QUIT_WAIT_RANDOM_SEAT);
    EXPECT_TRUE(sender.AskQuitGame(strError, 4242, 2));
    EXPECT_STREQ(strError, "系统已经为您分配了随机桌位，\r\n\r\n必须再等 0 秒钟才能离开。");
    Reply(REQ_QUIT_CHECK, RC_SUCCESS);
    EXPECT_FALSE(sender.AskQuitGame(strError, 4242, 2));
    EXPECT_TRUE(strError.IsEmpty());
    const std::vector<BYTE> body = LastBody(REQ_QUIT_CHECK);
    ASSERT_EQ(body.size(), 96u);
    EXPECT_EQ(Word(body, 4), 0); // the leaving user is me
    EXPECT_EQ(Word(body, 7), 4242);
}

TEST_F(RequestSenderTest, SilverTransfersTheirTexts)
{
    ASSERT_TRUE(Connect());
    CString strError;
    // The first word less the second is what may be moved: 500 - 100 = 400. The call writes this
    // over the 1000 asked for, so the caller can offer the allowed amount.
    Reply(REQ_SAFEBOX_SAVE, RC_GIFT_MAX_TRANSFER, Words({500, 100}));
    int nAmount = 1000;
    DWORD dwCode = 0;
    EXPECT_FALSE(sender.SaveSilver(strError, nAmount, dwCode));
    EXPECT_EQ(nAmount, 400);
    EXPECT_STREQ(strError, "很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出400两。(至少保留100两)");
    // Word 20 is the player's silver from the record, 777.
    EXPECT_EQ(Word(LastBody(REQ_SAFEBOX_SAVE), 21), 1);
    EXPECT_EQ(Word(LastBody(REQ_SAFEBOX_SAVE), 20), 777);

    // 900 of the daily 1000 are used, which leaves 100. The next reply has 1000 of 1000 used, and
    // a rest of 0 selects the other text.
    Reply(REQ_SAFEBOX_TAKE, RC_DAILY_TRANSFER_LIMIT, Words({900, 1000}));
    EXPECT_FALSE(sender.TakeSilver(strError, 50, 9));
    EXPECT_STREQ(strError, "系统限定每日划入【攻守】不能超过1000两，\r\n今天您最多还可以划入100两。");
    Reply(REQ_SAFEBOX_TAKE, RC_DAILY_TRANSFER_LIMIT, Words({1000, 1000}));
    EXPECT_FALSE(sender.TakeSilver(strError, 50, 9));
    EXPECT_STREQ(strError, "系统限定每日划入【攻守】不能超过1000两，\r\n今天您已经超限，到明天才能划银。");
    Reply(REQ_SAFEBOX_TAKE, RC_SUCCESS);
    EXPECT_TRUE(sender.TakeSilver(strError, 50, 9));
    EXPECT_EQ(Word(LastBody(REQ_SAFEBOX_TAKE), 5), 50);
    EXPECT_EQ(Word(LastBody(REQ_SAFEBOX_TAKE), 6), 9);
}

// The server's words may be anything: what is left of a limit or allowed is their difference in 64 bits.
TEST_F(RequestSenderTest, SilverLimitsFromExtremeWordsAreCountedInSixtyFourBits)
{
    ASSERT_TRUE(Connect());
    CString strError;
    // INT_MAX - INT_MIN is 4294967295, which 32 bits would turn into -1 and so report as a limit
    // already reached.
    Reply(REQ_SAFEBOX_TAKE, RC_DAILY_TRANSFER_LIMIT, Words({INT_MIN, INT_MAX}));
    EXPECT_FALSE(sender.TakeSilver(strError, 50, 9));
    EXPECT_STREQ(strError, "系统限定每日划入【攻守】不能超过2147483647两，\r\n今天您最多还可以划入4294967295两。");
    // The other way round the difference is -4294967295, which means over the limit. Cut to 32
    // bits it would become 1 and promise one more.
    Reply(REQ_SAFEBOX_TAKE, RC_DAILY_TRANSFER_LIMIT, Words({INT_MAX, INT_MIN}));
    EXPECT_FALSE(sender.TakeSilver(strError, 50, 9));
    EXPECT_STREQ(strError, "系统限定每日划入【攻守】不能超过-2147483648两，\r\n今天您已经超限，到明天才能划银。");

    Reply(REQ_SAFEBOX_SAVE, RC_GIFT_MAX_TRANSFER, Words({INT_MAX, INT_MIN}));
    int nAmount = 1000;
    DWORD dwCode = 0;
    EXPECT_FALSE(sender.SaveSilver(strError, nAmount, dwCode));
    EXPECT_STREQ(strError,
                 "很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出4294967295两。(至少保留-2147483648两)");
    EXPECT_EQ(nAmount, 0); // more than any amount the player can give
}

TEST_F(RequestSenderTest, ChatIsCutAndLookersSendNoTableChange)
{
    ASSERT_TRUE(Connect());
    const std::string strLong(100, 'x');
    ASSERT_TRUE(sender.SendChatLine(strLong.c_str()));
    // SendChatLine does not wait for an answer, so the body may arrive after the call returns. The
    // loop below looks for up to about a second more.
    ASSERT_TRUE(server.WaitForRequests(1, 2000));
    std::vector<BYTE> body;
    for (int i = 0; i < 100 && (body = LastBody(REQ_CHAT)).empty(); ++i)
        Sleep(10);
    ASSERT_EQ(body.size(), 128u);
    // The 100 characters are cut to 61, and the body keeps its fixed size of 128 bytes with the
    // text at byte 48.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(body.data() + 48)), 61u);

    app.bLookOn = TRUE;
    CString strError;
    // The count is taken after looking on is switched on, and must be the same after both refused
    // calls.
    const size_t nBefore = server.GetRequests().size();
    EXPECT_FALSE(sender.ChangeTable(strError));
    BYTE record[32];
    DWORD dwCode = 0;
    EXPECT_FALSE(sender.OpenSafeBox(strError, record, dwCode));
    EXPECT_EQ(server.GetRequests().size(), nBefore);
}

TEST_F(RequestSenderTest, NetStatsAreCappedAndReset)
{
    ASSERT_TRUE(Connect());
    CString strError;
    DWORD n = 0, dwCode = 0;
    BYTE* pReply = nullptr;
    // One waited request gives the statistics something to report and then to reset.
    ASSERT_TRUE(sender.SendRequest(strError, REQ_CHECK_VERSION, n, nullptr, dwCode, pReply, 1));
    delete[] pReply;
    ASSERT_TRUE(sender.ReportNetStats());
    // The counters are cleared as soon as the report is sent, without waiting for the server.
    EXPECT_EQ(sender.GetRoundTripCount(), 0u);
    EXPECT_EQ(sender.GetRoundTripMax(), 0u);
    std::vector<BYTE> body;
    // The report is not answered either, so its arrival is polled as with the chat line.
    for (int i = 0; i < 100 && (body = LastBody(REQ_NET_STATS)).empty(); ++i)
        Sleep(10);
    ASSERT_EQ(body.size(), 16u);
    EXPECT_EQ(Word(body, 0), 4242);
    EXPECT_LE(Word(body, 1), 60000);
}

TEST_F(RequestSenderTest, CardGameDataGoesOutUpToTheLimitTheServerTakes)
{
    ASSERT_TRUE(Connect());
    Reply(REQ_CARD_GAME_DATA, RC_SUCCESS);
    // One byte longer than the limit, so that both calls read from the same buffer within its
    // bounds.
    const std::vector<BYTE> payload(CARD_GAME_PAYLOAD_MAX + 1, 7);
    EXPECT_EQ(sender.SendGameData(CARD_SUB_CLOCK_AT_ZERO, CARD_GAME_PAYLOAD_MAX, payload.data(), 1), RC_SUCCESS);
    EXPECT_EQ(LastBody(REQ_CARD_GAME_DATA).size(), sizeof(CardGameDataHead) + CARD_GAME_PAYLOAD_MAX);
    EXPECT_EQ(sender.SendGameData(CARD_SUB_CLOCK_AT_ZERO, CARD_GAME_PAYLOAD_MAX + 1, payload.data(), 1),
              RC_GAME_REQUEST_FAILED);
    // The last body is still the one from the first call. Had the second been sent, it would be
    // one byte longer.
    EXPECT_EQ(LastBody(REQ_CARD_GAME_DATA).size(), sizeof(CardGameDataHead) + CARD_GAME_PAYLOAD_MAX) << "not sent";
}

TEST_F(RequestSenderTest, AFailedWaitedGameRequestIsLogged)
{
    ZebLogInit("Game", 0xA001D);
    CString strError;
    DWORD n = 0, dwCode = 0;
    BYTE* pReply = nullptr;
    // No connection is made, so the request fails at once with 1031, the code expected in the log
    // line below.
    EXPECT_FALSE(sender.SendRequest(strError, 19840340, n, nullptr, dwCode, pReply, 1));
    std::string text;
    WIN32_FIND_DATA found{};
    // The log's file name has a part that is not fixed, so it is searched for by pattern and the
    // first match is read.
    HANDLE hFind = FindFirstFile((GetProgramFolder() + "Game*.log").c_str(), &found);
    ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
    FindClose(hFind);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadAllBytes((GetProgramFolder() + found.cFileName).c_str(), bytes, 1 << 20));
    text.assign(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("ReQuestid:19840340,nResponse:1031"), std::string::npos) << text;
}

} // namespace
