/*
 * Tests conversion between GBK and UTF-8, UTF-16 and UTF-32, together with stepping through mixed
 * one- and two-byte text, copying into fixed-size fields and the Windows-style conversion calls.
 * Well-formed text is sent out and back and must return byte for byte. Damaged text shows what
 * becomes a question mark, what is dropped at the end, and that the lossless flag reports it. A
 * sweep over the double-byte codes ties that flag to the round trip, and the last tests convert
 * from several threads at once and from a destructor that runs as a thread ends.
 */
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Narrow literals are GBK at run time; u8/u/U literals give the Unicode side.
std::string Utf8(const char8_t* s)
{
    // char8_t is a type of its own, but a char pointer may read the bytes of any object, so the
    // cast changes no data. The copy ends at the first NUL.
    return std::string(reinterpret_cast<const char*>(s));
}

// Both encodings are written out separately, so two errors that cancel each other on the way out
// and back are still caught.
struct RoundTrip {
    const char* name;
    std::string gbk;
    std::string utf8;
};

// Test names show the case's name, not the bytes of the record.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// Each row must survive both directions without loss. The euro sign is the single byte 80 in this
// mapping, and AA A1 lands on the private-use code point U+E000.
const RoundTrip ROUND_TRIPS[] = {
    {"Ascii", "abc 123\r\n", "abc 123\r\n"},
    {"Chinese", "中文", Utf8(u8"中文")},
    {"TrailBackslash", "誠\\運", Utf8(u8"誠\\運")},
    {"TrailLetters", "華A猘a", Utf8(u8"華A猘a")},
    {"Brackets", "【甲】", Utf8(u8"【甲】")},
    {"FullWidthPunctuation", "，。！？“”…—·　", Utf8(u8"，。！？“”…—·　")},
    {"Euro", "\x80", Utf8(u8"€")},
    {"UserDefinedArea", "\xAA\xA1", Utf8(u8"\uE000")},
    {"Empty", "", ""},
};

class GbkRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(GbkRoundTrip, Utf8)
{
    // Both flags start false, so the checks pass only if the calls really set them.
    bool decoded = false;
    bool encoded = false;
    EXPECT_EQ(GbkToUtf8(GetParam().gbk, &decoded), GetParam().utf8);
    EXPECT_EQ(Utf8ToGbk(GetParam().utf8, &encoded), GetParam().gbk);
    EXPECT_TRUE(decoded);
    EXPECT_TRUE(encoded);
}

TEST_P(GbkRoundTrip, Utf32AndUtf16)
{
    const std::u32string wide = GbkToUtf32(GetParam().gbk);
    // One GBK character gives one char32_t here: "華A猘a" is 6 bytes but counts 4 on both sides.
    EXPECT_EQ(wide.size(), GbkCharCount(GetParam().gbk));
    EXPECT_EQ(Utf32ToGbk(wide), GetParam().gbk);
    EXPECT_EQ(Utf16ToGbk(GbkToUtf16(GetParam().gbk)), GetParam().gbk);
}

INSTANTIATE_TEST_SUITE_P(Texts, GbkRoundTrip, testing::ValuesIn(ROUND_TRIPS),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(GbkRoundTrip, AsciiIsTheSameBytesWithOrWithoutTheConverter)
{
    // Text of ASCII alone is copied as it stands; with one other character it goes through the converter.
    std::string ascii;
    // Starts at 0, so the text begins with a NUL and its length has to come from the std::string,
    // not from a search for a terminator.
    for (int b = 0; b < 0x80; ++b)
        ascii += static_cast<char>(b);
    bool lossless = false;
    EXPECT_EQ(GbkToUtf8(ascii, &lossless), ascii);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(Utf8ToGbk(ascii, &lossless), ascii);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(GbkToUtf8(ascii + "中"), ascii + Utf8(u8"中"));
    EXPECT_EQ(Utf8ToGbk(ascii + Utf8(u8"中")), ascii + "中");
}

TEST(GbkDecode, TrailBackslashIsPartOfTheCharacter)
{
    EXPECT_EQ(GbkToUtf32("誠\\"), U"誠\\");
    // 誠 is U+8AA0, which is E8 AA A0 in UTF-8. Escapes on both sides keep this check independent
    // of the literals' encoding.
    EXPECT_EQ(GbkToUtf8("\xD5\x5C"), "\xE8\xAA\xA0");
}

TEST(GbkDecode, TruncatedCharacterIsDropped)
{
    // Starts true, so the loss has to be reported actively.
    bool lossless = true;
    EXPECT_EQ(GbkToUtf8("ab\xD6", &lossless), "ab");
    EXPECT_FALSE(lossless);
    EXPECT_EQ(GbkToUtf32("中\xCE"), U"中");
    EXPECT_EQ(GbkToUtf16("\xD6"), u"");
    // A lead byte right before a NUL does not take the NUL as its trail byte.
    EXPECT_EQ(GbkToUtf8(std::string_view("a\xD6\0b", 4)), std::string("a\0b", 3));
}

TEST(GbkDecode, InvalidBytesBecomeQuestionMarks)
{
    bool lossless = true;
    EXPECT_EQ(GbkToUtf8("a\xFF"
                        "b",
                        &lossless),
              "a?b");
    EXPECT_FALSE(lossless);
    // 7F cannot be a trail byte, yet the pair is consumed together and gives one question mark. FF
    // is no lead byte, so each FF counts alone, as the last check shows.
    EXPECT_EQ(GbkToUtf8("\x81\x7F"
                        "c"),
              "?c");
    // Never read as a four-byte GB18030 sequence: each pair is its own bad character.
    EXPECT_EQ(GbkToUtf8("a\x81\x30\x81\x30"
                        "b"),
              "a??b");
    EXPECT_EQ(GbkToUtf32("\xFF\xFF"), U"??");
}

// Every double-byte code that reads as lossless comes back to its own bytes; A2 E3 reads (through GB18030) as the
// euro sign, which goes back as 0x80: it is reported lossy, so that no two names read as one.
TEST(GbkDecode, ACodeReportedLosslessComesBackToItsOwnBytes)
{
    int lossy = 0;
    // 126 lead bytes with 190 trail bytes each, since 7F is skipped, make 23940 codes.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            bool lossless = false;
            const std::string utf8 = GbkToUtf8(code, &lossless);
            // The three decoders must agree on which codes are lossless, whatever the target
            // encoding.
            bool lossless16 = false, lossless32 = false;
            GbkToUtf16(code, &lossless16);
            GbkToUtf32(code, &lossless32);
            EXPECT_EQ(lossless16, lossless) << std::hex << lead << " " << trail;
            EXPECT_EQ(lossless32, lossless) << std::hex << lead << " " << trail;
            if (!lossless) {
                ++lossy;
                continue;
            }
            bool back = false;
            // Ends the sweep at the first code that comes back different, so a systematic error
            // does not print thousands of failures.
            ASSERT_EQ(Utf8ToGbk(utf8, &back), code) << std::hex << lead << " " << trail;
            EXPECT_TRUE(back);
        }
    // Codes reported as lossy skip the round trip, so this makes sure the flag can be false at
    // all; A2 E3 alone is enough.
    EXPECT_GT(lossy, 0);
    bool lossless = true;
    EXPECT_EQ(GbkToUtf8("\xA2\xE3", &lossless), Utf8(u8"\u20AC"));
    EXPECT_FALSE(lossless);
}

TEST(GbkEncode, UnrepresentableAndInvalidInput)
{
    bool lossless = true;
    EXPECT_EQ(Utf8ToGbk(Utf8(u8"a\U0001F600b"), &lossless), "a?b");
    EXPECT_FALSE(lossless);
    // C3 announces a second byte but '(' cannot be one, so only C3 is replaced and '(' is kept.
    EXPECT_EQ(Utf8ToGbk("a\xC3(b"), "a?(b");
    // These bytes would encode the surrogate U+D800, which UTF-8 forbids. The three give a single
    // question mark.
    EXPECT_EQ(Utf8ToGbk("\xED\xA0\x80"), "?");
    EXPECT_EQ(Utf8ToGbk(Utf8(u8"中") + "\xE2\x82"), "中");
    // GBK bytes are not UTF-8.
    EXPECT_EQ(Utf8ToGbk("中a"), "??a");
    // 0x110000 is one past the last Unicode code point.
    EXPECT_EQ(Utf32ToGbk(std::u32string{U'a', char32_t{0x110000}, U'b'}), "a?b");
    EXPECT_EQ(Utf16ToGbk(std::u16string{u'a', char16_t{0xD800}, u'b'}), "a?b");
    // The surrogate pair is one character, so two units give one question mark.
    EXPECT_EQ(Utf16ToGbk(u"\U0001F600"), "?");
}

TEST(GbkEncode, TagCharactersThatTheLibraryDropsAreReplacedAndReported)
{
    // U+E0001 (language tag) and U+E007F (cancel tag) from each Unicode form; the library skips them silently.
    bool lossless = true;
    EXPECT_EQ(Utf8ToGbk(Utf8(u8"a\U000E0001b\U000E007F"), &lossless), "a?b?");
    EXPECT_FALSE(lossless);
    // Set back to true, or the false left by the previous call would pass for a new report.
    lossless = true;
    EXPECT_EQ(Utf16ToGbk(u"\U000E0041中", &lossless), "?中");
    EXPECT_FALSE(lossless);
    lossless = true;
    EXPECT_EQ(Utf32ToGbk(U"x\U000E0020", &lossless), "x?");
    EXPECT_FALSE(lossless);
    char buf[8];
    BOOL usedDefault = FALSE;
    // The length -1 includes the terminator, so 3 is '*', 'z' and NUL. The caller's default
    // character takes the place of the question mark.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\U000E0001z", -1, buf, sizeof buf, "*", &usedDefault), 3);
    EXPECT_STREQ(buf, "*z");
    EXPECT_TRUE(usedDefault);
    // The characters beside them, and the neighbours of the range, convert as always.
    lossless = false;
    EXPECT_EQ(Utf8ToGbk(Utf8(u8"中文ab"), &lossless), "中文ab");
    EXPECT_TRUE(lossless);
}

TEST(GbkChars, CodePointOfOneCharacter)
{
    // 9 is none of the sizes expected below, so a call that left it untouched would show.
    size_t size = 9;
    EXPECT_EQ(GbkCharToCodePoint("誠x", 3, &size), U'誠');
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(GbkCharToCodePoint("x", 1, &size), U'x');
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(GbkCharToCodePoint("\xD6", 1, &size), U'?');
    EXPECT_EQ(size, 1u);
    // Only FF is consumed, so the 41 after it is still read as a character of its own.
    EXPECT_EQ(GbkCharToCodePoint("\xFF\x41", 2, &size), U'?');
    EXPECT_EQ(size, 1u);
    // Size 0 marks the end of the text; a loop that advances by size must stop on it or it would
    // stand still.
    EXPECT_EQ(GbkCharToCodePoint("", 0, &size), U'\0');
    EXPECT_EQ(size, 0u);
}

TEST(GbkChars, Stepping)
{
    // The characters begin at offsets 0, 1, 3 and 4, and the NUL is at 5. The final D6 is a lead
    // byte without its trail; stepping and counting take it as one character.
    const char* text = "a誠\\\xD6";
    EXPECT_EQ(CharNext(text), text + 1);
    EXPECT_EQ(CharNext(text + 1), text + 3);
    EXPECT_EQ(CharNext(text + 3), text + 4);
    EXPECT_EQ(CharNext(text + 4), text + 5);
    EXPECT_EQ(CharNext(text + 5), text + 5);
    // The bytes at 2 and 3 are both 5C, but the first is half of 誠 and the second stands alone.
    // They can be told apart only by reading from the start of the text, which is why CharPrev
    // takes it.
    EXPECT_EQ(CharPrev(text, text + 3), text + 1);
    EXPECT_EQ(CharPrev(text, text + 4), text + 3);
    EXPECT_EQ(CharPrev(text, text), text);
    EXPECT_EQ(GbkCharCount(text), 4u);
    EXPECT_TRUE(IsDBCSLeadByte(0x81));
    EXPECT_TRUE(IsDBCSLeadByte(0xFE));
    EXPECT_FALSE(IsDBCSLeadByte(0x80));
    EXPECT_FALSE(IsDBCSLeadByte(0xFF));
    EXPECT_FALSE(IsDBCSLeadByte('\\'));
}

struct FieldCase {
    // Includes the terminator. Size 4 leaves three bytes and holds "a中"; size 3 leaves two, and
    // half of 中 is not copied, so only "a" remains.
    size_t dstSize;
    const char* src;
    const char* expected;
};

// "a中b" is 61 D6 D0 62.
const FieldCase FIELD_CASES[] = {
    {1, "a中b", ""},      {2, "a中b", "a"},    {3, "a中b", "a"},  {4, "a中b", "a中"},
    {5, "a中b", "a中b"},  {6, "a中b", "a中b"}, {3, "誠\\", "誠"}, {4, "誠\\", "誠\\"},
    {10, "ab\xD6", "ab"}, {10, nullptr, ""},   {2, "\xD6", ""},   {3, "中", "中"},
};

TEST(CopyGbkField, Boundaries)
{
    for (const FieldCase& c : FIELD_CASES) {
        char field[16];
        std::memset(field, '#', sizeof field);
        const size_t n = CopyGbkField(field, c.dstSize, c.src);
        SCOPED_TRACE(testing::Message() << "size " << c.dstSize << " src " << (c.src ? c.src : "(null)"));
        EXPECT_STREQ(field, c.expected);
        EXPECT_EQ(n, std::strlen(c.expected));
        // The sizes in the table stay below 16, so this index is inside the array. It is the first
        // byte the copy must not touch.
        EXPECT_EQ(field[c.dstSize], '#');
    }
}

TEST(CopyGbkField, ZeroSizeWritesNothing)
{
    char field[2] = {'#', '#'};
    EXPECT_EQ(CopyGbkField(field, 0, "abc"), 0u);
    EXPECT_EQ(field[0], '#');
}

TEST(CopyGbkField, ArrayAndCountedSource)
{
    char level[4];
    EXPECT_EQ(CopyGbkField(level, "中文字"), 2u);
    EXPECT_STREQ(level, "中");
    char name[8];
    // Here the source count does the cutting: 3 bytes are 中 and half of 文, so 2 are copied
    // although the field has room.
    EXPECT_EQ(CopyGbkField(name, sizeof name, "中文字", 3), 2u);
    EXPECT_STREQ(name, "中");
    // The limit here counts text bytes alone, without room for a terminator.
    EXPECT_EQ(GbkFitLength("a中b", 2), 1u);
    EXPECT_EQ(GbkFitLength("a中b", 3), 3u);
}

TEST(MultiByteToWideChar, SizesAndConversion)
{
    // A null buffer of size 0 asks for the space needed: one unit each for 誠, the backslash and
    // the NUL.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "誠\\", -1, nullptr, 0), 3);
    WCHAR buf[8];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "誠\\", -1, buf, 8), 3);
    EXPECT_EQ(std::u16string(buf), u"誠\\");
    EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, "中文", 2, buf, 8), 1);
    EXPECT_EQ(buf[0], u'中');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, Utf8(u8"中x").c_str(), -1, buf, 8), 3);
    EXPECT_EQ(std::u16string(buf), u"中x");
    // The OEM code page of this system is GBK too.
    ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, "誠\\中", -1, buf, 8), 4);
    EXPECT_EQ(std::u16string(buf), u"誠\\中");
}

TEST(MultiByteToWideChar, Failures)
{
    WCHAR buf[2] = {u'#', u'#'};
    // "abc" needs 4 units with its NUL. The call fails instead of cutting the text, and leaves an
    // empty string in the buffer.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, buf, 2), 0);
    EXPECT_EQ(buf[0], u'\0');
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", -1, buf, 2), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, buf, 2), 0);
    // The flag turns a replacement into a failure; the same byte without it, next, gives a
    // question mark.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\xFF", 1, buf, 2), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xFF", 1, buf, 2), 1);
    EXPECT_EQ(buf[0], u'?');
}

TEST(WideCharToMultiByte, ConversionAndDefaultChar)
{
    char buf[16];
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"誠\\", -1, buf, sizeof buf, nullptr, &usedDefault), 4);
    EXPECT_STREQ(buf, "誠\\");
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\U0001F600", -1, nullptr, 0, nullptr, nullptr), 3);
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\U0001F600", -1, buf, sizeof buf, "*", &usedDefault), 3);
    EXPECT_STREQ(buf, "a*");
    EXPECT_TRUE(usedDefault);
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"中", 1, buf, sizeof buf, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(buf, 3), Utf8(u8"中"));
    // Two double-byte characters and the NUL need 5 bytes, one more than the 4 offered.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"中文", -1, buf, 4, nullptr, nullptr), 0);
    EXPECT_EQ(buf[0], '\0');
}

TEST(GbkConversion, ConcurrentThreadsAgree)
{
    const std::string gbk = "誠\\中文【甲】abc";
    const std::string utf8 = Utf8(u8"誠\\中文【甲】abc");
    std::vector<std::thread> threads;
    std::vector<int> failures(6, 0);
    for (size_t t = 0; t < failures.size(); ++t) {
        // t is copied, since the loop goes on changing it while the thread runs. Each thread
        // writes only its own element of failures, so no lock is needed.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                if (GbkToUtf8(gbk) != utf8 || Utf8ToGbk(utf8) != gbk || Utf32ToGbk(GbkToUtf32(gbk)) != gbk)
                    ++failures[t];
            }
        });
    }
    // The counters may be read only after the joins.
    for (std::thread& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

// Destroyed after the converter's own per-thread state, as a late log line or file name would be.
struct ConvertAtThreadExit {
    // The target string must outlive the thread. Left null, the destructor does nothing.
    std::string* out = nullptr;
    ~ConvertAtThreadExit()
    {
        if (out) *out = GbkToUtf8("誠");
    }
};
thread_local ConvertAtThreadExit t_lateConversion;

TEST(GbkConversion, WorksWhileAThreadEnds)
{
    std::string result;
    std::thread([&] {
        // Must come before the conversion below: thread-local objects are destroyed in reverse
        // order, so the one set up first goes last.
        t_lateConversion.out = &result;
        EXPECT_EQ(GbkToUtf8("a"), "a");
    }).join();
    // join returns only after the thread's thread-local destructors have run, so the late result
    // is complete here.
    EXPECT_EQ(result, Utf8(u8"誠"));
}

} // namespace
