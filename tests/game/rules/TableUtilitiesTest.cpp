/*
 * Exercises the small helpers for levels, silver, random ranges, elapsed time, names and card
 * lists, mostly at their edges. The helpers get plain arrays, a map or a generator with a fixed
 * seed, so no table is needed. Only the time test replaces the platform clock, and it puts the
 * real one back at its end.
 */
#include "game/rules/TableUtilities.h"

#include "game/rules/TableRandom.h"
#include "platform/base/Time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

TEST(TableUtilities, LevelFromScore)
{
    // The scores stand on both sides of a step: 86639 is level 18 and 86640 is 19, where the
    // levels stop. A larger multiplier makes the same score worth less, so 100 points fall from
    // level 4 to 2.
    const struct {
        int score;
        int multiplier;
        int expected;
    } cases[] = {{-5, 1, 0},     {0, 1, 0},      {9, 1, 0},           {10, 1, 1},
                 {29, 1, 1},     {30, 1, 2},     {100, 1, 4},         {100, 2, 2},
                 {86639, 1, 18}, {86640, 1, 19}, {2000000000, 1, 19}, {2000000000, 100000, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelFromScore(c.score, c.multiplier), c.expected) << c.score;
}

TEST(TableUtilities, ValueByLevelAndSilverUnit)
{
    const int32_t two[] = {250, 120};
    // Only the count differs between the two calls: with 2 the lower amount of 120 comes in, and
    // the result drops from 10 to 5.
    EXPECT_EQ(ValueByLevel(two, 0, 2, 1), 5);
    EXPECT_EQ(ValueByLevel(two, 0, 1, 1), 10);
    const int32_t fifty[] = {50};
    EXPECT_EQ(SilverUnit(fifty, 0, 1), 1);
    const int32_t rich[] = {450, 900};
    EXPECT_EQ(SilverUnit(rich, 25, 2), 12);
    // A negative amount in the list still gives a unit of 1, not 0 or less.
    const int32_t poor[] = {900, -30};
    EXPECT_EQ(SilverUnit(poor, 9, 2), 1);
}

TEST(TableUtilities, RandomDrawsStayInRange)
{
    TableRandom random(99);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int position = RandomBetween(random, 8, 12);
        ASSERT_GE(position, 8);
        ASSERT_LE(position, 12);
        seen.insert(position);
        int chair = RandomBelow(random, 4);
        ASSERT_GE(chair, 0);
        ASSERT_LT(chair, 4);
    }
    // RandomBetween includes both ends, so 8 to 12 gives five values, while RandomBelow leaves its
    // bound out. An empty or reversed range returns 0 or the low end.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(RandomBelow(random, 0), 0);
    EXPECT_EQ(RandomBetween(random, 5, 3), 5);

    // A single-value range takes no draw.
    TableRandom a(5);
    TableRandom b(5);
    EXPECT_EQ(RandomBetween(a, 8, 8), 8);
    // Generator b has not drawn yet, so equal numbers show that a has not either.
    EXPECT_EQ(a.Next(), b.Next());

    // Two calls in the same second no longer repeat each other.
    SeedProcessRandom(3);
    std::set<int> draws;
    for (int i = 0; i < 20; ++i)
        draws.insert(RandomBelow(1000));
    EXPECT_GT(draws.size(), 10u);
}

TEST(TableUtilities, ElapsedSecondsAndMinutes)
{
    // The clock starts 4096 ms before the 32-bit tick wraps. A start of 0 counts as no start at
    // all: both outputs become 0 instead of a huge elapsed time cut to the cap.
    platform::SetTestClock(0xFFFFF000ull);
    uint32_t start = GetTickCount();
    int seconds = -1;
    int minutes = -1;
    EXPECT_EQ(ElapsedSecondsAndMinutes(0, &seconds, &minutes, 1000), 0);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(minutes, 0);

    // Across the 32-bit wrap of the tick.
    platform::AdvanceTestClock(125500);
    // The tick is now 121404, below the start, but the unsigned difference is still 125500 ms: 125
    // seconds, or 2 whole minutes.
    EXPECT_EQ(ElapsedSecondsAndMinutes(start, &seconds, &minutes, 1000), 1);
    EXPECT_EQ(seconds, 125);
    EXPECT_EQ(minutes, 2);

    // A long game reads as the cap, not as 0.
    EXPECT_EQ(ElapsedSecondsAndMinutes(start, &seconds, &minutes, 60), 1);
    EXPECT_EQ(seconds, 60);
    EXPECT_EQ(minutes, 1);
    platform::ClearTestClock();
}

TEST(TableUtilities, LevelNames)
{
    LevelNameMap map;
    LevelRecord record{};
    record.nId = 3;
    std::strcpy(record.szName, "\xC6\xD5\xCD\xA8\xCD\xE6\xBC\xD2\xB8\xDF\xBC\xB6\xB8\xDF\xCA\xD6"); // 16 bytes
    map[3] = record;

    char name[16];
    EXPECT_EQ(LookupNameInMap(map, 3, name, sizeof(name)), 1);
    // 15 bytes fit; the cut falls before the last double-byte character.
    EXPECT_EQ(std::strlen(name), 14u);
    EXPECT_EQ(std::memcmp(name, record.szName, 14), 0);

    // An unknown id also empties the buffer, so the name from the call before does not linger.
    EXPECT_EQ(LookupNameInMap(map, 4, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "");
    LookupLevelName(map, 3, name, sizeof(name));
    EXPECT_EQ(std::strlen(name), 14u);
}

TEST(TableUtilities, FlagsListsAndSums)
{
    const int32_t flags[] = {0x4006, 0x4004, 0x0006};
    EXPECT_EQ(AllHaveFlag4(flags, 3), 1);
    EXPECT_EQ(AllHaveFlag2(flags, 3), 0);
    EXPECT_EQ(AllHaveFlag4000(flags, 2), 1);
    // With no elements the "all" test holds and the "any" test does not, even for a mask of 0.
    EXPECT_EQ(AllHaveFlags(flags, 0, 0x80), 1);
    EXPECT_EQ(AnyHasFlags(flags, 3, 0x4002), 1);
    EXPECT_EQ(AnyHasFlags(flags, 3, 0x8), 0);
    EXPECT_EQ(AnyHasFlags(flags, 0, 0), 0);

    int32_t words[4] = {1, 2, 3, 4};
    FillMinusOne(words, 3);
    EXPECT_EQ(words[2], -1);
    EXPECT_EQ(words[3], 4);
    // A negative count writes nothing, so the sum stays -1 - 1 - 1 + 4 = 1.
    FillMinusOne(words, -2);
    EXPECT_EQ(SumInts(words, 4), 1);
    EXPECT_EQ(SumInts(words, 0), 0);

    const int32_t a[] = {0, 1, 3};
    const int32_t b[] = {5, 1, 0};
    const int32_t more[] = {0, 2, 0};
    EXPECT_EQ(HasAtLeast(a, b, 3), 1);
    EXPECT_EQ(HasAtLeast(a, more, 3), 0);
    EXPECT_EQ(HasAtLeast(a, more, 1), 1);

    const int32_t list[] = {5, -1, 17, -1};
    // The -1 ahead of 17 is an empty slot that does not end the search, and -1 itself is never
    // reported as a card.
    EXPECT_EQ(ContainsCard(list, 4, 17), 1);
    EXPECT_EQ(ContainsCard(list, 2, 17), 0);
    EXPECT_EQ(ContainsCard(list, 4, -1), 0);
    EXPECT_EQ(ContainsCard(list, 0, 5), 0);
}

} // namespace
