// The player store over its database: what memory and the file hold after each kind of change, at the bounds.
#include <gtest/gtest.h>

#include <string>

#include "peers/LedgerCheck.h"
#include "peers/server/PlayerDatabase.h"
#include "peers/server/PlayerStore.h"
#include "support/TempFolder.h"

namespace {

// A game of the four players 1..4, each leaving with these accounts.
GameSettlement Game(const std::string& strId, const PlayerAccount (&after)[4], const int32_t (&changes)[4])
{
    GameSettlement game;
    game.strGameId = strId;
    for (int c = 0; c < 4; c++) {
        SettledChair chair;
        chair.nChair = c;
        chair.nPlace = c + 1;
        chair.nSilverBefore = after[c].nSilver - changes[c];
        chair.nSilverChange = changes[c];
        chair.after = after[c];
        game.chairs.push_back(chair);
    }
    return game;
}

class PlayerStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_db.Open(m_path, error)) << error;
    }
    PlayerAccount Stored(int32_t nUserId)
    {
        PlayerAccount a;
        std::string error;
        EXPECT_TRUE(m_db.LoadPlayer(nUserId, a, error)) << error;
        return a;
    }
    TempFolder m_folder;
    std::string m_path = m_folder.File("players.db");
    PlayerDatabase m_db;
};

// The game's copy of an account was taken before silver went into the safe box: the box keeps its silver, in
// memory and in the file, and the game's silver is the game's.
TEST_F(PlayerStoreTest, ASettlementAfterASafeBoxMoveKeepsTheBox)
{
    PlayerStore store(&m_db);
    PlayerAccount after[4];
    for (int32_t id = 1; id <= 4; id++)
        after[id - 1] = store.GetOrCreate(id, "p", 1000, false);
    PlayerAccount moved;
    ASSERT_EQ(store.MoveSafeBoxSilver(1, 400, nullptr, &moved), 0u);
    EXPECT_EQ(moved.nSilver, 600);
    after[0].nSilver = 700; // 600 and a win of 100, with the game's stale box of 0
    after[1].nSilver = 900;
    for (PlayerAccount& a : after)
        a.nGames = 1;
    bool bStored = false;
    store.CommitGame(Game("g1", after, {100, -100, 0, 0}), [&](bool b) { bStored = b; });
    store.Flush();
    EXPECT_TRUE(bStored);
    PlayerAccount a;
    ASSERT_TRUE(store.Find(1, a));
    EXPECT_EQ(a.nSafeBoxSilver, 400);
    EXPECT_EQ(a.nSilver, 700);
    EXPECT_EQ(Stored(1).nSafeBoxSilver, 400) << "the file keeps the box's own silver";
    EXPECT_EQ(Stored(1).nSilver, 700);
}

TEST_F(PlayerStoreTest, AChargeOfTheWholeBalanceLeavesNothing)
{
    PlayerStore store(&m_db);
    store.GetOrCreate(9, "p", 250, false);
    EXPECT_FALSE(store.Charge(9, 251, "fee")) << "more than it holds";
    EXPECT_TRUE(store.Charge(9, 250, "fee"));
    PlayerAccount a;
    ASSERT_TRUE(store.Find(9, a));
    EXPECT_EQ(a.nSilver, 0);
    EXPECT_EQ(Stored(9).nSilver, 0);
    EXPECT_FALSE(store.Charge(9, 1, "fee"));
}

// Games queued and never flushed are in the file once the store is gone; read back, every count is in its own
// field.
TEST_F(PlayerStoreTest, AStoreGoneWithoutFlushHasWrittenEverythingAndCountsReadBackApart)
{
    constexpr int GAMES = 20;
    {
        PlayerStore store(&m_db);
        PlayerAccount after[4];
        for (int32_t id = 1; id <= 4; id++)
            after[id - 1] = store.GetOrCreate(id, "p", 1000, false);
        for (int g = 1; g <= GAMES; g++) {
            for (PlayerAccount& a : after)
                a.nGames = g;
            after[0].nWins = g;
            after[0].nLosses = 2 * g;
            after[0].nDraws = 3 * g;
            after[0].nScore = 5 * g;
            after[0].nLevel = 1;
            store.CommitGame(Game("g" + std::to_string(g), after, {0, 0, 0, 0}), nullptr);
        }
    }
    EXPECT_EQ(QueryFile(m_path, "SELECT COUNT(*) FROM games"), GAMES);
    PlayerStore again(&m_db);
    PlayerAccount a;
    ASSERT_TRUE(again.Load(1, a));
    EXPECT_EQ(a.nGames, GAMES);
    EXPECT_EQ(a.nWins, GAMES);
    EXPECT_EQ(a.nLosses, 2 * GAMES);
    EXPECT_EQ(a.nDraws, 3 * GAMES);
    EXPECT_EQ(a.nScore, 5 * GAMES);
    EXPECT_EQ(a.nLevel, 1);
}

} // namespace
