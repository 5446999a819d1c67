/*
 * Exercises a four-chair table from seating to the next game: who may sit or look on, whose turn
 * it is and for how long, when a game may begin and who is banker afterwards. The fixture replaces
 * the clock before each test, and time then moves only when a test sets or advances it, so
 * timeouts can be checked to the millisecond. A refused call must leave the table as it was, which
 * later counts and seats confirm.
 */
#include "game/rules/GameTable.h"
#include "game/rules/VeskTable.h"
#include "platform/base/Time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<TableUser> MakeUser(int nUserId, int nChair, int nScore = 100, int nSilver = 1000, int nOptions = 0)
{
    auto pUser = std::make_unique<TableUser>();
    // TableUser has to stay plain data for this: a member with a constructor of its own, such as a
    // string, would be overwritten with zeros. The memset also has to come before the assignments,
    // or it would wipe them.
    std::memset(pUser.get(), 0, sizeof(TableUser));
    pUser->nUserId = nUserId;
    pUser->nChair = nChair;
    pUser->nScore = nScore;
    pUser->nSilver = nSilver;
    pUser->nOptions = nOptions;
    return pUser;
}

// gtest allows ASSERT_GT only in a function returning void, and a failure here ends this helper,
// not the test that called it.
void SeatFour(CGameTable& table, int nOptions = 0)
{
    for (int c = 0; c < 4; c++)
        ASSERT_GT(table.AddPlayer(MakeUser(100 + c, c, 100, 1000, nOptions)), 0);
}

class GameTableTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetTestClock(5000); }
    void TearDown() override { platform::ClearTestClock(); }
    CGameTable m_table{-1, -1, 1, 4, 0, 0, 3};
};

TEST_F(GameTableTest, PlayOrderRunsByDescendingChair)
{
    // Play goes 0, 3, 2, 1 and back to 0, that is (chair + 3) % 4, and PrevChair is its exact
    // inverse.
    const struct {
        int nChair, nNext, nPrev;
    } kCases[] = {{0, 3, 1}, {1, 0, 2}, {2, 1, 3}, {3, 2, 0}};
    for (const auto& c : kCases) {
        EXPECT_EQ(m_table.NextChair(c.nChair), c.nNext) << c.nChair;
        EXPECT_EQ(m_table.PrevChair(c.nChair), c.nPrev) << c.nChair;
    }
}

TEST_F(GameTableTest, DefaultSeatNamesAreGbk)
{
    // The mark ends with chair 7; chairs outside the range get the bare name. The strings are
    // compared byte by byte, so the literals have to be compiled as GBK, where the full name takes
    // 14 bytes plus the terminator.
    const struct {
        int nChair;
        const char* pszName;
    } kCases[] = {
        {0, "游戏玩家【甲】"}, {3, "游戏玩家【丁】"}, {7, "游戏玩家【辛】"}, {8, "游戏玩家"}, {-1, "游戏玩家"}};
    for (const auto& c : kCases) {
        char szName[64];
        CGameTable::DefaultSeatName(c.nChair, szName, sizeof szName);
        EXPECT_STREQ(szName, c.pszName) << c.nChair;
    }
    // "游戏玩家" is 8 GBK bytes: a 10-byte field has no room for a whole character of the mark.
    char szShort[10];
    CGameTable::DefaultSeatName(0, szShort, sizeof szShort);
    EXPECT_STREQ(szShort, "游戏玩家");
}

TEST_F(GameTableTest, SeatsPlayersAndLookers)
{
    // Success returns the number of people at the table, players and lookers together; refusal
    // returns -1. The looker therefore makes it 2, and user 2, refused for chair 0, can still take
    // chair 1 as the third.
    EXPECT_EQ(m_table.AddPlayer(MakeUser(1, 0)), 1);
    EXPECT_EQ(m_table.AddPlayer(MakeUser(2, 0)), -1) << "taken chair";
    EXPECT_EQ(m_table.AddPlayer(MakeUser(3, 4)), -1) << "chair out of range";
    EXPECT_EQ(m_table.AddPlayer(MakeUser(4, -1)), -1) << "no chair";
    EXPECT_EQ(m_table.AddPlayer(MakeUser(1, 1)), -1) << "user already at the table";
    EXPECT_EQ(m_table.AddLooker(MakeUser(50, 0)), 2);
    EXPECT_TRUE(m_table.IsSeatedPlayer(1));
    EXPECT_FALSE(m_table.IsLooker(1));
    EXPECT_TRUE(m_table.IsLooker(50));
    EXPECT_EQ(m_table.FindLooker(50)->nChair, 0);
    EXPECT_EQ(m_table.FindPlayer(50), nullptr);
    EXPECT_EQ(m_table.GetLookerCount(0), 1);

    EXPECT_EQ(m_table.AddPlayer(MakeUser(2, 1)), 3);
    EXPECT_EQ(m_table.AddPlayer(MakeUser(3, 2)), 4);
    EXPECT_FALSE(m_table.IsFull()) << "a looker does not fill a chair";
    EXPECT_EQ(m_table.AddPlayer(MakeUser(4, 3)), 5);
    EXPECT_TRUE(m_table.IsFull());

    EXPECT_EQ(m_table.RemovePlayer(99), -1);
    std::unique_ptr<TableUser> pKept;
    // Passing a pointer takes the removed user over from the table, so the record outlives its
    // seat.
    EXPECT_EQ(m_table.RemovePlayer(2, &pKept), 4);
    ASSERT_TRUE(pKept);
    EXPECT_EQ(pKept->nUserId, 2);
    EXPECT_EQ(m_table.GetChairPlayer(1), nullptr);
    EXPECT_EQ(m_table.RemoveLooker(50, 0), 3);
    EXPECT_EQ(m_table.GetLookerCount(0), 0);
    EXPECT_EQ(m_table.RemoveLooker(1, 0), -1) << "a seated player is no looker";
}

TEST_F(GameTableTest, TurnAllowanceAndTimeoutsAcrossTheTickWrap)
{
    // The clock starts 256 ms before the 32-bit tick count wraps, so 3999 ms later the tick reads
    // 3743. Comparing raw ticks would go wrong here, while an unsigned difference still gives
    // 3999.
    platform::SetTestClock(0xFFFFFF00ull);
    m_table.StartTurn(2, 3);
    // The allowance is one second longer than the seconds passed in: 3 gives 4000 ms, and 0
    // further down gives 1000.
    EXPECT_EQ(m_table.GetTurnAllowance(), 4000u);
    EXPECT_EQ(m_table.GetCurrentChair(), 2);
    platform::AdvanceTestClock(3999); // the tick wraps past 0 here
    EXPECT_LT(GetTickCount(), 0x1000u);
    EXPECT_FALSE(m_table.IsTurnExpired());
    EXPECT_FALSE(m_table.IsChairTimedOut(2));
    platform::AdvanceTestClock(1);
    EXPECT_TRUE(m_table.IsTurnExpired());
    EXPECT_FALSE(m_table.IsChairTimedOut(2)) << "timed out only beyond the allowance";
    platform::AdvanceTestClock(1);
    EXPECT_TRUE(m_table.IsChairTimedOut(2));

    // Starting the next turn books the elapsed time on the chair that was playing: 3999 + 1 + 1 =
    // 4001 ms for chair 2.
    m_table.StartTurn(1, 0);
    EXPECT_EQ(m_table.GetTimeAccount(2), 4001u) << "time booked across the wrap";
    EXPECT_EQ(m_table.GetTurnAllowance(), 1000u);

    m_table.BeginPlay();
    EXPECT_FALSE(m_table.IsStale());
    platform::AdvanceTestClock(2 * 1000 + 10000);
    EXPECT_TRUE(m_table.IsStale());
}

TEST_F(GameTableTest, StatusBitsAndIdleChecks)
{
    m_table.SetStatus(TABLE_STATUS_IDLE_MARK);
    EXPECT_EQ(m_table.SetStatusBits(TABLE_STATUS_PLAYING), TABLE_STATUS_PLAYING) << "playing clears bit 2";
    EXPECT_TRUE(m_table.IsPlaying());
    m_table.ClearStatusBits(TABLE_STATUS_PLAYING);
    EXPECT_TRUE(m_table.IsIdle());
    platform::AdvanceTestClock(120001);
    EXPECT_TRUE(m_table.IsStale());
    EXPECT_FALSE(m_table.IsIdleTooLong()) << "the idle check is off without table information";
}

TEST_F(GameTableTest, BeginGameRefusesAndCountsNothing)
{
    // No chair has this number, so the round limit case can tell that nChair was left unwritten
    // when no single player is the cause.
    const int kNone = -7;
    // Only chair 2 gets the offending values, so the reported chair shows that the right player
    // was found. The game and round limits refuse at equality: 9 games played against a limit of
    // 9, and 0 rounds against a limit of 0.
    const struct {
        const char* pszName;
        int nScore, nSilver, nGames;
        int nMinSilver, nMinScore, nMaxScore;
        BeginLimits limits;
        int nResult, nChair;
    } kCases[] = {
        {"silver below the minimum", 100, 10, 0, 50, 0, NO_LIMIT, {}, BEGIN_ERR_SILVER, 2},
        {"score below the minimum", -5, 1000, 0, 0, 0, NO_LIMIT, {}, BEGIN_ERR_SCORE_LOW, 2},
        {"score above the maximum", 900, 1000, 0, 0, 0, 500, {}, BEGIN_ERR_SCORE_HIGH, 2},
        {"too many games", 100, 1000, 9, 0, 0, NO_LIMIT, {9, NO_LIMIT, 0}, BEGIN_ERR_GAMES, 2},
        {"too many rounds", 100, 1000, 0, 0, 0, NO_LIMIT, {NO_LIMIT, 0, 0}, BEGIN_ERR_ROUNDS, kNone},
    };
    for (const auto& c : kCases) {
        CGameTable table(-1, -1, 1, 4, 0, 0, 3);
        for (int ch = 0; ch < 4; ch++) {
            bool bOdd = ch == 2;
            auto pUser = MakeUser(10 + ch, ch, bOdd ? c.nScore : 100, bOdd ? c.nSilver : 1000, PLAYER_OPTION_SILVER);
            pUser->nGamesPlayed = bOdd ? c.nGames : 0;
            ASSERT_GT(table.AddPlayer(std::move(pUser)), 0);
        }
        RoomSettings room{};
        room.nMinSilver = c.nMinSilver;
        room.nMinScore = c.nMinScore;
        room.nMaxScore = c.nMaxScore;
        int nChair = kNone;
        EXPECT_EQ(table.BeginGame(&nChair, room, c.limits), c.nResult) << c.pszName;
        EXPECT_EQ(nChair, c.nChair) << c.pszName;
        EXPECT_EQ(table.GetRoundCount(), 0) << c.pszName;
        EXPECT_EQ(table.GetChairPlayer(2)->nGamesPlayed, c.nGames) << c.pszName;
        EXPECT_FALSE(table.IsPlaying()) << c.pszName;
    }

    CGameTable table(-1, -1, 1, 4, 0, 0, 3);
    table.AddPlayer(MakeUser(1, 0));
    table.AddPlayer(MakeUser(2, 2));
    int nChair = kNone;
    RoomSettings room{};
    // Opens the score range, so that only the empty chairs can cause the refusal. Chairs 1 and 3
    // are both empty, and the lower one is reported.
    room.nMinScore = INT32_MIN;
    room.nMaxScore = NO_LIMIT;
    EXPECT_EQ(table.BeginGame(&nChair, room, {}), BEGIN_ERR_CHAIRS);
    EXPECT_EQ(nChair, 1) << "the first empty chair";
}

TEST_F(GameTableTest, BeginGameStartsTheGame)
{
    SeatFour(m_table);
    int nChair = -1;
    RoomSettings room{};
    room.nBaseValue = 3;
    room.nMinScore = INT32_MIN;
    room.nMaxScore = NO_LIMIT;
    ASSERT_EQ(m_table.BeginGame(&nChair, room, {}), 1);
    EXPECT_EQ(m_table.GetRoundCount(), 1);
    EXPECT_TRUE(m_table.IsPlaying());
    EXPECT_TRUE(m_table.GetFirstGameFlag());
    EXPECT_EQ(m_table.GetGameBaseScore(), 3);
    EXPECT_EQ(m_table.GetCurrentChair(), m_table.GetBankerChair());
    EXPECT_EQ(m_table.GetChairPlayer(0)->nGamesPlayed, 1);
    const char* pszId = m_table.GetGameIdText();
    ASSERT_EQ(std::strlen(pszId), 30u);
    for (const char* p = pszId; *p; p++)
        EXPECT_TRUE((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'));
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(m_table.GetSide(c), c);

    // Without a given base value the base score follows the lowest player's level.
    CGameTable other(-1, -1, 1, 4, 0, 0, 3);
    // Chair 1 has the lowest score, 120, and it alone decides the base score of 5, whatever the
    // 250 of the others.
    for (int c = 0; c < 4; c++)
        other.AddPlayer(MakeUser(20 + c, c, c == 1 ? 120 : 250));
    room.nBaseValue = 0;
    ASSERT_EQ(other.BeginGame(nullptr, room, {}), 1);
    EXPECT_EQ(other.GetGameBaseScore(), 5);
}

TEST_F(GameTableTest, GameTimeIsClampedToTheRoomCap)
{
    SeatFour(m_table);
    RoomSettings room{};
    room.nMinScore = INT32_MIN;
    room.nMaxScore = NO_LIMIT;
    // A cap of 0 falls back to 60 seconds, so 200 seconds count as 60. Minutes are the same time
    // in whole minutes and seconds are not a remainder: 125.5 seconds give 125 and 2.
    const struct {
        int nCapMs, nAdvanceMs, nSeconds, nMinutes;
    } kCases[] = {{30000, 45000, 30, 0}, {0, 200000, 60, 1}, {600000, 125500, 125, 2}};
    for (const auto& c : kCases) {
        room.nGameTimeCapMs = c.nCapMs;
        // The three games share one table and the clock is not reset between them, so game time
        // has to count from each BeginGame.
        m_table.PrepareNextGame();
        ASSERT_EQ(m_table.BeginGame(nullptr, room, {}), 1);
        platform::AdvanceTestClock(static_cast<ULONGLONG>(c.nAdvanceMs));
        int nSeconds = -1, nMinutes = -1;
        m_table.GetGameTime(&nSeconds, &nMinutes);
        EXPECT_EQ(nSeconds, c.nSeconds) << c.nCapMs;
        EXPECT_EQ(nMinutes, c.nMinutes) << c.nCapMs;
    }
}

TEST_F(GameTableTest, NextGameWithoutWinnerKeepsTheBanker)
{
    CVeskTable table;
    table.SetBankerChair(2);
    table.PrepareNextGame(); // no chair holds place 1
    EXPECT_EQ(table.GetBankerChair(), 2);
    // The holder of place 1 becomes banker for the next game, replacing the chair kept above.
    table.GetTableState()->nPlaces[3] = 1;
    table.PrepareNextGame();
    EXPECT_EQ(table.GetBankerChair(), 3);
}

} // namespace
