// The platform tier (the idle kick, the text notice, the replay panel's making, the Chinese numerals), the card
// layer's sending of game data, the pick, sort and hint buttons, and the recording hand-over.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "app/MatchPanels.h"
#include "engine/host/PanelObject.h"
#include "engine/scene/PictureObject.h"
#include "game/rules/CardModel.h"
#include "engine/widgets/CButtonObject.h"
#include "game/view/ReplayPanelPort.h"
#include "tests/game/view/ViewBench.h"

using namespace viewbench;

namespace {

// Ten is written without a leading one, so 10 is "十" and 11 is "十一". Values outside 0 to 20, here
// 21 and -1, give "N".
TEST(PlatformTierTest, ChineseNumeralsOfZeroToTwenty)
{
    const std::pair<int, const char*> cases[] = {{0, "零"},   {10, "十"}, {11, "十一"}, {20, "二十"},
                                                 {21, "N"},   {-1, "N"}, {3, "三"}};
    for (const auto& [n, text] : cases)
        EXPECT_STREQ(NumberToChinese(n), text) << n;
}

// Arming needs both option bits, 0x80 and 0x40, and a positive number of seconds. Either bit
// alone, zero seconds or negative seconds leave the event handle at 0.
TEST(PlatformTierTest, TheIdleKickArmsOnceForPositiveSecondsInRoomsThatHaveIt)
{
    struct Case {
        DWORD dwOptions;
        int32_t nSeconds; // in the enter-room reply's game block
        bool armed;
    };
    const Case cases[] = {{0xC0, 30, true}, {0xC0, 0, false}, {0xC0, -5, false}, {0x40, 30, false}, {0x80, 30, false}};
    for (const Case& c : cases) {
        ViewBench b(1024, 768, [&](TestApp& app) {
            SeatFour(app);
            app.SetRoomOptions(c.dwOptions);
            // The seconds are written at byte 56 of the round history, before the view loads them.
            // The copy goes through memcpy because the place is addressed by byte offset and not
            // by a field.
            std::memcpy(reinterpret_cast<BYTE*>(app.GetRoundHistory()) + 56, &c.nSeconds, 4);
        });
        CCardTableView* v = b.Table();
        EXPECT_EQ(v->GetIdleKickSeconds(), -1);
        // Until this call the value is -1, so loading has to come before the timer is started.
        v->LoadIdleKickSeconds();
        v->StartIdleKickTimer();
        EXPECT_EQ(v->GetIdleKickEvent() != 0, c.armed) << c.dwOptions << " " << c.nSeconds;
        if (!c.armed) continue;
        // Arming again replaces the first event; it fires once, after 30 s, and its handle stays.
        const uint64_t first = v->GetIdleKickEvent();
        // Ten seconds of the first event pass before arming again. The later check at 29.9 s is
        // thus 39.9 s after the first arming: a box by then would mean that the first event was
        // still alive. At 30.1 s after the second arming the box is there.
        b.Step(10000);
        v->StartIdleKickTimer();
        EXPECT_NE(v->GetIdleKickEvent(), first);
        b.Step(29900);
        EXPECT_TRUE(b.Root()->boxes.empty());
        b.Step(200);
        ASSERT_EQ(b.Root()->boxes.size(), 1u);
        EXPECT_EQ(b.Root()->boxes[0].text, "由于您长时间没有开始游戏，系统请您离开游戏");
        EXPECT_EQ(b.Root()->boxes[0].seconds, 10);
        EXPECT_EQ(b.Root()->boxes[0].flags, 48);
        EXPECT_EQ(b.Root()->boxes[0].face, "kwf抱歉");
        // The handle stays nonzero after the event has fired, so a nonzero value does not mean
        // that a kick is still pending. Only stopping the timer sets it back to 0.
        EXPECT_NE(v->GetIdleKickEvent(), 0u);
        b.Step(60000);
        EXPECT_EQ(b.Root()->boxes.size(), 1u);
        v->StopIdleKickTimer();
        EXPECT_EQ(v->GetIdleKickEvent(), 0u);
    }
}

TEST(PlatformTierTest, ATextNoticeReachesItsHookOnlyWithAText)
{
    ViewBench b(1024, 768);
    TestView* v = b.View();
    // The body starts zeroed, so the first send carries an empty text and must not reach the hook.
    TextEventBody body{};
    b.Send(EVT_VIEW_TEXT_NOTICE, ToEventParam(&body));
    EXPECT_TRUE(v->calls.empty());
    // A text that fills its field has its end there.
    std::memset(body.szText, 'h', sizeof(body.szText));
    b.Send(EVT_VIEW_TEXT_NOTICE, ToEventParam(&body));
    EXPECT_EQ(v->calls, std::vector<std::string>{"OnTextNotice"});
    // The field was filled without a terminator, so the reader has to stop at the field's size.
    // The noted text is exactly that long.
    EXPECT_EQ(v->noticeText.size(), sizeof(body.szText));
}

// A replay panel that records what the view asks of it.
class FakePanel : public CPanelObject, public CReplayPanelPort {
public:
    // The fake is both the panel and the port, so it hands out itself as the panel object.
    CPanelObject* GetPanelObject() override { return this; }
    void SetMaxGap(uint32_t nMs) override { nMaxGap = nMs; }
    BOOL IsRecording() override { return bRecording; }
    void StartRecord() override
    {
        bRecording = TRUE;
        log.push_back("start");
    }
    void RecordTableBlock() override { log.push_back("table"); }
    // Only the id is noted, as decimal text, and the body is ignored. The tests can therefore pass
    // a null body and compare the order of ids.
    void RecordMessage(DWORD dwId, const BYTE*, DWORD) override { log.push_back(std::to_string(dwId)); }
    void RecordSnapshot(const BYTE*, DWORD) override { log.push_back("snapshot"); }
    // A saved recording returns a path and a dropped one an empty string. The fixed path lies in
    // the "replays" folder, the folder that the saved-file line links to.
    CString StopRecordAndSave(BOOL bSave) override
    {
        bRecording = FALSE;
        log.push_back(bSave ? "save" : "drop");
        return bSave ? CString("replays\\Vesk_1.zrrep") : CString();
    }
    uint32_t nMaxGap = REPLAY_PANEL_DEFAULT_MAX_GAP_MS;
    BOOL bRecording = FALSE;
    BOOL bMatch = FALSE;
    std::vector<std::string> log;
};

// Refers to the panel made last and does not own it. It is valid only as long as that panel lives,
// so read it while its bench exists.
FakePanel* g_lastPanel = nullptr;

CReplayPanelPort* MakeFakePanel(BOOL bMatch)
{
    g_lastPanel = new FakePanel();
    g_lastPanel->bMatch = bMatch;
    return g_lastPanel;
}

// Passes the snapshot request straight to the panel with no data, so that the moment of the
// snapshot shows up in the log.
class RecordingView : public TestView {
public:
    void RecordReplaySnapshot() override
    {
        if (m_pReplayPanel) m_pReplayPanel->RecordSnapshot(nullptr, 0);
    }
};

// The welcome of a seated tournament player tells the points still needed and the next grade from the server's
// words, whatever they hold.
TEST(PlatformTierTest, TheMatchWelcomeCountsFromExtremeWordsInSixtyFourBits)
{
    ViewBench b(1024, 768, [](TestApp& app) { app.bMatch = TRUE; });
    GameSessionData& data = b.App().Session().Data();
    // The first match player gets the client's own user id, which ties the extreme words below to
    // this client.
    data.matchPlayers[0].nUserId = b.App().GetUserId();
    SetMatchWord(data.matchPlayers[0], 24, INT_MAX);
    SetMatchWord(data.matchPlayers[0], 25, INT_MIN);
    data.matchStatus[MATCH_STATUS_POINTS_NEEDED] = INT_MAX;
    b.Root()->Match().ShowMatchWelcome();
    ASSERT_FALSE(b.App().lines.empty());
    const std::string& line = b.App().lines.back();
    // The expected numbers are 2147483647 - (-2147483648) = 4294967295 for the points and
    // 2147483647 + 1 = 2147483648 for the grade. Neither fits a signed 32-bit integer.
    EXPECT_NE(line.find("<c=16711680>4294967295"), std::string::npos) << line;
    EXPECT_NE(line.find("<z=bit_Duan,2147483648>"), std::string::npos) << line;
}

TEST(ReplayPanelTest, APanelIsMadeOnlyToRecordOrToPlayAndShownOnlyInReplayMode)
{
    // The factory is set before the bench is built, because the panel already exists when the
    // constructor returns. It is reset at the end so that later tests do not get fake panels.
    SetReplayPanelFactory(MakeFakePanel);
    struct Case {
        bool recording, replay, match;
        bool made, shown;
    };
    const Case cases[] = {{false, false, false, false, false}, {true, false, false, true, false},
                          {false, true, false, true, true},    {false, true, true, true, true},
                          {true, false, true, true, false}};
    for (const Case& c : cases) {
        // Cleared for each case so that a panel from an earlier case cannot pass for this one's.
        g_lastPanel = nullptr;
        ViewBench b(1024, 768, [&](TestApp& app) {
            app.bRecording = c.recording;
            app.bMatch = c.match;
            app.SetReplayMode(c.replay);
        });
        CReplayPanelPort* panel = b.Table()->GetReplayPanel();
        EXPECT_EQ(panel != nullptr, c.made);
        if (!panel) continue;
        ASSERT_EQ(panel, g_lastPanel);
        EXPECT_EQ(g_lastPanel->bMatch != 0, c.match);
        EXPECT_EQ(g_lastPanel->nMaxGap, REPLAY_PANEL_MAX_GAP_MS);
        EXPECT_EQ(g_lastPanel->GetDepth(), REPLAY_PANEL_DEPTH);
        EXPECT_EQ(g_lastPanel->GetLayer(), OBJECT_TOP_LAYER);
        EXPECT_EQ(g_lastPanel->IsVisible() != 0, c.shown);
    }
    SetReplayPanelFactory(nullptr);
}

TEST(ReplayPanelTest, ATournamentRecordingRunsFromTheMatchStartToTheResult)
{
    SetReplayPanelFactory(MakeFakePanel);
    ViewBench b(1024, 768, [](TestApp& app) {
        app.bRecording = TRUE;
        app.bMatch = TRUE;
    }, [] { return new RecordingView(); });
    CCardTableView* v = b.Table();
    FakePanel* panel = g_lastPanel;
    ASSERT_NE(panel, nullptr);
    // Nothing before the match start: a result saves nothing.
    v->RecordNotification(211040, nullptr, 0);
    v->RecordNotification(211080, nullptr, 0);
    EXPECT_TRUE(panel->log.empty());
    // 211150 starts the recording and is not logged itself, and 223100 is left out. 211080 is
    // logged, followed by the snapshot and the save. The last 229500 arrives after the save and
    // adds nothing, though the same id was logged while recording.
    for (DWORD id : {211150u, 211040u, 211160u, 223100u, 229500u, 211080u, 229500u})
        v->RecordNotification(id, nullptr, 0);
    EXPECT_EQ(panel->log, (std::vector<std::string>{"start", "table", "211040", "211160", "229500", "211080",
                                                     "snapshot", "save"}));
    SetReplayPanelFactory(nullptr);
}

TEST(ReplayPanelTest, ANormalRoomRecordingWritesItsLineWhenTheFileIsSaved)
{
    SetReplayPanelFactory(MakeFakePanel);
    ViewBench b(1024, 768, [](TestApp& app) { app.bRecording = TRUE; }, [] { return new RecordingView(); });
    CCardTableView* v = b.Table();
    // Compared with a tournament, 211150 starts nothing here and leaves no entry. 211160 comes
    // first and is not logged either, although a running tournament recording does log it.
    for (DWORD id : {211160u, 211040u, 221170u, 211150u, 211080u})
        v->RecordNotification(id, nullptr, 0);
    EXPECT_EQ(g_lastPanel->log,
              (std::vector<std::string>{"start", "table", "211040", "221170", "211080", "snapshot", "save"}));
    ASSERT_EQ(b.App().lines.size(), 1u);
    EXPECT_NE(b.App().lines[0].find("<url_text=replays,录像目录>"), std::string::npos) << b.App().lines[0];
    SetReplayPanelFactory(nullptr);
}

TEST(CardDataTest, GameDataGoesOutWithItsHeadAndAWaitedReplyComesBackAsANotificationOnce)
{
    ViewBench b(1024, 768);
    CCardTableView* v = b.Table();
    // Without a payload the body is the 20-byte head alone: five words, with the sub-code in word
    // 2. The last argument, 0 here and 1 below, decides whether the sender waits for a reply.
    EXPECT_EQ(v->SendCardGameData(CARD_SUB_PRESENCE, 0, nullptr, 0), 0u);
    const SentRequest* sent = b.Sender().Last(REQ_CARD_GAME_DATA);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->body.size(), 20u);
    EXPECT_EQ(sent->bWait, 0);
    const int32_t head[] = {7, 1000, static_cast<int32_t>(CARD_SUB_PRESENCE), 0, 0};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(WordOf(sent->body, i), head[i]) << i;

    Bytes reply;
    // The reply has the same head: the sub-code in word 2 and the payload length, 4 bytes, in word
    // 4. The payload, 3, follows in word 5.
    PutWord(reply, 2, static_cast<int32_t>(CARD_SUB_AUTO_PLAY_ON));
    PutWord(reply, 4, 4);
    PutWord(reply, 5, 3);
    b.Sender().answers[REQ_CARD_GAME_DATA].reply = reply;
    const int32_t chair = 0;
    EXPECT_EQ(v->SendCardGameData(CARD_SUB_AUTO_PLAY_ON, 4, &chair, 1), RC_SUCCESS);
    EXPECT_EQ(b.Sender().Last(REQ_CARD_GAME_DATA)->bWait, 1);
    ASSERT_EQ(b.App().handler.notified.size(), 1u);
    EXPECT_EQ(b.App().handler.notified[0].first, NTF_CARD_GAME_DATA);
    EXPECT_EQ(b.App().handler.notified[0].second, reply);
    // A failed send feeds nothing back and says so.
    b.Sender().answers[REQ_CARD_GAME_DATA].bOk = FALSE;
    // The waiting and the non-waiting send both return the failure code. The reply prepared
    // earlier is still set, so the unchanged count of one notification proves that it is not used
    // after a failure.
    EXPECT_EQ(v->SendCardGameData(CARD_SUB_AUTO_PLAY_ON, 4, &chair, 1), RC_GAME_REQUEST_FAILED);
    EXPECT_EQ(v->SendCardGameData(CARD_SUB_AUTO_PLAY_ON, 4, &chair, 0), RC_GAME_REQUEST_FAILED);
    EXPECT_EQ(b.App().handler.notified.size(), 1u);
}

bool FirstSearchKeepsTheLevelRank()
{
    // A bare view is used instead of a bench, so that nothing before the search makes a rules
    // object.
    CCardTableView view;
    CombinationEntry base, found;
    ClearCombinationEntry(&base);
    const int32_t hand[] = {12, 53};
    // The combination found is not looked at. The search is run for its side effect, and the
    // comparison below then tells which card callbacks are in place: card 12, the "A", must sort
    // above joker 53 at level 13.
    view.FindBeatingCombination(hand, 2, nullptr, 0, base, &found, COMBO_SINGLE, 1);
    return GetCardSortValue(12, 13, 0) > GetCardSortValue(53, 13, 0);
}

// The card callbacks are installed once per process, by the first rules object made: a hint searched before any
// other leaves this game's behind, so that an "A" at level 13 still ranks above the jokers.
TEST(SearchRulesTest, AFirstSearchLeavesThisGamesCardCallbacksInstalled)
{
    // In the "threadsafe" style the child process starts the test program afresh and runs only
    // this test. With the default style it could inherit callbacks installed by an earlier test,
    // and the check would prove nothing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FirstSearchKeepsTheLevelRank() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

class PickTest : public ::testing::Test {
protected:
    // Two "3"s, three "9"s, a single "5" and two jokers.
    PickTest() : b(1024, 768, [](TestApp& app) { SeatFour(app); })
    {
        // For the ids below 52, cards of equal rank are 13 apart: 1 and 14 are "3"s, and 7, 20 and
        // 33 are "9"s. Ids 52 and 53 are the jokers.
        DealHands(b.Table(), {1, 14, 7, 20, 33, 3, 52, 53}, 5);
    }
    std::vector<int32_t> Selected()
    {
        // GetSelectedCards fills the list and returns the count, which marks the end of the copied
        // range. The result is sorted, so tests compare which cards are selected and not the order
        // they were picked in.
        int32_t list[VIEW_CARD_LIST];
        std::fill(std::begin(list), std::end(list), -1);
        std::vector<int32_t> out(list, list + b.Table()->GetSelectedCards(list));
        std::sort(out.begin(), out.end());
        return out;
    }
    ViewBench b;
};

TEST_F(PickTest, PickButtonsSelectGroupsAndASecondPressClearsThem)
{
    b.Send(EVT_BTN_SORT2);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 14}));
    b.Send(EVT_BTN_SORT2);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(b.Table()->GetPickKind(), 0);
    // The pair is selected again first, to show that another pick button replaces the selection
    // instead of adding to it.
    b.Send(EVT_BTN_SORT2);
    b.Send(EVT_BTN_SORT3);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{7, 20, 33}));
    b.Send(EVT_BTN_SORT1);
    // The two jokers count as single cards here, next to the lone "5", and the pair button above
    // did not take them.
    EXPECT_EQ(Selected(), (std::vector<int32_t>{3, 52, 53}));
}

TEST_F(PickTest, SortTogglesWalkTheirModesAndTheSizeButtonShowsItsDirection)
{
    CCardTableView* v = b.Table();
    ImageRefState small, big, shown;
    v->FindResource(&small, "btn_SortSmall", 0);
    v->FindResource(&big, "btn_SortBig", 0);
    b.Send(EVT_BTN_SORT_TYPE);
    // The first press also keeps the mode it left, 1, as the previous mode. The size button then
    // goes from 5 to 1 and on to 4, showing the big picture at 1 and the small one at 4.
    EXPECT_EQ(v->GetSortMode(), 5);
    EXPECT_EQ(v->GetPrevSortMode(), 1);
    b.Send(EVT_BTN_SORT_BIG);
    EXPECT_EQ(v->GetSortMode(), 1);
    b.View()->SortBigButton()->GetPicture()->GetImageState(&shown);
    EXPECT_EQ(shown.imageId, big.imageId);
    b.Send(EVT_BTN_SORT_BIG);
    EXPECT_EQ(v->GetSortMode(), 4);
    b.View()->SortBigButton()->GetPicture()->GetImageState(&shown);
    EXPECT_EQ(shown.imageId, small.imageId);
    b.Send(EVT_BTN_SORT_ALT);
    EXPECT_EQ(v->GetSortMode(), 3);
    b.Send(EVT_BTN_SORT_ALT);
    EXPECT_EQ(v->GetSortMode(), 4);
    b.Send(EVT_BTN_SORT_TYPE);
    b.Send(EVT_BTN_SORT_TYPE);
    EXPECT_EQ(v->GetSortMode(), 6);
    // Seven sort presses were made in all, three of type, two of size and two of the alternate
    // button, and each plays the sound once.
    EXPECT_EQ(std::count(b.View()->sounds.begin(), b.View()->sounds.end(), "snd_sort"), 7);
}

TEST_F(PickTest, TheHintWalksTheBeatingCombinationsAndPassesWhenNoneBeats)
{
    CCardTableView* v = b.Table();
    // The status, the current chair 0 and the last chair 1 together make it this player's turn to
    // beat another chair's lead.
    b.App().SetStatus(0x101);
    b.App().SetCurrentChair(0);
    // A single "8" of spades leads on the table.
    VeskTableState* state = b.App().GetTableState();
    state->body.nLastChair = 1;
    CombinationEntry lead;
    ClearCombinationEntry(&lead);
    lead.nKind = COMBO_SINGLE;
    lead.nKindMask = COMBO_SINGLE;
    // The lead is card 45, and 45 - 39 = 6 puts it one rank below the "9" with id 7. The "3"s and
    // the "5" cannot beat it, which leaves the "9"s and the jokers.
    lead.nValue = static_cast<uint32_t>(GetCardSortValue(45, 13, 0));
    lead.nLength = 1;
    lead.nCards[0] = 45;
    std::memcpy(state->body.nAttackData, &lead, sizeof(lead));
    // Hints that keep groups whole come first (the two jokers, not one of the three 9s); then every beating card
    // from the lowest, and then the walk starts over.
    std::vector<std::vector<int32_t>> seen;
    for (int i = 0; i < 6; ++i) {
        b.Send(EVT_BTN_REMIND);
        seen.push_back(Selected());
    }
    // The first two hints are the jokers that keep the groups whole. The next three, 7, 52 and 53,
    // are the beating cards from the lowest, and the sixth is the start of a new walk.
    EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{52}, {53}, {7}, {52}, {53}, {52}}));
    // A table the hand cannot beat: the hint passes.
    lead.nValue = 1000;
    std::memcpy(state->body.nAttackData, &lead, sizeof(lead));
    // The jokers are taken out of the hand by changing their sprite state. With them gone and the
    // lead's value raised to 1000, no card left can answer it.
    for (int i = 0; i < 54; ++i)
        if (v->IsOwnHandSprite(v->GetSprite(i)) && v->GetSprite(i)->m_nCardId >= 52)
            v->GetSprite(i)->m_nState = SPRITE_STATE_COLLECTED;
    // Earlier calls are dropped, so a pass found below must come from this press.
    b.View()->calls.clear();
    b.Send(EVT_BTN_REMIND);
    EXPECT_NE(std::find(b.View()->calls.begin(), b.View()->calls.end(), "OnPassButton"), b.View()->calls.end());
    EXPECT_TRUE(Selected().empty());
}

} // namespace
