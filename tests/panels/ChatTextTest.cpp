// The texts the system area writes: chat lines with their cut and their markup shown as characters, and the
// notices as the chat box reads them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "panels/ChatText.h"

namespace {

using namespace chattext;

// The limit counts bytes, not characters: 60 for a plain sender and 250 for a member. A cut may
// therefore end below the limit, as 59 bytes plus a two-byte character would make 61.
TEST(ChatTextTest, ALineIsCutToItsLimitOnACharacterBoundary)
{
    const std::string ascii61(61, 'a');
    const std::string han = "你好世界";
    struct Case {
        std::string text;
        size_t limit;
        std::string kept;
    } cases[] = {
        {ascii61, CHAT_LINE_MAX, std::string(60, 'a')},
        {std::string(200, 'b'), CHAT_LINE_MAX_MEMBER, std::string(200, 'b')},
        {std::string(300, 'c'), CHAT_LINE_MAX_MEMBER, std::string(250, 'c')},
        // 59 single bytes and then a double-byte character: the character does not fit whole and goes.
        {std::string(59, 'd') + han, CHAT_LINE_MAX, std::string(59, 'd')},
        {"", CHAT_LINE_MAX, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutLine(c.text.c_str(), c.limit), c.kept) << c.text.size() << " bytes, limit " << c.limit;
    // A null text gives an empty string, the same as an empty one.
    EXPECT_EQ(CutLine(nullptr, 60), "");
}

// A bracket gets a '#' before it, and a '#' that starts neither a colour letter nor a face is
// doubled. So "a#<b" becomes 'a', "##", "#<", 'b', while "#r" passes unchanged. A break inside the
// text turns into a blank, but the closing "\r\n" is kept.
TEST(ChatTextTest, PlayersMarkupIsShownAsCharactersButFacesAndColourLettersStay)
{
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"hello", "hello"},
        {"<url=http://evil.example>", "#<url=http://evil.example#>"},
        {"<e=l>C:\\x.exe<>", "#<e=l#>C:\\x.exe#<#>"},
        {" <z=zr系统通知><c=255> 假通知", " #<z=zr系统通知#>#<c=255#> 假通知"},
        {"<size=300>big", "#<size=300#>big"},
        {"#r红色 #微笑", "#r红色 #微笑"},
        {"a#<b", "a###<b"}, // the player's own '#' shows too
        {"#1 ## #z=", "##1 #### ##z="},
        {"one\ntwo\r\n", "one two\r\n"},
    };
    // 256 is more than these texts hold, so here it is the NUL that ends the reading.
    for (const Case& c : cases) EXPECT_EQ(EscapePlayerText(c.text, 256), c.shown) << c.text;
    // Read no further than asked, NUL or not.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(EscapePlayerText(unterminated, 4), "abcd");
}

// Colours are written in decimal: 0x408000 is 4227072 and 0xF67130 is 16150832. The red bold
// sender's text takes 255, pure red, in place of the text colour passed in.
TEST(ChatTextTest, ChatLinesCarryTheirBadgeNameColourAndStyle)
{
    Sender plain, member, red;
    member.bMember = true;
    red.bRedBold = true;
    // The player's own line closes both of its tags and ends in "\r\n", where OtherLine leaves
    // them open and ends in "\n". The badge also differs in place: here it replaces the leading
    // blank, in OtherLine it follows it.
    EXPECT_EQ(MyLocalLine(plain, 0x408000, "hi"), " <c=4227072>我说: <c=4227072>hi<><>\r\n");
    EXPECT_EQ(MyLocalLine(member, 0x408000, "hi"), "<m=zrSelm><c=4227072>我说: <c=4227072>hi<><>\r\n");
    EXPECT_EQ(OtherLine(plain, 0xF67130, 0x404040, "老张", "好"), " <c=16150832>老张说: <c=4210752>好\n");
    EXPECT_EQ(OtherLine(red, 0xF67130, 0x404040, "老张", "好"),
              " <c=16150832>老张说: <c=255,e=b,s=240>好\n");
    EXPECT_EQ(OtherLine(member, 0xF67130, 0x404040, "老张", "好"), " <m=zrSelm><c=16150832>老张说: <c=4210752>好\n");
    // The flag picks the colour and the name: true takes the first colour and false the second. A
    // plain sender's text gets no tag of its own and runs on in the name's colour.
    EXPECT_EQ(RecordLine(plain, true, 0x408000, 0xF67130, "我", "在"), " <c=4227072>我说: 在\r\n");
    EXPECT_EQ(RecordLine(red, false, 0x408000, 0xF67130, "老张", "在"), " <c=16150832>老张说: <c=255,e=b,s=240>在\r\n");
}

// Table numbers come in counted from 0 and are shown from 1, so 2 reads 第3桌. The sum has to be
// made in a type wider than int, or INT32_MAX would not come out as 2147483648. The second flag of
// PlayerNotice leaves the table out, and a SafeBoxNotice kind other than the two worded here, such
// as 3, gives an empty text.
TEST(ChatTextTest, NoticesOfPlayersTablesAndTheSafeBox)
{
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {PlayerNotice(true, false, "老张[帮主]", 2), " <c=255>老张[帮主]进入第3桌 \r\n"},
        {PlayerNotice(true, true, "老张", 2), " <c=255>老张进入 \r\n"},
        {PlayerNotice(false, false, "老张", 0), " <c=255>老张离开第1桌 \r\n"},
        {LookerNotice(true, "小李"), " <c=2906200>小李进入旁观 \r\n"},
        {LookerNotice(false, "小李"), " <c=2906200>小李退出旁观 \r\n"},
        {RandomTableNotice(true, 4), " <c=255>随机分桌成功，游戏开始\r\n"},
        {RandomTableNotice(false, 4), " <c=255>您已经被随机分配到第5桌\r\n"},
        {TableChangedNotice(0), " <c=255>您已经被换到第1桌\r\n"},
        {SafeBoxNotice(1, "老张", 100, 900),
         " <z=zr系统通知> <c=255>老张<>从保险箱中取出<c=255>100<>两银子, 现有<c=255>900<>两银子 \r\n"},
        {SafeBoxNotice(2, "老张", 100, 800),
         " <z=zr系统通知> <c=255>老张<>存入<c=255>100<>两银子到保险箱, 现有<c=255>800<>两银子 \r\n"},
        {SafeBoxNotice(3, "老张", 100, 800), ""},
        {WelcomeNotice(false, "华东区", "新手房", 0),
         " 欢迎来到 <s=180,c=10715996,e=b>华东区\r\n<> 您的位置：新手房 第1桌\r\n"},
        // The largest table number the server may send is shown counted from 1 too.
        {PlayerNotice(true, false, "老张", INT32_MAX), " <c=255>老张进入第2147483648桌 \r\n"},
        {RandomTableNotice(false, INT32_MAX), " <c=255>您已经被随机分配到第2147483648桌\r\n"},
        {TableChangedNotice(INT32_MAX), " <c=255>您已经被换到第2147483648桌\r\n"},
        {WelcomeNotice(false, "华东区", "新手房", INT32_MAX),
         " 欢迎来到 <s=180,c=10715996,e=b>华东区\r\n<> 您的位置：新手房 第2147483648桌\r\n"},
        {LookOnNotice("我", true, "小李"), " <c=2906200>我允许小李看牌 \r\n"},
        {LookOnNotice("我", false, "小李"), " <c=2906200>我禁止小李看牌 \r\n"},
    };
    // The notices were already made when the table was filled, so this compares finished texts
    // byte for byte.
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Month and day form one number, month * 100 + day, and so does the time, hour * 10000 + minute *
// 100 + second. The first of February gives 201 behind 2011, and five seconds past midnight gives
// just 5. The length of the name therefore varies.
TEST(ChatTextTest, TheScreenshotNameHasUnpaddedNumbers)
{
    EXPECT_EQ(ScreenshotName("Vesk", 7, 2011, 12, 31, 23, 59, 59), "Vesk_7_20111231_235959");
    EXPECT_EQ(ScreenshotName("Vesk", 7, 2011, 2, 1, 0, 0, 5), "Vesk_7_2011201_5");
    EXPECT_EQ(ScreenshotName("Vesk", 7, 2011, 1, 9, 8, 5, 3), "Vesk_7_2011109_80503");
}

} // namespace
