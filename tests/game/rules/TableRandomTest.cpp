/*
 * Checks that the generator repeats its draws for a given seed, spreads them over its range and
 * starts differently when no seed is given.
 */
#include "game/rules/TableRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Draws(TableRandom& random, int n)
{
    std::vector<int> draws;
    for (int i = 0; i < n; ++i)
        draws.push_back(random.Next());
    return draws;
}

TEST(TableRandom, SeededSequencesRepeat)
{
    TableRandom a(12345);
    TableRandom b(12345);
    TableRandom c(12346);
    std::vector<int> drawsA = Draws(a, 64);
    EXPECT_EQ(drawsA, Draws(b, 64));
    EXPECT_NE(drawsA, Draws(c, 64));
    // Seeding again rewinds a generator that has already drawn 64 numbers.
    a.Seed(12345);
    EXPECT_EQ(drawsA, Draws(a, 64));
}

TEST(TableRandom, DrawsCoverFifteenBits)
{
    TableRandom random(1);
    int lowest = RANDOM_DRAW_MAX;
    int highest = 0;
    int buckets[8] = {};
    // The top three of fifteen bits choose the bucket: 32767 >> 12 is 7. An even spread puts about
    // 10000 draws in each, so 8000 leaves room for chance.
    for (int i = 0; i < 80000; ++i) {
        int draw = random.Next();
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, RANDOM_DRAW_MAX);
        lowest = std::min(lowest, draw);
        highest = std::max(highest, draw);
        ++buckets[draw >> 12];
    }
    EXPECT_LT(lowest, 100);
    EXPECT_GT(highest, RANDOM_DRAW_MAX - 100);
    for (int count : buckets)
        EXPECT_GT(count, 8000);
}

TEST(TableRandom, EntropySeedsDiffer)
{
    TableRandom a;
    TableRandom b;
    EXPECT_NE(Draws(a, 16), Draws(b, 16));
    EXPECT_NE(EntropySeed(), EntropySeed());
}

} // namespace
