/*
 * Pins down how silver is settled after a four-chair game, in arrays of changes, fees and silver
 * indexed by chair. Losses are capped by silver first and the cut is taken back from the winners;
 * the room type then decides which fee or tax comes off the capped result. SettleSilver runs these
 * steps in one call, and GiveRestToFees follows it, because the rest left by rounding exists only
 * once the caps are applied. The rule behind the steps is that changes plus fees must not exceed
 * zero.
 */
#include "game/rules/GameResultSettlement.h"

#include "game/rules/TableRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace {

using Chairs = std::array<int32_t, 4>;
// One bit per chair, bit 0 for chair 0. A cleared bit marks an empty chair, so 0x3 seats only
// chairs 0 and 1.
constexpr uint32_t ALL_SEATED = 0xF;

RoomSettings Room(int type)
{
    RoomSettings room{};
    room.nRoomType = type;
    return room;
}

TEST(GameResultSettlement, RoomSixFee)
{
    struct Case {
        int32_t gain;
        int32_t feePer100;
        int32_t expectedFee;
    };
    // The fee counts whole hundreds: 250 at 2 per hundred pays 2 * 2 = 4. In these rows it stops
    // at 5 per hundred, so 250 at 10 pays 2 * 5 = 10. Large gains pay a higher rate: with 1 per
    // hundred set, 20000 pays 200 but 40000 pays 800. A gain of exactly 100 pays nothing.
    const Case cases[] = {
        {0, 10, 0},      {-500, 10, 0},     {100, 1, 0},        {101, 1, 1},        {250, 1, 2},
        {250, 2, 4},     {250, 10, 10},     {10000, 1, 100},    {20000, 10, 1000},  {20000, 1, 200},
        {40000, 1, 800}, {100000, 1, 5000}, {200000, 1, 10000}, {200000, 2, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        RoomSettings room = Room(ROOM_FEE_PER_100);
        room.nFeePer100 = c.feePer100;
        int32_t change = c.gain;
        int32_t fee = 0;
        TakeChairFee(&change, &fee, room);
        EXPECT_EQ(fee, c.expectedFee);
        EXPECT_EQ(change, c.gain - c.expectedFee);
    }
    int32_t change = 5000;
    int32_t fee = 0;
    TakeChairFee(&change, &fee, Room(0));
    EXPECT_EQ(fee, 0);
}

TEST(GameResultSettlement, CapLosses)
{
    struct Case {
        const char* what;
        Chairs changes;
        Chairs silver;
        bool bOwnSilver;
        uint32_t seated;
        Chairs expected;
    };
    // The silver cut from the losses is taken back from the winners in proportion to their gains.
    // A loss of 100 capped at 10 leaves a cut of 90, so gains of 60 and 40 give up 54 and 36 and
    // end at 6 and 4. A cut of 99 over two gains of 50 is 49.5 each, rounded up to 50.
    const Case cases[] = {
        {"poorest player's silver limits a loss",
         {-50, 50, 0, 0},
         {50, 1000, 30, 500},
         false,
         ALL_SEATED,
         {-30, 30, 0, 0}},
        {"own silver limits each loser", {-40, -40, 80, 0}, {30, 30, 500, 500}, true, ALL_SEATED, {-30, -30, 60, 0}},
        {"losses within the silver stand", {-20, -20, 40, 0}, {30, 30, 500, 500}, true, ALL_SEATED, {-20, -20, 40, 0}},
        {"winners share the cut", {-100, 0, 60, 40}, {10, 500, 500, 500}, true, ALL_SEATED, {-10, 0, 6, 4}},
        {"cut shares round up", {-100, 0, 50, 50}, {1, 500, 500, 500}, true, ALL_SEATED, {-1, 0, 0, 0}},
        {"a loser without silver loses nothing", {-30, 30, 0, 0}, {0, 100, 100, 100}, true, ALL_SEATED, {0, 0, 0, 0}},
        {"an empty chair's silver is not the poorest",
         {-50, 50, 0, 0},
         {100, 100, 5, 100},
         false,
         0x3,
         {-50, 50, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chairs changes = c.changes;
        CapLosses(changes.data(), c.silver.data(), c.seated, 4, c.bOwnSilver);
        EXPECT_EQ(changes, c.expected);
        // Rounding the shares up can leave the sum at -1; rounding them down would pay winners
        // silver that no loser gave.
        EXPECT_LE(std::accumulate(changes.begin(), changes.end(), 0), 0);
    }
}

// A capped loss split between two winners with the shares rounded up: the winners give one silver more than the
// loser kept, and that silver becomes the room's fee, so that nothing is made from nothing.
TEST(GameResultSettlement, TheRoundingRestOfACappedLossIsTheRooms)
{
    Chairs changes = {-300, 100, 200, 0};
    const Chairs silver = {250, 1000, 1000, 1000};
    Chairs fees = {};
    ASSERT_EQ(SettleSilver(changes.data(), fees.data(), silver.data(), ALL_SEATED, 4, Room(0),
                           TABLE_FLAG_OWN_SILVER_LIMIT),
              1);
    EXPECT_EQ(changes, (Chairs{-250, 83, 166, 0})) << "shares of 17 and 34 for a cut of 50";
    GiveRestToFees(changes.data(), fees.data(), 4);
    EXPECT_EQ(fees, (Chairs{0, 0, 1, 0})) << "the rest goes with the largest gain";
    EXPECT_EQ(std::accumulate(changes.begin(), changes.end(), 0) + std::accumulate(fees.begin(), fees.end(), 0), 0);
    // Changes that balance already keep their fees.
    Chairs even = {-100, 100, 0, 0}, none = {};
    GiveRestToFees(even.data(), none.data(), 4);
    EXPECT_EQ(none, (Chairs{}));
}

TEST(GameResultSettlement, RoomOneFixedFee)
{
    RoomSettings room = Room(ROOM_FIXED_FEE);
    room.nFixedFee = 10;
    Chairs changes = {-20, 20, -20, 20};
    Chairs fees = {};
    // Chair 0 owns 25 and can pay only 5 after its loss; the 5 it owes comes from the first winner.
    Chairs silver = {25, 100, 100, 100};
    // Losers owe the fixed fee as well as winners, 40 in all. Chair 1 pays its own 10 plus the 5
    // that chair 0 cannot cover and falls from 20 to 5; chair 2 has enough silver and goes from
    // -20 to -30.
    TakeFees(changes.data(), fees.data(), silver.data(), ALL_SEATED, 4, room);
    EXPECT_EQ(fees, (Chairs{5, 15, 10, 10}));
    EXPECT_EQ(changes, (Chairs{-25, 5, -30, 10}));
}

TEST(GameResultSettlement, WinTaxByRoomType)
{
    struct Case {
        const char* what;
        int type;
        int32_t fixedFee;
        int32_t rate;
        int32_t threshold;
        Chairs changes;
        Chairs expectedTax;
    };
    // The rate is in ten-thousandths: 100 at rate 500 gives 5, and 101 at rate 100 gives 1.01,
    // rounded up to 2. Room 8 charges each winner the tax on the smallest win, so the win of 200
    // also pays 5, and a smallest win below the threshold frees both. Room 9 judges each win by
    // itself.
    const Case cases[] = {
        {"room 7: up to the fixed fee", ROOM_TAX_FIXED, 30, 0, 0, {-100, 20, 50, 30}, {0, 20, 30, 30}},
        {"room 8: the smallest win's rate", ROOM_TAX_SMALLEST_WIN, 0, 500, 10, {-300, 100, 200, 0}, {0, 5, 5, 0}},
        {"room 8: below the threshold", ROOM_TAX_SMALLEST_WIN, 0, 500, 150, {-300, 100, 200, 0}, {0, 0, 0, 0}},
        {"room 8: the smallest win at the threshold", ROOM_TAX_SMALLEST_WIN, 0, 500, 100, {-300, 100, 200, 0},
         {0, 5, 5, 0}},
        {"room 9: each win's rate", ROOM_TAX_EACH_WIN, 0, 500, 150, {-300, 100, 200, 0}, {0, 0, 10, 0}},
        {"room 9: rate rounds up", ROOM_TAX_EACH_WIN, 0, 100, 1, {-301, 101, 200, 0}, {0, 2, 2, 0}},
        {"other rooms take no tax", ROOM_FEE_PER_100, 30, 500, 0, {-100, 100, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomSettings room = Room(c.type);
        room.nFixedFee = c.fixedFee;
        room.nTaxRate = c.rate;
        room.nTaxThreshold = c.threshold;
        Chairs taxes = {};
        // The changes are const here, so this call only fills in the taxes; taking them off the
        // gains is a separate step.
        TakeWinTax(c.changes.data(), taxes.data(), ALL_SEATED, 4, room);
        EXPECT_EQ(taxes, c.expectedTax);
    }
}

TEST(GameResultSettlement, CheckPositive)
{
    Chairs first = {-10, 5, 5, 0};
    Chairs second = {1, 1, 1, 1};
    // The last argument decides whether the second array counts. The first array sums to 0 and
    // passes alone; with 1, the second array's 4 makes the result positive, and both are cleared.
    // This call must leave them untouched for the next one.
    EXPECT_EQ(CheckPositive(first.data(), second.data(), 4, 0), 1);
    EXPECT_EQ(first, (Chairs{-10, 5, 5, 0}));
    EXPECT_EQ(CheckPositive(first.data(), second.data(), 4, 1), 0);
    EXPECT_EQ(first, (Chairs{}));
    EXPECT_EQ(second, (Chairs{}));
}

TEST(GameResultSettlement, SettleSilverNeverPaysOutMoreThanItTakes)
{
    struct Case {
        const char* what;
        int type;
        uint32_t flags;
        Chairs changes;
        Chairs silver;
        Chairs expectedChanges;
        Chairs expectedFees;
        int expected;
    };
    // In the plain room the poorest chair's 40 caps both losses, so each winner gives back 20.
    // Room 7 shows the order: the gain is capped from 40 to 10 first, and the fixed fee of 30 can
    // then take only those 10. The last case sums to 15 and is cleared.
    const Case cases[] = {
        {"plain room, poorest limit",
         0,
         0,
         {-60, 60, -60, 60},
         {1000, 1000, 40, 1000},
         {-40, 40, -40, 40},
         {0, 0, 0, 0},
         1},
        {"room 6 after the caps",
         ROOM_FEE_PER_100,
         TABLE_FLAG_OWN_SILVER_LIMIT,
         {-500, 500, -500, 500},
         {1000, 1000, 1000, 1000},
         {-500, 495, -500, 495},
         {0, 5, 0, 5},
         1},
        {"room 7 taxes the capped gains",
         ROOM_TAX_FIXED,
         TABLE_FLAG_OWN_SILVER_LIMIT,
         {-40, 40, 0, 0},
         {10, 100, 100, 100},
         {-10, 0, 0, 0},
         {0, 10, 0, 0},
         1},
        {"a game that would pay out is zeroed",
         0,
         0,
         {10, 10, -5, 0},
         {100, 100, 100, 100},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomSettings room = Room(c.type);
        room.nFeePer100 = 1;
        room.nFixedFee = 30;
        Chairs changes = c.changes;
        Chairs fees = {};
        EXPECT_EQ(SettleSilver(changes.data(), fees.data(), c.silver.data(), ALL_SEATED, 4, room, c.flags), c.expected);
        EXPECT_EQ(changes, c.expectedChanges);
        EXPECT_EQ(fees, c.expectedFees);
        int total = std::accumulate(changes.begin(), changes.end(), 0) + std::accumulate(fees.begin(), fees.end(), 0);
        EXPECT_LE(total, 0);
    }
}

TEST(GameResultSettlement, LimitLoss)
{
    RoomSettings room{};
    room.nFeeRate = 10;
    int32_t fee = -1;
    // The loss is 50 * 2 = 100 and the fee is 10 percent of it. The sign of the factor is dropped,
    // so -2 gives 100 too, and a loss cap of 0 means no cap.
    EXPECT_EQ(LimitLoss(50, 2, 1000, room, &fee), 100);
    EXPECT_EQ(fee, 10);
    EXPECT_EQ(LimitLoss(50, -2, 1000, room, &fee), 100);
    // The fee follows the limited loss, so 70 silver gives a fee of 7 and not 10.
    EXPECT_EQ(LimitLoss(50, 2, 70, room, &fee), 70);
    EXPECT_EQ(fee, 7);
    room.nLossCap = 40;
    EXPECT_EQ(LimitLoss(50, 2, 1000, room, &fee), 40);
    EXPECT_EQ(LimitLoss(50, 2, -5, room, &fee), 0);
}

TEST(GameResultSettlement, BonusTableAndRandomBonus)
{
    int32_t odds = 0;
    int32_t shares[4] = {};
    int32_t percents[4] = {};
    GetBonusTable(&odds, shares, percents, 4);
    EXPECT_EQ(odds, 55);
    EXPECT_EQ(shares[0] + shares[1] + shares[2] + shares[3], 100);
    EXPECT_EQ(percents[2], 100);

    TableRandom random(7);
    EXPECT_EQ(RandomBonus(120, random), 120);
    EXPECT_EQ(RandomBonus(0, random), 0);
    int relieved = 0;
    for (int i = 0; i < 200; ++i) {
        int32_t value = RandomBonus(-1000, random);
        EXPECT_GE(value, -1000);
        EXPECT_LE(value, 0);
        // Relief is 10, 50 or 100 percent.
        EXPECT_TRUE(value == -1000 || value == -900 || value == -500 || value == 0) << value;
        relieved += value != -1000;
    }
    EXPECT_GT(relieved, 0);
    EXPECT_LT(relieved, 200);
    EXPECT_GE(RandomBonus(-1, random), -1);
}

// The relief's odds at their bound: the first draw of 55 (of 0..99) still relieves, 56 does not; a loss of one
// relieved is gone whole, whatever the share.
TEST(GameResultSettlement, RandomBonusAtTheOddsBound)
{
    bool bSeen[2] = {};
    // Looks for one seed whose first draw is 55 and one whose first draw is 56, and stops once
    // both are found. As 0 to 55 relieve, 56 of the 100 possible draws do.
    for (uint64_t nSeed = 1; nSeed < 100000 && !(bSeen[0] && bSeen[1]); ++nSeed) {
        TableRandom peek(nSeed);
        const int nDraw = peek.Next() % 100;
        if (nDraw != 55 && nDraw != 56) continue;
        bSeen[nDraw - 55] = true;
        // RandomBonus consumes draws, so each call gets a fresh generator on the seed that peek
        // has shown. A shared one would be past its first draw by the second call.
        TableRandom random(nSeed), again(nSeed);
        EXPECT_EQ(RandomBonus(-1000, random) != -1000, nDraw == 55) << "draw " << nDraw;
        EXPECT_EQ(RandomBonus(-1, again), nDraw == 55 ? 0 : -1) << "draw " << nDraw;
    }
    EXPECT_TRUE(bSeen[0] && bSeen[1]);
    for (uint64_t nSeed = 1; nSeed < 300; ++nSeed) {
        TableRandom peek(nSeed), random(nSeed);
        const bool bRelieved = peek.Next() % 100 <= 55;
        EXPECT_EQ(RandomBonus(-1, random), bRelieved ? 0 : -1) << nSeed;
    }
}

} // namespace
