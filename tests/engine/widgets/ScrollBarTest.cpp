// The scroll bar: thumb length and place for a table of states (content that fits included), presses on the
// track, dragging the thumb, resizing with step buttons, the buttons' records and the look without images.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CScrollBar.h"
#include "tests/support/WidgetBench.h"

using widgetbench::WidgetBench;

namespace {

constexpr int X = 50, Y = 100; // the bar's centre

class ScrollBarTest : public ::testing::Test {
protected:
    ScrollBarTest() { b.AddSolid("step", 16, 16, {0x404040, 0x606060, 0x808080, 0x202020}); }
    CScrollBar* Make(int width, int height, uint32_t vertical = 1, int x = X)
    {
        auto* bar = b.Add<CScrollBar>();
        bar->Create(b.LogId(), width, height, vertical, 0);
        bar->MoveTo(x, Y);
        bar->Show();
        bar->Changed();
        return bar;
    }
    // A press on the track at that distance from its start, as the track's input would bring it.
    void PressTrack(CScrollBar* bar, double along)
    {
        InputState at{};
        at.x = static_cast<int32_t>(bar->IsVertical() ? X : bar->GetLeft() + along);
        at.y = static_cast<int32_t>(bar->IsVertical() ? bar->GetTop() + along : Y);
        const EventRecord press = MakeEventRecord(bar->GetId(), SCROLLBAR_ID_TRACK_DOWN, 0, ToEventParam(&at));
        b.Root()->DispatchEvent(&press);
    }
    WidgetBench b{200, 240};
};

TEST_F(ScrollBarTest, TheThumbShowsTheVisibleShareAndStandsWhereThePositionSays)
{
    CScrollBar* bar = Make(16, 100);
    const double top = bar->GetTop(), bottom = bar->GetBottom();
    ASSERT_EQ(top, 50);
    struct Case {
        double position, page, total;
        double length;   // of the thumb
        double thumbTop; // -1: not checked
        double thumbBottom;
    };
    const std::vector<Case> cases = {
        {0, 25, 100, 25, top + 1, -1},    {75, 25, 100, 25, -1, bottom},
        {25, 25, 100, 25, top + 25, -1},  {0, 5, 1000, 15, top + 1, -1},   // never shorter than the least length
        {995, 5, 1000, 15, -1, bottom},   {0, 100, 100, 100, top, bottom}, // the content fits: the whole track
        {30, 150, 100, 100, top, bottom}, // more page than content: no division by zero or less
        {500, 20, 10, 100, top, bottom},
    };
    for (const Case& c : cases) {
        bar->SetScrollInfo(c.position, c.page, c.total, -1);
        CCanvasObject* thumb = bar->GetThumb();
        EXPECT_EQ(bar->GetThumbLength(), static_cast<int>(c.length)) << c.position << "/" << c.total;
        EXPECT_TRUE(std::isfinite(thumb->GetY())) << c.position << "/" << c.total;
        if (c.thumbTop >= 0) {
            EXPECT_EQ(thumb->GetTop(), c.thumbTop) << c.position;
        }
        if (c.thumbBottom >= 0) {
            EXPECT_EQ(thumb->GetBottom(), c.thumbBottom) << c.position;
        }
        EXPECT_GE(thumb->GetTop(), top);
        EXPECT_LE(thumb->GetBottom(), bottom);
    }
    // A total of 0 is kept and moves nothing.
    bar->SetScrollInfo(25, 25, 100, -1);
    const double y = bar->GetThumb()->GetY();
    bar->SetScrollInfo(3, 4, 0, -1);
    EXPECT_EQ(bar->GetThumb()->GetY(), y);
    EXPECT_EQ(bar->GetScrollState().total, 0);
    EXPECT_EQ(bar->GetScrollState().position, 3);
}

TEST_F(ScrollBarTest, APressOnTheTrackJumpsToItsShareOfTheContent)
{
    CScrollBar* bar = Make(16, 100);
    struct Case {
        double along;
        double position;
    };
    // Total 100, page 25: positions above 75 are cut back.
    const std::vector<Case> cases = {{25, 25}, {75, 75}, {99, 75}, {-5, 0}, {33.5, 33}};
    for (const Case& c : cases) {
        bar->SetScrollInfo(0, 25, 100, -1);
        PressTrack(bar, c.along);
        const widgetbench::SentEvent* sent = b.Log()->Last(LUMADEX_EVENT_SCROLL_POS);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->scroll.position, c.position) << c.along;
        EXPECT_EQ(sent->scroll.page, 25);
        EXPECT_EQ(sent->scroll.total, 100);
        EXPECT_EQ(sent->record.param2, 0u);
        EXPECT_EQ(bar->GetScrollState().position, c.position);
    }
    // Content that fits: position 0, not a negative one.
    bar->SetScrollInfo(0, 100, 40, -1);
    PressTrack(bar, 80);
    EXPECT_EQ(b.Log()->Last(LUMADEX_EVENT_SCROLL_POS)->scroll.position, 0);
}

TEST_F(ScrollBarTest, DraggingTheThumbKeepsTheFractionalPositionAndStopsAtTheTrackEnds)
{
    CScrollBar* bar = Make(16, 110);
    bar->SetScrollInfo(0, 50, 123, -1);
    CCanvasObject* thumb = bar->GetThumb();
    const double top = bar->GetTop();
    const double thumbTop = thumb->GetTop();
    const double room = 110 - thumb->GetHeight();
    b.Drag(X, static_cast<int>(thumb->GetY()), X, static_cast<int>(thumb->GetY()) + 10);
    const widgetbench::SentEvent* sent = b.Log()->Last(LUMADEX_EVENT_SCROLL_POS);
    ASSERT_NE(sent, nullptr);
    EXPECT_DOUBLE_EQ(sent->scroll.position, (thumbTop + 10 - top) * 73 / room);
    EXPECT_NE(sent->scroll.position, std::trunc(sent->scroll.position));
    EXPECT_EQ(bar->GetThumbFrame(), 1u) << "released over the thumb";
    // Past the end of the track the position is cut to total - page; outside the track nothing happens.
    b.Drag(X, static_cast<int>(thumb->GetY()), X, static_cast<int>(bar->GetBottom()) - 1);
    EXPECT_EQ(b.Log()->Last(LUMADEX_EVENT_SCROLL_POS)->scroll.position, 73);
    const size_t sends = b.Log()->events.size();
    b.Drag(X, static_cast<int>(thumb->GetY()), X, static_cast<int>(bar->GetBottom()) + 30);
    EXPECT_EQ(b.Log()->events.size(), sends);
}

TEST_F(ScrollBarTest, AThumbAsLongAsTheTrackDragsToPositionZero)
{
    CScrollBar* bar = Make(16, 100);
    bar->SetScrollInfo(0, 100, 100, -1);
    InputState drag{};
    drag.x = X;
    drag.y = Y;
    drag.dy = 10;
    const EventRecord record = MakeEventRecord(bar->GetId(), SCROLLBAR_ID_THUMB_DRAG, 0, ToEventParam(&drag));
    b.Root()->DispatchEvent(&record);
    const widgetbench::SentEvent* sent = b.Log()->Last(LUMADEX_EVENT_SCROLL_POS);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->scroll.position, 0);
}

TEST_F(ScrollBarTest, ResizingGivesTheTrackWhatTheButtonsLeaveAndTheButtonsSitOutsideItsEnds)
{
    CScrollBar* bar = Make(16, 100);
    bar->SetScrollInfo(0, 25, 100, -1);
    bar->SetUpButton(b.Image("step"));
    bar->SetDownButton(b.Image("step"));
    bar->Resize(16, 200);
    EXPECT_EQ(bar->GetHeight(), 168);
    EXPECT_EQ(bar->GetTotalLength(), 200);
    EXPECT_EQ(bar->GetFirstButton()->GetY(), bar->GetTop() - 8);
    EXPECT_EQ(bar->GetSecondButton()->GetY(), bar->GetBottom() + 8);
    EXPECT_EQ(bar->GetThumbLength(), 42);
    // No room left for the track: ignored.
    bar->Resize(16, 30);
    EXPECT_EQ(bar->GetHeight(), 168);
    // The buttons dispatch their own records to the owner.
    b.Click(X, static_cast<int>(bar->GetFirstButton()->GetY()));
    b.Click(X, static_cast<int>(bar->GetSecondButton()->GetY()));
    EXPECT_EQ(b.Log()->Count(LUMADEX_EVENT_SCROLL_STEP_UP), 1);
    EXPECT_EQ(b.Log()->Count(LUMADEX_EVENT_SCROLL_STEP_DOWN), 1);
}

TEST_F(ScrollBarTest, EachOrientationTakesOnlyItsOwnButtons)
{
    CScrollBar* vertical = Make(16, 100);
    vertical->SetLeftButton(b.Image("step"));
    vertical->SetRightButton(b.Image("step"));
    EXPECT_EQ(vertical->GetFirstButton(), nullptr);
    EXPECT_EQ(vertical->GetSecondButton(), nullptr);
    vertical->Hide();

    CScrollBar* horizontal = Make(100, 16, 0, 100);
    horizontal->SetUpButton(b.Image("step"));
    EXPECT_EQ(horizontal->GetFirstButton(), nullptr);
    horizontal->SetScrollInfo(0, 50, 200, -1);
    horizontal->SetLeftButton(b.Image("step"));
    horizontal->SetRightButton(b.Image("step"));
    ASSERT_NE(horizontal->GetFirstButton(), nullptr);
    EXPECT_EQ(horizontal->GetThumbLength(), 25);
    EXPECT_EQ(horizontal->GetFirstButton()->GetX(), horizontal->GetLeft() - 8);
    EXPECT_EQ(horizontal->GetSecondButton()->GetX(), horizontal->GetRight() + 8);
    b.Click(static_cast<int>(horizontal->GetFirstButton()->GetX()), Y);
    b.Click(static_cast<int>(horizontal->GetSecondButton()->GetX()), Y);
    EXPECT_EQ(b.Log()->Codes(), (std::vector<uint32_t>{LUMADEX_EVENT_SCROLL_BUTTON_3, LUMADEX_EVENT_SCROLL_BUTTON_4}));
    PressTrack(horizontal, 25);
    EXPECT_EQ(b.Log()->Last(LUMADEX_EVENT_SCROLL_POS)->scroll.position, 50);
}

TEST_F(ScrollBarTest, WithoutImagesTheThumbIsGreyOnAnOliveTrackBothFramedInBlack)
{
    CScrollBar* bar = Make(16, 100);
    bar->SetScrollInfo(50, 25, 100, -1);
    EXPECT_EQ(bar->GetThumb()->GetPixel(8, 10), 0x808080u);
    EXPECT_EQ(bar->GetThumb()->GetPixel(0, 10), 0x000000u);
    EXPECT_EQ(bar->GetTrack()->GetPixel(8, 2), 0x808040u);
    EXPECT_EQ(bar->GetTrack()->GetPixel(0, 2), 0x000000u);
    // The pointer on the thumb and pressing it change the thumb's frame.
    const int y = static_cast<int>(bar->GetThumb()->GetY());
    b.MouseMove(X, y);
    EXPECT_EQ(bar->GetThumbFrame(), 1u);
    b.LeftDown(X, y);
    EXPECT_EQ(bar->GetThumbFrame(), 2u);
    b.LeftUp(X, y);
    b.MouseMove(150, 10);
    EXPECT_EQ(bar->GetThumbFrame(), 0u);
}

// A bar moved through a run of states, resizes and new pages among them, looks at every step as a bar made at
// once in that state: its track and thumb are not drawn again while their sizes stay, and must be when they change.
TEST_F(ScrollBarTest, ABarLooksAsOneMadeInItsLastStateWhateverCameBefore)
{
    struct Step {
        int length; // of the bar
        double position, page, total;
    };
    const std::vector<Step> steps = {
        {100, 0, 25, 100},  {100, 10, 25, 100},  {100, 75, 25, 100}, // the thumb only moves
        {100, 20, 50, 100},                                           // a longer thumb
        {160, 20, 50, 100}, {160, 40, 50, 100},                       // a longer track
        {60, 0, 10, 400},   {60, 0, 400, 400},                        // shorter, a thumb at its least, then whole
    };
    auto pixels = [](CCanvasObject* canvas) {
        const size_t n = static_cast<size_t>(canvas->GetSurfaceWidth()) * canvas->GetSurfaceHeight();
        return std::vector<uint32_t>(canvas->GetPixels(), canvas->GetPixels() + n);
    };
    for (uint32_t vertical : {1u, 0u}) {
        CScrollBar* bar = Make(vertical ? 16 : 100, vertical ? 100 : 16, vertical);
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            const std::string what = (vertical ? "vertical, step " : "horizontal, step ") + std::to_string(i);
            bar->Resize(vertical ? 16 : s.length, vertical ? s.length : 16);
            bar->SetScrollInfo(s.position, s.page, s.total, -1);
            CScrollBar* fresh = Make(vertical ? 16 : s.length, vertical ? s.length : 16, vertical);
            fresh->SetScrollInfo(s.position, s.page, s.total, -1);
            EXPECT_EQ(pixels(bar->GetTrack()), pixels(fresh->GetTrack())) << what;
            EXPECT_EQ(pixels(bar->GetThumb()), pixels(fresh->GetThumb())) << what;
            EXPECT_EQ(bar->GetThumb()->GetY(), fresh->GetThumb()->GetY()) << what;
            EXPECT_EQ(bar->GetThumb()->GetX(), fresh->GetThumb()->GetX()) << what;
            fresh->Hide();
        }
        bar->Hide();
    }
}

} // namespace

namespace {

// A bar takes everything it made along when it goes, its grip too (the grip hangs on the thumb without dying with
// it): a box that comes and goes with a skinned bar must not leave a picture behind each time.
TEST_F(ScrollBarTest, ABarThatGoesLeavesNoneOfItsObjects)
{
    b.Step(20);
    const uint32_t before = b.Objects().GetObjectCount();
    for (uint32_t vertical : {1u, 0u}) {
        for (int round = 0; round < 2; ++round) {
            CScrollBar* bar = vertical ? Make(16, 100) : Make(100, 16, 0, 100);
            bar->SetBackImage(b.Image("step"));
            bar->SetThumbImage(b.Image("step"));
            bar->SetPatternImage(b.Image("step"));
            bar->SetPatternImage(b.Image("step")); // a second pattern replaces the first's image
            bar->SetUpButton(b.Image("step"));
            bar->SetDownButton(b.Image("step"));
            bar->SetLeftButton(b.Image("step"));
            bar->SetRightButton(b.Image("step"));
            bar->SetScrollInfo(10, 50, 200, -1);
            b.Deliver();
            EXPECT_GT(b.Objects().GetObjectCount(), before + 3);
            b.Root()->RemoveObject(bar, FALSE);
            b.Deliver();
            b.Step(20);
            EXPECT_EQ(b.Objects().GetObjectCount(), before) << "vertical " << vertical << " round " << round;
        }
    }
}

} // namespace
