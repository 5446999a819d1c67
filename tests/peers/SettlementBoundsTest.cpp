// The settlement's rules at their bounds: a chair's account after a game with or without a forced exit, the
// match standing between equals, a start with exactly the room's most silver, and a computer player at exactly
// the room's least.
#include <gtest/gtest.h>

#include <string>

#include "peers/LedgerCheck.h"
#include "peers/ServerHarness.h"
#include "peers/server/ChairSettlement.h"
#include "peers/server/ServerMatch.h"
#include "support/TempFolder.h"

namespace {

// Each case takes a chair through the two steps in their order: ChargeForcedExit fixes the
// penalty, then Settle books game and penalty into chair.after.
TEST(ChairSettlementTest, AForcedExitIsALossAndPaysWhatTheGameLeft)
{
    const struct {
        const char* pszName;
        int32_t nBefore, nChange;
        bool bForced;
        // At most 100, and never more than the game left: 1000 + 300 pays 100, 540 - 500 = 40 pays
        // 40, 500 - 500 pays nothing.
        int32_t nPaid; // the penalty's silver, as paid
        int32_t nAfter;
        // A forced exit counts as a loss even when the seat ended ahead or level.
        int nWins, nLosses, nDraws;
    } kCases[] = {
        {"a forced exit whose seat ends ahead", 1000, 300, true, 100, 1200, 0, 1, 0},
        {"a forced exit with 40 silver left", 540, -500, true, 40, 0, 0, 1, 0},
        {"a forced exit with nothing left", 500, -500, true, 0, 0, 0, 1, 0},
        {"a forced exit from a draw", 1000, 0, true, 100, 900, 0, 1, 0},
        {"a win", 1000, 300, false, 0, 1300, 1, 0, 0},
        {"a loss", 1000, -300, false, 0, 700, 0, 1, 0},
        {"a draw", 1000, 0, false, 0, 1000, 0, 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        PlayerAccount before;
        before.nSilver = c.nBefore;
        before.nScore = 50;
        SettledChair chair;
        chair.nSilverBefore = c.nBefore;
        chair.nSilverChange = c.nChange;
        chair.nScoreBefore = 50;
        chair.nScoreChange = c.nChange > 0 ? 3 : c.nChange < 0 ? -3 : 0;
        if (c.bForced) ChairSettlement::ChargeForcedExit(chair, true, 10, 100);
        // Penalties are kept as negative amounts, ready to be added to the account.
        EXPECT_EQ(chair.nPenaltySilver, -c.nPaid);
        // The score penalty is charged in full even where the silver runs short.
        EXPECT_EQ(chair.nPenaltyScore, c.bForced ? -10 : 0);
        ASSERT_TRUE(ChairSettlement::Settle(before, chair, true, c.bForced, 2));
        EXPECT_EQ(chair.after.nSilver, c.nAfter);
        // A forced exit that ends ahead gives 50 + 3 - 10 = 43, one that ends behind 50 - 3 - 10 =
        // 37.
        EXPECT_EQ(chair.after.nScore, 50 + chair.nScoreChange + chair.nPenaltyScore);
        EXPECT_EQ(chair.after.nWins, c.nWins);
        EXPECT_EQ(chair.after.nLosses, c.nLosses);
        EXPECT_EQ(chair.after.nDraws, c.nDraws);
        EXPECT_EQ(chair.after.nGames, 1);
        // The newest history entry is the net silver, penalty included: 300 - 100 = 200, or -500 -
        // 40 = -540.
        EXPECT_EQ(chair.after.nHistory[0], c.nChange - c.nPaid);
    }
    // Past the records' 32 bits nothing is settled.
    PlayerAccount rich;
    SettledChair chair;
    chair.nSilverBefore = INT32_MAX - 10;
    // One more than fits: (INT32_MAX - 10) + 11 must be refused, while the 10 tried next lands
    // exactly on INT32_MAX and is settled.
    chair.nSilverChange = 11;
    EXPECT_FALSE(ChairSettlement::Settle(rich, chair, true, false, 0));
    chair.nSilverChange = 10;
    EXPECT_TRUE(ChairSettlement::Settle(rich, chair, true, false, 0));
    EXPECT_EQ(chair.after.nSilver, INT32_MAX);
}

// The pairs tried both ways round and the key against itself check a strict order, which sorting
// the standing relies on.
TEST(ChairSettlementTest, TheMatchStandingRanksEqualPointsByWins)
{
    const struct {
        ServerMatch::StandingKey a, b;
        bool bBefore;
    } kCases[] = {
        {{10, 3, 7}, {10, 2, 5}, true},  // equal points: more wins first
        {{10, 2, 5}, {10, 3, 7}, false},
        {{10, 2, 5}, {10, 2, 7}, true},  // equal points and wins: the lower id
        {{11, 0, 9}, {10, 5, 1}, true},  // more points before more wins
        {{10, 2, 5}, {10, 2, 5}, false}, // nobody before itself
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ServerMatch::RanksBefore(c.a, c.b), c.bBefore)
            << c.a.nPoints << "/" << c.a.nWins << "/" << c.a.nUserId << " against " << c.b.nPoints << "/" << c.b.nWins
            << "/" << c.b.nUserId;
}

class SilverBoundsTest : public ServerHarness {
protected:
    // strRoom holds the ini lines of the single room and must end each with a line break. A failed
    // ASSERT leaves only Start(), not the calling test.
    void Start(const std::string& strRoom, int nBotTables)
    {
        ASSERT_TRUE(m_folder.Write("rooms.ini", "[Room1]\n" + strRoom));
        GameServerOptions options;
        std::string error;
        ASSERT_TRUE(options.rooms.Load(m_folder.File("rooms.ini"), error)) << error;
        // Without thinking time the computer players finish their games quickly; the fixed seed
        // below is the same in each run.
        options.dwThinkMs = 0;
        options.bSeeded = true;
        options.nSeed = 5;
        options.nBotTables = nBotTables;
        options.strDatabasePath = m_folder.File("players.db");
        Restart(options);
    }
    TempFolder m_folder;
};

TEST_F(SilverBoundsTest, AStartWithExactlyTheRoomsMostSilverIsAllowed)
{
    // The start silver equals the upper limit, so the comparison is tested at equality: 5000 is
    // not more than 5000.
    Start("MaxSilver=5000\nStartSilver=5000\n", 0);
    const requests::Identity me{6001, 1, 0, 0};
    ASSERT_EQ(Request(1, 200110, requests::Login(me)).dwResultCode, 210200u);
    EXPECT_EQ(Request(1, 201165, requests::WithIdentity(32, me)).dwResultCode, RC_SUCCESS);
}

TEST_F(SilverBoundsTest, AComputerPlayerAtExactlyTheRoomsLeastIsNotToppedUp)
{
    // The mirror case: a new computer player holds 100 where 100 is the least, and is not short of
    // anything.
    Start("MinSilver=100\nStartSilver=100\n", 1);
    // With one table the second game can only follow the first, so the accounts have been through
    // a settlement in between.
    ASSERT_TRUE(WaitFor([&] { return m_server.GetGamesFinished() >= 2; }, 30000));
    // Stopped before the file is queried, so that no further game changes the database during the
    // checks.
    m_server.Stop();
    const std::string db = m_folder.File("players.db");
    // Real top-ups are allowed, since a player may lose silver and fall below 100. Only a grant of
    // zero or less, such as 100 - 100, shows that someone already at the least was topped up.
    EXPECT_EQ(QueryFile(db, "SELECT COUNT(*) FROM grants WHERE reason = 'top-up' AND amount <= 0"), 0)
        << "nothing is granted to a computer player that has the least";
    CheckLedger(db);
}

} // namespace
