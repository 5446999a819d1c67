// The hall link both ways, with the stand-in hall and the stand-in server in the test's process: start-up data of
// both forms, lookers, players leaving, records shown, state reports, text messages, sign requests, and payloads
// the client must refuse.

#include "tests/app/ClientSession.h"

#include "app/services/HallLinkRecords.h"
#include "app/services/LogFile.h"
#include "app/services/PlayerRecord.h"
#include "net/GameCommThread.h"
#include "platform/base/File.h"
#include "tests/support/DailyLog.h"
#include "platform/base/Profile.h"
#include "panels/CAdvertBar.h"
#include "panels/CSubSystem.h"

#include <filesystem>

using namespace clientsession;

namespace {

class HallLinkTest : public ClientSessionTest {
protected:
    // A folder the asset builder made beside the program, put where the hall puts it in the program folder. The
    // program folder and the platform folder are the process's: what a test put there goes with the test, or the
    // next test of the process would find it.
    void PutBuiltFolder(const std::string& relative)
    {
        const std::string to = GetProgramFolderPosix() + relative;
        std::filesystem::create_directories(to);
        std::filesystem::copy(std::string(VESK_BUILT_PROGRAM_DIR) + "/" + relative, to,
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        RemoveAtTheEnd(to);
    }
    void RemoveAtTheEnd(const std::string& folder) { m_put.push_back(folder); }
    void TearDown() override
    {
        ClientSessionTest::TearDown();
        for (const std::string& folder : m_put) {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
    }
    bool HasEvent(HallEvent::Kind eKind)
    {
        for (const HallEvent& e : hall.GetEvents())
            if (e.eKind == eKind) return true;
        return false;
    }
    std::vector<HallEvent> Events(HallEvent::Kind eKind)
    {
        std::vector<HallEvent> out;
        for (const HallEvent& e : hall.GetEvents())
            if (e.eKind == eKind) out.push_back(e);
        return out;
    }
    // Sends from the hall's thread while this (the client's UI) thread keeps pumping.
    BOOL SendKind(DWORD dwKind, const void* p, DWORD n, const BYTE* pKey = nullptr)
    {
        std::atomic<int> result{-1};
        std::thread sender([&] { result = hall.SendToClient(Frame()->m_hWnd, dwKind, p, n, 5000, pKey); });
        PumpUntil([&] { return result.load() >= 0; });
        sender.join();
        return result == 1;
    }
    BOOL SendRaw(DWORD dwKind, const void* p, DWORD n)
    {
        std::atomic<int> result{-1};
        std::thread sender([&] { result = hall.SendRawToClient(Frame()->m_hWnd, dwKind, p, n, 5000); });
        PumpUntil([&] { return result.load() >= 0; });
        sender.join();
        return result == 1;
    }
    std::string DailyLog() { return ReadDailyLog(); }

private:
    std::vector<std::string> m_put; // the folders the test put, removed at its end
};

TEST_F(HallLinkTest, NormalStartTellsTheHallSendsTheStartupDataAndLogsIn)
{
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_LOGIN_GAME) > 0; }));
    const std::vector<HallEvent> ready = Events(HallEvent::WindowReady);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].dwWParam, HwndToId(Frame()->m_hWnd));
    EXPECT_EQ(static_cast<int>(ready[0].dwLParam), options.nTableNo);
    EXPECT_EQ(app->GetSession().GetPlayerCount(), 1);
    EXPECT_STREQ(app->GetSession().GetRoomName(), "新手房");
    // The hall's room asks for the player's own record with the login: the server learns the hall's name.
    const std::vector<BYTE> login = LastRequest(REQ_LOGIN_GAME);
    ASSERT_EQ(login.size(), 108u + sizeof(CompactPlayerRecord));
    EXPECT_EQ(static_cast<int>(ReadLE32(login.data())), options.nUserId);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(login.data()) + 108 + offsetof(CompactPlayerRecord, szName)),
              options.strPlayerName);
    PumpFor(300);
    EXPECT_TRUE(FrameAlive());
    EXPECT_NE(Frame()->GetTimerId(FRAME_TIMER_NET_STATS), 0u);
}

TEST_F(HallLinkTest, OnceStartedTheAdvertTabShowsThePageOfTheRoomsWebHost)
{
    // The pages the asset builder made, where the hall finds them beside the program.
    PutBuiltFolder("platform/Share/advert/web");
    const std::string keys = KeyFileText(PACKET_KEY, HALL_KEY) + "AdvertDomainKey=00112233445566778899aabbccddeeff\n";
    ASSERT_TRUE(WriteAllBytesPosix(options.strKeyFile, keys.data(), keys.size()));
    ASSERT_TRUE(StartClient());
    CSubSystem* pArea = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        pArea = app->GetRootObject() ? dynamic_cast<CSubSystem*>(app->GetRootObject()->GetSubSystemPort()) : nullptr;
        return pArea && pArea->GetAdvertBar();
    }));
    const std::string url = "http://127.0.0.1:" + std::to_string(hall.GetWebPort()) + "/advert/window/30/kw.htm";
    CAdvertHtmlCtrl& page = pArea->GetAdvertBar()->GetWebControl();
    EXPECT_TRUE(PumpUntil([&] { return page.GetLocationUrl() == url && !page.IsLoading(); }))
        << "fetched: " << (page.GetFetchLog().empty() ? std::string("nothing") : page.GetFetchLog()[0]);
}

TEST_F(HallLinkTest, ThePlayersPicturesAreWhereTheClientLooksForThem)
{
    // The pictures the asset builder made beside the program; the hall puts them in the platform's folder, where the
    // client reads a player's picture by its number.
    PutBuiltFolder("platform/Share/Image/Character");
    ASSERT_TRUE(StartClient());
    // The copies the hall made go with the test too.
    std::string copies;
    if (MapPath(app->GetCharacterDir(0).GetString(), copies))
        RemoveAtTheEnd(std::filesystem::path(copies).parent_path().parent_path().string());
    ASSERT_TRUE(WaitForLogin());
    for (int n : {0, 2}) {
        const CString folder = app->GetCharacterDir(n);
        EXPECT_NE(GetFileAttributes(folder + "48x48.png"), INVALID_FILE_ATTRIBUTES) << folder.GetString();
        EXPECT_NE(GetFileAttributes(folder + "32x32.png"), INVALID_FILE_ATTRIBUTES) << folder.GetString();
    }
}

// The hall's room has the safe box and the card counter, as the README says; the safe box only where the server's
// rooms file lets silver move.
TEST_F(HallLinkTest, TheHallsRoomHasTheSafeBoxAndTheCardCounter)
{
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(WaitForLogin());
    EXPECT_TRUE(app->CanMoveSilver());
    EXPECT_TRUE(app->IsCardCounterEnabled());
}

TEST_F(HallLinkTest, ARoomWhoseSafeBoxIsClosedShowsNone)
{
    ASSERT_TRUE(m_folder.Write("rooms.ini", "[Rooms]\nCount=1\n[Room1]\nId=1\nName=初级场\nTables=10\nSafeBox=0\n"));
    options.strRoomsFile = m_folder.File("rooms.ini");
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(WaitForLogin());
    EXPECT_FALSE(app->CanMoveSilver());
    EXPECT_TRUE(app->IsCardCounterEnabled());
}

TEST_F(HallLinkTest, StartupDataWithTheWrongChairClosesTheClient)
{
    options.eScenario = HallScenario::WrongChair;
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(PumpUntil([&] { return !FrameAlive(); }, 8000));
    EXPECT_EQ(CountRequests(REQ_LOGIN_GAME), 0u);
    EXPECT_NE(DailyLog().find("游戏程序初始化失败!"), std::string::npos);
}

TEST_F(HallLinkTest, TournamentStartupNamesTheWindowByTheUserAndFetchesTheNotice)
{
    options.eScenario = HallScenario::Tournament;
    options.nNoticePeriodSeconds = 1;
    server.SetHandler(REQ_ENTER_GAME, [](const ServerRequest&) {
        ServerReply reply;
        reply.dwResultCode = 210521;
        return reply;
    });
    ASSERT_TRUE(StartClient());
    EXPECT_TRUE(app->IsMatch());
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_ENTER_GAME) > 0; }));
    const std::vector<HallEvent> ready = Events(HallEvent::MatchWindowReady);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(static_cast<int>(ready[0].dwLParam), options.nUserId);
    EXPECT_EQ(app->GetSession().GetChairNo(), 0);
    char szTitle[64] = {};
    GetWindowText(Frame()->m_hWnd, szTitle, sizeof(szTitle));
    EXPECT_STREQ(szTitle, "本地锦标赛");
    EXPECT_NE(Frame()->GetTimerId(FRAME_TIMER_NOTICE), 0u);
    EXPECT_EQ(Frame()->GetTimerId(FRAME_TIMER_NET_STATS), 0u);
    EXPECT_TRUE(PumpUntil([&] { return hall.GetNoticeRequestCount() > 0 && Frame()->GetPendingNoticeCount() == 0; }));
}

TEST_F(HallLinkTest, LookersPlayersLeavingAndRecordsShown)
{
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_LOGIN_GAME) > 0; }));
    PlayerRecord looker = StandInHall::MakePlayer(2002, 0, options.nTableNo, TRUE, "旁观者");
    ASSERT_TRUE(SendKind(HALL_DATA_LOOKER_JOIN, &looker, sizeof(looker)));
    EXPECT_TRUE(app->GetSession().IsLookerId(2002));
    EXPECT_EQ(app->pRoot->looked, (std::vector<int>{2002}));

    PlayerRecord shown = StandInHall::MakePlayer(3003, 2, 9, FALSE, "别人");
    ASSERT_TRUE(SendKind(HALL_DATA_SHOW_USER, &shown, sizeof(shown)));
    EXPECT_EQ(app->pRoot->drawn, (std::vector<int>{3003}));
    EXPECT_EQ(app->pRoot->placed, (std::vector<int>{3003}));

    // A player of another table leaving changes nothing; one of this table makes the client leave.
    HallPlayerLeft left{HwndToId(hall.GetWindow()), 2002, options.nTableNo + 1, 1};
    ASSERT_TRUE(SendKind(HALL_DATA_PLAYER_LEFT, &left, sizeof(left)));
    PumpFor(200);
    EXPECT_EQ(CountRequests(REQ_QUIT_GAME), 0u);
    left.nTableNo = options.nTableNo;
    ASSERT_TRUE(SendKind(HALL_DATA_PLAYER_LEFT, &left, sizeof(left)));
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_QUIT_GAME) > 0; }, 3000));
    const std::vector<BYTE> quit = LastRequest(REQ_QUIT_GAME);
    EXPECT_EQ(static_cast<int>(ReadLE32(quit.data())), 2002);
    EXPECT_EQ(static_cast<int>(ReadLE32(quit.data() + 12)), 1);
    EXPECT_NE(Frame()->GetTimerId(FRAME_TIMER_CLOSE), 0u);
    // Three seconds later the window closes by the quit rules: the server agrees, the hall hears of it.
    ASSERT_TRUE(PumpUntil([&] { return !FrameAlive(); }, 8000));
    const std::vector<HallEvent> reports = Events(HallEvent::StateReport);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].dwData, HALL_DATA_STATE);
    EXPECT_NE(reports[0].report.dwState, 0u);
    EXPECT_EQ(reports[0].dwWParam, reports[0].report.dwState);
    EXPECT_EQ(reports[0].report.nUserId, options.nUserId);
    EXPECT_EQ(GetCommThread(), nullptr);
}

TEST_F(HallLinkTest, PayloadsThatDoNotFitTheirKindAreDropped)
{
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_LOGIN_GAME) > 0; }));
    PlayerRecord looker = StandInHall::MakePlayer(2002, 0, options.nTableNo, TRUE, "x");
    const BYTE otherKey[16] = {1, 2, 3};
    struct Case {
        const char* what;
        std::function<BOOL()> send;
    };
    const Case cases[] = {
        {"another key", [&] { return SendKind(HALL_DATA_LOOKER_JOIN, &looker, sizeof(looker), otherKey); }},
        {"cut short", [&] { return SendKind(HALL_DATA_LOOKER_JOIN, &looker, 160); }},
        {"not whole blocks", [&] { return SendRaw(HALL_DATA_LOOKER_JOIN, &looker, 100); }},
        {"an unknown kind", [&] { return SendKind(99, &looker, sizeof(looker)); }},
        {"kind 13", [&] { return SendKind(HALL_DATA_IGNORED, &looker, sizeof(looker)); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.send()) << c.what;
        EXPECT_FALSE(app->GetSession().IsLookerId(2002)) << c.what;
    }
    EXPECT_TRUE(app->pRoot->looked.empty());
    const std::string log = DailyLog();
    EXPECT_NE(log.find("kind 4 dropped"), std::string::npos) << log;
    // The hall key never reaches the log.
    EXPECT_EQ(log.find(KeyHex(HALL_KEY)), std::string::npos);
    EXPECT_TRUE(FrameAlive());
}

TEST_F(HallLinkTest, TextMessagesAreCutAndEnciphered)
{
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_LOGIN_GAME) > 0; }));
    const std::string text = "http://127.0.0.1/" + std::string(300, 'a');
    EXPECT_TRUE(app->SendHallText(text.c_str(), HALL_TEXT_OPEN_URL));
    ASSERT_TRUE(hall.WaitForEvent([](const HallEvent& e) { return e.eKind == HallEvent::TextMessage; }, 3000));
    const HallEvent e = Events(HallEvent::TextMessage).front();
    EXPECT_EQ(e.payload.size(), 544u);
    EXPECT_EQ(e.dwWParam, HwndToId(Frame()->m_hWnd));
    EXPECT_EQ(e.text.dwKind, HALL_TEXT_OPEN_URL);
    EXPECT_EQ(e.text.nUserId, options.nUserId);
    EXPECT_EQ(std::strlen(e.text.szText), 255u);
    EXPECT_EQ(std::string(e.text.szText), text.substr(0, 255));
    // Enciphered on the way: the text does not stand in the bytes that crossed.
    EXPECT_EQ(std::string(e.payload.begin(), e.payload.end()).find("http://"), std::string::npos);
}

TEST_F(HallLinkTest, ConnectionFailureTellsTheHallState0)
{
    server.Stop();
    ASSERT_FALSE(StartClient(false));
    const std::vector<HallEvent> reports = Events(HallEvent::StateReport);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].report.dwState, 0u);
    EXPECT_EQ(reports[0].payload.size(), 188u);
    EXPECT_EQ(reports[0].report.nGameId, options.nGameId);
}

struct SignCase {
    const char* name;
    SignAnswer eAnswer;
    const char* expected;
    DWORD dwMinMs;
    DWORD dwMaxMs;
};

class SignRequestTest : public HallLinkTest, public ::testing::WithParamInterface<SignCase> {};

TEST_P(SignRequestTest, AnswerOrEmptyAfterTheWait)
{
    const SignCase& c = GetParam();
    options.eSignAnswer = c.eAnswer;
    options.dwLateSignDelayMs = 6500;
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_LOGIN_GAME) > 0; }));
    const DWORD dwStart = GetTickCount();
    const CString strSign = app->RequestHallSign();
    const DWORD dwTook = GetTickCount() - dwStart;
    EXPECT_STREQ(strSign, c.expected);
    EXPECT_GE(dwTook, c.dwMinMs);
    EXPECT_LE(dwTook, c.dwMaxMs);
    EXPECT_EQ(app->GetHallLink().GetPendingSignCount(), 0u);
    const std::vector<HallEvent> asked = Events(HallEvent::SignRequest);
    ASSERT_EQ(asked.size(), 1u);
    if (c.eAnswer == SignAnswer::Late) {
        // The late answer finds nobody waiting and is dropped.
        PumpFor(1500);
        EXPECT_NE(DailyLog().find("no waiting request"), std::string::npos);
    }
    EXPECT_STREQ(app->BuildSignedUrl("http://h/a?x=1", FALSE), "http://h/a?x=1");
}

INSTANTIATE_TEST_SUITE_P(Answers, SignRequestTest,
                         ::testing::Values(SignCase{"OnTime", SignAnswer::OnTime, "0123456789abcdef", 0, 3000},
                                           SignCase{"WrongUser", SignAnswer::WrongUser, "", 0, 3000},
                                           SignCase{"WrongToken", SignAnswer::WrongToken, "", 5900, 8000},
                                           SignCase{"Never", SignAnswer::Never, "", 5900, 8000},
                                           SignCase{"Late", SignAnswer::Late, "", 5900, 8000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SignedUrlTest, JoinsTheQueryWithQuestionMarkOrAmpersand)
{
    // Without a hall the sign is empty, so the url ends in "sign=".
    TestApp app;
    EXPECT_STREQ(app.BuildSignedUrl("http://h/a", TRUE), "http://h/a?uid=0&sign=");
    EXPECT_STREQ(app.BuildSignedUrl("http://h/a?x=1", TRUE), "http://h/a?x=1&uid=0&sign=");
}

} // namespace
