// The whole table drawn by the engine from the built packs: four seated boards and a dealt hand, with nothing asked
// for that the packs do not hold; the picture is kept in the build tree.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/widgets/CButtonObject.h"
#include "tests/game/view/ViewBench.h"

using namespace viewbench;

namespace {

TEST(TableSceneTest, ASeatedTableWithADealtHandIsDrawnFromThePacks)
{
    ViewBench b(1024, 768, [](TestApp& app) {
        app.SetOwn(0, 1000);
        SeatFour(app);
        app.SetTypeFlags(ROOM_TYPE_SILVER);
    });
    TestView* v = b.View();
    b.Send(EVT_VIEW_ENTERED_210200);
    b.Send(EVT_VIEW_START);
    DealHands(v, {3, 16, 29, 42, 7, 20, 52, 53}, 8);
    v->ShowActionButtons(1);
    b.App().SetStatus(0x101);
    b.App().SetCurrentChair(0);
    v->StartClock();
    v->SetTurn(0, 15);
    b.Step(200);
    EXPECT_EQ(builtassets::DescribeMisses(b.Resources()), "");
    GdiSurface screen;
    ASSERT_TRUE(b.Presented(&screen));
    EXPECT_TRUE(SavePng(screen, std::string(VESK_ARTIFACT_DIR) + "/view-table.png"));
}

} // namespace

namespace {

TEST(TableSceneTest, ALookersRequestSlidesInOverTheTable)
{
    ViewBench b(1024, 768, [](TestApp& app) {
        SeatFour(app);
        PlayerRecord* p = app.Session().LookerSlot(0);
        std::memset(p, 0, sizeof(*p));
        p->nUserId = 5000;
        std::strcpy(p->szName, "看客");
        p->nCharacterId = 3;
        p->nLookOn = 1;
    });
    TestView* v = b.View();
    b.Send(EVT_VIEW_ENTERED_210200);
    b.Send(EVT_VIEW_START);
    DealHands(v, {3, 16, 29, 42, 7, 20, 52, 53}, 8);
    Bytes request(LOOK_ON_REQUEST_SIZE, 0);
    PutWord(request, 0, 5000);
    v->OnLookOnRequest(As<LookOnRequestBody>(request));
    b.Step(1500);
    CEngineObject* box = v->FindObjectByName("LookOnRequest5000");
    ASSERT_NE(box, nullptr);
    // At the view's bottom right corner, inside the window.
    EXPECT_LE(box->GetRight(), 1024);
    EXPECT_LE(box->GetBottom(), 768);
    EXPECT_GT(box->GetLeft(), 512);
    EXPECT_EQ(builtassets::DescribeMisses(b.Resources()), "");
    GdiSurface screen;
    ASSERT_TRUE(b.Presented(&screen));
    EXPECT_TRUE(SavePng(screen, std::string(VESK_ARTIFACT_DIR) + "/view-look-on.png"));
}

} // namespace
