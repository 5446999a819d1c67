// Seats and boards: the seat of each chair for each own chair, boards filled, cleared and re-arranged as players
// come and go, and the game board's parts at their seats.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "tests/game/view/ViewBench.h"

using namespace viewbench;

namespace {

TEST(SeatsTest, EachChairHasItsSeatCountedFromTheOwnChair)
{
    struct Case {
        int nOwn;
        int seats[4]; // of chairs 0..3
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3}}, {1, {3, 0, 1, 2}}, {2, {2, 3, 0, 1}}, {3, {1, 2, 3, 0}}, {-1, {-1, -1, -1, -1}}};
    for (const Case& c : cases) {
        ViewBench b(1024, 768, [&](TestApp& app) {
            app.SetOwn(c.nOwn, 1000);
            SeatFour(app);
        });
        CCardTableView* v = b.Table();
        for (int chair = 0; chair < 4; ++chair) {
            EXPECT_EQ(v->ChairToSeat(chair), c.seats[chair]) << "own " << c.nOwn << " chair " << chair;
            if (c.seats[chair] >= 0) {
                EXPECT_EQ(v->SeatToChair(c.seats[chair]), chair);
            }
        }
        EXPECT_EQ(v->ChairToSeat(4), -1);
        EXPECT_EQ(v->SeatToChair(4), -1);
        if (c.nOwn >= 0) {
            EXPECT_EQ(v->NextSeat(3), 0);
            EXPECT_EQ(v->PrevSeat(0), 3);
        }
        EXPECT_EQ(v->PrevChair(0), 3);
        EXPECT_EQ(v->NextChair(3), 0);
        // A chair without a seat has no board.
        EXPECT_EQ(v->BoardAtChair(-1), nullptr);
        EXPECT_EQ(v->BoardAtChair(7), nullptr);
        if (c.nOwn < 0) continue;
        // Entering fills every seat's board with the chair at that seat; a round notice arranges the table
        // again from a reset table state, with the same boards.
        b.Send(EVT_VIEW_ENTERED_210200);
        b.App().SetCurrentChair(2);
        b.Send(EVT_VIEW_ROUND_NOTICE);
        CGameDataHolder fresh;
        fresh.ResetTableState();
        EXPECT_EQ(std::memcmp(b.App().GetTableState(), fresh.GetTableState(), sizeof(VeskTableState)), 0)
            << "the table state is reset";
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(v->BoardAtSeat(seat)->GetChair(), v->SeatToChair(seat)) << "own " << c.nOwn << " seat " << seat;
            EXPECT_TRUE(v->BoardAtSeat(seat)->IsVisible());
        }
    }
}

TEST(SeatsTest, BoardsFollowPlayersComingAndGoing)
{
    ViewBench b(1024, 768, [](TestApp& app) {
        app.SetOwn(2, 1002);
        SeatFour(app);
    });
    TestView* v = b.View();
    b.Send(EVT_VIEW_ENTERED_210200);
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(v->Board(seat)->GetChair(), v->SeatToChair(seat)) << seat;
        EXPECT_TRUE(v->Board(seat)->IsVisible()) << seat;
    }
    // The start button shows for a seated player.
    EXPECT_TRUE(v->GetStartButton()->IsVisible());

    // Chair 0 (seat 2) leaves; a record with a chair of no seat changes nothing.
    PlayerRecord left = *b.App().Session().ChairSlot(0);
    b.App().Leave(0);
    b.Send(EVT_VIEW_PLAYER_LEFT, ToEventParam(&left));
    EXPECT_EQ(v->Board(2)->GetChair(), -1);
    EXPECT_FALSE(v->Board(2)->IsVisible());
    PlayerRecord stray = left;
    stray.nChairNo = 7;
    b.Send(EVT_VIEW_PLAYER_LEFT, ToEventParam(&stray));
    b.Send(EVT_VIEW_PLAYER_ENTERED, ToEventParam(&stray));
    for (int seat : {0, 1, 3})
        EXPECT_NE(v->Board(seat)->GetChair(), -1) << seat;

    // Someone else takes chair 0.
    b.App().Seat(0, 2000, "新来的");
    b.Send(EVT_VIEW_PLAYER_ENTERED, ToEventParam(b.App().Session().ChairSlot(0)));
    EXPECT_EQ(v->Board(2)->GetChair(), 0);
    EXPECT_TRUE(v->Board(2)->IsVisible());

    // The table changed: only the taken chairs keep a board.
    b.App().Leave(1);
    v->sounds.clear();
    b.Send(EVT_VIEW_TABLE_CHANGED);
    EXPECT_EQ(v->Board(3)->GetChair(), -1);
    EXPECT_EQ(v->Board(0)->GetChair(), 2);
    EXPECT_EQ(v->sounds, std::vector<std::string>{"snd_ArrageTable"});
}

// A board set again for the player it is bound to keeps its bindings as they are (every seat refresh sets every
// board): its canvas ends with the subscriptions, in their order, the input and the place that taking its bindings
// off and binding it afresh give, whether it is set for the same player, another one, after its input went off,
// with a subscription after its bindings or with another of their codes among them.
TEST(SeatsTest, ABoardSetAgainIsBoundAsBindingItAfreshBindsIt)
{
    const auto canvasOf = [](CCardPlayerBoard* p) {
        CCanvasObject* c = p->GetBoardCanvas();
        GeometryBlock g{};
        c->GetGeometry(&g);
        std::string out = std::to_string(g.flags) + " " + std::to_string(g.x) + "," + std::to_string(g.y);
        for (const EventSubscription& sub : c->GetSubscriptions().GetAll())
            out += " " + std::to_string(sub.code) + ">" + std::to_string(sub.templ.receiver) + ":" +
                   std::to_string(sub.templ.code) + "," + std::to_string(sub.templ.param1) + "," +
                   std::to_string(sub.templ.param2);
        return out;
    };
    const struct {
        const char* name;
        void (*between)(ViewBench&, CCanvasObject*);
    } CASES[] = {
        {"the same player", [](ViewBench&, CCanvasObject*) {}},
        {"another player", [](ViewBench& b, CCanvasObject*) { b.App().Seat(0, 2000, "新来的"); }},
        {"input off", [](ViewBench&, CCanvasObject* c) { c->SetInputEnabled(FALSE); }},
        {"a subscription after them", [](ViewBench&, CCanvasObject* c) { c->Bind(LUMADEX_EVENT_WHEEL_UP, 7, 9, 0, 0); }},
        {"another of their codes among them",
         [](ViewBench&, CCanvasObject* c) {
             c->Unsubscribe(LUMADEX_EVENT_MOUSE_LEAVE);
             c->Bind(LUMADEX_EVENT_MOUSE_ENTER, 7, 9, 0, 0);
             c->Bind(LUMADEX_EVENT_MOUSE_LEAVE, c->GetId(), EVT_BOARD_HOVER_OFF, 0, 0);
         }},
    };
    for (const auto& k : CASES) {
        SCOPED_TRACE(k.name);
        std::string canvas[2];
        for (const bool bAfresh : {false, true}) {
            ViewBench b(1024, 768, [](TestApp& app) {
                app.SetOwn(2, 1002);
                SeatFour(app);
            });
            b.Send(EVT_VIEW_ENTERED_210200);
            CCardPlayerBoard* p = b.View()->BoardAtChair(0);
            ASSERT_TRUE(p);
            k.between(b, p->GetBoardCanvas());
            if (bAfresh)
                for (uint32_t code : {LUMADEX_EVENT_MOUSE_ENTER, LUMADEX_EVENT_MOUSE_LEAVE, LUMADEX_EVENT_LBUTTON_DOWN,
                                      LUMADEX_EVENT_RBUTTON_DOWN})
                    p->GetBoardCanvas()->Unsubscribe(code);
            p->SetPlayer(0);
            b.Step(100);
            canvas[bAfresh] = canvasOf(p);
            const EventRecord* click = p->GetBoardCanvas()->GetSubscriptions().Find(LUMADEX_EVENT_LBUTTON_DOWN);
            ASSERT_TRUE(click);
            EXPECT_EQ(click->param1, static_cast<EventParam>(b.App().Session().GetChairUserId(0)));
            EXPECT_TRUE(p->GetBoardCanvas()->IsInputEnabled());
        }
        EXPECT_EQ(canvas[0], canvas[1]);
    }
}

TEST(SeatsTest, ALookerSeesTheWatchedPlayerAtTheBottomAndNeitherStartButtonNorWaiting)
{
    ViewBench b(1024, 768, [](TestApp& app) {
        app.SetOwn(1, 5000, true);
        SeatFour(app);
    });
    TestView* v = b.View();
    b.Send(EVT_VIEW_ENTERED_210200);
    EXPECT_EQ(v->Board(0)->GetChair(), 1);
    EXPECT_FALSE(v->GetStartButton()->IsVisible());
    EXPECT_EQ(v->GetWaitAnim(), nullptr);
}

TEST(SeatsTest, TheWaitingAnimationRestartsFromItsFirstFrame)
{
    ViewBench b(1024, 768, [](TestApp& app) {
        SeatFour(app);
        app.SetRoomOptions(0x2); // force exit off, not a relaunched client: wait for the others
    });
    TestView* v = b.View();
    b.Send(EVT_VIEW_ENTERED_210200);
    CPictureObject* pWait = v->GetWaitAnim();
    ASSERT_NE(pWait, nullptr);
    EXPECT_FALSE(v->GetStartButton()->IsVisible());
    b.Step(700);
    EXPECT_NE(pWait->GetFrame(), 0u);
    v->ShowWaitingAnimation();
    EXPECT_EQ(v->GetWaitAnim(), pWait);
    EXPECT_EQ(pWait->GetFrame(), 0u);
    EXPECT_TRUE(pWait->IsVisible());
    // The boards are reset between games: ready marks off, the animation shown.
    v->Board(1)->ShowReady();
    b.Send(EVT_VIEW_SEATING_DONE);
    v->OnBoardsReset();
    EXPECT_FALSE(v->Board(1)->GetStatusImage()->IsVisible());
    v->HideWaitingAnimation();
    EXPECT_FALSE(pWait->IsVisible());
}

} // namespace
