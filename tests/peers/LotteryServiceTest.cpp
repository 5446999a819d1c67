// The stand-in server's lottery in-process: the state a player gets on entering and after a game, the draw with
// its limits (three games, two a day), the result sent to the table, the phone number taken only for a
// phone-credit prize, the requests it refuses, and the day's counts kept across a restart.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "net/protocol/LotteryRecords.h"
#include "net/protocol/MessageIds.h"
#include "peers/RequestBodies.h"
#include "peers/server/GameServer.h"
#include "peers/server/LotteryService.h"
#include "peers/server/LotteryStore.h"
#include "support/TempFolder.h"

namespace {

using requests::Body;
using requests::Identity;

// Drives the lottery through a GameServer in the same process: requests go straight to
// HandleRequest, and an output tap records what the server sends to one connection. A test calls
// Start, then Login, lets FinishGames send game results, and draws; the reply code comes back from
// Request, while states and draw results are read from m_sent with Last and Count. The database
// lies in the fixture's folder, so a second Start within a test finds the counts of the first.
constexpr DWORD CONNECTION = 7;
// User, room, table and chair, in that order.
const Identity ME{4242, 1, 0, 0};

class LotteryServiceTest : public ::testing::Test {
protected:
    void Start(int nPrize)
    {
        // On a second Start this destroys the old server while the old lottery service is still
        // alive, so stop the old server before calling Start again.
        m_pServer = std::make_unique<GameServer>();
        m_pLottery = std::make_unique<LotteryService>();
        GameServerOptions options;
        options.dwThinkMs = 0;
        options.bSeeded = true;
        options.nSeed = 5;
        std::string error;
        ASSERT_TRUE(m_pServer->Start(options, nullptr, error)) << error;
        LotteryOptions lottery;
        lottery.strDatabasePath = m_folder.File("lottery.db");
        // Every draw gives this prize, so a test knows the result beforehand.
        lottery.nFixedPrize = nPrize;
        // Day and time are fixed: all draws fall on one day whenever the test runs, and the
        // winner's time text can be compared exactly.
        lottery.today = [] { return std::string("2026-12-19"); };
        lottery.now = [] { return std::string("12-19 09:15"); };
        ASSERT_TRUE(m_pLottery->Install(*m_pServer, lottery, error)) << error;
        // Set after the server has started and the lottery is installed, but before any login, so
        // the first state is caught. m_lock guards m_sent here as in Last and Count.
        m_pServer->SetOutputTap([this](DWORD c, DWORD id, const Body& b) {
            std::lock_guard<std::mutex> guard(m_lock);
            if (c == CONNECTION) m_sent.push_back({id, b});
        });
    }
    void TearDown() override
    {
        // The pointer is null if a test ends before Start. A test may have stopped the server
        // already, so Stop has to bear a second call.
        if (m_pServer) m_pServer->Stop();
    }
    ServerReply Request(DWORD dwId, const Body& body)
    {
        ServerRequest r;
        r.dwConnectionId = CONNECTION;
        r.dwMessageId = dwId;
        r.dwSequence = ++m_nSequence;
        r.bNeedReply = TRUE;
        r.body = body;
        return m_pServer->HandleRequest(r);
    }
    void Login() { ASSERT_EQ(Request(200110, requests::Login(ME)).dwResultCode, 210200u); }
    // The last body of that id sent to the connection, as its record.
    template <typename T> bool Last(DWORD dwId, T* pOut)
    {
        // Searches from the newest body back and passes over those too short for T; a longer one
        // is cut to T. When nothing fits, pOut keeps its old contents. Start does not empty
        // m_sent, so bodies from before a restart are still searched.
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it)
            if (it->first == dwId && it->second.size() >= sizeof(T)) {
                std::memcpy(pOut, it->second.data(), sizeof(T));
                return true;
            }
        return false;
    }
    size_t Count(DWORD dwId)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t n = 0;
        for (const auto& s : m_sent)
            n += s.first == dwId;
        return n;
    }
    Body Draw(const Identity& id = ME) { return requests::WithIdentity(sizeof(LotteryDrawBody), id); }
    Body Phone(const char* pszNumber, const Identity& id = ME)
    {
        Body b = requests::WithIdentity(sizeof(PhoneNumberBody), id);
        // The number starts at byte 16 and is copied without its terminator, at most 12 bytes:
        // eleven digits leave the last byte of the field alone, twelve fill it.
        std::memcpy(b.data() + 16, pszNumber, std::min<size_t>(std::strlen(pszNumber), 12));
        return b;
    }
    void FinishGames(int n)
    {
        // The end of a game as the table sends it to the player.
        const Body result(2300, 0);
        // The lottery counts a game from the message id going out to the player; a body of zeros
        // is enough here.
        for (int i = 0; i < n; ++i)
            m_pServer->Notify(CONNECTION, 211080, result.data(), static_cast<DWORD>(result.size()));
    }

    TempFolder m_folder;
    std::unique_ptr<GameServer> m_pServer;
    std::unique_ptr<LotteryService> m_pLottery;
    std::mutex m_lock;
    std::vector<std::pair<DWORD, Body>> m_sent;
    DWORD m_nSequence = 0;
};

TEST_F(LotteryServiceTest, ThreeGamesGiveADrawTwiceADayAndTheResultGoesToTheTable)
{
    Start(PRIZE_SILVER_2000);
    Login();
    auto state = std::make_unique<LotteryStateRecord>();
    ASSERT_TRUE(Last(NTF_LOTTERY_STATE, state.get()));
    EXPECT_EQ(state->dwOpen, 1u);
    EXPECT_EQ(state->dwGamesCounted, 0u);
    EXPECT_EQ(state->dwDrawsLeft, 2u);

    // Refused with no games counted. A refusal shows in the reply code alone: nothing is sent to
    // the table.
    EXPECT_EQ(Request(LOTTERY_DRAW, Draw()).dwResultCode, RC_REQUEST_FAILED);
    EXPECT_EQ(Count(LOTTERY_DRAW), 0u);
    FinishGames(3);
    ASSERT_TRUE(Last(NTF_LOTTERY_STATE, state.get()));
    EXPECT_EQ(state->dwGamesCounted, 3u);

    auto result = std::make_unique<LotteryDrawBody>();
    // The first pass leaves one draw and lists 2 - 1 = 1 winner, the second leaves none and lists
    // 2.
    for (uint32_t nLeft : {1u, 0u}) {
        ASSERT_EQ(Request(LOTTERY_DRAW, Draw()).dwResultCode, RC_SUCCESS);
        ASSERT_TRUE(Last(LOTTERY_DRAW, result.get()));
        EXPECT_EQ(result->dwUserId, static_cast<uint32_t>(ME.nUserId));
        EXPECT_EQ(result->dwChair, static_cast<uint32_t>(ME.nChair));
        EXPECT_EQ(result->dwPrize, PRIZE_SILVER_2000);
        EXPECT_EQ(result->dwDrawsLeft, nLeft);
        EXPECT_EQ(result->dwGamesCounted, 0u);
        EXPECT_EQ(result->dwWinnerCount, 2u - nLeft);
        EXPECT_STREQ(result->winners[0].szWhen, "12-19 09:15");
        // The games start again from 0 after a draw.
        EXPECT_EQ(Request(LOTTERY_DRAW, Draw()).dwResultCode, RC_REQUEST_FAILED);
        // Three new games allow the next pass to draw. After the last pass they leave the day's
        // limit as the sole ground for refusal, and they are the 3 games found after the restart.
        FinishGames(3);
    }
    // Two a day.
    EXPECT_EQ(Request(LOTTERY_DRAW, Draw()).dwResultCode, RC_REQUEST_FAILED);
    // Six draws were asked for and two were granted, so two results were sent.
    EXPECT_EQ(Count(LOTTERY_DRAW), 2u);

    // The day's counts outlive the server.
    m_pServer->Stop();
    Start(PRIZE_SILVER_2000);
    Login();
    ASSERT_TRUE(Last(NTF_LOTTERY_STATE, state.get()));
    EXPECT_EQ(state->dwDrawsLeft, 0u);
    EXPECT_EQ(state->dwGamesCounted, 3u);
    EXPECT_EQ(state->dwWinnerCount, 2u);
}

// A looker sees the table's results but plays no game: its day's count stays at 0.
TEST_F(LotteryServiceTest, ALookersFinishedGamesAreNotCounted)
{
    Start(PRIZE_SILVER_2000);
    ServerRequest seat;
    // Built by hand because Request sends on CONNECTION; the other user needs a connection of its
    // own to take chair 0 first.
    seat.dwConnectionId = CONNECTION + 1;
    seat.dwMessageId = 200110;
    seat.bNeedReply = TRUE;
    seat.body = requests::Login({ME.nUserId + 1, 1, 0, 0});
    ASSERT_EQ(m_pServer->HandleRequest(seat).dwResultCode, 210200u);
    ASSERT_EQ(Request(200110, requests::Login(ME, 1)).dwResultCode, 210200u) << "looking on at chair 0";
    FinishGames(3);
    // The server is stopped before a second store opens the same database file.
    m_pServer->Stop();
    LotteryStore store;
    std::string error;
    ASSERT_TRUE(store.Open(m_folder.File("lottery.db"), error)) << error;
    // The day must be the one Start gives the lottery, or the count read would belong to another
    // day.
    EXPECT_EQ(store.LoadDay(ME.nUserId, "2026-12-19").nGames, 0);
}

TEST_F(LotteryServiceTest, RequestsThatDoNotFitAreRefusedAndChangeNothing)
{
    Start(PRIZE_PHONE_CREDIT);
    EXPECT_EQ(Request(LOTTERY_DRAW, Draw()).dwResultCode, 1000u); // before the login
    Login();
    FinishGames(3);
    // Each of these differs from ME in one field, so a refusal can be put down to that field.
    const Identity other{ME.nUserId + 1, ME.nRoomId, ME.nTableNo, ME.nChair};
    const Identity otherChair{ME.nUserId, ME.nRoomId, ME.nTableNo, 2};
    Body shortDraw = Draw();
    // One byte short is enough to be refused.
    shortDraw.pop_back();
    // Three games are counted by now, so the draws fail for their size or identity and not for
    // want of games. The malformed numbers get RC_INVALID_PARAM although no prize is held, so the
    // form is judged before the prize.
    struct Case {
        DWORD dwId;
        Body body;
        DWORD dwCode;
    } cases[] = {
        {LOTTERY_DRAW, shortDraw, RC_INVALID_PARAM},
        {LOTTERY_DRAW, Draw(other), RC_NO_PERMISSION},
        {LOTTERY_DRAW, Draw(otherChair), RC_NO_PERMISSION},
        {REQ_LOTTERY_PHONE, Phone("13812345678"), RC_REQUEST_FAILED}, // no prize to go with
        {REQ_LOTTERY_PHONE, Phone("1381234567"), RC_INVALID_PARAM},
        {REQ_LOTTERY_PHONE, Phone("138123456a8"), RC_INVALID_PARAM},
        {REQ_LOTTERY_PHONE, Phone("138123456789"), RC_INVALID_PARAM}, // no NUL in its field
        {REQ_LOTTERY_PHONE, Phone("13812345678", other), RC_NO_PERMISSION},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Request(c.dwId, c.body).dwResultCode, c.dwCode) << c.dwId;
    // None of the refusals used up the three games either: the draw that follows succeeds.
    EXPECT_EQ(Count(LOTTERY_DRAW), 0u);

    // A phone-credit prize takes one number, once.
    ASSERT_EQ(Request(LOTTERY_DRAW, Draw()).dwResultCode, RC_SUCCESS);
    EXPECT_EQ(Request(REQ_LOTTERY_PHONE, Phone("13912345678")).dwResultCode, RC_SUCCESS);
    EXPECT_EQ(m_pLottery->GetStore().LoadClaimedNumber(ME.nUserId), "13912345678");
    // A second number is refused even though it is well formed, and the first stays stored.
    EXPECT_EQ(Request(REQ_LOTTERY_PHONE, Phone("13700000000")).dwResultCode, RC_REQUEST_FAILED);
    EXPECT_EQ(m_pLottery->GetStore().LoadClaimedNumber(ME.nUserId), "13912345678");
}

} // namespace
