// The text and number helpers: cutting to a width, wealth titles, splitting at bars, colour triplets.

#include "app/services/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CutTextToWidthTest, CutsOnCharacterBoundariesWithAnEllipsis)
{
    const struct {
        const char* text;
        int n;
        const char* expected;
    } cases[] = {
        {"abcdefghij", 8, "abcde.."},  // 10 one-byte characters into 8 bytes: 5 and ".."
        {"abc", 8, "abc"},             // shorter: copied
        {"abcdefgh", 8, "abcde.."},    // exactly n bytes: no room for the NUL, cut
        {"abcd中文字", 8, "abcd中."},  // a double-byte character at n - 4
        {"abc中文字", 8, "abc中.."},   // a double-byte character across n - 4
        {"abcdef", 4, "abc"},          // too small for an ellipsis: a plain cut
        {"中文字", 4, "中"},           // ... never half a character
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        char out[32];
        std::memset(out, 'Z', sizeof(out));
        CutTextToWidth(c.text, out, c.n);
        EXPECT_STREQ(out, c.expected) << c.text << " into " << c.n;
        EXPECT_LT(std::strlen(out), static_cast<size_t>(c.n));
    }
}

TEST(WealthTitleTest, TheFirstRowTheAmountReaches)
{
    const struct {
        int silver;
        const char* title;
    } cases[] = {{-1, "负债"},         {0, "待业"},          {99, "待业"},
                 {100, "临时工"},      {26214399, "超级大富豪"}, {26214400, "世界首富"},
                 {2147483647, "世界首富"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetWealthTitle(c.silver), c.title) << c.silver;
}

TEST(SplitByBarTest, FieldsAndTheUnsplitRest)
{
    char text[] = "a|b||c";
    char* fields[8];
    char* rest = reinterpret_cast<char*>(1);
    ASSERT_EQ(SplitByBar(text, fields, 8, &rest), 4);
    EXPECT_STREQ(fields[2], "");
    EXPECT_STREQ(fields[3], "c");
    EXPECT_EQ(rest, nullptr);
    char text2[] = "a|b|c|d";
    ASSERT_EQ(SplitByBar(text2, fields, 2, &rest), 2);
    EXPECT_STREQ(fields[0], "a");
    EXPECT_STREQ(fields[1], "b|c|d");
    EXPECT_STREQ(rest, "b|c|d");
    char empty[] = "";
    EXPECT_EQ(SplitByBar(empty, fields, 8, nullptr), 1);
    EXPECT_EQ(SplitByBar(nullptr, fields, 8, nullptr), 0);
}

TEST(ParseColorTripletTest, RedGreenBlueInDecimal)
{
    const struct {
        const char* text;
        COLORREF expected;
    } cases[] = {{"255 0 0", 0x0000FF}, {"128", 0x808080}, {"1 2", 0x020201}, {"", 0x123456},
                 {"300 0 0", 0x00002C}, {"1  2   3", 0x030201}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseColorTriplet(c.text, 0x123456), c.expected) << c.text;
}

TEST(HexAndTrimTest, LowerCaseDigitsAndBlanksAway)
{
    const BYTE bytes[] = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(BytesToHex(bytes, 3), "00ab7f");
    char text[] = "  a b  ";
    TrimBlanks(text);
    EXPECT_STREQ(text, "a b");
}

} // namespace
