/*
 * Checks how colours, words and coordinates are packed into integers and unpacked again, and how
 * rectangles are intersected, joined and hit-tested.
 */
#include "platform/base/Types.h"

#include <gtest/gtest.h>

TEST(Types, ColourAndWordPacking)
{
    const COLORREF key = RGB(0xFF, 0x00, 0xFF);
    // This value is the same with red and blue swapped; only the 1, 2, 3 checks below tell the
    // channels apart.
    EXPECT_EQ(key, 0xFF00FFu);
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
    EXPECT_EQ(MAKELONG(0x1234, 0xABCD), 0xABCD1234u);
    EXPECT_EQ(LOWORD(0xABCD1234u), 0x1234);
    EXPECT_EQ(HIWORD(0xABCD1234u), 0xABCD);
    // Negative coordinates survive the trip through an LPARAM.
    const LPARAM lp = MAKELPARAM(static_cast<WORD>(-5), static_cast<WORD>(-7));
    EXPECT_EQ(GET_X_LPARAM(lp), -5);
    EXPECT_EQ(GET_Y_LPARAM(lp), -7);
}

TEST(Types, RectangleOperations)
{
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out{};
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    const RECT expected{5, 5, 10, 10};
    EXPECT_TRUE(EqualRect(&out, &expected));
    RECT c{30, 30, 40, 40};
    // Without overlap the output is emptied, not left at its earlier 5,5,10,10.
    EXPECT_FALSE(IntersectRect(&out, &a, &c));
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_TRUE(UnionRect(&out, &a, &c));
    EXPECT_EQ(out.right, 40);
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    // Right and bottom edges lie outside: x = 10 misses a rectangle spanning 0 to 10.
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
}
