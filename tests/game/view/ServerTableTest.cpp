// A seated table from the stand-in server: the computer players take the other chairs, the boards fill, the game
// starts and the own hand is dealt face up, the others' face down, and a click raises one of the own cards.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "net/protocol/MessageIds.h"
#include "tests/game/view/TableFeed.h"

using namespace viewbench;

namespace {

TEST(ServerTableTest, TheServersPlayersFillTheBoardsAndTheDealtHandLiesOnTheTable)
{
    ViewBench b(1024, 768, [](TestApp& app) {
        app.SetOwn(1, 5150);
        app.Session().Data().cmd.nTableNo = tablefeed::TABLE;
        app.Session().Data().room.room.nRoomId = tablefeed::ROOM;
        app.Seat(1, 5150, "牌桌新秀", 2);
    });
    TestView* v = b.View();
    tablefeed::ServerTable server(b.App());
    ASSERT_TRUE(server.Started()) << server.Error();
    std::string why;
    ASSERT_TRUE(server.Enter(&why)) << why;
    b.Send(EVT_VIEW_ENTERED_210200);
    auto step = [&](int ms) { b.Step(ms); };
    auto seated = [&] {
        for (int seat = 0; seat < 4; ++seat)
            if (v->Board(seat)->GetChair() < 0) return false;
        return true;
    };
    ASSERT_TRUE(tablefeed::PumpUntil(b.App(), v, seated, step)) << "the computer players sit down";
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(v->Board(seat)->GetChair(), v->SeatToChair(seat));
        EXPECT_TRUE(v->Board(seat)->IsVisible());
    }
    EXPECT_EQ(v->Board(0)->GetChair(), 1);

    // The player starts; the computer players start with it.
    ASSERT_TRUE(v->GetStartButton()->IsVisible());
    b.Send(EVT_VIEW_START);
    EXPECT_FALSE(v->GetStartButton()->IsVisible());
    ASSERT_TRUE(tablefeed::PumpUntil(b.App(), v, [&] { return v->CountSprites(-1, SPRITE_STATE_HAND) > 0; }, step))
        << "the game starts";
    for (int chair = 0; chair < 4; ++chair)
        EXPECT_EQ(v->CountSprites(chair, SPRITE_STATE_HAND), 8) << chair;
    int faces = 0;
    for (int i = 0; i < 54; ++i) {
        const CCardSpriteBase* p = v->GetSprite(i);
        if (p->m_nState != SPRITE_STATE_HAND) continue;
        if (p->m_nOwnerChair == 1) {
            EXPECT_TRUE(p->m_bFaceKnown);
            EXPECT_TRUE(p->m_nCardId >= 0 && p->m_nCardId < 54);
            ++faces;
        } else {
            EXPECT_FALSE(p->m_bFaceKnown);
        }
    }
    EXPECT_EQ(faces, 8);
    EXPECT_TRUE(v->GetClock()->IsVisible());
    EXPECT_EQ(builtassets::DescribeMisses(b.Resources()), "");

    // A click raises an own card.
    CCardSpriteBase* card = nullptr;
    for (int i = 0; i < 54 && !card; ++i)
        if (v->IsOwnHandSprite(v->GetSprite(i)) && v->GetSprite(i)->m_nIndex == 3) card = v->GetSprite(i);
    ASSERT_NE(card, nullptr);
    const int x = static_cast<int>(card->GetPicture()->GetLeft()) + 5, y = static_cast<int>(card->GetY()) + 30;
    b.Click(x, y);
    EXPECT_TRUE(card->m_bRaised);
}

} // namespace
