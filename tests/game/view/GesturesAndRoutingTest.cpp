// The hand gestures through the input module (press, release, drag, hover, a right press on the table) and the
// routing of the view's codes to their operations.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/InputState.h"
#include "engine/scene/PictureObject.h"
#include "tests/game/view/ViewBench.h"

using namespace viewbench;

namespace {

// The fixture deals this eight-card hand to a table of four and turns hand positions into screen
// points. A test then acts with the mouse and reads the outcome as a string with one character for
// each position. Some gestures go through the bench's mouse calls, while others send the event
// code directly to control the cursor record or the press time. The routing tests build their own
// bench and check the calls the view recorded, the requests it sent or the objects it moved.
const std::vector<int32_t> HAND = {12, 11, 23, 9, 34, 7, 19, 0};

class GesturesTest : public ::testing::Test {
protected:
    // With looker set, the same seat and hand are only watched, which lets a derived fixture reuse
    // all the helpers below.
    explicit GesturesTest(bool looker = false)
        : b(1024, 768, [=](TestApp& app) {
              app.SetOwn(0, 1000, looker);
              SeatFour(app);
          })
    {
        DealHands(b.Table(), HAND, 5);
        b.Deliver();
    }
    // The own card at a hand position.
    CCardSpriteBase* At(int index)
    {
        // Searches by the current m_nIndex on every call, so the result stays right after a new
        // deal. The helpers use it unchecked, so an index must be a position the hand holds, 0 to
        // 7 for HAND.
        for (int i = 0; i < 54; ++i) {
            CCardSpriteBase* p = b.Table()->GetSprite(i);
            if (b.Table()->IsOwnHandSprite(p) && p->m_nIndex == index) return p;
        }
        return nullptr;
    }
    // A point of the strip of the card that the next card does not cover.
    int XOf(int index) { return static_cast<int>(At(index)->GetPicture()->GetLeft()) + 5; }
    // One height serves for every card; it is measured from card 0, which none of these tests
    // raises.
    int Y() { return static_cast<int>(At(0)->GetY()) + 30; }
    std::string Marks()
    {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += At(i)->m_bMarked ? 'm' : '.';
        return s;
    }
    std::string Raised()
    {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += At(i)->m_bRaised ? 'r' : '.';
        return s;
    }
    // Moves onto the card before pressing and leaves the button down, so the marks can be read in
    // mid-drag. A test that wants the release must call LeftUp itself.
    void DragFrom(int from, int toX)
    {
        b.MouseMove(XOf(from), Y());
        b.LeftDown(XOf(from), Y());
        b.MouseMove(toX, Y());
    }
    ViewBench b;
};

TEST_F(GesturesTest, AClickRaisesACardAndASecondLowersIt)
{
    b.Click(XOf(3), Y());
    EXPECT_EQ(Raised(), "...r....");
    EXPECT_EQ(Marks(), "........");
    b.Step(400);
    b.Click(XOf(3), Y());
    EXPECT_EQ(Raised(), "........");
    // One sound for the raise and one for the lowering.
    EXPECT_EQ(std::count(b.View()->sounds.begin(), b.View()->sounds.end(), "Snd_HitCard"), 2);
}

TEST_F(GesturesTest, ADragMarksTheRunFromTheAnchorToTheCardUnderTheCursor)
{
    struct Step {
        int x; // cursor
        const char* marks;
    };
    DragFrom(2, XOf(4));
    EXPECT_EQ(Marks(), "..mmm...");
    const int last = static_cast<int>(At(7)->GetPicture()->GetRight());
    const int first = static_cast<int>(At(0)->GetPicture()->GetLeft());
    const Step steps[] = {
        {XOf(0), "mmm....."},   // back left of the anchor
        {last + 30, "..mmmmmm"}, // beyond the last card: to the last position
        {first - 30, "mmm....."}, // beyond the first: to position 0
        {XOf(5), "..mmmm.."},
    };
    // All steps continue one held drag, so the anchor stays at 2: a cursor on card 0 gives 0 to 2,
    // one on card 5 gives 2 to 5. The step to card 5 has to come last, because the release below
    // raises whatever is marked at that moment.
    for (const Step& s : steps) {
        b.MouseMove(s.x, Y());
        EXPECT_EQ(Marks(), s.marks) << s.x;
    }
    // The release raises the marked run.
    b.LeftUp(XOf(5), Y());
    EXPECT_EQ(Raised(), "..rrrr..");
}

TEST_F(GesturesTest, OfOverlappingCardsTheOneDrawnOnTopDecides)
{
    // 25 pixels into card 4 the cursor is also on card 5, which lies over it.
    const int x = static_cast<int>(At(4)->GetPicture()->GetLeft()) + 25;
    // These two checks guard the setup. If the cards lay 25 pixels or more apart, or card 5 were
    // not the deeper number, the run ending at 5 instead of 4 would prove nothing about overlap.
    EXPECT_LT(At(5)->GetPicture()->GetLeft(), x);
    EXPECT_GT(At(5)->GetPicture()->GetDepth(), At(4)->GetPicture()->GetDepth());
    DragFrom(1, x);
    EXPECT_EQ(Marks(), ".mmmmm..");
}

TEST_F(GesturesTest, ADragThatStartsOutsideTheOwnHandAnchorsAtTheFirstCardDraggedOver)
{
    b.Table()->ResetTable();
    DealHands(b.Table(), HAND, 5);
    EXPECT_EQ(b.Table()->GetDragAnchor(), -1);
    InputState state{};
    state.x = XOf(3);
    // Sent without a press before it, so no anchor exists yet. This first event only sets the
    // anchor and marks nothing.
    b.Send(EVT_CARD_DRAG, ToEventParam(At(3)), ToEventParam(&state));
    EXPECT_EQ(b.Table()->GetDragAnchor(), 3);
    EXPECT_EQ(Marks(), "........");
    state.x = XOf(5);
    // The event still names card 3 and only the cursor's x has changed, so the far end of the run
    // comes from x and not from the card passed.
    b.Send(EVT_CARD_DRAG, ToEventParam(At(3)), ToEventParam(&state));
    EXPECT_EQ(Marks(), "...mmm..");
}

TEST_F(GesturesTest, AHoveredCardIsHighlightedOnlyWhenNotRaisedInTheLast300Ms)
{
    struct Case {
        uint32_t pressedAgo; // ms before now; UINT32_MAX - 155: a press time across the clock's wrap
        bool highlighted;
    };
    // The limit is strict: an age of 300 ms still blocks the highlight and 301 allows it. In the
    // last case the subtraction wraps and the press time lands 156 ms after now; taken as an
    // unsigned difference its age is 4294967140 ms, so the card is highlighted.
    const Case cases[] = {{300, false}, {301, true}, {0, false}, {UINT32_MAX - 155, true}};
    for (const Case& c : cases) {
        CCardSpriteBase* p = At(2);
        // Cleared by hand so that a highlight seen after the enter event can only come from that
        // event.
        p->m_bHighlighted = FALSE;
        p->m_dwPressTime = b.Now() - c.pressedAgo;
        b.Send(EVT_CARD_ENTER, ToEventParam(p));
        EXPECT_EQ(p->m_bHighlighted != 0, c.highlighted) << c.pressedAgo;
        b.Send(EVT_CARD_LEAVE, ToEventParam(p));
        EXPECT_FALSE(p->m_bHighlighted);
    }
    // Entering another card takes the highlight from the first; its picture shows it at 0.9.
    At(2)->m_dwPressTime = b.Now() - 1000;
    At(5)->m_dwPressTime = b.Now() - 1000;
    // Both presses now lie 1000 ms back, past the 300 ms limit, so neither card is refused. No
    // leave event is sent between the two enters: the second must clear the first by itself.
    b.Send(EVT_CARD_ENTER, ToEventParam(At(2)));
    b.Send(EVT_CARD_ENTER, ToEventParam(At(5)));
    EXPECT_FALSE(At(2)->m_bHighlighted);
    EXPECT_TRUE(At(5)->m_bHighlighted);
    EXPECT_DOUBLE_EQ(At(5)->GetPicture()->GetAlpha(), CARD_ALPHA_HIGHLIGHTED);
}

TEST_F(GesturesTest, ARightPressOnTheEmptyTableClearsTheSelectionAndOnACardDoesNot)
{
    b.Click(XOf(1), Y());
    b.Step(400);
    b.Click(XOf(6), Y());
    EXPECT_EQ(Raised(), ".r....r.");
    // Card 4 is not raised itself, so this shows that the press over a card spares the selection
    // made elsewhere in the hand.
    b.RightDown(XOf(4), Y());
    EXPECT_EQ(Raised(), ".r....r.");
    b.RightUp(XOf(4), Y());
    b.MouseMove(300, 300);
    b.RightDown(300, 300);
    EXPECT_EQ(Raised(), "........");
}

class LookerGesturesTest : public GesturesTest {
protected:
    LookerGesturesTest() : GesturesTest(true) {}
};

TEST_F(LookerGesturesTest, ALookersPressesOnTheWatchedHandChangeNothing)
{
    b.Click(XOf(3), Y());
    DragFrom(1, XOf(5));
    b.LeftUp(XOf(5), Y());
    EXPECT_EQ(Raised(), "........");
    EXPECT_EQ(Marks(), "........");
    // Unchanged cards could also come from a click that was handled without effect; the recorded
    // calls show that OnCardClick was not reached at all.
    EXPECT_TRUE(std::find(b.View()->calls.begin(), b.View()->calls.end(), "OnCardClick") == b.View()->calls.end());
}

TEST(RoutingTest, CodesReachTheirOperations)
{
    struct Case {
        uint32_t code;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {EVT_BTN_THROW, {"OnThrowButton"}},   {EVT_BTN_PASS, {"OnPassButton"}},
        {EVT_VIEW_DELAYED_PASS, {"OnPassButton"}},
        {EVT_BTN_AUTO_PLAY, {"ToggleAutoPlay"}}, {EVT_BTN_NOTHING, {}},
        {80000139, {}}, {80000140, {}}, {EVT_VIEW_CLOCK_TICK, {}},
        {EVT_CARD_RBUTTON_DOWN, {"OnThrowButton"}},
    };
    for (const Case& c : cases) {
        ViewBench b(1024, 768, [](TestApp& app) { SeatFour(app); });
        // Drops whatever was recorded while the bench was set up, so the comparison sees this
        // code's calls alone.
        b.View()->calls.clear();
        // Codes with an empty call list must return 1 as well: they count as handled although no
        // operation follows.
        EXPECT_EQ(b.Send(c.code), 1u) << c.code;
        EXPECT_EQ(b.View()->calls, c.calls) << c.code;
    }
}

TEST(RoutingTest, APressOnTheBareTableEndsAutoPlayOnlyInsideTheView)
{
    struct Case {
        bool autoPlay;
        int x, y;
        uint32_t hover;
        bool toggled;
    };
    const Case cases[] = {
        {true, 300, 300, 0, true},   {true, 0, 0, 0, true},        // left and top borders belong to the view
        {true, 1024, 300, 0, false}, {true, 300, 768, 0, false},   // right and bottom do not
        {true, 300, 300, 42, false},                               // on an object
        {false, 300, 300, 0, false},
    };
    for (const Case& c : cases) {
        ViewBench b(1024, 768, [](TestApp& app) { SeatFour(app); });
        b.Table()->SetAutoPlay(c.autoPlay);
        // Cleared after SetAutoPlay, so nothing recorded by the setup is mistaken for the toggle.
        b.View()->calls.clear();
        InputState state{};
        state.x = c.x;
        state.y = c.y;
        state.hoverId = c.hover;
        b.Send(EVT_VIEW_PRESS_ANYWHERE, 0, ToEventParam(&state));
        // Exactly one recorded call counts as a toggle. The view's area is half-open: x 0 is
        // inside and x 1024 outside, y 0 inside and y 768 outside.
        EXPECT_EQ(b.View()->calls.size() == 1, c.toggled) << c.x << "," << c.y;
        if (c.toggled) {
            // The card tier asks the server to end it.
            ASSERT_NE(b.Sender().Last(REQ_CARD_GAME_DATA), nullptr);
            EXPECT_EQ(WordOf(b.Sender().Last(REQ_CARD_GAME_DATA)->body, 2), static_cast<int32_t>(CARD_SUB_AUTO_PLAY_OFF));
        }
    }
}

TEST(RoutingTest, TheResultBoxIsDraggedAndItsRowsShowTheAvatar)
{
    ViewBench b(1024, 768, [](TestApp& app) { SeatFour(app); });
    // The game tier's result box; any panel does.
    auto* box = new CPanelObject();
    b.Table()->AddObject(box);
    CCanvasObject* body = box->CreateCanvas(300, 200, IMAGE_DEFAULT_COLOR_KEY);
    body->SetSize(300, 200);
    box->SetBody(body, LINK_BODY);
    box->MoveTo(500, 300);
    b.View()->SetResultBox(box, nullptr);
    InputState state{};
    state.dx = 7;
    state.dy = -3;
    // The drag uses the cursor's movement and not its position, which stays zero here: 500 + 7
    // gives 507 and 300 - 3 gives 297.
    b.Send(EVT_VIEW_RESULT_BOX_DRAG, 0, ToEventParam(&state));
    EXPECT_EQ(box->GetX(), 507);
    EXPECT_EQ(box->GetY(), 297);
    b.Send(EVT_VIEW_RESULT_ROW_ENTER, 2);
    // Enters a second row without leaving the first, as a fast cursor may. The row events are
    // judged only by the resource check at the end.
    b.Send(EVT_VIEW_RESULT_ROW_ENTER, 3);
    b.Send(EVT_VIEW_RESULT_ROW_LEAVE);
    EXPECT_EQ(builtassets::DescribeMisses(b.Resources()), "");
}

} // namespace
