/*
 * Checks FloorLog2 and PowerOfTwo at the edges of int as well as on ordinary values.
 */
#include "app/services/MathUtil.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(MathUtil, FloorLog2)
{
    // 1023 gives 9 because 512 is the largest power of two within it; zero and negative numbers
    // give 0.
    const struct {
        int n;
        int expected;
    } cases[] = {{INT_MIN, 0}, {-5, 0}, {0, 0}, {1, 0},    {2, 1},     {3, 1},
                 {4, 2},       {7, 2},  {8, 3}, {1023, 9}, {1024, 10}, {INT_MAX, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(FloorLog2(c.n), c.expected) << c.n;
}

TEST(MathUtil, PowerOfTwo)
{
    // 2^31 doesn't fit an int, so exponents from 31 up give INT_MAX.
    const struct {
        int n;
        int expected;
    } cases[] = {{-3, 1}, {0, 1}, {1, 2}, {2, 4}, {10, 1024}, {30, 1 << 30}, {31, INT_MAX}, {100, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(PowerOfTwo(c.n), c.expected) << c.n;
}

} // namespace
