/*
 * Runs tables of texts through the string helpers and compares exact results. Lower-casing reads
 * GBK, where a lead byte claims the next one, so a byte that looks like a letter may be half of a
 * character. TypedValue holds a text that is converted on demand, and SplitToValues produces such
 * values from a comma list.
 */
#include "engine/core/EngineStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TypedValue.h"

namespace {

TEST(EngineStringsTest, GbkLowerStepsOverDoubleByteCharacters)
{
    // A lead byte just before the terminator must not claim it, or the scan would run past the end
    // of the text.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"AB按C", "ab按c"},
        {"\x81"
         "A"
         "B",
         "\x81"
         "A"
         "b"}, // 'A' is the trail byte of a double-byte character
        {"\x80"
         "Z",
         "\x80"
         "Z"},              // 0x80 counts as a lead byte here
        {"X\xB0", "x\xB0"}, // a lead byte right before the end
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        GbkLower(s.data());
        EXPECT_EQ(s, c.out) << c.in;
        CString cs(c.in);
        GbkLower(cs);
        EXPECT_STREQ(cs.GetString(), c.out);
    }
    EXPECT_EQ(GbkLower(static_cast<char*>(nullptr)), nullptr);
}

TEST(EngineStringsTest, QuotedSubstringAndToInt)
{
    EXPECT_STREQ(QuotedSubstring("x\"abc\"y").GetString(), "abc");
    // The cut runs from the first quote to the last, so inner quotes stay; with a single quote the
    // text comes back whole.
    EXPECT_STREQ(QuotedSubstring("a\"b\"c\"d").GetString(), "b\"c");
    EXPECT_STREQ(QuotedSubstring("only \" one").GetString(), "only \" one");
    EXPECT_STREQ(QuotedSubstring("\"\"").GetString(), "");
    EXPECT_EQ(ToInt("42px"), 42);
    EXPECT_EQ(ToInt(nullptr), 0);
}

TEST(EngineStringsTest, SplitCommaKeepsInnerEmptyPiecesAndDropsAnEmptyLastOne)
{
    // A comma closes a piece, and what follows the last comma counts just when it is not empty:
    // "a,,b," gives three pieces, "," one empty piece and "" none.
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b,", {"a", "", "b"}}, {"a,b", {"a", "b"}}, {",x", {"", "x"}}, {"", {}}, {",", {""}},
    };
    for (const Case& c : cases) {
        std::vector<CString> list;
        EXPECT_EQ(SplitComma(c.text, list), static_cast<int>(c.pieces.size())) << c.text;
        ASSERT_EQ(list.size(), c.pieces.size());
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(std::string(list[i].GetString()), c.pieces[i]);
    }
    std::vector<CString> list{CString("kept")};
    EXPECT_EQ(SplitComma("p,q", list), 3); // appends, answering the whole count

    std::vector<TypedValue> values;
    EXPECT_EQ(SplitToValues("1,TRUE,,x", values), 4);
    EXPECT_EQ(values[1].GetKind(), TYPED_VALUE_KIND_LIST_ITEM);
    EXPECT_EQ(values[1].GetFlag(), 0);
    EXPECT_STREQ(values[3].GetString().GetString(), "x");
}

TEST(EngineStringsTest, TypedValueToBoolIsExactAboutTrueAndFalse)
{
    // Upper-case TRUE gives 1, other spellings of it give 0, and numbers come back as they are, so
    // 7 is not turned into 1.
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"TRUE", 1}, {"FALSE", 0}, {"true", 0}, {"7", 7}, {"True", 0}, {"-3", -3}};
    for (const Case& c : cases)
        EXPECT_EQ(TypedValue(CString(c.text)).ToBool(), c.value) << c.text;
    TypedValue v(CString("12"));
    v.SetKind(2, 1);
    TypedValue copy = v;
    EXPECT_EQ(copy.ToInt(), 12);
    EXPECT_EQ(copy.GetKind(), 2);
    EXPECT_EQ(copy.GetFlag(), 1);
}

TEST(EngineStringsTest, FormatDurationSwitchesToHoursPastOneHour)
{
    // Seconds are cut, not rounded: 59999 ms is 00:59. Exactly 3600000 ms still reads 60:00, and
    // one more switches the format. 36061000 ms is 10 hours and 61 seconds, hence 10:01:01.
    struct Case {
        uint32_t ms;
        const char* text;
    } cases[] = {{0, "00:00"},       {59999, "00:59"},      {60000, "01:00"},
                 {3600000, "60:00"}, {3600001, "01:00:00"}, {36061000, "10:01:01"}};
    for (const Case& c : cases)
        EXPECT_STREQ(FormatDuration(c.ms).GetString(), c.text) << c.ms;
}

} // namespace
