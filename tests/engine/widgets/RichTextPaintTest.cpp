// Painting and scrolling of a rich text box: glyphs copied from the last frame give the same pixels as a fresh
// render (and fewer glyphs rendered), what never copies, where scrolling stops, wheel steps, the scroll bar that
// comes and goes with the content, inline objects placed over the text, and password glyphs.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/CInlineObject.h"
#include "engine/widgets/CScrollBar.h"
#include "engine/widgets/ScrollState.h"
#include "tests/engine/widgets/RichTextFixture.h"

using namespace richtext;

namespace {

class RichTextPaintTest : public RichTextTest {
protected:
    RichTextPaintTest()
    {
        b.AddSolid("face", 16, 16, {0xe0c020});
        b.AddSolid("ScrollBar_VertBack", 14, 40, {0x404040});
        b.AddSolid("ScrollBar_VertBtn", 14, 20, {0x808080, 0x909090, 0xa0a0a0});
        b.AddSolid("ScrollBar_VertUpBtn", 14, 14, {0x606060});
        b.AddSolid("ScrollBar_VertDownBtn", 14, 14, {0x606060});
    }
    std::vector<uint32_t> Pixels(CRichTextBox* box)
    {
        CCanvasObject* canvas = box->GetTextCanvas();
        const uint32_t* p = canvas->GetPixels();
        return std::vector<uint32_t>(p, p + canvas->GetSurfaceWidth() * canvas->GetSurfaceHeight());
    }
    // Forty chat lines of mixed styles, sizes and faces.
    void Fill(CRichTextBox* box, int lines = 40)
    {
        for (int i = 0; i < lines; ++i) {
            std::string line = "<c=" + std::to_string(0x102030 * (i % 7)) + ">玩家" + std::to_string(i) + "<>: ";
            if (i % 3 == 0) line += "<e=b>加油<> ";
            if (i % 4 == 0) line += "<size=16>大字<> ";
            if (i % 5 == 0) line += "<z=face> ";
            if (i % 6 == 0) line += "<url_text=http://a.cn,link> ";
            line += "<e=i>abc<> 中文 <face=黑体>黑体字<>\r\n";
            box->AddText(line.c_str());
        }
    }
};

TEST_F(RichTextPaintTest, AScrolledViewIsTheSameAsAFreshRender)
{
    CRichTextBox* box = Make(200, 120, RICHTEXT_LINKS | RICHTEXT_IMMEDIATE);
    Fill(box);
    const int top = box->GetContentTop();
    struct Case {
        int from, to;
        bool copies; // glyphs painted last time are copied
    };
    const std::vector<Case> cases = {
        {top + 200, top + 230, true},  {top + 230, top + 190, true},
        {top + 190, top + 191, true},  {top + 191, top + 311, false}, // a whole view height or more: all rendered
        {top + 311, top + 100, false},
    };
    for (const Case& c : cases) {
        box->ScrollTo(c.from);
        ASSERT_EQ(box->GetScrollY(), c.from);
        glyphsDrawn = 0;
        box->PaintItems(FALSE);
        const int fresh = glyphsDrawn;
        glyphsDrawn = 0;
        box->ScrollTo(c.to); // paints at once, from what it painted before
        const std::vector<uint32_t> reused = Pixels(box);
        const int rendered = glyphsDrawn;
        glyphsDrawn = 0;
        box->PaintItems(FALSE);
        EXPECT_EQ(reused, Pixels(box)) << c.from << " to " << c.to;
        EXPECT_GT(glyphsDrawn, 0);
        if (c.copies)
            EXPECT_LT(rendered, fresh / 2) << c.from << " to " << c.to;
        else
            EXPECT_EQ(rendered, glyphsDrawn) << c.from << " to " << c.to;
    }
}

// A pass draws its glyphs in runs of one style straight from the renderer: the pixels are those of the canvas's
// own text call for each item in turn, whatever changes from one item to the next (colour alone, size alone,
// face, bold, italic, underline) and in password boxes, and the canvas keeps the last item's style.
TEST_F(RichTextPaintTest, GlyphsDrawnInRunsAreThoseOfTheCanvasTextCallForEachItem)
{
    for (const uint32_t flags : {0u, RICHTEXT_PASSWORD}) {
        CRichTextBox* box = Make(200, 120, RICHTEXT_LINKS | RICHTEXT_IMMEDIATE | flags);
        Fill(box, 24);
        box->AddText("<c=255>a<c=65280>b<>c<size=14>d<size=15>e<><e=b>f<e=i>g<e=u>h<><face=黑体>i中<>j  k\r\n");
        box->AddText("<size=30>大<size=9>小<size=1>x<>y\r\n");
        CCanvasObject* canvas = box->GetTextCanvas();
        const int w = canvas->GetSurfaceWidth(), h = canvas->GetSurfaceHeight();
        for (const int offset : {0, 37, 150, 1000}) {
            box->ScrollTo(box->GetContentTop() + offset);
            box->PaintItems(FALSE);
            CCanvasObject reference;
            ASSERT_TRUE(reference.Create(w, h, IMAGE_DEFAULT_COLOR_KEY, b.Objects().GetTextRenderer()));
            TextStyle style;
            canvas->GetTextStyle(&style);
            reference.SetTextStyle(&style);
            reference.Clear();
            const int top = box->GetScrollY(), left = box->GetScrollX();
            RichTextItem* first = box->FirstItem();
            while (first && (first->IsHidden() || first->Bottom() <= top))
                first = first->next;
            int drawn = 0;
            for (RichTextItem* it = first; it && it->lineTop < top + box->GetTextAreaHeight(); it = it->next) {
                if (it->flags & (RICHTEXT_ITEM_NO_PAINT | RICHTEXT_ITEM_HIDDEN | RICHTEXT_ITEM_OBJECT)) continue;
                if (it->y >= top + box->GetTextAreaHeight() || it->Right() < left ||
                    it->x >= left + box->GetTextAreaWidth())
                    continue;
                reference.SetItalic((it->flags & RICHTEXT_ITEM_ITALIC) ? 1 : 0);
                reference.SetFont(it->height, (it->flags & RICHTEXT_ITEM_BOLD) ? 700 : 400,
                                  it->face ? it->face : "宋体");
                reference.SetUnderline((it->flags & RICHTEXT_ITEM_UNDERLINE) ? 1 : 0);
                reference.SetColor(it->color, 1.0);
                const char* text = it->text;
                if (flags & RICHTEXT_PASSWORD) text = (it->flags & RICHTEXT_ITEM_DOUBLE_BYTE) ? "**" : "*";
                reference.DrawText(it->x - left, it->y - top, text);
                ++drawn;
            }
            SCOPED_TRACE(::testing::Message() << "flags " << flags << " offset " << offset);
            EXPECT_GT(drawn, 0);
            EXPECT_EQ(Pixels(box), std::vector<uint32_t>(reference.GetPixels(), reference.GetPixels() + w * h));
            TextStyle kept, expected;
            canvas->GetTextStyle(&kept);
            reference.GetTextStyle(&expected);
            EXPECT_EQ(std::memcmp(&kept, &expected, sizeof(kept)), 0);
        }
        b.Root()->RemoveObject(box, FALSE);
        b.Step(20);
    }
}

TEST_F(RichTextPaintTest, ASingleLineBoxScrolledSidewaysIsTheSameAsAFreshRender)
{
    CRichTextBox* box = Make(80, 20, RICHTEXT_SINGLE_LINE | RICHTEXT_IMMEDIATE);
    box->AddText("<c=255>abc中文<>def<e=u>ghi中<>jklmnopqrst");
    for (int to : {8, 20, 3, 0, 50}) {
        glyphsDrawn = 0;
        box->ScrollTo(to);
        const std::vector<uint32_t> reused = Pixels(box);
        box->PaintItems(FALSE);
        EXPECT_EQ(reused, Pixels(box)) << to;
    }
}

TEST_F(RichTextPaintTest, CaretBoxesAndTheFirstPassAfterClearRenderEverything)
{
    CRichTextBox* caret = Make(200, 120, RICHTEXT_SELECTION | RICHTEXT_CARET | RICHTEXT_IMMEDIATE);
    Fill(caret, 20);
    caret->ScrollTo(caret->GetContentTop() + 20);
    glyphsDrawn = 0;
    caret->ScrollTo(caret->GetContentTop() + 30);
    const int rendered = glyphsDrawn;
    glyphsDrawn = 0;
    caret->PaintItems(FALSE);
    EXPECT_EQ(rendered, glyphsDrawn);

    CRichTextBox* box = Make(200, 120, RICHTEXT_IMMEDIATE);
    box->AddText("abc");
    box->Clear();
    glyphsDrawn = 0;
    box->AddText("abc");
    EXPECT_EQ(glyphsDrawn, 3);
    glyphsDrawn = 0;
    box->AddText("d");
    EXPECT_EQ(glyphsDrawn, 1); // only the new glyph
    // Glyphs that moved render again: a deletion, a hidden glyph shown again.
    glyphsDrawn = 0;
    box->DeleteItemAt(0);
    box->RequestLayout();
    EXPECT_EQ(glyphsDrawn, 3);
    box->HideItemAt(0);
    box->ShowItemAt(0);
    glyphsDrawn = 0;
    box->Refresh();
    EXPECT_EQ(glyphsDrawn, 3);
}

TEST_F(RichTextPaintTest, ScrollingStaysInsideTheKeptContent)
{
    CRichTextBox* box = Make(200, 100, RICHTEXT_IMMEDIATE);
    box->SetMaxLines(30);
    for (int i = 0; i < 50; ++i)
        box->AddText(("line " + std::to_string(i) + "\r\n").c_str());
    const int top = box->GetContentTop();
    ASSERT_GT(top, 0); // old lines have gone
    const int bottom = top + box->GetContentHeight();
    box->ScrollTo(1000000);
    EXPECT_EQ(box->GetScrollY(), bottom - 100); // the last view height of the content
    box->ScrollTo(-50);
    EXPECT_EQ(box->GetScrollY(), top); // the first kept line
    box->ScrollTo(top + 40);
    box->ScrollToEnd();
    EXPECT_EQ(box->GetScrollY(), bottom - 100);
    EXPECT_EQ(Text(box).substr(Text(box).size() - 8), "line 49\n");
    // A wheel step is three lines of the line at the top of the view.
    box->ScrollTo(top + 14 * 5);
    box->ScrollStepUp();
    EXPECT_EQ(box->GetScrollY(), top + 14 * 5 - 3 * 12);
    box->ScrollStepDown();
    EXPECT_EQ(box->GetScrollY(), top + 14 * 5);
    box->ScrollStepUp();
    box->ScrollStepUp();
    EXPECT_EQ(box->GetScrollY(), top);
}

TEST_F(RichTextPaintTest, TheScrollBarComesWithContentTallerThanTheView)
{
    CRichTextBox* box = Make(200, 100, RICHTEXT_SCROLLBARS | RICHTEXT_IMMEDIATE);
    CScrollBar* bar = box->GetVScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(box->GetTextAreaWidth(), 200);
    Fill(box, 4);
    EXPECT_FALSE(bar->IsVisible());
    Fill(box, 8);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(box->GetTextAreaWidth(), 200 - 14);
    EXPECT_EQ(bar->GetScrollState().total, box->GetContentHeight());
    EXPECT_EQ(bar->GetScrollState().page, 100);
    // The bar stands beside the text, and a position it reports moves the view.
    EXPECT_DOUBLE_EQ(bar->GetLeft(), LEFT + 186.0);
    ScrollState state{30, 100, static_cast<double>(box->GetContentHeight())};
    const EventRecord moved = MakeEventRecord(box->GetId(), LUMADEX_EVENT_SCROLL_POS, ToEventParam(&state));
    EXPECT_EQ(box->OnEvent(&moved), 0u);
    EXPECT_EQ(box->GetScrollY(), box->GetContentTop() + 30);
    box->Clear();
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(box->GetTextAreaWidth(), 200);
    // A box hidden and shown again shows its bar only when it had it.
    box->Hide();
    box->Show();
    EXPECT_FALSE(bar->IsVisible());
}

// Text that brings the bar, or takes it away, is laid out in the narrower or wider area before it is drawn: each
// glyph in view is drawn once, as many as a fresh paint of the final view draws, painted at once or on the tick.
TEST_F(RichTextPaintTest, TextThatBringsTheBarIsDrawnOnceInTheNarrowerArea)
{
    // Glyphs the change drew, against those a fresh paint of the view it left draws.
    auto drawnBy = [&](CRichTextBox* box, const std::function<void()>& change) {
        glyphsDrawn = 0;
        change();
        b.Deliver();
        const int drawn = glyphsDrawn;
        glyphsDrawn = 0;
        box->PaintItems(FALSE);
        return std::make_pair(drawn, glyphsDrawn);
    };
    for (uint32_t immediate : {RICHTEXT_IMMEDIATE, 0u}) {
        CRichTextBox* box = Make(200, 100, RICHTEXT_SCROLLBARS | immediate);
        std::string text;
        for (int i = 0; i < 12; ++i)
            text += "line " + std::to_string(i) + " of the text\n";
        const auto tall = drawnBy(box, [&] { box->AddText(text.c_str()); });
        EXPECT_TRUE(box->GetVScrollBar()->IsVisible()) << immediate;
        EXPECT_EQ(tall.first, tall.second) << immediate;
        // And back: the bar goes once the text fits.
        const auto fits = drawnBy(box, [&] { box->SetTextAreaSize(200, 400); });
        EXPECT_FALSE(box->GetVScrollBar()->IsVisible()) << immediate;
        EXPECT_EQ(fits.first, fits.second) << immediate;
        box->Hide();
    }
}

TEST_F(RichTextPaintTest, InlineObjectsStandOverTheirItemsAndHideWhenScrolledAway)
{
    CRichTextBox* box = Make(200, 60, RICHTEXT_IMMEDIATE);
    box->AddText("ab<z=face>c");
    RichTextItem* item = Items(box)[2];
    auto* face = dynamic_cast<CInlineObject*>(b.Root()->FindObjectById(item->ObjectId()));
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->IsVisible());
    EXPECT_DOUBLE_EQ(face->GetLeft(), LEFT + 12.0);
    EXPECT_DOUBLE_EQ(face->GetTop(), TOP + 0.0);
    RECT clip;
    face->GetClipRect(&clip);
    EXPECT_EQ(clip.left, LEFT);
    EXPECT_EQ(clip.top, TOP);
    EXPECT_EQ(clip.right, LEFT + 200);
    EXPECT_EQ(clip.bottom, TOP + 60);
    for (int i = 0; i < 10; ++i)
        box->AddText("\r\nmore");
    box->ScrollToEnd();
    EXPECT_FALSE(face->IsVisible());
    // Cleared, its object goes.
    box->Clear();
    b.Step(100);
    EXPECT_EQ(b.Root()->FindObjectById(item->ObjectId()), nullptr);
}

TEST_F(RichTextPaintTest, PasswordGlyphsPaintAsStars)
{
    CRichEditBox* box = MakeEdit(200, 20, RICHTEXT_SINGLE_LINE);
    box->SetPassword(TRUE);
    glyphLog.clear();
    box->AddText("a中b");
    EXPECT_EQ(glyphLog, "****");
    char* text = box->GetText();
    EXPECT_STREQ(text, "a中b");
    delete[] text;
}

TEST_F(RichTextPaintTest, TheBoxPaintsOnceForABatchOfChanges)
{
    CRichTextBox* box = Make(200, 100, 0);
    glyphsDrawn = 0;
    box->AddText("abc");
    box->AddText("def");
    EXPECT_EQ(glyphsDrawn, 0); // the paint waits for the engine
    b.Step(50);
    EXPECT_EQ(glyphsDrawn, 6);
}

// A box that counts its paint passes.
class CountingBox : public CRichTextBox {
public:
    void PaintItems(BOOL reuse) override
    {
        ++paints;
        CRichTextBox::PaintItems(reuse);
    }
    int paints = 0;
};

// A paint queued on the tick that a paint at once has overtaken (a size change's, one asked for directly) does not
// run: the box stands as a fresh paint of its state draws it. A change after that paint is still painted on the
// tick, once, whether its request queued a paint of its own or found the first still queued.
TEST_F(RichTextPaintTest, AQueuedPaintThatAPaintAtOnceOvertookDoesNotRun)
{
    struct View {
        std::vector<uint32_t> pixels;
        int scrollY, contentHeight;
        bool barShown;
        double position, page, total;
        bool operator==(const View&) const = default;
    };
    auto view = [&](CRichTextBox* box) {
        const ScrollState& s = box->GetVScrollBar()->GetScrollState();
        return View{Pixels(box),
                    box->GetScrollY(),
                    box->GetContentHeight(),
                    box->GetVScrollBar()->IsVisible() != FALSE,
                    s.position,
                    s.page,
                    s.total};
    };
    std::string lines;
    for (int i = 0; i < 12; ++i)
        lines += "line " + std::to_string(i) + " of the text\n";
    struct Case {
        const char* name;
        std::function<void(CRichTextBox*)> overtake; // paints at once while the tick's paint waits
        std::function<void(CRichTextBox*)> after;    // a change once that paint is done, or none
    };
    const std::vector<Case> cases = {
        {"resized", [](CRichTextBox* box) { box->SetTextAreaSize(150, 80); }, nullptr},
        {"resized until the bar goes", [](CRichTextBox* box) { box->SetTextAreaSize(200, 400); }, nullptr},
        {"painted", [](CRichTextBox* box) { box->PaintItems(FALSE); }, nullptr},
        {"resized, then text", [](CRichTextBox* box) { box->SetTextAreaSize(150, 80); },
         [](CRichTextBox* box) { box->AddText("<c=255>more text\n"); }},
        {"resized, then scrolled", [](CRichTextBox* box) { box->SetTextAreaSize(150, 80); },
         [](CRichTextBox* box) { box->ScrollTo(box->GetContentTop() + 30); }},
        {"painted, then text", [](CRichTextBox* box) { box->PaintItems(FALSE); },
         [](CRichTextBox* box) { box->AddText("<e=b>bold\n"); }},
    };
    for (const Case& c : cases) {
        for (bool twice : {false, true}) {
            CountingBox* box = Make<CountingBox>(200, 100, RICHTEXT_SCROLLBARS);
            box->AddText(lines.c_str());
            if (twice) {
                // The first request's paint ran on the tick: the next one queues afresh.
                b.Step(100);
                box->AddText("again\n");
            }
            c.overtake(box);
            if (c.after) c.after(box);
            box->paints = 0;
            b.Step(100);
            EXPECT_EQ(box->paints, c.after ? 1 : 0) << c.name << (twice ? ", twice" : "");
            const View ticked = view(box);
            glyphsDrawn = 0;
            box->PaintItems(FALSE);
            EXPECT_GT(glyphsDrawn, 0) << c.name;
            EXPECT_TRUE(ticked == view(box)) << c.name << (twice ? ", twice" : "");
            b.Root()->RemoveObject(box, FALSE);
            b.Deliver();
        }
    }
}

// A scroll that leaves the view where the last pass painted it paints nothing, and the box stands as a fresh
// paint of its state draws it; whatever changed the view or its content since that pass (items hidden or shown,
// lines trimmed, text added, the box shown after a pass made while it was hidden, another scroll) still paints.
TEST_F(RichTextPaintTest, AScrollThatLeavesThePaintedViewWhereItIsPaintsNothing)
{
    struct View {
        std::vector<uint32_t> pixels;
        int scrollY, contentTop, contentHeight;
        bool barShown, faceShown;
        double position, page, total;
        bool operator==(const View&) const = default;
    };
    // The picture of the first line, while it has one.
    auto view = [&](CRichTextBox* box, uint32_t faceId) {
        CEngineObject* face = b.Root()->FindObjectById(faceId);
        const ScrollState& s = box->GetVScrollBar()->GetScrollState();
        return View{Pixels(box),
                    box->GetScrollY(),
                    box->GetContentTop(),
                    box->GetContentHeight(),
                    box->GetVScrollBar()->IsVisible() != FALSE,
                    face && face->IsVisible() != FALSE,
                    s.position,
                    s.page,
                    s.total};
    };
    std::string lines = "<z=face> first\n";
    for (int i = 0; i < 12; ++i)
        lines += "line " + std::to_string(i) + " of the text\n";
    struct Case {
        const char* name;
        std::function<void(CRichTextBox*)> between; // after the pass, before the scroll
        int paints; // whether the scroll, or the ticks after it, paint (1) or not (0); -1: either
    };
    const std::vector<Case> cases = {
        {"nothing", [](CRichTextBox*) {}, 0},
        {"hidden and shown again",
         [](CRichTextBox* box) {
             box->Hide();
             box->Show();
         },
         0},
        {"an item hidden", [](CRichTextBox* box) { box->HideItemAt(0); }, 1},
        {"all items shown",
         [](CRichTextBox* box) {
             box->HideItemAt(2);
             box->PaintItems(FALSE);
             box->ShowAllItems();
         },
         1},
        {"lines trimmed", [](CRichTextBox* box) { box->SetMaxLines(4); }, 1},
        {"text added", [](CRichTextBox* box) { box->AddText("more\n"); }, -1},
        {"painted while hidden",
         [](CRichTextBox* box) {
             box->Hide();
             box->PaintItems(FALSE);
             box->Show();
         },
         1},
        {"scrolled elsewhere", [](CRichTextBox* box) { box->ScrollTo(box->GetContentTop() + 30); }, 1},
    };
    for (const Case& c : cases) {
        for (uint32_t immediate : {0u, RICHTEXT_IMMEDIATE}) {
            for (bool atEnd : {false, true}) {
                const std::string name = std::string(c.name) + (immediate ? ", at once" : ", on the tick") +
                                         (atEnd ? ", at the end" : ", at the top");
                CountingBox* box = Make<CountingBox>(200, 100, RICHTEXT_SCROLLBARS | immediate);
                box->AddText(lines.c_str());
                b.Step(100);
                if (atEnd) box->ScrollToEnd();
                b.Step(100);
                const uint32_t face = Items(box)[0]->ObjectId();
                ASSERT_NE(b.Root()->FindObjectById(face), nullptr) << name;
                c.between(box);
                box->paints = 0;
                // A step past either end leaves the view where it is.
                if (atEnd)
                    box->ScrollStepDown();
                else
                    box->ScrollStepUp();
                box->ScrollTo(box->GetScrollY());
                b.Step(100);
                if (c.paints >= 0) EXPECT_EQ(box->paints > 0, c.paints == 1) << name;
                const View ticked = view(box, face);
                box->PaintItems(FALSE);
                EXPECT_TRUE(ticked == view(box, face)) << name;
                b.Root()->RemoveObject(box, FALSE);
                b.Step(100);
            }
        }
    }
}

TEST_F(RichTextPaintTest, StepButtonsOfASingleLineBoxDoNothing)
{
    CRichTextBox* box = Make(40, 20, RICHTEXT_SINGLE_LINE | RICHTEXT_IMMEDIATE);
    box->AddText("abcdefghijklmnop");
    box->ScrollTo(12);
    for (uint32_t code : {LUMADEX_EVENT_SCROLL_BUTTON_3, LUMADEX_EVENT_SCROLL_BUTTON_4}) {
        const EventRecord step = MakeEventRecord(box->GetId(), code);
        box->OnEvent(&step);
        EXPECT_EQ(box->GetScrollX(), 12);
    }
}

} // namespace
