// Image-font text and number displays: widths in fixed and proportional mode, glyph lookup and drawing,
// alignment, suffixes and rolling towards a target on the engine clock.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "tests/support/WidgetBench.h"

using widgetbench::WidgetBench;

namespace {

// Builds displays from single-colour images, so that a width tells which glyphs and gaps were laid
// out and one pixel tells which glyph was drawn where. Most tests make a display with the fixture,
// change its value, suffix, glyphs or spacing, and read the canvas it produced. Some changes only
// show after a refresh or a new value, so the order of calls matters. The rolling tests step the
// bench clock and follow the value, and the end of a roll is seen as an event in the log.
constexpr uint32_t ROLLED = 80000300;

COLORREF DigitColour(uint32_t i)
{
    // All three channels are equal, so the colour reads the same as RGB and as COLORREF. Digit 0
    // gives 0x0A0A0A and digit 9 gives 0x646464: no channel carries into the next, and none is
    // black like an empty canvas.
    return 0x0A0A0A * (i + 1);
}

class NumberDisplayTest : public ::testing::Test {
protected:
    NumberDisplayTest()
    {
        std::vector<uint32_t> colours;
        for (uint32_t i = 0; i < 10; ++i)
            colours.push_back(DigitColour(i));
        b.AddSolid("digits", 10, 14, colours);
        b.AddSolid("str_fen", 20, 14, {0xFF0000});
        b.AddSolid("abc", 8, 14, {0x111111, 0x222222, 0x333333});
    }
    // With flags 0 the text is fixed-width and centred on x 100. The object is placed before any
    // value is set, so each test's first value lays the canvas out around that point.
    CNumberDisplay* Make(uint32_t flags, int spacing = 2)
    {
        auto* display = b.Add<CNumberDisplay>();
        display->CreateDigits("digits", flags);
        display->SetSpacing(spacing);
        display->MoveTo(100, 50);
        display->Show();
        return display;
    }
    WidgetBench b{200, 100};
};

TEST_F(NumberDisplayTest, WidthsInFixedAndProportionalMode)
{
    // Both displays get the same glyphs and spacing, so the flag alone accounts for the differing
    // widths.
    CNumberDisplay* fixed = Make(0);
    CNumberDisplay* proportional = Make(IMAGE_FONT_PROPORTIONAL);
    const ImageRefState fen = b.Image("str_fen");
    fixed->AddGlyph("分", &fen);
    proportional->AddGlyph("分", &fen);
    struct Case {
        const char* text;
        int fixed;        // single bytes half a 20-pixel cell and half the spacing, two bytes a cell and the spacing
        int proportional; // each glyph its own width and the whole spacing; a missing one half a cell or a cell
    };
    // The gap stands only between characters: "120" is 32 fixed and 34 proportional, while a
    // single character has none. Neither "x" nor "中" has a glyph here, yet both take up room.
    const std::vector<Case> cases = {
        {"120", 10 + 1 + 10 + 1 + 10, 10 + 2 + 10 + 2 + 10},
        {"7", 10, 10},
        {"5分", 10 + 1 + 20, 10 + 2 + 20},
        {"x9", 10 + 1 + 10, 10 + 2 + 10},
        {"中", 20, 20},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixed->MeasureWidth(c.text), c.fixed) << c.text;
        EXPECT_EQ(proportional->MeasureWidth(c.text), c.proportional) << c.text;
    }
    fixed->SetValue(120);
    // The canvas is exactly as wide as the measured text, with no margin.
    EXPECT_EQ(fixed->GetCanvas()->GetSurfaceWidth(), 32);
    EXPECT_EQ(fixed->GetWidth(), 32);
}

TEST_F(NumberDisplayTest, GlyphsAreDrawnFromTheirFramesWithTheSpacingBetween)
{
    CNumberDisplay* display = Make(0);
    display->SetValue(12);
    CCanvasObject* canvas = display->GetCanvas();
    // The first digit covers columns 0 to 9, column 10 is the gap of half the spacing, and the
    // second digit covers 11 to 20, so 5 and 15 lie inside the glyphs.
    EXPECT_EQ(canvas->GetPixel(5, 7), DigitColour(1));
    EXPECT_EQ(canvas->GetPixelAlpha(10, 7), 0u) << "the spacing is left transparent";
    EXPECT_EQ(canvas->GetPixel(15, 7), DigitColour(2));
    // A glyph replaced by AddGlyph is drawn from the new image.
    const ImageRefState fen = b.Image("str_fen");
    display->AddGlyph("2", &fen);
    // Adding a glyph does not draw by itself; the refresh is what puts the new image on the
    // canvas.
    display->Refresh();
    EXPECT_EQ(canvas->GetPixel(15, 7), 0x0000FFu); // red, as a COLORREF
}

TEST_F(NumberDisplayTest, TheTextShownIsDrawnAgainOnlyWhenSomethingOfItsDrawingChanged)
{
    // A mark on the canvas tells whether the display drew it anew: a redraw clears it.
    constexpr COLORREF MARK = 0x00FF00;
    // The widths follow from fixed mode: "12" is 10 + 1 + 10 = 21, a spacing of 6 makes the gap 3
    // and the total 23, and the suffix adds 1 + 20 for 42.
    struct Case {
        const char* change;
        void (*apply)(CNumberDisplay*, const ImageRefState&);
        bool redrawn;
        int width;
    };
    const Case cases[] = {
        {"the same value", [](CNumberDisplay* d, const ImageRefState&) { d->SetValue(12); }, false, 21},
        {"nothing added", [](CNumberDisplay* d, const ImageRefState&) { d->AddValue(0); }, false, 21},
        {"the spacing",
         [](CNumberDisplay* d, const ImageRefState&) {
             // The value is the same 12 as before, so the redraw has to come from the changed
             // spacing alone.
             d->SetSpacing(6);
             d->SetValue(12);
         },
         true, 23},
        {"a glyph",
         [](CNumberDisplay* d, const ImageRefState& fen) {
             // The new image is 20 pixels wide, but a single byte keeps its half cell in fixed
             // mode, so the width stays 21.
             d->AddGlyph("1", &fen);
             d->Refresh();
         },
         true, 21},
        {"the suffix",
         [](CNumberDisplay* d, const ImageRefState&) {
             d->SetSuffix("分");
             d->Refresh();
         },
         true, 42},
    };
    const ImageRefState fen = b.Image("str_fen");
    for (const Case& c : cases) {
        CNumberDisplay* display = Make(0);
        display->AddGlyph("分", &fen);
        display->SetValue(12);
        // Set on the canvas directly, behind the display's back, so the display cannot count it as
        // a change.
        display->GetCanvas()->SetPixel(2, 2, MARK);
        c.apply(display, fen);
        CCanvasObject* canvas = display->GetCanvas();
        EXPECT_EQ(canvas->GetPixel(2, 2) == MARK, !c.redrawn) << c.change;
        EXPECT_EQ(canvas->GetSurfaceWidth(), c.width) << c.change;
        display->Hide();
    }
    // A display made with a suffix shows it from its first value on, 0 too.
    CNumberDisplay* fresh = Make(0);
    fresh->AddGlyph("分", &fen);
    fresh->SetSuffix("分");
    fresh->SetValue(0);
    EXPECT_EQ(fresh->GetCanvas()->GetSurfaceWidth(), 10 + 1 + 20);
    EXPECT_EQ(fresh->GetCanvas()->GetPixel(5, 7), DigitColour(0));
}

// A canvas that notes every picture drawn into it, so that a test can draw the same pictures one by one.
class NotingCanvas : public CCanvasObject {
public:
    // Holds a copy of the image state, since the pointer given to the draw call need not outlive
    // it. Angle and alpha are left out; the replay passes 0 and 1 for them.
    struct Drawn {
        ImageRefState state;
        int32_t x, y, width, height;
    };
    // Notes the call and then draws as usual, so the noted run leaves real pixels and marks to
    // compare with.
    void DrawImage(const ImageRefState* state, int32_t x, int32_t y, int32_t width, int32_t height, double angle,
                   double alpha) override
    {
        if (m_bNoting) drawn.push_back({*state, x, y, width, height});
        CCanvasObject::DrawImage(state, x, y, width, height, angle, alpha);
    }
    std::vector<Drawn> drawn;
    bool m_bNoting = true;
};

// A string's glyphs mark the canvas once, after the last: the draw list gets what it gets when every glyph marks
// it (the rectangles to redraw and where the canvas is filed), and the pixels are the same, whatever waited before.
TEST_F(NumberDisplayTest, AStringMarksItsCanvasAsEveryGlyphMarkingItDoes)
{
    struct Case {
        const char* before;
        void (*apply)(CCanvasObject*);
        bool shown;
    };
    // Each function leaves a different change pending on the canvas just before the string is
    // drawn.
    const Case cases[] = {
        {"nothing waiting", [](CCanvasObject*) {}, true},
        {"moved", [](CCanvasObject* c) { c->MoveTo(90, 40); }, true},
        {"hidden", [](CCanvasObject* c) { c->Hide(); }, false},
        {"marked", [](CCanvasObject* c) { c->Changed(); }, true},
    };
    const ImageRefState fen = b.Image("str_fen");
    for (bool pixels : {true, false}) {
        // The switch is static and so applies to every canvas; it is set back to true at the end
        // for the tests that follow. With pixels off, the rectangles and the filing must still
        // agree.
        CCanvasObject::SetPixelsDrawn(pixels);
        for (const Case& c : cases) {
            for (uint32_t flags : {0u, IMAGE_FONT_PROPORTIONAL}) {
                SCOPED_TRACE(testing::Message() << c.before << (pixels ? ", pixels" : ", none") << ", " << flags);
                CNumberDisplay* display = Make(flags);
                display->AddGlyph("分", &fen);
                auto* canvas = new NotingCanvas();
                b.Objects().AddObject(canvas, display);
                // Large enough for the string without clipping: proportionally it is 10 + 2 + 20 +
                // 2 + 10 + 2 + 10 = 56 wide, and it starts at x 3.
                canvas->Create(80, 20, IMAGE_DEFAULT_COLOR_KEY, b.Objects().GetTextRenderer());
                struct Seen {
                    std::vector<RECT> rects;
                    bool filedAsItIs;
                    std::vector<uint32_t> pixels;
                };
                // Gives both runs the same start: place, visibility and empty pixels are reset,
                // the step lets the draw list deal with them, and only then is the pending change
                // applied. Applied before the step, it would no longer be waiting.
                auto settle = [&] {
                    canvas->MoveTo(60, 30);
                    canvas->Show();
                    canvas->Clear();
                    b.Step(20);
                    c.apply(canvas);
                };
                // Copies everything out without stepping the clock, because the rectangles are
                // wanted as they stand before the next update and the second run overwrites the
                // pixels.
                auto seen = [&] {
                    Seen s{b.Objects().GetDirtyRects().GetRects(), b.Objects().IsFiledAsItIs(canvas), {}};
                    const uint32_t* p = canvas->GetPixels();
                    s.pixels.assign(p, p + 80 * 20);
                    return s;
                };
                settle();
                display->DrawString(canvas, 3.0, 2.0, "1分20", IMAGE_FONT_ALIGN_LEFT);
                const Seen run = seen();
                ASSERT_EQ(canvas->drawn.size(), 4u);
                settle();
                // Noting must be off for the replay: the loop walks the same vector that a noted
                // call would append to, which could invalidate its iterators.
                canvas->m_bNoting = false;
                for (const NotingCanvas::Drawn& d : canvas->drawn)
                    canvas->DrawImage(&d.state, d.x, d.y, d.width, d.height, 0.0, 1.0);
                canvas->Changed();
                const Seen each = seen();
                EXPECT_EQ(run.filedAsItIs, each.filedAsItIs);
                // Checked with ASSERT because the loop below indexes both lists by the length of
                // the first.
                ASSERT_EQ(run.rects.size(), each.rects.size());
                for (size_t i = 0; i < run.rects.size(); ++i) {
                    EXPECT_EQ(run.rects[i].left, each.rects[i].left);
                    EXPECT_EQ(run.rects[i].top, each.rects[i].top);
                    EXPECT_EQ(run.rects[i].right, each.rects[i].right);
                    EXPECT_EQ(run.rects[i].bottom, each.rects[i].bottom);
                }
                EXPECT_EQ(run.pixels, each.pixels);
                if (c.shown) EXPECT_FALSE(run.rects.empty());
                // Two blank canvases would also compare equal, so this makes sure that something
                // was drawn.
                if (pixels) EXPECT_NE(run.pixels, std::vector<uint32_t>(80 * 20, 0u));
                display->Hide();
                canvas->Hide();
            }
        }
    }
    CCanvasObject::SetPixelsDrawn(true);
}

TEST_F(NumberDisplayTest, LoadGlyphsMapsNoMoreCharactersThanTheImageHasFrames)
{
    auto* text = b.Add<CImageFontText>();
    text->Create(16, 14, IMAGE_FONT_ALIGN_LEFT);
    text->LoadGlyphs("abcd", "abc");
    EXPECT_EQ(text->GetGlyphs().size(), 3u);
    EXPECT_EQ(text->GetGlyphs().count('d'), 0u);
    // Frames follow the order of the characters, so the third one gets frame 2, and "d" has no
    // frame left.
    EXPECT_EQ(text->GetGlyphs().at('c').frame, 2u);
    EXPECT_EQ(text->GetGlyphs().at('a').width, 4) << "a single byte takes half the image without proportional";
    // A two-byte character keys on both bytes.
    text->LoadGlyphs("中", "abc");
    // The lead byte is the high half of the key: 0xD6 and 0xD0 make 0xD6D0. Such a character takes
    // the full image width of 8.
    EXPECT_EQ(text->GetGlyphs().count(0xD6D0u), 1u);
    EXPECT_EQ(text->GetGlyphs().at(0xD6D0u).width, 8);
}

TEST_F(NumberDisplayTest, ALoneLeadByteAtTheEndIsOneCharacter)
{
    CNumberDisplay* display = Make(0);
    // With no second byte to pair with, the lead byte counts as a single-byte character without a
    // glyph and takes half a cell: 10 + 1 + 10 = 21.
    EXPECT_EQ(display->MeasureWidth("1\xB7"), 10 + 1 + 10);
    display->SetText("1\xB7");
    EXPECT_EQ(display->GetCanvas()->GetSurfaceWidth(), 21);
}

TEST_F(NumberDisplayTest, AlignmentKeepsTheChosenEdgeAtTheObjectsX)
{
    CNumberDisplay* right = Make(IMAGE_FONT_ALIGN_RIGHT);
    right->SetValue(9);
    EXPECT_EQ(right->GetCanvas()->GetRight(), 100);
    // The width goes from 10 to 21, so the left edge has to move from 90 to 79 to keep the right
    // edge at 100.
    right->SetValue(10);
    EXPECT_EQ(right->GetCanvas()->GetRight(), 100);
    right->MoveBy(-20, 0);
    EXPECT_EQ(right->GetCanvas()->GetRight(), 80);
    CNumberDisplay* left = Make(IMAGE_FONT_ALIGN_LEFT);
    left->SetValue(5);
    left->SetValue(12345);
    EXPECT_EQ(left->GetCanvas()->GetLeft(), 100);
    CNumberDisplay* centred = Make(0);
    // Five digits and four gaps of 1 make 54 pixels, spread around x 100.
    centred->SetValue(12345);
    EXPECT_EQ(centred->GetCanvas()->GetX(), 100);
}

TEST_F(NumberDisplayTest, TheSuffixShowsFromTheNextChangeOn)
{
    CNumberDisplay* display = Make(0);
    const ImageRefState fen = b.Image("str_fen");
    display->AddGlyph("分", &fen);
    display->SetValue(5);
    display->SetSuffix("分");
    // Setting the suffix only stores it, so the canvas still shows the bare digit; clearing it,
    // further down, takes effect at once.
    EXPECT_EQ(display->GetCanvas()->GetSurfaceWidth(), 10);
    display->Refresh();
    EXPECT_EQ(display->GetCanvas()->GetSurfaceWidth(), 10 + 1 + 20);
    display->ClearSuffix();
    EXPECT_EQ(display->GetCanvas()->GetSurfaceWidth(), 10);
}

// A value shows as the text %d (and %s for the suffix) makes of it, drawn into a display of its own.
TEST_F(NumberDisplayTest, AValueShowsAsItsFormattedText)
{
    const ImageRefState fen = b.Image("str_fen");
    const ImageRefState minus = b.Image("abc", 1);
    // Includes zero, inner and trailing zeros and both ends of int. INT_MIN matters most, because
    // its magnitude does not fit in an int and plain negation would overflow.
    const int values[] = {0, 7, -7, 10, -120, 99999, 1234567890, -1000000000, INT_MAX, INT_MIN};
    // The last one mixes single-byte and two-byte characters and ends in the minus glyph, which
    // must work outside the sign's place too.
    const char* suffixes[] = {nullptr, "分", "1分-"};
    for (const char* suffix : suffixes) {
        for (int value : values) {
            SCOPED_TRACE(testing::Message() << value << " " << (suffix ? suffix : "(none)"));
            CNumberDisplay* shown = Make(0);
            CNumberDisplay* typed = Make(0);
            for (CNumberDisplay* d : {shown, typed}) {
                d->AddGlyph("分", &fen);
                d->AddGlyph("-", &minus);
            }
            if (suffix) shown->SetSuffix(suffix);
            shown->SetValue(value);
            char text[64];
            std::snprintf(text, sizeof(text), "%d%s", value, suffix ? suffix : "");
            typed->SetText(text);
            CCanvasObject* a = shown->GetCanvas();
            CCanvasObject* e = typed->GetCanvas();
            // The sizes must agree before the pixels are read, since the count taken from one
            // canvas is used to read both.
            ASSERT_EQ(a->GetSurfaceWidth(), e->GetSurfaceWidth());
            ASSERT_EQ(a->GetSurfaceHeight(), e->GetSurfaceHeight());
            const size_t n = static_cast<size_t>(a->GetSurfaceWidth()) * a->GetSurfaceHeight();
            EXPECT_EQ(std::vector<uint32_t>(a->GetPixels(), a->GetPixels() + n),
                      std::vector<uint32_t>(e->GetPixels(), e->GetPixels() + n));
            shown->Hide();
            typed->Hide();
        }
    }
}

TEST_F(NumberDisplayTest, RollingStepsTowardsTheTargetOncePerIntervalAtMost)
{
    // The sign of the step makes no difference: both runs climb from 0 to 100, as the direction
    // comes from the target.
    for (int step : {7, -7}) {
        CNumberDisplay* display = Make(0);
        display->SetValue(0);
        const EventRecord done = MakeEventRecord(b.LogId(), ROLLED);
        // The interval is given as 0, yet the changes are expected at least 30 ms apart.
        ASSERT_NE(display->RollTo(100, step, 0, &done), 0u);
        std::vector<int> shown;
        std::vector<uint32_t> when;
        // Steps of 5 ms are fine enough to see every value. The roll needs 15 changes, about 450
        // ms at 30 ms each, so the limit of 1000 only ends a roll that never reports.
        for (int t = 0; t < 1000 && b.Log()->Count(ROLLED) == 0; t += 5) {
            b.Step(5);
            if ((shown.empty() ? 0 : shown.back()) != display->GetValue()) {
                shown.push_back(display->GetValue());
                when.push_back(b.Now());
            }
        }
        std::vector<int> expected;
        for (int v = 7; v < 100; v += 7)
            expected.push_back(v);
        // Fourteen steps of 7 reach 98; the last one is cut to 2 so that the value lands on 100
        // and does not pass it.
        expected.push_back(100);
        EXPECT_EQ(shown, expected) << step;
        for (size_t i = 1; i < when.size(); ++i)
            EXPECT_GE(when[i] - when[i - 1], 30u) << i;
        EXPECT_EQ(b.Log()->Count(ROLLED), 1);
        // The loop above stops as soon as the log holds the event, so a leftover from the first
        // run would end the second one at once.
        b.Log()->events.clear();
        display->Hide();
    }
}

TEST_F(NumberDisplayTest, StopRollingLeavesTheValueWhereItIs)
{
    CNumberDisplay* display = Make(0);
    display->SetValue(50);
    // Rolls downwards with a positive step, and null means that nobody is told about the end.
    display->RollTo(0, 1, 30, nullptr);
    b.Step(100);
    display->StopRolling();
    // Whatever is still queued is delivered before the value is read, so it cannot change the
    // value afterwards and spoil the comparison.
    b.Deliver();
    const int stopped = display->GetValue();
    EXPECT_LT(stopped, 50);
    // At one step per 30 ms, a roll still running would lower the value by about ten more.
    b.Step(300);
    EXPECT_EQ(display->GetValue(), stopped);
}

} // namespace
