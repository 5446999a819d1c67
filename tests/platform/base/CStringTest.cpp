/*
 * Checks CString's operations on GBK text, mainly through one table: each record pairs a closure
 * that runs an operation and turns its result into a std::string with the expected bytes, and one
 * parameterized test compares the two. Records for editing calls fold the returned number and the
 * remaining text into one value such as "2:xx", so a single comparison covers both. Separate tests
 * follow for long or self-referring format arguments, for the GetBuffer and ReleaseBuffer
 * protocol, and for paths whose characters end in 0x5C. The expected offsets and lengths depend on
 * narrow literals being GBK, which the first test establishes.
 */
#include "platform/base/CString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

namespace {

// Literals are GBK at run time: "誠" is D5 5C (its trail byte is '\'), "華" is C8 41 (trail 'A'),
// "猘" is AA 61 (trail 'a').
TEST(CStringText, LiteralsAreGbkWithAsciiTrailBytes)
{
    // The escapes do not depend on the execution charset, so a mismatch means the literals were
    // compiled in another encoding. Byte counts further down would then be off too: "a中文" is 5
    // bytes in GBK but 7 in UTF-8.
    EXPECT_STREQ("誠", "\xD5\x5C");
    EXPECT_STREQ("華", "\xC8\x41");
    EXPECT_STREQ("猘", "\xAA\x61");
    EXPECT_STREQ("中文", "\xD6\xD0\xCE\xC4");
}

std::string S(const CString& s)
{
    // The copy owns its bytes, so it outlives the temporary CString that many closures build.
    return s.GetStdString();
}
// A bool or char argument is promoted to int: a true comparison prints "1", and the NUL that GetAt
// gives out of range prints "0" instead of a zero byte.
std::string N(int n)
{
    return std::to_string(n);
}
// The count an edit returns, then the text it leaves.
std::string Edit(int count, const CString& s)
{
    // For Insert and Delete the number is the new length, not the amount changed: Delete(3, 99) on
    // "abcd" removes one byte and gives "3:abc".
    return N(count) + ":" + S(s);
}

struct Case {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // Runs inside the test body rather than while the table is built, so a failure is reported
    // under the record's own name.
    std::function<std::string()> run;
    std::string expected;
};

// Test names show the case's name, not the bytes of the record.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Positions and lengths count bytes, while matching goes by whole characters. In "誠\\x" the
// backslash is found at 2, because the 0x5C at 1 belongs to 誠. Positions out of range have defined
// results: Insert takes 99 as the end, Delete takes -1 as 0, and Find with a start past the end
// gives -1.
const Case CASES[] = {
    {"ConstructNull", [] { return S(CString(static_cast<LPCSTR>(nullptr))); }, ""},
    {"ConstructCount", [] { return S(CString("abc", 2)); }, "ab"},
    {"ConstructCountNegative", [] { return S(CString("abc", -1)); }, ""},
    {"ConstructRepeat", [] { return S(CString('x', 3)); }, "xxx"},
    {"ConstructRepeatZero", [] { return S(CString('x', 0)); }, ""},
    {"LengthCountsBytes", [] { return N(CString("a中文").GetLength()); }, "5"},
    {"GetAtOutOfRange", [] { return N(CString("ab").GetAt(2)) + N(CString("ab").GetAt(-1)); }, "00"},
    {"SetAtOutOfRangeIgnored",
     [] {
         CString s("ab");
         s.SetAt(1, 'x');
         // Valid indexes are 0 and 1, so this write and the next must change neither the text nor
         // its length.
         s.SetAt(5, 'y');
         s.SetAt(-1, 'y');
         return S(s);
     },
     "ax"},
    {"IndexOperator", [] { return std::string(1, CString("abc")[size_t{2}]) + N(CString("abc")[7L]); }, "c0"},
    {"EmptyAndIsEmpty",
     [] {
         CString s("x");
         const int before = s.IsEmpty();
         s.Empty();
         return N(before) + N(s.IsEmpty());
     },
     "01"},
    {"Concatenation", [] { return S("a" + CString("b") + 'c' + "d" + CString("e")); }, "abcde"},
    {"AppendOperators",
     [] {
         CString s;
         s += "a";
         s += 'b';
         s += CString("c");
         // Null counts as empty text and appends nothing.
         s += static_cast<LPCSTR>(nullptr);
         return S(s);
     },
     "abc"},
    {"AppendSelf",
     [] {
         CString s("ab");
         s += s;
         // The source pointer is the string's own text, so the append must not lose it when the
         // buffer grows. The text doubles twice, from 2 to 4 to 8 bytes.
         s += s.GetString();
         return S(s);
     },
     "abababab"},
    {"CompareLess", [] { return N(CString("abc").Compare("abd")); }, "-1"},
    {"CompareEqual", [] { return N(CString("abc").Compare("abc")); }, "0"},
    {"CompareUnsignedBytes", [] { return N(CString("中").Compare("z")); }, "1"},
    {"ComparePrefix", [] { return N(CString("ab").Compare("abc")); }, "-1"},
    {"CompareNull", [] { return N(CString("").Compare(nullptr)); }, "0"},
    {"CompareNoCaseAscii", [] { return N(CString("HeLLo").CompareNoCase("hello")); }, "0"},
    {"CompareNoCaseKeepsTrailBytes", [] { return N(CString("華").CompareNoCase("\xC8\x61") != 0); }, "1"},
    {"CompareNoCasePrefix", [] { return N(CString("ZRVOLD:x").Left(7).CompareNoCase("zrvold:")); }, "0"},
    {"Operators",
     [] {
         const CString a("a");
         const CString b("b");
         // Nine comparisons hold and the last one does not. Without that zero, an operator== that
         // answered true to everything would pass.
         return N(a == "a") + N("a" == a) + N(a != b) + N(a < b) + N(a < "b") + N("a" < b) + N(b > a) + N(a <= a) +
                N(b >= "a") + N(a == b);
     },
     "1111111110"},
    {"FindChar", [] { return N(CString("abcabc").Find('c')); }, "2"},
    {"FindCharFromStart", [] { return N(CString("abcabc").Find('c', 3)); }, "5"},
    {"FindCharMissing", [] { return N(CString("abc").Find('z')); }, "-1"},
    {"FindBackslashSkipsTrail", [] { return N(CString("誠\\x").Find('\\')); }, "2"},
    {"FindLetterSkipsTrail", [] { return N(CString("華A").Find('A')); }, "2"},
    {"FindStartInsideDoubleByte", [] { return N(CString("誠\\").Find('\\', 1)); }, "2"},
    {"FindSubstring", [] { return N(CString("abcabc").Find("bc", 2)); }, "4"},
    {"FindSubstringEmpty", [] { return N(CString("abc").Find("", 1)); }, "1"},
    {"FindSubstringEmptyAtEnd", [] { return N(CString("abc").Find("", 3)); }, "3"},
    {"FindSubstringStartPastEnd", [] { return N(CString("abc").Find("", 4)); }, "-1"},
    {"FindSubstringNotInsideCharacter", [] { return N(CString("誠誠").Find("\x5C\xD5")); }, "-1"},
    {"FindSubstringNotHalfCharacter", [] { return N(CString("a誠").Find("a\xD5")); }, "-1"},
    {"FindSubstringDoubleByte", [] { return N(CString("a|誠|b").Find("誠|")); }, "2"},
    {"ReverseFind", [] { return N(CString("a\\b\\誠").ReverseFind('\\')); }, "3"},
    {"ReverseFindOnlyTrail", [] { return N(CString("誠").ReverseFind('\\')); }, "-1"},
    {"FindOneOf", [] { return N(CString("誠/a").FindOneOf("\\/")); }, "2"},
    {"FindOneOfDoubleByteInSet", [] { return N(CString("ab中").FindOneOf("文中")); }, "2"},
    {"FindOneOfNone", [] { return N(CString("abc").FindOneOf("")); }, "-1"},
    {"Mid", [] { return S(CString("abcdef").Mid(2)); }, "cdef"},
    {"MidCount", [] { return S(CString("abcdef").Mid(2, 2)); }, "cd"},
    {"MidNegativeFirst", [] { return S(CString("abcdef").Mid(-1, 2)); }, "ab"},
    {"MidPastEnd", [] { return S(CString("abc").Mid(10)); }, ""},
    {"MidCountPastEnd", [] { return S(CString("abc").Mid(1, 99)); }, "bc"},
    {"LeftNegative", [] { return S(CString("abc").Left(-3)); }, ""},
    {"LeftPastEnd", [] { return S(CString("abc").Left(99)); }, "abc"},
    {"Right", [] { return S(CString("2025-12-18").Right(5)); }, "12-18"},
    {"RightPastEnd", [] { return S(CString("abc").Right(5)); }, "abc"},
    {"SpanIncluding", [] { return S(CString("cabbage").SpanIncluding("abc")); }, "cabba"},
    {"SpanIncludingDoubleByte", [] { return S(CString("中中文a").SpanIncluding("中")); }, "中中"},
    {"SpanExcluding", [] { return S(CString("color=1;x").SpanExcluding(";")); }, "color=1"},
    {"SpanExcludingTrail", [] { return S(CString("誠\\a").SpanExcluding("\\")); }, "誠"},
    {"SpanExcludingNoStop", [] { return S(CString("abc").SpanExcluding(";")); }, "abc"},
    {"ReplaceChar",
     [] {
         CString s("dir\\誠\\f");
         // Three bytes equal 0x5C, but the middle one is the trail byte of 誠, so the count is 2.
         const int n = s.Replace('\\', '/');
         return Edit(n, s);
     },
     "2:dir/誠/f"},
    {"ReplaceQuote",
     [] {
         CString s("say \"hi\"");
         const int n = s.Replace('"', ' ');
         return Edit(n, s);
     },
     "2:say  hi "},
    {"ReplaceCharSame",
     [] {
         CString s("aa");
         // Replacing a character by itself counts as no change, hence 0 although both bytes match.
         const int n = s.Replace('a', 'a');
         return Edit(n, s);
     },
     "0:aa"},
    {"ReplaceString",
     [] {
         CString s("abab");
         const int n = s.Replace("ab", "x");
         return Edit(n, s);
     },
     "2:xx"},
    {"ReplaceStringGrows",
     [] {
         CString s("a.b");
         // The new text contains the pattern, so the search has to go on behind the inserted text;
         // looking at it again would find dots without end.
         const int n = s.Replace(".", "...");
         return Edit(n, s);
     },
     "1:a...b"},
    {"ReplaceStringNonOverlapping",
     [] {
         CString s("aaa");
         // Matching runs from the left and resumes after each match: the first two bytes become
         // "b", and the single 'a' left over is too short to match.
         const int n = s.Replace("aa", "b");
         return Edit(n, s);
     },
     "1:ba"},
    {"ReplaceStringToEmpty",
     [] {
         CString s("a-b-c");
         // A null replacement acts as empty text, so the matches are simply removed.
         const int n = s.Replace("-", nullptr);
         return Edit(n, s);
     },
     "2:abc"},
    {"ReplaceEmptyPattern",
     [] {
         CString s("abc");
         // An empty pattern has no bytes to step over; it is answered with 0 and the text stays as
         // it was.
         const int n = s.Replace("", "x");
         return Edit(n, s);
     },
     "0:abc"},
    {"ReplaceStringSkipsTrail",
     [] {
         CString s("誠\\");
         const int n = s.Replace("\\", "/");
         return Edit(n, s);
     },
     "1:誠/"},
    {"Remove",
     [] {
         CString s("\\誠\\");
         // The bytes are 5C D5 5C 5C. The first and last are removed, and the third stays as half
         // of 誠.
         const int n = s.Remove('\\');
         return Edit(n, s);
     },
     "2:誠"},
    {"InsertChar",
     [] {
         CString s("ab");
         const int n = s.Insert(1, 'x');
         return Edit(n, s);
     },
     "3:axb"},
    {"InsertPastEnd",
     [] {
         CString s("ab");
         const int n = s.Insert(99, "cd");
         return Edit(n, s);
     },
     "4:abcd"},
    {"InsertNegative",
     [] {
         CString s("ab");
         const int n = s.Insert(-1, 'x');
         return Edit(n, s);
     },
     "3:xab"},
    {"Delete",
     [] {
         CString s("abcd");
         const int n = s.Delete(1, 2);
         return Edit(n, s);
     },
     "2:ad"},
    {"DeletePastEnd",
     [] {
         CString s("abcd");
         const int n = s.Delete(3, 99);
         return Edit(n, s);
     },
     "3:abc"},
    {"DeleteNegativeIndex",
     [] {
         CString s("abcd");
         // The index is raised to 0 and the count left out means 1, so only 'a' goes.
         const int n = s.Delete(-1);
         return Edit(n, s);
     },
     "3:bcd"},
    {"DeleteOutside",
     [] {
         CString s("abcd");
         const int n = s.Delete(9);
         return Edit(n, s);
     },
     "4:abcd"},
    {"Trim", [] { return S(CString(" \t a b \r\n").Trim()); }, "a b"},
    {"TrimLeft", [] { return S(CString("  a ").TrimLeft()); }, "a "},
    {"TrimRight", [] { return S(CString("  a ").TrimRight()); }, "  a"},
    {"TrimAllSpace", [] { return S(CString(" \t ").Trim()); }, ""},
    {"TrimKeepsFullWidthSpace", [] { return S(CString("　a　").Trim()); }, "　a　"},
    {"TrimChar", [] { return S(CString("xxaxx").Trim('x')); }, "a"},
    {"TrimLeftSet", [] { return S(CString("abbac").TrimLeft("ab")); }, "c"},
    {"TrimRightSetSkipsTrail", [] { return S(CString("誠").TrimRight("\\")); }, "誠"},
    {"TrimRightSetAfterDoubleByte", [] { return S(CString("誠\\\\").TrimRight("\\")); }, "誠"},
    {"TrimRightCharSkipsTrail", [] { return S(CString("猘").TrimRight('a')); }, "猘"},
    {"TrimDoubleByteSet", [] { return S(CString("【甲】").Trim("【】")); }, "甲"},
    {"MakeLower", [] { return S(CString("ABC華Z").MakeLower()); }, "abc華z"},
    {"MakeUpper", [] { return S(CString("abc猘z").MakeUpper()); }, "ABC猘Z"},
    {"MakeReverse", [] { return S(CString("ab誠c").MakeReverse()); }, "c誠ba"},
    {"MakeReverseLoneLeadAtEnd", [] { return S(CString("a\xD6").MakeReverse()); },
     "\xD6"
     "a"},
    {"Format",
     [] {
         CString s;
         s.Format("%d-%s-%02x-%.2f%%", 7, "x", 10, 1.5);
         return S(s);
     },
     "7-x-0a-1.50%"},
    {"FormatChinese",
     [] {
         CString s;
         s.Format("剩余%d张", 12);
         return S(s);
     },
     "剩余12张"},
    {"FormatEmpty",
     [] {
         CString s("old");
         // A result of length zero is a valid one and must replace "old".
         s.Format("%s", "");
         return S(s);
     },
     ""},
    {"AppendFormat",
     [] {
         CString s("host");
         s.AppendFormat(":%d", 8080);
         return S(s);
     },
     "host:8080"},
};

class CStringCase : public testing::TestWithParam<Case> {};

TEST_P(CStringCase, Result)
{
    EXPECT_EQ(GetParam().run(), GetParam().expected);
}

// Names the tests after the records, as in Operations/CStringCase.Result/ConstructNull, instead of
// the default running number.
INSTANTIATE_TEST_SUITE_P(Operations, CStringCase, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CStringFormat, LongOutputIsNotCut)
{
    // Long enough to exceed a modest fixed formatting buffer. With "[", "]" and "42" the first
    // result is 10004 bytes, and the append adds another 10000.
    const std::string big(10000, 'x');
    CString s;
    s.Format("[%s]%d", big.c_str(), 42);
    ASSERT_EQ(s.GetLength(), 10004);
    EXPECT_EQ(s.Left(1), "[");
    EXPECT_EQ(s.Right(3), "]42");
    s.AppendFormat("%s", big.c_str());
    EXPECT_EQ(s.GetLength(), 20004);
}

TEST(CStringFormat, ArgumentMayBeTheStringItself)
{
    CString s("abc");
    // The argument points into the text that Format replaces, so the output must be finished
    // before the old buffer is overwritten or freed.
    s.Format("<%s>", s.GetString());
    EXPECT_EQ(s, "<abc>");
    s.AppendFormat("%s", s.GetString());
    EXPECT_EQ(s, "<abc><abc>");
}

TEST(CStringBuffer, ReleaseUpToNul)
{
    CString s;
    char* p = s.GetBuffer(10);
    std::strcpy(p, "hello");
    // Without an argument the length is taken from the first NUL, giving 5 and not the 10 that
    // were asked for.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(s, "hello");
}

TEST(CStringBuffer, SmallerRequestKeepsText)
{
    CString s("abcdef");
    // Asking for less than the current length does not cut the text; only the explicit length
    // given to ReleaseBuffer below does.
    char* p = s.GetBuffer(2);
    EXPECT_STREQ(p, "abcdef");
    p[0] = 'X';
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, "Xbc");
}

TEST(CStringBuffer, UnwrittenBufferKeepsOldLength)
{
    CString s("ab");
    // The old text and its NUL stay in the larger buffer, so the release finds length 2 again.
    s.GetBuffer(64);
    s.ReleaseBuffer();
    EXPECT_EQ(s, "ab");
}

TEST(CStringBuffer, SetLengthWithoutNul)
{
    CString s;
    // memcpy writes no terminator, so the release can stop at 4 only because the class keeps a NUL
    // behind the length it set.
    std::memcpy(s.GetBufferSetLength(4), "wxyz", 4);
    s.ReleaseBuffer();
    EXPECT_EQ(s, "wxyz");
    s.GetBuffer(8);
    // A length above the 8 requested is cut to 8, which keeps the string inside its buffer.
    s.ReleaseBuffer(99);
    EXPECT_EQ(s.GetLength(), 8);
    // -1 asks for the scan again; the NUL behind "wxyz" is still there, so the length drops from 8
    // to 4.
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s, "wxyz");
}

TEST(CStringDoubleByte, PathSeparatorsOnlyOutsideCharacters)
{
    // A folder name whose second character ends in 0x5C, as Chinese file names often do.
    CString path("skins\\誠誠\\frame.kwr");
    // "skins" fills offsets 0 to 4 and the two 誠 fill 6 to 9, so the separators are at 5 and 10.
    // The 0x5C bytes at 7 and 9 must not be found.
    EXPECT_EQ(path.Find('\\'), 5);
    EXPECT_EQ(path.Find('\\', 6), 10);
    EXPECT_EQ(path.ReverseFind('\\'), 10);
    EXPECT_EQ(path.Replace('\\', '/'), 2);
    EXPECT_EQ(path, "skins/誠誠/frame.kwr");
    EXPECT_EQ(path.MakeUpper(), "SKINS/誠誠/FRAME.KWR");
    EXPECT_EQ(path.MakeLower(), "skins/誠誠/frame.kwr");
}

TEST(CStringDoubleByte, CaseChangeLeavesTrailLetters)
{
    CString s("華猘Aa");
    s.MakeLower();
    // The literal is split because a hex escape takes in all hex digits that follow, and "\x61aa"
    // would be read as one number.
    EXPECT_EQ(s, "\xC8\x41\xAA\x61"
                 "aa");
    s.MakeUpper();
    EXPECT_EQ(s, "\xC8\x41\xAA\x61"
                 "AA");
}

} // namespace
