// Look-on requests and answers through the confirm box, offline notices, and the start, continue, auto-play and
// result box actions.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/host/TimedAnimations.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "panels/boxes/CLookOnRequestBox.h"
#include "platform/mfc/MfcWnd.h"
#include "tests/game/view/ViewBench.h"

using namespace viewbench;

namespace {

// Only word 0, the looker's user id, is set. The body is still allocated at its full size with
// zeros, because the tests view it through As<LookOnRequestBody>, which needs the whole record
// behind it.
Bytes Request(int32_t nLooker)
{
    Bytes b(LOOK_ON_REQUEST_SIZE, 0);
    PutWord(b, 0, nLooker);
    return b;
}

// Words 1 and 2 stay zero. An nAllow of 0 is a refusal. The answer the box sends has the player,
// chair, looker and allow flag in the same words.
Bytes Answer(int32_t nPlayer, int32_t nChair, int32_t nLooker, int32_t nAllow)
{
    Bytes b(LOOK_ON_ANSWER_SIZE, 0);
    PutWord(b, 0, nPlayer);
    PutWord(b, 3, nChair);
    PutWord(b, 4, nLooker);
    PutWord(b, 5, nAllow);
    return b;
}

// This always writes looker slot 0, so a second call replaces the first looker. The record is
// zeroed first, which also ends the name: strncpy copies at most PLAYER_NAME_SIZE - 1 bytes and
// adds no terminator to a longer name.
void AddLooker(TestApp& app, int nUserId, int nChair, const char* pszName)
{
    PlayerRecord* p = app.Session().LookerSlot(0);
    std::memset(p, 0, sizeof(*p));
    p->nUserId = nUserId;
    std::strncpy(p->szName, pszName, PLAYER_NAME_SIZE - 1);
    p->nChairNo = nChair;
    p->nLookOn = 1;
    p->nCharacterId = 1;
}

TEST(LookOnTest, APlayerAnswersALookersRequestInABoxAndSeesTheLineAtOnce)
{
    ViewBench b(1024, 768, [](TestApp& app) {
        SeatFour(app);
        AddLooker(app, 5000, 0, "看客<url=x>");
    });
    TestView* v = b.View();
    const Bytes request = Request(5000);
    v->OnLookOnRequest(As<LookOnRequestBody>(request));
    // The box is found by a name made of a fixed prefix and the looker's user id, so each looker
    // can have at most one waiting box under that name.
    auto* box = dynamic_cast<CLookOnRequestBox*>(v->FindObjectByName("LookOnRequest5000"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_NE(std::find(v->sounds.begin(), v->sounds.end(), "SndHi"), v->sounds.end());
    // The same looker asking again while the box waits makes no second box.
    v->OnLookOnRequest(As<LookOnRequestBody>(request));
    EXPECT_EQ(std::count(v->sounds.begin(), v->sounds.end(), "SndHi"), 1);
    EXPECT_EQ(builtassets::DescribeMisses(b.Resources()), "");

    // The box answers (refused): the answer goes out and the player reads it at once.
    box->OnCancel();
    // The sent answer is looked up only after this delivery, so keep it between the cancel and the
    // check.
    b.Deliver();
    const SentRequest* sent = b.Sender().Last(REQ_CARD_229560);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->bWait, 0);
    EXPECT_EQ(sent->body.size(), 40u);
    // Read by word: player 1000 in word 0, chair 0 in word 3, looker 5000 in word 4 and the
    // refusal, 0, in word 5. The ten words make up the 40 bytes checked above.
    const int32_t expected[] = {1000, 7, 3, 0, 5000, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(WordOf(sent->body, i), expected[i]) << i;
    ASSERT_EQ(b.App().lines.size(), 1u);
    EXPECT_NE(b.App().lines[0].find("禁止"), std::string::npos);
    // The server's echo gives the line a second time.
    const Bytes echo = Answer(1000, 0, 5000, 0);
    v->OnLookOnReply(As<LookOnAnswerBody>(echo));
    EXPECT_EQ(b.App().lines.size(), 2u);

    // A request from nobody at the table is ignored.
    const Bytes stranger = Request(777);
    v->OnLookOnRequest(As<LookOnRequestBody>(stranger));
    EXPECT_EQ(v->FindObjectByName("LookOnRequest777"), nullptr);
}

// Here the client itself is the looker: user 5000 is set as its own id, watching chair 1, and also
// stands in the looker slot for the same chair.
class LookerTest : public ::testing::Test {
protected:
    LookerTest()
        : b(1024, 768, [](TestApp& app) {
              SeatFour(app);
              app.SetOwn(1, 5000, true);
              AddLooker(app, 5000, 1, "看客");
          })
    {
        DealHands(b.Table(), {1, 2, 3, 4, 5}, 5);
        b.Table()->ShowActionButtons(1);
    }
    // Counts the cards of chair 1 lying face up in the hand. A sprite counts only if all four
    // conditions hold, so one whose face flag is set but whose card id is negative adds nothing.
    // The bool result is added as 0 or 1.
    int FacesShown()
    {
        int n = 0;
        for (int i = 0; i < 54; ++i) {
            const CCardSpriteBase* p = b.Table()->GetSprite(i);
            n += p->m_nOwnerChair == 1 && p->m_nState == SPRITE_STATE_HAND && p->m_bFaceKnown && p->m_nCardId >= 0;
        }
        return n;
    }
    ViewBench b;
};

// The three sends differ in one condition at a time: no game, then a game with random seating,
// then a game without it. Only the last may send, and the first two must not write a line either.
TEST_F(LookerTest, AskingWorksOnlyDuringAGameOutsideRandomSeatingAndPausesTheButton)
{
    TestView* v = b.View();
    b.Send(EVT_BTN_ASK_CARD_VIEW);
    EXPECT_EQ(b.Sender().Count(MSG_LOOK_ON_REQUEST), 0u) << "no game";
    b.App().SetStatus(1);
    b.App().SetRoomOptions(ROOM_OPTION_RANDOM_SEAT);
    b.Send(EVT_BTN_ASK_CARD_VIEW);
    EXPECT_EQ(b.Sender().Count(MSG_LOOK_ON_REQUEST), 0u) << "random seating";
    EXPECT_TRUE(b.App().lines.empty());
    b.App().SetRoomOptions(0);
    b.Send(EVT_BTN_ASK_CARD_VIEW);
    ASSERT_EQ(b.Sender().Count(MSG_LOOK_ON_REQUEST), 1u);
    const SentRequest* sent = b.Sender().Last(MSG_LOOK_ON_REQUEST);
    EXPECT_EQ(sent->body.size(), 32u);
    // The request names the looker in word 0 and the watched chair in word 3.
    EXPECT_EQ(WordOf(sent->body, 0), 5000);
    EXPECT_EQ(WordOf(sent->body, 3), 1);
    ASSERT_EQ(b.App().lines.size(), 1u);
    EXPECT_NE(b.App().lines[0].find("请求梅花三弄给我看牌"), std::string::npos);
    CButtonObject* ask = v->GetAskCardViewButton();
    EXPECT_FALSE(ask->IsInputEnabled());
    // The pause is bracketed instead of hit exactly: at 14.9 s the button is still off, and at
    // 14.9 + 0.2 = 15.1 s it is on again.
    b.Step(14900);
    EXPECT_FALSE(ask->IsInputEnabled());
    b.Step(200);
    EXPECT_TRUE(ask->IsInputEnabled());
}

TEST_F(LookerTest, ARefusalForThisLookerTurnsTheWatchedHandFaceDownAndOneForAnotherDoesNot)
{
    TestView* v = b.View();
    // The player allowed it: the hand arrived face up.
    Bytes record;
    // Word 1 is the chair, word 2 the number of cards, and the cards follow from word 3. Here
    // words 3 to 7 hold cards 10 to 14.
    PutWord(record, 1, 1);
    PutWord(record, 2, 5);
    for (int i = 0; i < 5; ++i)
        PutWord(record, 3 + i, 10 + i);
    v->OnChairCards(As<ChairCards>(record));
    EXPECT_EQ(FacesShown(), 5);
    EXPECT_EQ(v->IsWatchedHandShown(), 1);
    EXPECT_FALSE(v->GetAskCardViewButton()->IsVisible());
    // This answer has the same player and chair as the next one and differs only in the looker id,
    // 6000 against 5000. It shows that the id decides whether the hand is turned down.
    const Bytes other = Answer(1001, 1, 6000, 0);
    v->OnLookOnReply(As<LookOnAnswerBody>(other));
    EXPECT_EQ(FacesShown(), 5);
    const Bytes mine = Answer(1001, 1, 5000, 0);
    v->OnLookOnReply(As<LookOnAnswerBody>(mine));
    EXPECT_EQ(FacesShown(), 0);
    EXPECT_EQ(v->IsWatchedHandShown(), 0);
    EXPECT_EQ(b.App().lines.size(), 2u);
}

// Three ids take three paths: 1002 is another seated player, 1000 is this client, and 4242 sits
// nowhere and changes nothing.
TEST(OfflineTest, AnOfflinePlayerIsAnnouncedAndThisClientReportsItselfPresent)
{
    ViewBench b(1024, 768, [](TestApp& app) { SeatFour(app); });
    TestView* v = b.View();
    b.Send(EVT_VIEW_ENTERED_210200);
    v->OnPlayerOffline(1002);
    ASSERT_EQ(b.App().lines.size(), 1u);
    EXPECT_NE(b.App().lines[0].find("老李头掉线了!"), std::string::npos);
    EXPECT_NE(b.App().lines[0].find("<c=4953725>"), std::string::npos);
    EXPECT_EQ(v->Board(2)->IsOffline(), 1);
    // A notice about the client's own id adds no line. It is answered with one game data request
    // whose word 2 is the presence code and whose body is the head alone, without a payload.
    v->OnPlayerOffline(1000);
    EXPECT_EQ(b.App().lines.size(), 1u);
    ASSERT_EQ(b.Sender().Count(REQ_CARD_GAME_DATA), 1u);
    EXPECT_EQ(WordOf(b.Sender().Last(REQ_CARD_GAME_DATA)->body, 2), static_cast<int32_t>(CARD_SUB_PRESENCE));
    EXPECT_EQ(b.Sender().Last(REQ_CARD_GAME_DATA)->body.size(), CARD_DATA_HEAD_SIZE);
    v->OnPlayerOffline(4242);
    EXPECT_EQ(b.App().lines.size(), 1u);
}

// Each case sets the room options, the game status and the send result, then presses start once.
// Options 0xC0 pick the room's own request instead of the plain one. A refusal of that request
// brings the start button back, while a failed plain start posts one WM_CLOSE unless the client
// runs standalone.
TEST(StartTest, StartingSendsTheStartOrTheRoomsOwnRequestAndAFailedStartEndsTheClient)
{
    struct Case {
        const char* what;
        DWORD dwOptions;
        bool playing, standalone, sendFails;
        DWORD dwSent;       // 0: nothing
        bool startShownAgain;
        size_t closes;      // WM_CLOSE posted
    };
    const Case cases[] = {
        {"a plain start", 0, false, false, false, NTF_PLAYER_STARTED, false, 0},
        {"during a game", 0, true, false, false, 0, false, 0},
        {"the room's own start", 0xC0, false, false, false, REQ_PLATFORM_201165, false, 0},
        {"the room's own start refused", 0xC0, false, false, true, REQ_PLATFORM_201165, true, 0},
        {"a failed start", 0, false, false, true, NTF_PLAYER_STARTED, false, 1},
        {"a failed start alone", 0, false, true, true, NTF_PLAYER_STARTED, false, 0},
    };
    for (const Case& c : cases) {
        ViewBench b(1024, 768, [&](TestApp& app) {
            SeatFour(app);
            app.SetRoomOptions(c.dwOptions);
            app.SetStandalone(c.standalone);
        });
        TestView* v = b.View();
        b.Send(EVT_VIEW_ENTERED_210200);
        b.App().SetStatus(c.playing ? 1 : 0);
        // Both failures are prepared, but only the one belonging to the request that is really
        // sent takes effect: the plain start fails to send, while the room's own start is answered
        // with code 1010.
        if (c.sendFails) {
            b.Sender().answers[NTF_PLAYER_STARTED].bOk = FALSE;
            b.Sender().answers[NTF_PLAYER_STARTED].strError = "请求发送失败。";
            b.Sender().answers[REQ_PLATFORM_201165].dwCode = 1010;
        }
        // The application's main window, to see the close.
        CWnd frame;
        frame.m_hWnd = ::CreateWindowEx(0, "STATIC", "frame", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        b.App().m_pMainWnd = &frame;
        // The button is shown first so that its being hidden afterwards is the work of the start
        // event.
        v->GetStartButton()->Show();
        b.Send(EVT_VIEW_START);
        EXPECT_EQ(v->GetStartButton()->IsVisible() != 0, c.startShownAgain) << c.what;
        // Both kinds of request are added up, so sending the wrong one, or both, fails the case.
        // The check below then tells which kind it was.
        const size_t sent = b.Sender().Count(NTF_PLAYER_STARTED) + b.Sender().Count(REQ_PLATFORM_201165);
        EXPECT_EQ(sent, c.dwSent ? 1u : 0u) << c.what;
        if (c.dwSent) {
            EXPECT_EQ(b.Sender().Count(c.dwSent), 1u) << c.what;
        }
        MSG msg;
        size_t closes = 0;
        // The messages are taken off the queue and not dispatched, so WM_CLOSE is counted without
        // closing the window.
        while (::PeekMessage(&msg, frame.m_hWnd, 0, 0, PM_REMOVE))
            closes += msg.message == WM_CLOSE;
        EXPECT_EQ(closes, c.closes) << c.what;
        // The frame is destroyed before the bench at the end of the loop body, so the application
        // must drop its pointer here. Clearing m_hWnd after DestroyWindow keeps the frame from
        // holding a dead handle.
        b.App().m_pMainWnd = nullptr;
        ::DestroyWindow(frame.m_hWnd);
        frame.m_hWnd = nullptr;
    }
}

// Only a seated player between games sends the start. Each of the other two cases changes one
// condition, and either alone is enough to stop it.
TEST(StartTest, ContinueResetsAndStartsButNotForALookerOrDuringAGame)
{
    for (const auto& [looker, playing, starts] :
         {std::tuple{false, false, true}, std::tuple{true, false, false}, std::tuple{false, true, false}}) {
        ViewBench b(1024, 768, [&](TestApp& app) {
            SeatFour(app);
            app.SetOwn(0, 1000, looker);
        });
        if (playing) b.App().SetPlaying();
        b.Send(EVT_BTN_RESULT_CONTINUE);
        EXPECT_EQ(b.Sender().Count(NTF_PLAYER_STARTED), starts ? 1u : 0u) << looker << playing;
    }
}

TEST(AutoPlayTest, TheStateShowsOnTheButtonAndOnTheTableButNotInReplayMode)
{
    for (bool replay : {false, true}) {
        ViewBench b(1024, 768, [&](TestApp& app) {
            SeatFour(app);
            app.SetReplayMode(replay);
        });
        TestView* v = b.View();
        v->SetAutoPlay(1);
        EXPECT_EQ(v->IsAutoPlay(), 1);
        // The pictures are compared by image id: the expected resource is looked up by name and
        // set against what the button shows. The button changes in replay mode too, and only the
        // table animation is held back.
        ImageRefState cancel;
        v->FindResource(&cancel, "btn_CancelAutoPlay", 0);
        ImageRefState shown;
        v->GetAutoPlayButton()->GetPicture()->GetImageState(&shown);
        EXPECT_EQ(shown.imageId, cancel.imageId) << replay;
        // The scene root's animation over the table.
        CPictureObject* animation = b.Root()->GetAutoPlayPicture();
        // A missing animation counts the same as a hidden one.
        EXPECT_EQ(animation != nullptr && animation->IsVisible(), !replay) << replay;
        v->SetAutoPlay(0);
        v->GetAutoPlayButton()->GetPicture()->GetImageState(&shown);
        ImageRefState plain;
        v->FindResource(&plain, "btn_AutoPlay", 0);
        EXPECT_EQ(shown.imageId, plain.imageId);
    }
}

TEST(ResultBoxTest, TheButtonTogglesTheBoxWhoseActionIsActiveOnlyBetweenGames)
{
    ViewBench b(1024, 768, [](TestApp& app) { SeatFour(app); });
    TestView* v = b.View();
    // Makes a hidden panel with a canvas body of the given size. It has to start hidden, or the
    // first press would close the box instead of opening it.
    auto make = [&](int w, int h) {
        auto* panel = new CPanelObject();
        v->AddObject(panel);
        CCanvasObject* body = panel->CreateCanvas(w, h, IMAGE_DEFAULT_COLOR_KEY);
        body->SetSize(w, h);
        panel->SetBody(body, LINK_BODY);
        panel->Hide();
        return panel;
    };
    CPanelObject* box = make(200, 100);
    CPanelObject* action = make(40, 20);
    v->SetResultBox(box, action);
    b.App().SetPlaying();
    b.Send(EVT_BTN_CHECK_RESULT);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_FALSE(action->IsInputEnabled());
    b.Send(EVT_BTN_CHECK_RESULT);
    EXPECT_FALSE(box->IsVisible());
    b.App().ClearPlaying();
    // The second press closed the box, so this third one opens it again, now with no game running,
    // and the action takes input.
    b.Send(EVT_BTN_CHECK_RESULT);
    EXPECT_TRUE(action->IsInputEnabled());
}

} // namespace
