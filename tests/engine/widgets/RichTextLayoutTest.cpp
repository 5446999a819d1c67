// The layout of a rich text box, in positions only: line advances and spacing, bottom alignment, a line that
// grows taller, trimming to maxLines (also with 0 or less), breaks, items wider than the text area, single-line
// mode, deletion, hiding, and what Create and the flags set up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CLinkObject.h"
#include "engine/widgets/CScrollBar.h"
#include "tests/engine/widgets/RichTextFixture.h"

using namespace richtext;

namespace {

struct Spot {
    int x, y, lineTop;
};

class RichTextLayoutTest : public RichTextTest {
protected:
    RichTextLayoutTest()
    {
        b.AddSolid("tall", 10, 32, {0x3060c0});
        b.AddSolid("wide", 200, 10, {0x60c030});
    }
    // 120 pixels wide: twenty single-byte glyphs of 12-pixel text on a line.
    ProbeBox* Box(uint32_t flags = RICHTEXT_IMMEDIATE, int height = 200) { return Make<ProbeBox>(120, height, flags); }
    static Spot At(const RichTextItem* it) { return {it->x, it->y, it->lineTop}; }
};

bool operator==(const Spot& a, const Spot& b)
{
    return a.x == b.x && a.y == b.y && a.lineTop == b.lineTop;
}
std::ostream& operator<<(std::ostream& os, const Spot& p)
{
    return os << "(x " << p.x << ", y " << p.y << ", line " << p.lineTop << ")";
}

TEST_F(RichTextLayoutTest, LinesAdvanceByTheLineHeightAndTheSpacing)
{
    const std::string line(20, 'a');
    struct Case {
        int spacing; // 0: the default factor 0.2
        int secondLine;
    };
    for (const Case& c : {Case{0, 14}, Case{3, 15}, Case{-3, 15}, Case{4, 16}, Case{-4, 16}}) {
        ProbeBox* box = Box();
        if (c.spacing) box->SetLineSpacing(c.spacing);
        box->AddText((line + "b").c_str());
        const std::vector<RichTextItem*> items = Items(box);
        EXPECT_EQ(At(items[19]), (Spot{114, 0, 0})) << c.spacing;
        EXPECT_EQ(At(items[20]), (Spot{0, c.secondLine, c.secondLine})) << c.spacing;
        EXPECT_EQ(box->GetLineCount(), 1) << c.spacing;
    }
}

TEST_F(RichTextLayoutTest, ItemsStandOnTheBottomOfTheirLine)
{
    ProbeBox* box = Box();
    box->AddText("a<z=tall>b\nc");
    const std::vector<RichTextItem*> items = Items(box);
    EXPECT_EQ(At(items[0]), (Spot{0, 20, 0}));
    EXPECT_EQ(At(items[1]), (Spot{6, 0, 0}));
    EXPECT_EQ(At(items[2]), (Spot{16, 20, 0}));
    EXPECT_EQ(At(items[4]), (Spot{0, 38, 38})); // 32 x 1.2 below
}

TEST_F(RichTextLayoutTest, ALineThatGrowsTallerIsLaidOutAgainAndPaintedAgain)
{
    ProbeBox* box = Box(0);
    box->AddText("x\naaa");
    b.Deliver();
    box->AddText("<size=20>b");
    const std::vector<RichTextItem*> items = Items(box);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(At(items[i]), (Spot{(i - 2) * 6, 22, 14})) << i; // moved down by 8
    EXPECT_EQ(At(items[5]), (Spot{18, 14, 14}));
    EXPECT_EQ(box->PaintedLastX(), 0);
    EXPECT_EQ(box->PaintedLastY(), 13);
    box->AddText("\nc");
    EXPECT_EQ(Items(box).back()->lineTop, 38); // 14 + 20 x 1.2
}

TEST_F(RichTextLayoutTest, OldLinesFallOffTheTop)
{
    ProbeBox* box = Box(RICHTEXT_IMMEDIATE, 100);
    box->SetMaxLines(2);
    box->AddText("a\nb\nc\nd");
    EXPECT_EQ(Text(box), "b\nc\nd"); // two finished lines and the one being filled
    EXPECT_EQ(box->GetLineCount(), 2);
    EXPECT_EQ(box->GetContentTop(), 12);
    EXPECT_EQ(box->GetContentHeight(), 54 - 12);
    EXPECT_EQ(box->GetScrollY(), 12); // the first kept line at the top of the view
    EXPECT_EQ(box->GetItemCount(), 5);
    // A box keeps one finished line whatever its maximum says; trimming ends.
    for (int most : {0, -1, -1000}) {
        ProbeBox* few = Box(RICHTEXT_IMMEDIATE, 100);
        few->SetMaxLines(most);
        few->AddText("a\nb\nc\nd");
        EXPECT_EQ(Text(few), "c\nd") << most;
        EXPECT_EQ(few->GetLineCount(), 1) << most;
        few->AddText("\ne");
        EXPECT_EQ(Text(few), "d\ne") << most;
    }
}

// A long text is trimmed as it goes in: the box holds about what it keeps, not the whole text.
TEST_F(RichTextLayoutTest, ALongTextTakesTheMemoryOfTheLinesKept)
{
    ProbeBox* box = Box(RICHTEXT_IMMEDIATE, 100);
    box->SetMaxLines(10);
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\n";
    box->AddText(text.c_str());
    EXPECT_EQ(box->GetLineCount(), 10);
    EXPECT_EQ(Text(box).substr(0, 11), "line 19990\n");
    // A block or two of items, where the whole text would need over a hundred.
    EXPECT_LE(box->GetItemPoolBytes(), 4u * RICHTEXT_ITEMS_PER_BLOCK * 64u);
}

TEST_F(RichTextLayoutTest, BreaksEndLines)
{
    ProbeBox* box = Box();
    box->AddText("a\r\nb\n\nc");
    const std::vector<RichTextItem*> items = Items(box);
    ASSERT_EQ(Text(box), "a\nb\n\nc");
    EXPECT_EQ(At(items[3]), (Spot{6, 14, 14}));
    EXPECT_EQ(At(items[4]), (Spot{0, 28, 28})); // an empty line of the break's height
    EXPECT_EQ(At(items[5]), (Spot{0, 42, 42}));
    EXPECT_EQ(box->GetLineCount(), 3);
}

TEST_F(RichTextLayoutTest, AnItemWiderThanTheTextAreaHasALineOfItsOwn)
{
    ProbeBox* box = Box();
    box->AddText("ab<z=wide>cd");
    std::vector<RichTextItem*> items = Items(box);
    EXPECT_EQ(At(items[1]), (Spot{6, 0, 0}));
    EXPECT_EQ(At(items[2]), (Spot{0, 14, 14}));
    // The line after it starts the item's own height below its top, without the spacing of lines.
    EXPECT_EQ(At(items[3]), (Spot{0, 24, 24}));
    EXPECT_EQ(At(items[4]), (Spot{6, 24, 24}));
    box->Clear();
    box->AddText("<z=wide><z=wide>c");
    items = Items(box);
    EXPECT_EQ(At(items[0]), (Spot{0, 0, 0}));
    EXPECT_EQ(At(items[1]), (Spot{0, 10, 10}));
    EXPECT_EQ(At(items[2]), (Spot{0, 20, 20}));
    // The same when it ends a text and the next text starts the line after it.
    box->Clear();
    box->AddText("<z=wide>");
    box->AddText("c");
    EXPECT_EQ(At(Items(box).back()), (Spot{0, 10, 10}));
    // Text added later to a line without room for it starts the next line.
    box->Clear();
    box->AddText(std::string(19, 'a').c_str());
    box->AddText("中");
    EXPECT_EQ(At(Items(box).back()), (Spot{0, 14, 14}));
}

TEST_F(RichTextLayoutTest, ASingleLineBoxNeverBreaks)
{
    ProbeBox* box = Make<ProbeBox>(40, 20, RICHTEXT_SINGLE_LINE | RICHTEXT_IMMEDIATE);
    box->AddText("ab\ncdefghij");
    const std::vector<RichTextItem*> items = Items(box);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(At(items[i]), (Spot{static_cast<int>(i) * 6, 7, 0})) << i;
    EXPECT_EQ(box->GetContentWidth(), 66);
    EXPECT_EQ(box->GetLineCount(), 0);
}

TEST_F(RichTextLayoutTest, DeletingLaysTheRestOutAgain)
{
    ProbeBox* box = Box();
    box->AddText(std::string(18, 'a').append("bcd中e").c_str());
    std::vector<RichTextItem*> items = Items(box);
    ASSERT_EQ(At(items[20]), (Spot{0, 14, 14})); // d did not fit after c
    box->DeleteItems(items[18], items[20]);      // b and c
    items = Items(box);
    EXPECT_EQ(Text(box), std::string(18, 'a').append("d中e"));
    EXPECT_EQ(box->GetCaretItem(), items[18]); // before the first item after the deleted ones
    EXPECT_EQ(At(items[18]), (Spot{108, 0, 0}));
    EXPECT_EQ(At(items[19]), (Spot{0, 14, 14})); // 中 still does not fit after d
    EXPECT_EQ(At(items[20]), (Spot{12, 14, 14}));
    box->DeleteItemAt(19);
    EXPECT_EQ(At(Items(box).back()), (Spot{114, 0, 0}));
    EXPECT_EQ(box->GetLineCount(), 0);
    EXPECT_EQ(box->GetItemCount(), 20);
    // An end that does not follow the first item deletes to the end, and keeps the rest linked once.
    items = Items(box);
    box->DeleteItems(items[5], items[2]);
    EXPECT_EQ(Text(box), "aaaaa");
    box->DeleteItems(items[1], items[1]); // nothing
    EXPECT_EQ(Text(box), "aaaaa");
}

TEST_F(RichTextLayoutTest, ObjectItemsGoWithOrWithoutTheirObjects)
{
    ProbeBox* box = Box();
    box->AddText("a<z=tall>b<z=tall>c");
    std::vector<RichTextItem*> items = Items(box);
    const uint32_t kept = items[1]->ObjectId();
    const uint32_t gone = items[3]->ObjectId();
    box->RemoveObjectItem(kept, FALSE);
    box->RemoveObjectItem(gone, TRUE);
    EXPECT_EQ(Text(box), "abc");
    b.Step(100);
    EXPECT_NE(b.Root()->FindObjectById(kept), nullptr);
    EXPECT_EQ(b.Root()->FindObjectById(gone), nullptr);
    // Hidden items take no room once laid out again; their objects hide.
    box->AddText("<z=tall>d");
    items = Items(box);
    auto* picture = dynamic_cast<CInlineObject*>(b.Root()->FindObjectById(items[3]->ObjectId()));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->IsVisible());
    box->HideItemAt(3);
    EXPECT_FALSE(picture->IsVisible());
    box->SetTextAreaSize(120, 200);
    EXPECT_EQ(At(items[4]), (Spot{18, 0, 0}));
    box->ShowAllItems();
    box->SetTextAreaSize(120, 200);
    EXPECT_EQ(items[4]->x, 28);
    EXPECT_TRUE(picture->IsVisible());
}

TEST_F(RichTextLayoutTest, AnAutoHeightBoxGrowsWithItsTextFromItsTopEdge)
{
    ProbeBox* box = Make<ProbeBox>(120, 20, RICHTEXT_AUTO_HEIGHT | RICHTEXT_IMMEDIATE);
    const double top = box->GetTop();
    box->AddText("a\nb\nc");
    EXPECT_EQ(box->GetTextAreaHeight(), 40);
    EXPECT_DOUBLE_EQ(box->GetHeight(), 40.0);
    EXPECT_DOUBLE_EQ(box->GetTop(), top);
    EXPECT_EQ(box->GetScrollY(), 0);
}

TEST_F(RichTextLayoutTest, ABoxThatGoesTakesItsObjectsAlong)
{
    ProbeBox* box = Box(RICHTEXT_LINKS | RICHTEXT_IMMEDIATE);
    box->AddText("<z=tall><url=http://a.cn>");
    const uint32_t picture = Items(box)[0]->ObjectId();
    const uint32_t link = box->LinkObjectOfItem(Items(box)[1])->GetId();
    box->HideItemAt(0); // not placed on the text canvas: nothing else would take it along
    b.Root()->RemoveObject(box, FALSE);
    EXPECT_EQ(b.Root()->FindObjectById(picture), nullptr);
    EXPECT_EQ(b.Root()->FindObjectById(link), nullptr);
    // Every object a box of every part made goes with it: the engine holds what it held before.
    const uint32_t before = b.Objects().GetObjectCount();
    ProbeBox* full = Box(RICHTEXT_LINKS | RICHTEXT_SELECTION | RICHTEXT_CARET | RICHTEXT_SCROLLBARS | RICHTEXT_IMMEDIATE);
    full->AddText("<z=tall><url=http://a.cn>text");
    b.Root()->RemoveObject(full, FALSE);
    b.Step(20);
    EXPECT_EQ(b.Objects().GetObjectCount(), before);
}

TEST_F(RichTextLayoutTest, CreateSetsUpFlagsFacesAndFont)
{
    ProbeBox* box = Box(RICHTEXT_SELECTION | RICHTEXT_SCROLLBARS);
    EXPECT_EQ(box->GetBoxFlags(), RICHTEXT_SELECTION | RICHTEXT_SCROLLBARS);
    ASSERT_EQ(box->GetFaceCount(), 3);
    EXPECT_STREQ(box->GetFaceEntry(0), "宋体");
    EXPECT_STREQ(box->GetFaceEntry(1), "黑体");
    EXPECT_STREQ(box->GetFaceEntry(2), "幼圆");
    EXPECT_EQ(box->GetFont().lfHeight, 12);
    // Unregistered names share one entry; the last one written wins. A clear keeps the faces of Create.
    const char* first = box->FindFontFace("楷体");
    EXPECT_EQ(box->FindFontFace("隶书"), first);
    EXPECT_STREQ(first, "隶书");
    EXPECT_EQ(box->FindFontFace("幼圆"), box->GetFaceEntry(2));
    box->Clear();
    EXPECT_EQ(box->GetFaceCount(), 3);
    // Faces are kept to the table: at most 20, and 31 bytes each.
    for (int i = 0; i < 30; ++i)
        box->AddFontFace(std::string(40, static_cast<char>('a' + i % 26)).c_str());
    EXPECT_EQ(box->GetFaceCount(), RICHTEXT_MAX_FACES);
    EXPECT_EQ(std::string(box->GetFaceEntry(3)), std::string(31, 'a'));
    EXPECT_EQ(box->FindFontFace("none of them"), nullptr);
    // Bars come and go with their flag.
    EXPECT_NE(box->GetVScrollBar(), nullptr);
    box->SetBoxFlags(RICHTEXT_SELECTION);
    EXPECT_EQ(box->GetVScrollBar(), nullptr);
    box->SetBoxFlags(RICHTEXT_SELECTION | RICHTEXT_SCROLLBARS);
    EXPECT_NE(box->GetVScrollBar(), nullptr);
}

} // namespace
