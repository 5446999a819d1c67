// The player boards: the shortened name, the status picture made once, the score's rolling count, the role icon,
// the finishing rank, the figure, and where each seat's board puts its clock and marks for the window sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "tests/game/view/ViewBench.h"

using namespace viewbench;

namespace {

// Every TEST_F below gets its own bench, so nothing carries over from one test to the next; within
// a test, though, the loops often reuse one board and carry its state from case to case. The own
// player sits on chair 0, which makes seat and chair numbers equal. The tests rely on that when
// they pass a seat where a chair is asked for.
class BoardsTest : public ::testing::Test {
protected:
    BoardsTest()
        : b(1024, 768, [](TestApp& app) {
              app.SetOwn(0, 1000);
              SeatFour(app);
          })
    {
        // The view gets its entered event here, so each test body starts from a table already
        // entered and need not send it.
        b.Send(EVT_VIEW_ENTERED_210200);
    }
    // Seat 0 is the own seat at the bottom, 1 the left, 2 the top and 3 the right one. The board
    // is looked up through the view on each call.
    CPlayerBoard* Board(int seat) { return b.View()->Board(seat); }
    ViewBench b;
};

// Names of up to nine bytes stay whole. Longer ones keep at most eight bytes before the two dots,
// and one less when the eighth is the first half of a two-byte character: seven letters and two
// such characters make 11 bytes, and the cut falls after the seventh.
TEST_F(BoardsTest, NamesAreShortenedAtACharacterBoundary)
{
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"abcdefghi", "abcdefghi"},         // 9 bytes: whole
        {"abcdefghij", "abcdefgh.."},       // 10 bytes: 8 and ".."
        {"abcdefg\xC0\xEE\xCB\xC4", "abcdefg.."}, // the eighth byte would split a character
        {"\xC0\xEE\xCB\xC4\xCD\xF5\xCE\xE5\xC1\xF9", "\xC0\xEE\xCB\xC4\xCD\xF5\xCE\xE5.."},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[BOARD_NAME_SIZE];
        // The buffer is filled with a letter so that a missing terminator cannot pass by a
        // leftover zero. This matters most for the empty name, where the terminator is the only
        // byte to write.
        std::memset(out, 'x', sizeof(out));
        Board(0)->ShortenName(c.name, out);
        EXPECT_STREQ(out, c.shown) << c.name;
    }
}

// The role icon 主/助/挨 sits on the board beside the name and the silver, never over them: the board's text ink
// (the canvas where it differs from the bare board picture, right of the avatar) lies wholly outside the icon.
TEST_F(BoardsTest, TheRoleIconHidesNoneOfTheNameOrTheSilver)
{
    // Only the bottom and the top board stand at angle 0. The side boards are turned by 90 and 270
    // degrees, and the plain subtraction of edges below would not give canvas coordinates for
    // them.
    for (int seat : {0, 2}) {
        SCOPED_TRACE(seat);
        const int chair = seat; // the own chair is 0
        // A name long enough to be cut and an eight-digit amount make the text wide, which is the
        // hard case for an icon standing beside it.
        b.App().Seat(chair, 1000 + chair, "\xC0\xEE\xCB\xC4\xCD\xF5\xCE\xE5\xC1\xF9", 2, 12345678); // ten bytes: cut
        CPlayerBoard* p = Board(seat);
        p->SetPlayer(chair);
        p->ShowRole(0);
        CCanvasObject* canvas = p->GetBoardCanvas();
        const int w = canvas->GetSurfaceWidth(), h = canvas->GetSurfaceHeight();
        // The pixels must be copied before the canvas is cleared. The canvas is then drawn with
        // the bare board picture alone, and what differs from the copy is what the board had put
        // on top of it.
        const std::vector<COLORREF> shown = CanvasPixels(canvas);
        ImageRefState board;
        canvas->Clear();
        canvas->DrawImage(p->FindResource(&board, "PlayerBoardSmall", 0), 0, 0, 0, 0, 0.0, 1.0);
        // The avatar differs from the bare picture too, so columns left of BOARD_TEXT_LEFT are
        // left out; otherwise the box would stretch over the avatar and no longer measure the
        // text.
        const RECT ink = ChangedBox(canvas, shown, [](int x, int) { return x >= BOARD_TEXT_LEFT; });
        p->RefreshBoard();
        // The test stops here on an empty box, since an overlap check against no text would prove
        // nothing.
        ASSERT_LT(ink.left, ink.right) << "the board shows its text";
        CPictureObject* icon = p->GetRoleIcon();
        // The icon and the canvas both report scene positions. Taking off the canvas's left and
        // top brings the icon into the canvas pixels in which the text box is measured.
        const RECT at{static_cast<LONG>(icon->GetLeft() - canvas->GetLeft()), static_cast<LONG>(icon->GetTop() - canvas->GetTop()),
                      static_cast<LONG>(icon->GetRight() - canvas->GetLeft()), static_cast<LONG>(icon->GetBottom() - canvas->GetTop())};
        // The comparisons are strict, so boxes that merely share an edge do not count as
        // overlapping: text ending at 60 and an icon starting at 60 pass.
        const bool overlap = at.left < ink.right && ink.left < at.right && at.top < ink.bottom && ink.top < at.bottom;
        EXPECT_FALSE(overlap) << "text " << ink.left << "," << ink.top << "-" << ink.right << "," << ink.bottom << " icon "
                              << at.left << "," << at.top << "-" << at.right << "," << at.bottom;
        // On the board, not beside it.
        EXPECT_GE(at.left, 0);
        EXPECT_GE(at.top, 0);
        EXPECT_LE(at.right, w);
        EXPECT_LE(at.bottom, h);
    }
}

// Also covers the rest count, which shows for a value above zero and hides at zero. The own seat
// takes the same calls as the others but keeps its count hidden.
TEST_F(BoardsTest, TheStatusPictureIsMadeOnceAndTheRestCountNeverOnTheOwnSeat)
{
    CPlayerBoard* p = Board(1);
    // The picture does not exist until a status is first shown, so code that asks for it must
    // expect null.
    EXPECT_EQ(p->GetStatusImage(), nullptr);
    p->ShowStatusImage("不出");
    CPictureObject* pFirst = p->GetStatusImage();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_TRUE(pFirst->IsVisible());
    p->ShowReady();
    // Ready uses the same picture object as the text status. Hiding it afterwards only makes it
    // invisible; the pointer stays valid for the next status.
    EXPECT_EQ(p->GetStatusImage(), pFirst);
    p->HideReady();
    EXPECT_FALSE(pFirst->IsVisible());

    p->SetRestCount(5);
    p->PlaceRestCount(300, 300);
    EXPECT_TRUE(p->GetRestCount()->IsVisible());
    EXPECT_EQ(p->GetRestCount()->GetValue(), 5);
    p->SetRestCount(0);
    EXPECT_FALSE(p->GetRestCount()->IsVisible());
    Board(0)->SetRestCount(5);
    Board(0)->PlaceRestCount(300, 300);
    EXPECT_FALSE(Board(0)->GetRestCount()->IsVisible());
}

TEST_F(BoardsTest, HoverEventsRedrawTheFrameAndAnEmptySeatDrawsNothing)
{
    CPlayerBoard* p = Board(2);
    // The event is sent twice to show that hover is a state and not a counter or a toggle: it
    // stays 1 on the second one, and a single off event brings it back to 0.
    for (int i = 0; i < 2; ++i) {
        const EventRecord on = MakeEventRecord(p->GetId(), EVT_BOARD_HOVER_ON);
        p->OnEvent(&on);
        EXPECT_EQ(p->IsHover(), 1);
    }
    const EventRecord off = MakeEventRecord(p->GetId(), EVT_BOARD_HOVER_OFF);
    p->OnEvent(&off);
    EXPECT_EQ(p->IsHover(), 0);
    p->ClearPlayer();
    CCanvasObject* canvas = p->GetBoardCanvas();
    // The canvas is wiped by hand so that the refresh starts from a known picture. Any drawing for
    // the empty seat would then show at the sampled point inside the board.
    canvas->Clear();
    const COLORREF before = canvas->GetPixel(75, 28);
    p->RefreshBoard();
    EXPECT_EQ(canvas->GetPixel(75, 28), before);
}

// A board drawn again as it shows already (every reset and seat refresh draws every board) draws nothing anew;
// whatever its drawing follows from draws it again.
TEST_F(BoardsTest, ABoardIsDrawnAgainOnlyWhenWhatItShowsChanged)
{
    // A pixel of this colour is set straight on the canvas as a tell-tale: it survives a refresh
    // that draws nothing and is painted over by one that redraws. It has to be a colour the board
    // itself does not put at that point.
    constexpr COLORREF MARK = 0x01FE02;
    struct Case {
        const char* change;
        void (*apply)(ViewBench&, CPlayerBoard*);
        bool redrawn;
    };
    // The order of the cases matters. The loop restores the seat and the turn mark but not the
    // room type, so the cases after the silver room still run in one. Score and silver swap roles
    // there: outside it a new score redraws and new silver does not, inside it is the other way
    // round.
    const Case cases[] = {
        {"nothing", [](ViewBench&, CPlayerBoard*) {}, false},
        {"the player cleared and seated again", [](ViewBench&, CPlayerBoard* p) {
             // Both calls come before the next refresh, so the board ends with the same player and
             // content it was last drawn with.
             p->ClearPlayer();
             p->SetPlayer(2);
         }, false},
        {"the turn mark", [](ViewBench&, CPlayerBoard* p) { p->SetTurnMark(TRUE); }, true},
        {"the score", [](ViewBench& bench, CPlayerBoard*) { bench.App().Session().ChairSlot(2)->nScore += 5; }, true},
        {"the name", [](ViewBench& bench, CPlayerBoard*) { bench.App().Seat(2, 1002, "other", 2, 0); }, true},
        {"the avatar",
         [](ViewBench& bench, CPlayerBoard*) { bench.App().Session().ChairSlot(2)->nCharacterId += 1; }, true},
        {"the silver", [](ViewBench& bench, CPlayerBoard*) { bench.App().Session().ChairSlot(2)->nSilver += 5; },
         false},
        {"a silver room", [](ViewBench& bench, CPlayerBoard*) { bench.App().SetTypeFlags(ROOM_TYPE_SILVER); }, true},
        {"the silver in a silver room",
         [](ViewBench& bench, CPlayerBoard*) { bench.App().Session().ChairSlot(2)->nSilver += 5; }, true},
        {"the score in a silver room",
         [](ViewBench& bench, CPlayerBoard*) { bench.App().Session().ChairSlot(2)->nScore += 5; }, false},
        {"the hover frame",
         [](ViewBench&, CPlayerBoard* p) {
             const EventRecord on = MakeEventRecord(p->GetId(), EVT_BOARD_HOVER_ON);
             p->OnEvent(&on);
         },
         true},
    };
    for (const Case& c : cases) {
        CPlayerBoard* p = Board(2);
        // The seat is put back and drawn before the mark is set. Without this refresh, a change
        // left over from the case before would wipe the mark and be blamed on this case.
        b.App().Seat(2, 1002, "player", 2, 0);
        p->SetTurnMark(FALSE);
        p->RefreshBoard();
        CCanvasObject* canvas = p->GetBoardCanvas();
        canvas->SetPixel(1, 1, MARK);
        c.apply(b, p);
        p->RefreshBoard();
        EXPECT_EQ(canvas->GetPixel(1, 1) != MARK, c.redrawn) << c.change;
    }
}

// A board lays itself out over the first object named as the table view, the view's rectangle or, without a view
// of that name, the window's: a board that has laid itself out before lies as a board made afresh does.
TEST_F(BoardsTest, ABoardLaysItselfOutOverTheViewFoundByItsName)
{
    // The cases form one sequence, each working on the scene the previous one left. The id in
    // other passes from the case that adds the second object to the case that destroys it.
    struct Case {
        const char* change;
        void (*apply)(ViewBench&, uint32_t& other);
    };
    const Case cases[] = {
        {"nothing", [](ViewBench&, uint32_t&) {}},
        {"the view's rectangle",
         [](ViewBench& bench, uint32_t&) {
             // The rectangle starts away from the origin and is smaller than the window, so a
             // board that ignored the offset or still used the window's size would land elsewhere.
             const RECT rc{40, 30, 940, 700};
             bench.View()->SetRect(&rc);
         }},
        {"the view renamed", [](ViewBench& bench, uint32_t&) { bench.View()->SetName("Elsewhere"); }},
        {"another object of its name",
         [](ViewBench& bench, uint32_t& other) {
             // The view is still called Elsewhere at this point, so this plain object is the one
             // that answers to the name.
             auto* p = new CEngineObject();
             bench.Objects().AddObject(p, nullptr);
             p->SetName("MainGame");
             other = p->GetId();
         }},
        {"that object gone, the view named so again",
         [](ViewBench& bench, uint32_t& other) {
             // The extra object goes before the view takes its name back, so that the name again
             // leads to the view alone.
             bench.Objects().DestroyObject(other);
             bench.View()->SetName("MainGame");
         }},
        {"the view's rectangle again",
         [](ViewBench& bench, uint32_t&) {
             const RECT rc{0, 0, 1024, 768};
             bench.View()->SetRect(&rc);
         }},
    };
    uint32_t other = 0;
    // Each board lays itself out once before the first change. Otherwise its first layout would be
    // as new as the fresh board's, and values kept from an earlier layout would go unnoticed.
    for (int seat = 0; seat < 4; ++seat)
        Board(seat)->ArrangeBoard();
    for (const Case& c : cases) {
        c.apply(b, other);
        for (int seat = 0; seat < 4; ++seat) {
            CPlayerBoard* p = Board(seat);
            // The fresh board is built for the same seat in the same scene, so it has no earlier
            // layout to remember and serves as the expected result. It is destroyed at the end of
            // each round to keep the scene as the case left it.
            auto* fresh = new CPlayerBoard(&b.App());
            b.Objects().AddObject(fresh, nullptr);
            fresh->BuildPlayerBoard(seat);
            p->ArrangeBoard();
            fresh->ArrangeBoard();
            EXPECT_EQ(p->GetX(), fresh->GetX()) << c.change << ", seat " << seat;
            EXPECT_EQ(p->GetY(), fresh->GetY()) << c.change << ", seat " << seat;
            EXPECT_EQ(p->GetAngle(), fresh->GetAngle()) << c.change << ", seat " << seat;
            const CardPoint clock = p->GetClockPoint(0), freshClock = fresh->GetClockPoint(0);
            EXPECT_EQ(clock.x, freshClock.x) << c.change << ", seat " << seat;
            EXPECT_EQ(clock.y, freshClock.y) << c.change << ", seat " << seat;
            b.Objects().DestroyObject(fresh->GetId());
        }
    }
}

// The expected values fit a step of delta / 5 + 1 in whole-number division. For 12 that is 2 + 1 =
// 3, reaching 12 after four steps and staying there. For -12 it is -2 + 1 = -1, so the count
// stands at -5 after five steps. In replay mode the full value is there at the first look.
TEST_F(BoardsTest, TheScoreRollsInStepsOfAFifthAndJumpsInReplayMode)
{
    struct Case {
        int delta;
        bool replay;
        std::vector<int> values; // after each 100 ms
    };
    const Case cases[] = {
        {12, false, {3, 6, 9, 12, 12}},
        {-12, false, {-1, -2, -3, -4, -5}},
        {12, true, {12, 12}},
    };
    for (const Case& c : cases) {
        CPlayerBoard* p = Board(1);
        // Between games the score is back at 0 (a hidden score keeps its value).
        p->ClearRoundMarks();
        b.App().SetReplayMode(c.replay);
        p->AddScore(c.delta);
        EXPECT_TRUE(p->GetScore()->IsVisible());
        std::vector<int> seen;
        for (size_t i = 0; i < c.values.size(); ++i) {
            b.Step(100);
            seen.push_back(p->GetScore()->GetValue());
        }
        EXPECT_EQ(seen, c.values) << c.delta << " replay " << c.replay;
        // The mode is switched off again after each case so that it cannot reach into a later one
        // on the same bench.
        b.App().SetReplayMode(FALSE);
    }
    // Setting the score to 0 hides the number, while AddScore above makes it visible at once,
    // before the first step has run.
    Board(1)->SetScore(0);
    EXPECT_FALSE(Board(1)->GetScore()->IsVisible());
}

TEST_F(BoardsTest, RolesRanksAndBombsShowTheirFramesAndHideOutsideTheirRange)
{
    CPlayerBoard* p = Board(3);
    struct Role {
        int role;
        bool shown;
    };
    // Valid and invalid roles alternate, so the icon is seen hiding after it was shown and coming
    // back after it was hidden. For the roles 0 to 2 the frame number is the role itself.
    for (const Role& r : {Role{0, true}, Role{2, true}, Role{3, false}, Role{1, true}, Role{-1, false}}) {
        p->ShowRole(r.role);
        EXPECT_EQ(p->GetRoleIcon()->IsVisible() != 0, r.shown) << r.role;
        if (r.shown) {
            EXPECT_EQ(p->GetRoleIcon()->GetFrame(), static_cast<uint32_t>(r.role));
        }
    }
    EXPECT_EQ(p->GetRankImage(), nullptr);
    // Ranks count from 1 and frames from 0, so rank 1 shows frame 0 and rank 2 frame 1. Like the
    // status picture, the rank picture is made on first use and then kept.
    p->ShowRank(1);
    CPictureObject* rank = p->GetRankImage();
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->GetFrame(), 0u);
    p->ShowRank(2);
    EXPECT_EQ(p->GetRankImage(), rank);
    EXPECT_EQ(rank->GetFrame(), 1u);
    // A place the table never gives hides the rank rather than showing a frame that is not there.
    p->ShowRank(0);
    EXPECT_FALSE(rank->IsVisible());
    p->ShowRank(5);
    EXPECT_FALSE(rank->IsVisible());

    p->ShowBombCount(2);
    EXPECT_TRUE(p->GetBombBadge()->IsVisible());
    p->ShowBombCount(0);
    EXPECT_FALSE(p->GetBombBadge()->IsVisible());
}

// A player who leaves takes their marks and their click with them: the board of the empty seat takes no mouse
// and keeps no click that shows the one who left, and the seat's next player shows no role of the last game.
TEST_F(BoardsTest, APlayerWhoLeavesTakesTheirRoleAndTheirClickWithThem)
{
    CPlayerBoard* p = Board(3);
    CCanvasObject* canvas = p->GetBoardCanvas();
    p->SetPlayer(3);
    // Role, hover and input are all switched on first, so that the checks after the player leaves
    // prove a change and not merely a starting state.
    p->ShowRole(0);
    const EventRecord on = MakeEventRecord(p->GetId(), EVT_BOARD_HOVER_ON);
    p->OnEvent(&on);
    ASSERT_TRUE(canvas->IsInputEnabled());
    p->ClearPlayer();
    EXPECT_FALSE(canvas->IsInputEnabled());
    for (uint32_t code : {LUMADEX_EVENT_MOUSE_ENTER, LUMADEX_EVENT_MOUSE_LEAVE, LUMADEX_EVENT_LBUTTON_DOWN,
                          LUMADEX_EVENT_RBUTTON_DOWN})
        EXPECT_EQ(canvas->FindSubscription(code), nullptr) << code;

    // The next player takes the same chair under another id. The click subscription carries the
    // player's id in param1, so finding 4321 there shows it was made anew for this player.
    b.App().Seat(3, 4321, "next");
    p->SetPlayer(3);
    EXPECT_FALSE(p->GetRoleIcon()->IsVisible());
    EXPECT_EQ(p->IsHover(), 0);
    const EventRecord* click = canvas->FindSubscription(LUMADEX_EVENT_LBUTTON_DOWN);
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->param1, 4321u);
}

TEST_F(BoardsTest, AFigureShowsOnlyForAFigureValueAboveOne)
{
    // Chairs 0 and 1 have figures 2 and 3; chairs 2 and 3 have 1 and 0.
    EXPECT_TRUE(Board(0)->IsFigureVisible());
    EXPECT_TRUE(Board(1)->IsFigureVisible());
    EXPECT_FALSE(Board(2)->IsFigureVisible());
    EXPECT_FALSE(Board(3)->IsFigureVisible());
    // The status picture of the top seat without a figure uses the plain place; the own seat's with one beside it.
    Board(2)->ShowStatusImage("不出");
    // Both pictures are centred on 512, half the window's width, before any shift. The own seat
    // has a figure, so its picture moves 127 to the right, to 639, and stands at 768 - 56 - 135 =
    // 577.
    EXPECT_EQ(Board(2)->GetStatusImage()->GetX(), 512);
    EXPECT_EQ(Board(2)->GetStatusImage()->GetY(), 200 - 30);
    Board(0)->ShowStatusImage("不出");
    EXPECT_EQ(Board(0)->GetStatusImage()->GetX(), 512 + 127);
    EXPECT_EQ(Board(0)->GetStatusImage()->GetY(), 768 - 56 - 135);
}

// Where a board is expected to stand: x and y give its centre, as the 28 from the edge is half the
// board's height of 56, and the angle is in degrees. The left board's centre is at 27, not 28.
struct Place {
    int seat;
    double x, y, angle;
};

// The widths 1400 and 1401 lie on either side of a size-class limit: one pixel more moves the top
// clock from 170 to 180 and the side status pictures from 180 to 222 from the edge.
TEST(BoardLayoutTest, BoardsClocksAndMarksStandAtTheirSeatsForEachWindowSize)
{
    struct Case {
        int w, h;
        int faceHeight; // of the size class
        Place boards[4];
        CardPoint clocks[4];   // own seat in mode 1
        CardPoint statuses[4]; // no figures
    };
    // The board's height enters the own clock's place, which stacks up from the bottom edge: face
    // height, board, then 48 more. For the 700 high window that is 700 - 96 - 56 - 48 = 500.
    const int bh = 56;
    const Case cases[] = {
        {1000, 700, 96,
         {{0, 500, 700 - 28, 0}, {1, 27, 350, 270}, {2, 500, 28, 0}, {3, 1000 - 28, 350, 90}},
         {{500 - 80, 700 - 96 - bh - 48}, {180, 350}, {500, 170}, {1000 - 180, 350}},
         {{500, 700 - 200}, {180, 350}, {500, 185}, {820, 350}}},
        {1400, 900, 110,
         {{0, 700, 900 - 28, 0}, {1, 27, 450, 270}, {2, 700, 28, 0}, {3, 1400 - 28, 450, 90}},
         {{700 - 80, 900 - 110 - bh - 48}, {180, 450}, {700, 170}, {1400 - 180, 450}},
         {{700, 900 - 200}, {180, 450}, {700, 170}, {1220, 450}}},
        {1401, 900, 132,
         {{0, 700, 900 - 28, 0}, {1, 27, 450, 270}, {2, 700, 28, 0}, {3, 1401 - 28, 450, 90}},
         {{700 - 80, 900 - 132 - bh - 48}, {180, 450}, {700, 180}, {1401 - 180, 450}},
         {{700, 900 - 222}, {222, 450}, {700, 222}, {1401 - 222, 450}}},
    };
    for (const Case& c : cases) {
        // All four players get the figure value 0, so no figure shows and the status pictures take
        // their plain places.
        ViewBench b(c.w, c.h, [](TestApp& app) {
            app.SetOwn(0, 1000);
            for (int chair = 0; chair < 4; ++chair)
                app.Seat(chair, 1000 + chair, "x", 0);
        });
        TestView* v = b.View();
        b.Send(EVT_VIEW_ENTERED_210200);
        // The game publishes the face height of its window size.
        v->SetInt(SETTING_FACE_HEIGHT, c.faceHeight);
        for (const Place& p : c.boards) {
            CPlayerBoard* board = v->Board(p.seat);
            // The board is laid out again only after the face height is set, so that the places
            // are read with the value of this case.
            board->ArrangeBoard();
            EXPECT_EQ(board->GetX(), p.x) << c.w << " seat " << p.seat;
            EXPECT_EQ(board->GetY(), p.y) << c.w << " seat " << p.seat;
            EXPECT_EQ(board->GetAngle(), p.angle) << c.w << " seat " << p.seat;
            const CardPoint clock = board->GetClockPoint(1);
            EXPECT_EQ(clock.x, c.clocks[p.seat].x) << c.w << " clock " << p.seat;
            EXPECT_EQ(clock.y, c.clocks[p.seat].y) << c.w << " clock " << p.seat;
            board->ShowStatusImage("不出");
            EXPECT_EQ(board->GetStatusImage()->GetX(), c.statuses[p.seat].x) << c.w << " status " << p.seat;
            EXPECT_EQ(board->GetStatusImage()->GetY(), c.statuses[p.seat].y) << c.w << " status " << p.seat;
        }
    }
}

// Only x is checked. A player's clock stands at 512 - 80 = 432 in mode 1 and at 512 - 160 = 352 in
// modes 0 and 2, while a looker's stays at 512 in all three.
TEST(BoardLayoutTest, TheOwnClockStandsFurtherLeftOutsideModeOneAndCentredForALooker)
{
    for (bool looker : {false, true}) {
        ViewBench b(1024, 768, [&](TestApp& app) {
            app.SetOwn(0, 1000, looker);
            SeatFour(app);
        });
        CPlayerBoard* p = b.View()->Board(0);
        EXPECT_EQ(p->GetClockPoint(0).x, looker ? 512 : 512 - 160);
        EXPECT_EQ(p->GetClockPoint(1).x, looker ? 512 : 512 - 80);
        // The game board knows no third mode.
        EXPECT_EQ(p->GetClockPoint(2).x, looker ? 512 : 512 - 160);
    }
}

// Unlike the hover test, which hands the event straight to the board, this one goes through the
// mouse and so also covers the subscriptions on the board's canvas.
TEST_F(BoardsTest, ABoardSendsItsPlayerToTheSceneRootOnAPress)
{
    CPlayerBoard* p = Board(1);
    // A point of the board's canvas (the left board is turned; its centre is on the canvas).
    b.MouseMove(static_cast<int>(p->GetX()), static_cast<int>(p->GetY()));
    EXPECT_EQ(p->IsHover(), 1);
    b.LeftDown(static_cast<int>(p->GetX()), static_cast<int>(p->GetY()));
    b.LeftUp(static_cast<int>(p->GetX()), static_cast<int>(p->GetY()));
    b.RightDown(static_cast<int>(p->GetX()), static_cast<int>(p->GetY()));
    std::vector<uint32_t> codes;
    // The root's list may hold other events, so only the two kinds of interest are picked out.
    // Exactly one of each in this order means that the left press asks to show the details, the
    // right press to close them, and the left release sends neither. The id 1001 is the player on
    // chair 1.
    for (const EventRecord& e : b.Root()->events)
        if (e.code == EVT_ROOT_SHOW_PLAYER_DETAILS || e.code == EVT_ROOT_CLOSE_PLAYER_DETAILS) {
            codes.push_back(e.code);
            EXPECT_EQ(e.param1, 1001u);
        }
    EXPECT_EQ(codes, (std::vector<uint32_t>{EVT_ROOT_SHOW_PLAYER_DETAILS, EVT_ROOT_CLOSE_PLAYER_DETAILS}));
    b.MouseMove(5, 700);
    EXPECT_EQ(p->IsHover(), 0);
}

// A board cleared again after whatever a seat's board may go through is that board cleared by a fresh table's
// view, which clears it for the first time: its fields, the geometry, links and input of it and its parts, and no
// animation left on them. One cleared again as it was left draws nothing anew.
TEST(BoardsClearedTest, ABoardClearedAgainIsTheBoardClearedOnce)
{
    // Builds one table and lets it run for half a second after entering. Both tables of a case
    // come from here, so they start alike.
    const auto bench = [] {
        auto out = std::make_unique<ViewBench>(1024, 768, [](TestApp& app) {
            app.SetOwn(0, 1000);
            SeatFour(app);
        });
        out->Send(EVT_VIEW_ENTERED_210200);
        out->Step(500);
        return out;
    };
    // Writes all that is compared into one string: first the board's own fields, then a block for
    // each part. Two boards are equal when the strings are, and a failure prints both, which shows
    // the part that differs.
    const auto state = [](ViewBench& b, CPlayerBoard* p) {
        std::string out = std::to_string(p->GetChair()) + ' ' + std::to_string(p->IsActive()) + ' ' +
                          std::to_string(p->IsHover()) + ' ' + std::to_string(p->GetTurnMark()) + '\n';
        const auto hex = [&out](const void* q, size_t n) {
            // Two hex digits and the terminator.
            char digits[3];
            for (size_t i = 0; i < n; ++i) {
                std::snprintf(digits, sizeof(digits), "%02x", static_cast<const uint8_t*>(q)[i]);
                out += digits;
            }
            out += '\n';
        };
        const std::vector<CEngineObject*> parts = {p, p->GetBoardCanvas(), p->GetStatusAnim(), p->GetStatusImage(),
                                                   p->GetRestCount(), p->GetScore(), p->GetBombBadge(),
                                                   p->GetRankImage(), p->GetRoleIcon(), p->GetFigure()};
        for (CEngineObject* q : parts) {
            // Parts made on demand may not exist yet. Writing that down keeps the blocks aligned
            // and makes a part present on one table only count as a difference.
            if (!q) {
                out += "none\n";
                continue;
            }
            // The block starts zeroed, so that a field GetGeometry might leave alone compares
            // equal instead of holding stray bytes.
            GeometryBlock g{};
            q->GetGeometry(&g);
            hex(&g, sizeof(g));
            out += std::to_string(q->IsVisible()) + std::to_string(q->IsInputEnabled());
            for (const ChildLink& link : q->GetChildLinks()) out += ' ' + std::to_string(link.flags);
            for (const EventSubscription& sub : q->GetSubscriptions().GetAll()) out += " s" + std::to_string(sub.code);
            // Any timed event still aimed at the part leaves a word in the string, so an animation
            // that outlives the clearing is caught even if it has not moved anything yet.
            for (const TimedEvent* e : b.Objects().GetTimedEvents())
                if (e->target == q) out += " timed";
            out += '\n';
        }
        return out;
    };
    struct Case {
        const char* between;
        void (*apply)(CPlayerBoard*);
    };
    const Case cases[] = {
        {"nothing", [](CPlayerBoard*) {}},
        {"offline shown and its animation hidden", [](CPlayerBoard* q) {
             q->ShowOffline(1);
             q->HideStatusAnim();
         }},
        {"auto-play shown", [](CPlayerBoard* q) { q->ShowAutoPlay(1); }},
        {"ready shown and hidden", [](CPlayerBoard* q) {
             q->ShowReady();
             // The picture is hidden directly and not through HideReady, so the board is not told
             // and clearing has to cope with that as well.
             q->GetStatusImage()->Hide();
         }},
        {"the rest count", [](CPlayerBoard* q) { q->SetRestCount(5); }},
        {"the role icon", [](CPlayerBoard* q) { q->ShowRole(1); }},
        {"the rank", [](CPlayerBoard* q) { q->ShowRank(2); }},
        {"the board shown", [](CPlayerBoard* q) { q->Show(); }},
        {"active", [](CPlayerBoard* q) { q->SetActive(1); }},
        {"the turn mark", [](CPlayerBoard* q) { q->SetTurnMark(TRUE); }},
        {"hover", [](CPlayerBoard* q) {
             const EventRecord on = MakeEventRecord(q->GetId(), EVT_BOARD_HOVER_ON);
             q->OnEvent(&on);
         }},
        {"the player seated again", [](CPlayerBoard* q) { q->SetPlayer(2); }},
    };
    for (const Case& c : cases) {
        // Both tables go through the same change and are cleared after it. The one difference is
        // that the first was already cleared before the change, so any mismatch comes from that
        // earlier clearing.
        std::unique_ptr<ViewBench> again = bench(), once = bench();
        CPlayerBoard* p = again->View()->Board(2);
        p->ClearPlayer();
        // The first clearing gets time to settle and be drawn, so that the dirty rectangles
        // checked further down can come only from the second one.
        again->Step(500);
        for (ViewBench* b : {again.get(), once.get()}) {
            c.apply(b->View()->Board(2));
            b->Step(500);
            b->View()->Board(2)->ClearPlayer();
        }
        // Only this case can ask for an untouched screen, as the others change something between
        // the clearings. The check comes before the next step, while whatever the second clearing
        // marked is still waiting to be drawn.
        if (std::strcmp(c.between, "nothing") == 0) {
            EXPECT_TRUE(again->Objects().GetDirtyRects().IsEmpty());
        }
        // Both tables run on before they are compared, so an animation the clearing failed to stop
        // has time to move its part.
        again->Step(500);
        once->Step(500);
        EXPECT_EQ(state(*again, p), state(*once, once->View()->Board(2))) << c.between;
    }
}

} // namespace
