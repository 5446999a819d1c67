#include "platform/window/DirtyRegion.h"

#include <gtest/gtest.h>

#include <vector>

using platform::DirtyRegion;

namespace {

struct Case {
    const char* what;
    std::vector<RECT> added;
    std::vector<RECT> expected;
};

TEST(DirtyRegionTest, RectanglesMergeOnlyWhereThatCostsNoExtraPixels)
{
    const Case cases[] = {
        {"side by side: one", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"a card moved a little: its old and new places", {{0, 0, 71, 96}, {5, 0, 76, 96}}, {{0, 0, 76, 96}}},
        {"inside another: dropped", {{0, 0, 50, 50}, {10, 10, 20, 20}}, {{0, 0, 50, 50}}},
        {"covering others: replaces them", {{0, 0, 5, 5}, {30, 30, 35, 35}, {0, 0, 40, 40}}, {{0, 0, 40, 40}}},
        {"far apart: two", {{0, 0, 10, 10}, {500, 300, 510, 310}}, {{0, 0, 10, 10}, {500, 300, 510, 310}}},
        {"a diagonal touch: two", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 10, 10}, {5, 5, 15, 15}}},
        {"a merge that then takes in a third", {{0, 0, 10, 10}, {20, 0, 30, 10}, {10, 0, 20, 10}}, {{0, 0, 30, 10}}},
        {"empty: nothing", {{5, 5, 5, 10}, {3, 3, 1, 1}}, {}},
    };
    for (const Case& c : cases) {
        DirtyRegion rgn;
        for (const RECT& r : c.added) rgn.Add(r);
        ASSERT_EQ(rgn.Rects().size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(EqualRect(&rgn.Rects()[i], &c.expected[i])) << c.what << " #" << i;
    }
}

TEST(DirtyRegionTest, PastTheLimitTheCheapestPairJoinsAndNothingIsLost)
{
    DirtyRegion rgn;
    // A row of small squares 20 pixels apart, and one far below.
    for (int i = 0; i < 20; ++i) rgn.Add(RECT{i * 20, 0, i * 20 + 4, 4});
    rgn.Add(RECT{0, 900, 4, 904});
    EXPECT_LE(rgn.Rects().size(), DirtyRegion::MAX_RECTS);
    const RECT box = rgn.Bounds();
    EXPECT_TRUE(EqualRect(&box, &(const RECT&)RECT{0, 0, 384, 904}));
    // The lone square stays alone: the squares of the row joined one another, not it.
    bool bAlone = false;
    for (const RECT& r : rgn.Rects()) bAlone = bAlone || EqualRect(&r, &(const RECT&)RECT{0, 900, 4, 904});
    EXPECT_TRUE(bAlone);
    EXPECT_LT(rgn.Area(), static_cast<size_t>(384 * 4 * 2));
    rgn.Clip(RECT{0, 0, 100, 100});
    EXPECT_TRUE(EqualRect(&(const RECT&)rgn.Bounds(), &(const RECT&)RECT{0, 0, 100, 4}));
}

} // namespace
