// The markup reader: a table of markup to the items it makes (bytes, colour, style), the '#' and '<' forms,
// links, objects and their failures, and texts from outside that end or break off anywhere.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CLinkObject.h"
#include "tests/engine/widgets/RichTextFixture.h"

using namespace richtext;

namespace {

constexpr COLORREF BOX = 0x010101; // a new box's text colour
constexpr uint32_t SB = RICHTEXT_ITEM_SINGLE_BYTE;
constexpr uint32_t DB = RICHTEXT_ITEM_DOUBLE_BYTE;
constexpr uint32_t LINK = RICHTEXT_ITEM_LINK_TEXT | RICHTEXT_ITEM_UNDERLINE;

// Consecutive items of one colour and flags.
struct GlyphRun {
    std::string text;
    COLORREF color;
    uint32_t flags;
    bool operator==(const GlyphRun& o) const { return text == o.text && color == o.color && flags == o.flags; }
};

std::ostream& operator<<(std::ostream& os, const GlyphRun& r)
{
    return os << "{\"" << r.text << "\", 0x" << std::hex << r.color << ", 0x" << r.flags << std::dec << "}";
}

std::vector<GlyphRun> Runs(CRichTextBox* box)
{
    std::vector<GlyphRun> runs;
    for (RichTextItem* it : Items(box)) {
        // Where a link starts and ends is checked on its own.
        const uint32_t flags = it->flags & ~(RICHTEXT_ITEM_LINK_FIRST | RICHTEXT_ITEM_LINK_LAST);
        const std::string text = it->IsObject() ? "@" : it->text;
        if (!runs.empty() && runs.back().color == it->color && runs.back().flags == flags)
            runs.back().text += text;
        else
            runs.push_back({text, it->color, flags});
    }
    return runs;
}

class RichTextMarkupTest : public RichTextTest {
protected:
    RichTextMarkupTest()
    {
        b.AddSolid("pic", 30, 20, {0x3060c0});
        b.AddSolid("btn", 24, 16, {0x808080, 0xa0a0a0, 0x606060});
    }
    CRichTextBox* Box(uint32_t flags = 0) { return Make(300, 200, flags | RICHTEXT_IMMEDIATE); }
};

TEST_F(RichTextMarkupTest, MarkupBecomesGlyphsOfTheRightColourAndStyle)
{
    struct Case {
        const char* markup;
        uint32_t flags;
        std::vector<GlyphRun> runs;
    };
    const std::vector<Case> cases = {
        {"<c=255>红<>黑", 0, {{"红", 0x0000ff, DB}, {"黑", BOX, DB}}},
        {"<c=255,e=b,s=240>ab", 0, {{"ab", 0x0000ff, SB | RICHTEXT_ITEM_BOLD}}},
        {"<e=u;e=i>a", 0, {{"a", BOX, SB | RICHTEXT_ITEM_UNDERLINE | RICHTEXT_ITEM_ITALIC}}},
        {"<color=FF0000>a", 0, {{"a", 0x0000ff, SB}}},
        {"<color=0000ff>a", 0, {{"a", 0xff0000, SB}}},
        {"<color=25>a", 0, {{"a", 0x000025, SB}}},     // what the tag lacks counts as 0
        {"<color=G5ffff>a", 0, {{"a", 0xffff05, SB}}}, // and so does what is no digit
        {"##1", 0, {{"#1", BOX, SB}}},
        {"#12", 0, {{"#12", BOX, SB}}},
        {"#r红", 0, {{"红", 0x0000ff, DB}}},
        {"#q", 0, {{"#q", BOX, SB}}},
        {"#W#b#K#g#Yx", 0, {{"x", 0x00ffff, SB}}},
        {"#<b>#/", 0, {{"<b>/", BOX, SB}}},
        {"<notify c=255>a", 0, {{"a", BOX, SB}}}, // nothing after "notify" is looked at
        {"<c=255>a<>b<>c", 0, {{"a", 0x0000ff, SB}, {"bc", BOX, SB}}},
        {"<url_text=a.html,here>", RICHTEXT_LINKS, {{"here", RICHTEXT_LINK_COLOUR, SB | LINK}}},
        {"<url_text=a.html,here>", 0, {{"here", BOX, SB}}},
        {"<url_text=a.html>", RICHTEXT_LINKS, {{"<url_text=a.html>", BOX, SB}}},
        {"<c=255>x<url=h.cn>y",
         RICHTEXT_LINKS,
         {{"x", 0x0000ff, SB}, {"h.cn", RICHTEXT_LINK_COLOUR, SB | LINK}, {"y", 0x0000ff, SB}}},
        {"<z=missing>ab", 0, {{"ab", BOX, SB}}},
        {"<z=>", 0, {{"<z=>", BOX, SB}}},
        {"<c=255;z=pic>a", 0, {{"a", 0x0000ff, SB}}}, // a tag that set the colour makes no object
        {"a<z=pic>b", 0, {{"a", BOX, SB}, {"@", 0, RICHTEXT_ITEM_OBJECT}, {"b", BOX, SB}}},
        {"<url_btn=http://x.cn,btn>", 0, {{"<url_btn=http://x.cn,btn>", BOX, SB}}},
        {"<url_btn=http://x.cn,gone>a", RICHTEXT_LINKS, {{"a", BOX, SB}}},
        {"<unknown>", 0, {{"<unknown>", BOX, SB}}},
        {"a<b", 0, {{"a<b", BOX, SB}}},
        {"<<>", 0, {{"<", BOX, SB}}},
        {"\r\n", 0, {{"\n", BOX, SB | RICHTEXT_ITEM_LINE_BREAK}}},
        {"ab\xb0", 0, {{"ab", BOX, SB}}}, // a lead byte cut off by the end shows nothing
        {"\xb0", 0, {}},
    };
    for (const Case& c : cases) {
        CRichTextBox* box = Box(c.flags);
        box->AddText(c.markup);
        EXPECT_EQ(Runs(box), c.runs) << c.markup;
        EXPECT_EQ(box->GetItemCount(), static_cast<int>(Items(box).size())) << c.markup;
    }
}

TEST_F(RichTextMarkupTest, SizesAndFacesShapeTheGlyphs)
{
    CRichTextBox* box = Box();
    box->AddText("a<face=黑体;size=20>b中<size=5000>c<face=楷体>d");
    const std::vector<RichTextItem*> items = Items(box);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]->height, 12);
    EXPECT_EQ(items[0]->width, 6);
    EXPECT_EQ(items[0]->face, nullptr); // no face: the first face, whatever unregistered names come later
    EXPECT_EQ(items[1]->height, 20);
    EXPECT_EQ(items[1]->width, 10);
    EXPECT_STREQ(items[1]->face, "黑体");
    EXPECT_EQ(items[1]->face, box->GetFaceEntry(1)); // the registered entry itself
    EXPECT_EQ(items[2]->width, 20);
    EXPECT_EQ(items[3]->height, 1000); // the greatest font size
    EXPECT_STREQ(items[4]->face, "楷体");
    EXPECT_EQ(items[4]->face, box->GetFaceEntry(3)); // unregistered names share the first free entry
    // The style set inside one call does not carry into the next.
    box->AddText("e");
    EXPECT_EQ(Items(box).back()->height, 12);
    EXPECT_EQ(Items(box).back()->color, BOX);
    // A size of nothing or less still makes glyphs with room.
    box->AddText("<size=-5>f");
    EXPECT_EQ(Items(box).back()->height, 1);
}

TEST_F(RichTextMarkupTest, ALinkIsOneObjectFromItsFirstGlyphToItsLast)
{
    CRichTextBox* box = Box(RICHTEXT_LINKS);
    const uint32_t before = b.Objects().GetObjectCount();
    box->AddText("go <url_text=http://a.cn/x,here,hov> now");
    EXPECT_EQ(b.Objects().GetObjectCount(), before + 1);
    const std::vector<RichTextItem*> items = Items(box);
    ASSERT_EQ(Text(box), "go here now");
    EXPECT_TRUE(items[3]->flags & RICHTEXT_ITEM_LINK_FIRST);
    EXPECT_TRUE(items[6]->flags & RICHTEXT_ITEM_LINK_LAST);
    EXPECT_FALSE(items[4]->flags & (RICHTEXT_ITEM_LINK_FIRST | RICHTEXT_ITEM_LINK_LAST));
    for (int i : {3, 4, 5, 6}) {
        CLinkObject* link = box->LinkObjectOfItem(items[i]);
        ASSERT_NE(link, nullptr) << i;
        EXPECT_EQ(link->GetUrl(), "http://a.cn/x");
        EXPECT_EQ(link->GetOwnerId(), box->GetId());
        EXPECT_EQ(link->GetHoverPicture(), nullptr); // "hov" is no image
    }
    EXPECT_EQ(box->LinkObjectOfItem(items[8]), nullptr);
    // Links without characters would be objects nothing frees: none is made.
    for (const char* empty : {"<url=>", "<url_text=a,,>", "<url_text=a,\xb0>"}) {
        const uint32_t count = b.Objects().GetObjectCount();
        box->AddText(empty);
        EXPECT_EQ(b.Objects().GetObjectCount(), count) << empty;
    }
    EXPECT_EQ(Text(box), "go here now");
}

TEST_F(RichTextMarkupTest, ObjectTagsMakePicturesAnimationsAndButtons)
{
    CRichTextBox* box = Box(RICHTEXT_LINKS);
    box->AddText("<z=pic><z=pic,0,40,30><m=pic,x,10,8><url_btn=http://b.cn,btn><z=pic,0,99999,5>");
    const std::vector<RichTextItem*> items = Items(box);
    ASSERT_EQ(items.size(), 5u);
    struct Want {
        int width, height;
        const char* plain;
    };
    const Want want[] = {
        {30, 20, "[图片]"}, {40, 30, "[图片]"}, {10, 8, "[图片]"}, {24, 16, "http://b.cn"}, {1024, 5, "[图片]"}};
    for (size_t i = 0; i < items.size(); ++i) {
        ASSERT_TRUE(items[i]->IsObject()) << i;
        auto* object = dynamic_cast<CInlineObject*>(b.Root()->FindObjectById(items[i]->ObjectId()));
        ASSERT_NE(object, nullptr) << i;
        EXPECT_EQ(items[i]->width, want[i].width) << i;
        EXPECT_EQ(items[i]->height, want[i].height) << i;
        EXPECT_EQ(object->GetPlainText(), want[i].plain) << i;
    }
    EXPECT_TRUE(items[3]->flags & RICHTEXT_ITEM_BUTTON);
    EXPECT_EQ(items[3]->spacing, 0);
    auto* button = dynamic_cast<CInlineObject*>(b.Root()->FindObjectById(items[3]->ObjectId()));
    EXPECT_EQ(button->GetUrl(), "http://b.cn");
    EXPECT_EQ(button->GetOwnerId(), box->GetId());
}

// Keys and ';' are found by a plain byte search, wherever they fall among double-byte characters, and a face name
// keeps its own bytes.
TEST_F(RichTextMarkupTest, KeysValuesAndFacesAreReadByteByByte)
{
    struct Case {
        std::string markup;
        COLORREF color;
        int height;
        std::string face; // "" for none
    };
    const std::string a31(31, 'a');
    const Case cases[] = {
        {"<\xb0" "c=255>x", 0x0000ff, 12, ""},            // a key right after a lead byte
        {"<\xb0\xb0size=20>x", BOX, 20, ""},
        {"<face=\xba>x", BOX, 12, "\xba"},                // a lone lead byte is a face name's byte
        {"<face=\xb0;size=20>x", BOX, 20, "\xb0"},        // the value ends at the ';' after the lead byte
        {"<face=" + a31 + "bcd>x", BOX, 12, a31},          // cut to the field
        {"<face=" + std::string(30, 'a') + "中>x", BOX, 12, std::string(30, 'a')}, // never inside a character
    };
    for (const Case& c : cases) {
        CRichTextBox* box = Box();
        box->AddText(c.markup.c_str());
        const std::vector<RichTextItem*> items = Items(box);
        ASSERT_EQ(items.size(), 1u) << c.markup;
        EXPECT_STREQ(items[0]->text, "x") << c.markup;
        EXPECT_EQ(items[0]->color, c.color) << c.markup;
        EXPECT_EQ(items[0]->height, c.height) << c.markup;
        if (c.face.empty()) {
            EXPECT_EQ(items[0]->face, nullptr) << c.markup;
        } else {
            ASSERT_NE(items[0]->face, nullptr) << c.markup;
            EXPECT_EQ(std::string(items[0]->face), c.face) << c.markup;
        }
    }
}

// The searches of one text: every answer is the first occurrence, asked in any order; asked as the reader asks,
// from a few places that each move forward, each byte is looked at about once a needle.
TEST(RichTextScanTest, EveryAnswerIsTheFirstOccurrenceAndEachByteIsSearchedOnce)
{
    std::mt19937 rng(7);
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "ab;,<>"[rng() % 6];
    const char* needles[] = {"a;", ";", "<b"};
    auto check = [&](RichTextScan& scan, const char* needle, size_t from) {
        const size_t want = from <= text.size() ? text.find(needle, from) : std::string::npos;
        const size_t got = scan.Next(needle, std::strlen(needle), from);
        ASSERT_EQ(got, want == std::string::npos ? RichTextScan::NONE : want) << needle << " from " << from;
    };
    RichTextScan anyOrder(text.data(), text.size());
    for (int q = 0; q < 5000; ++q)
        check(anyOrder, needles[q % 3], rng() % (text.size() + 2));
    RichTextScan forward(text.data(), text.size());
    size_t places[8] = {};
    for (int q = 0; q < 40000; ++q) {
        size_t& place = places[q % 8];
        place = std::min(text.size(), place + rng() % 4);
        check(forward, needles[(q / 8) % 3], place);
    }
    EXPECT_LE(forward.GetSearchedBytes(), 3 * 2 * text.size());
}

// More needles than the scan keeps in itself, asked in turns from texts of their own bytes (each pointer a new
// one): every needle keeps its own answers, those kept in the scan and those past them alike.
TEST(RichTextScanTest, NeedlesPastThoseKeptInTheScanAnswerAsTheFirst)
{
    std::mt19937 rng(11);
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "abc;"[rng() % 4];
    std::vector<std::string> needles;
    for (int i = 0; i < 60; ++i)
        needles.push_back(std::string(1 + i % 5, 'a') + "bc;"[i % 3] + std::string(i / 15, 'c'));
    RichTextScan scan(text.data(), text.size());
    size_t places[4] = {};
    for (int q = 0; q < 6000; ++q) {
        const std::string needle = needles[(q * 7) % needles.size()];
        size_t& place = places[q % 4];
        place = std::min(text.size(), place + rng() % 3);
        const size_t want = text.find(needle, place);
        ASSERT_EQ(scan.Next(needle.c_str(), needle.size(), place), want == std::string::npos ? RichTextScan::NONE : want)
            << needle << " from " << place;
    }
}

// A derived box that takes "url_load=" tags.
class LoadingBox : public CRichTextBox {
public:
    int OnUrlLoad(const char* text, const char* url, int flag, const char* extra) override
    {
        calls.push_back(std::string(text) + "|" + url + "|" + std::to_string(flag) + "|" + (extra ? extra : "-"));
        return answer;
    }
    std::vector<std::string> calls;
    int answer = 1;
};

TEST_F(RichTextMarkupTest, UrlLoadTagsGoToTheHookOnlyWithTheirFlag)
{
    auto* box = Make<LoadingBox>(300, 100, RICHTEXT_URL_LOAD | RICHTEXT_IMMEDIATE);
    box->AddText("<url_load=U,T,TRUE,E><url_load=U2,T2,FALSE><url_load=U3,T3,7><url_load=one>x");
    EXPECT_EQ(box->calls, (std::vector<std::string>{"T|U|1|E", "T2|U2|0|-", "T3|U3|7|-"}));
    EXPECT_EQ(Text(box), "<url_load=one>x");
    box->answer = 0;
    box->Clear();
    box->AddText("<url_load=U,T>");
    EXPECT_EQ(Text(box), "<url_load=U,T>"); // the hook's 0 is the tag's answer
    auto* plain = Make<LoadingBox>(300, 100, RICHTEXT_IMMEDIATE);
    plain->AddText("<url_load=U,T>");
    EXPECT_TRUE(plain->calls.empty());
    EXPECT_EQ(Text(plain), "<url_load=U,T>");
}

// After the '#' of a five-byte object window, reading never goes on in the middle of a double-byte character.
TEST_F(RichTextMarkupTest, TheHashWindowNeverEndsInsideADoubleByteCharacter)
{
    CRichTextBox* box = Box();
    box->AddText("#1z=中ab"); // five bytes would end inside 中: the '#' is text
    EXPECT_EQ(Text(box), "#1z=中ab");
    box->Clear();
    box->AddText("#1z=p中"); // a whole window naming a missing picture takes its five bytes
    EXPECT_EQ(Text(box), "中");
    box->Clear();
    box->AddText("#12中#z=pq#_z="); // two digits, a letter, fewer than five bytes: text
    EXPECT_EQ(Text(box), "#12中#z=pq#_z=");
    for (RichTextItem* it : Items(box))
        if (it->flags & DB) {
            EXPECT_EQ(std::string(it->text), "中");
        }
}

TEST_F(RichTextMarkupTest, AChatLineOfManyOpenBracketsIsReadInOnePass)
{
    CRichTextBox* box = Box();
    box->SetMaxLines(10000);
    box->AddText(std::string(200000, '<').append("x").c_str());
    EXPECT_EQ(box->GetItemCount(), 200001);
    EXPECT_EQ(std::string(Items(box)[199999]->text), "<");
    // Each '<' still closes at the first '>' after it.
    box->Clear();
    box->AddText("a<<c=255>b<e=b>c<");
    EXPECT_EQ(Text(box), "abc<");
    EXPECT_EQ(Items(box)[1]->color, 0x0000ffu);
    EXPECT_TRUE(Items(box)[2]->flags & RICHTEXT_ITEM_BOLD);
}

// Markup from outside, cut anywhere: never a crash, a loop or a read past the end (the sanitizers watch), and
// the box stays consistent.
TEST_F(RichTextMarkupTest, RandomMarkupCutAnywhereKeepsTheBoxSound)
{
    const std::vector<std::string> pieces = {"<c=255>",
                                             "<color=00ff00>",
                                             "<e=b>",
                                             "<e=u,e=i>",
                                             "<size=20>",
                                             "<size=5000>",
                                             "<face=黑体>",
                                             "<>",
                                             "<",
                                             ">",
                                             "#",
                                             "##",
                                             "#r",
                                             "#12",
                                             "#z=pic",
                                             "#z=pq",
                                             "<z=pic>",
                                             "<z=pic,1,40,30>",
                                             "<z=>",
                                             "<m=pic>",
                                             "<url=http://a.cn>",
                                             "<url_text=http://b.cn,链接>",
                                             "<url_text=a,,>",
                                             "<url=>",
                                             "<url_btn=http://c.cn,btn>",
                                             "<url_btn=x>",
                                             "<notify>",
                                             "\r\n",
                                             "\n",
                                             "中文",
                                             "abc ",
                                             "\xb0",
                                             "\x81\x40",
                                             "\xff",
                                             "\x80",
                                             ";",
                                             ",",
                                             "=",
                                             "<url_load=a,b,TRUE,d>"};
    std::mt19937 rng(20240615);
    CRichTextBox* box = Make(160, 80,
                             RICHTEXT_LINKS | RICHTEXT_URL_LOAD | RICHTEXT_SCROLLBARS | RICHTEXT_FOLLOW |
                                 RICHTEXT_SELECTION | RICHTEXT_IMMEDIATE);
    box->SetMaxLines(6);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int n = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i) {
            text += pieces[rng() % pieces.size()];
            if (rng() % 4 == 0) text += static_cast<char>(1 + rng() % 255);
        }
        text.resize(rng() % (text.size() + 1)); // cut anywhere, in a tag or a character
        box->AddText(text.c_str());
        if (rng() % 50 == 0) box->Clear();
        if (rng() % 7 == 0) box->ScrollStepUp();
        ASSERT_EQ(box->GetItemCount(), static_cast<int>(Items(box).size())) << round;
        ASSERT_LE(box->GetLineCount(), 6) << round;
        int lastTop = box->GetContentTop();
        int lineBottom = 0;
        for (RichTextItem* it : Items(box)) {
            ASSERT_GE(it->lineTop, lastTop) << round;
            ASSERT_GE(it->x, 0) << round;
            if (it->lineTop != lastTop || it == box->FirstItem()) lineBottom = it->Bottom();
            ASSERT_EQ(it->Bottom(), lineBottom) << round; // one bottom per line
            if (!it->IsObject()) {
                ASSERT_NE(it->text[0], '\0') << round;
            }
            lastTop = it->lineTop;
        }
        ASSERT_GE(box->GetScrollY(), box->GetContentTop()) << round;
    }
    b.Step(100);
}

} // namespace
