// The turn clock counting down at the chair whose turn it is, and the card layer's commands and turn notices, with
// a table of malformed bodies that change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "tests/game/view/ViewBench.h"

using namespace viewbench;

namespace {

// A card-game data record: {room, user, sub-code, 0, payload length} and the payload words.
Bytes CardData(DWORD dwSubCode, const std::vector<int32_t>& payload, int32_t nClaimed = -1)
{
    Bytes b;
    PutWord(b, 2, static_cast<int32_t>(dwSubCode));
    // A negative nClaimed stands for the real size, four bytes per payload word. A value from 0 up
    // replaces it, so a test can claim 400 bytes over a payload of 4.
    PutWord(b, 4, nClaimed >= 0 ? nClaimed : static_cast<int32_t>(4 * payload.size()));
    // The payload starts at word 5, byte 20, right after the five head words.
    for (size_t i = 0; i < payload.size(); ++i)
        PutWord(b, 5 + i, payload[i]);
    return b;
}

// Gives each test the same table: own chair 0 with user 1000, four taken chairs, status 0x101,
// turns of 20 seconds and a hand of eight dealt. The helpers below drive and read the clock only
// through the bench, so time passes only when a test steps it.
class ClockTest : public ::testing::Test {
protected:
    ClockTest()
        : b(1024, 768, [](TestApp& app) {
              app.SetOwn(0, 1000);
              SeatFour(app);
              app.SetStatus(0x101);
              app.SetTurnSeconds(20);
          })
    {
        b.Send(EVT_VIEW_ENTERED_210200);
        DealHands(b.Table(), {3, 16, 29, 42, 7, 20, 33, 46}, 8);
    }
    CNumberDisplay* Clock() { return b.Table()->GetClock(); }
    // Steps until the clock's next tick (its value or its count at zero changes); answers the ms that took.
    int NextTick()
    {
        // Both numbers are watched because the value stays at 0 once it gets there, and from then
        // on only the overdue count shows that a tick came. The limit of 1500 ms ends the loop
        // when the clock stands still; the answer is then 1500 instead of a hang.
        const int value = Clock()->GetValue(), overdue = b.Table()->GetClockOverdue();
        int ms = 0;
        while (ms < 1500 && Clock()->GetValue() == value && b.Table()->GetClockOverdue() == overdue) {
            b.Step(10);
            ms += 10;
        }
        return ms;
    }
    size_t Overruns()
    {
        // Goes through all requests still in the sender's list, so the answer is a running total
        // and not the number since the last call.
        size_t n = 0;
        for (const SentRequest& r : b.App().sender.sent)
            n += r.dwId == REQ_CARD_GAME_DATA && WordOf(r.body, 2) == static_cast<int32_t>(CARD_SUB_CLOCK_AT_ZERO);
        return n;
    }
    size_t Count(const std::string& call)
    {
        // The whole recorded text must match. A call recorded with its arguments, such as "SetTurn
        // 1 20", is not found by its name alone.
        return static_cast<size_t>(std::count(b.View()->calls.begin(), b.View()->calls.end(), call));
    }
    ViewBench b;
};

TEST_F(ClockTest, TheClockCountsDownOnceASecondAtTheBoardOfTheChairToPlay)
{
    TestView* v = b.View();
    v->StartClock();
    v->SetTurn(2, 5);
    EXPECT_TRUE(Clock()->IsVisible());
    EXPECT_EQ(Clock()->GetValue(), 5);
    const CardPoint at = v->Board(2)->GetClockPoint(1);
    EXPECT_EQ(Clock()->GetX(), at.x);
    EXPECT_EQ(Clock()->GetY(), at.y);
    EXPECT_EQ(b.App().holder.GetStateWord14(), 2);
    EXPECT_EQ(b.App().GetTableState()->seats[2].nSecondsLeft, 5);
    EXPECT_EQ(v->Board(2)->IsActive(), 1);
    EXPECT_EQ(v->Board(1)->IsActive(), 0);
    // The second 0 is a tick that leaves the value alone and raises only the overdue count, so the
    // clock goes on ticking after the time is up.
    for (int expected : {4, 3, 2, 1, 0, 0}) {
        const int ms = NextTick();
        // The engine moves in steps of 10 ms, so a tick can be measured one step early; hence 990
        // and not 1000.
        EXPECT_GE(ms, 990);
        EXPECT_LE(ms, 1100);
        EXPECT_EQ(Clock()->GetValue(), expected);
    }
    // Starting it again does not add a second tick.
    v->StartClock();
    v->SetTurn(1, 10);
    for (int expected : {9, 8}) {
        // Two ticks running side by side would bring a change before the second is over, so the
        // lower bound is the one that matters here.
        EXPECT_GE(NextTick(), 990);
        EXPECT_EQ(Clock()->GetValue(), expected);
    }
}

TEST_F(ClockTest, AtZeroTheTurnIsPlayedOnceAndTheOverrunReportedAtTheThirdTickAndEveryTenthAfter)
{
    TestView* v = b.View();
    v->StartClock();
    // With one second on the clock, the first tick already brings it to 0 and the loop below
    // counts nothing but ticks spent there.
    v->SetTurn(1, 1);
    NextTick(); // 1 -> 0
    // Cleared after the clock has reached 0, so the single AutoPlayStep expected below must come
    // from one of the ticks at 0.
    v->calls.clear();
    std::vector<size_t> overruns;
    for (int tick = 1; tick <= 24; ++tick) {
        NextTick();
        // The entry at index i is the total after tick i + 1: index 2 is the third tick, index 12
        // the 13th and index 22 the 23rd.
        overruns.push_back(Overruns());
    }
    EXPECT_EQ(Count("AutoPlayStep"), 1u);
    EXPECT_EQ(overruns[1], 0u);
    EXPECT_EQ(overruns[2], 1u);   // the third tick at 0
    EXPECT_EQ(overruns[11], 1u);
    EXPECT_EQ(overruns[12], 2u);  // the 13th
    EXPECT_EQ(overruns[22], 3u);  // the 23rd
    // Sent without a payload and without waiting.
    EXPECT_EQ(b.Sender().Last(REQ_CARD_GAME_DATA)->body.size(), CARD_DATA_HEAD_SIZE);
    EXPECT_EQ(b.Sender().Last(REQ_CARD_GAME_DATA)->bWait, 0);
}

TEST_F(ClockTest, StoppingHidesTheClockAndEndsAutoPlayEvenWithoutAClock)
{
    TestView* v = b.View();
    v->SetAutoPlay(1);
    // The clock was never started in this test, yet stopping must still switch auto-play off.
    v->StopClock();
    EXPECT_FALSE(Clock()->IsVisible());
    EXPECT_EQ(v->IsAutoPlay(), 0);
    v->StartClock();
    v->SetTurn(0, 3);
    b.Send(EVT_VIEW_MATCH_RESULT_SHOWING);
    const int shown = Clock()->GetValue();
    // Three seconds would take a running clock from 3 to 0. An unchanged value shows that the
    // clock has stopped and is not merely hidden.
    b.Step(3000);
    EXPECT_EQ(Clock()->GetValue(), shown);
    EXPECT_FALSE(Clock()->IsVisible());
}

TEST_F(ClockTest, TheTurnNoticesGiveTheTurnToTheChairThatPlaysNext)
{
    TestView* v = b.View();
    struct Case {
        int32_t chair;
        const char* call;
    };
    // The notice names the chair that has just played, and the turn goes to the chair one lower,
    // wrapping below 0: 2 gives 1, and 0 gives 3. The 20 is the turn length set by the fixture.
    for (const Case& c : {Case{2, "SetTurn 1 20"}, Case{0, "SetTurn 3 20"}}) {
        v->calls.clear();
        Bytes body;
        PutWord(body, 1, c.chair);
        b.Notify(NTF_CARD_NOTICE_221165, body);
        EXPECT_EQ(v->calls, std::vector<std::string>{c.call});
    }
    v->calls.clear();
    // A restarted turn stays with the current chair, unlike the notice above, which passes it on.
    // The comparison also fixes the order: the turn is set first, then the controls are updated.
    b.App().SetCurrentChair(2);
    v->OnTurnRestarted();
    EXPECT_EQ(v->calls, (std::vector<std::string>{"SetTurn 2 20", "UpdateTurnControls"}));
}

TEST_F(ClockTest, ThePassMarkShowsOnlyForThePassKind)
{
    TestView* v = b.View();
    v->ShowPassMark(1, 0x1, 0);
    // The status image does not exist until a pass mark is first shown, so any other kind must
    // leave the pointer null.
    EXPECT_EQ(v->Board(1)->GetStatusImage(), nullptr);
    v->ShowPassMark(1, PASS_MARK_KIND, 0);
    ASSERT_NE(v->Board(1)->GetStatusImage(), nullptr);
    EXPECT_TRUE(v->Board(1)->GetStatusImage()->IsVisible());
    // There is no board for chair 9. Nothing is checked afterwards; the call only has to return
    // without reaching for one.
    v->ShowPassMark(9, PASS_MARK_KIND, 0);
}

TEST_F(ClockTest, AfterATournamentGameTheTableIsResetOnlyWhenNoGameIsPlayed)
{
    TestView* v = b.View();
    b.Send(EVT_VIEW_GAME_END_WAIT);
    EXPECT_EQ(v->CountSprites(0, SPRITE_STATE_HAND), 8) << "a game is played: nothing changes";
    b.App().SetStatus(0);
    b.Send(EVT_VIEW_GAME_END_WAIT);
    EXPECT_EQ(v->CountSprites(-1, SPRITE_STATE_HAND), 0);
    EXPECT_EQ(b.Sender().Count(REQ_PLATFORM_201221), 0u) << "a normal room sends nothing";
}

class CommandsTest : public ClockTest {};

TEST_F(CommandsTest, APlayerBackIsAnnouncedOnlyWhenItsBoardShowsOffline)
{
    TestView* v = b.View();
    v->StartClock();
    v->SetTurn(2, 14);
    // Three ticks take 14 down to 11, which tells a clock left running apart from one set back to
    // its start.
    for (int i = 0; i < 3; ++i)
        NextTick();
    EXPECT_EQ(Clock()->GetValue(), 11);
    // No offline mark: no line, the clock as it was.
    const Bytes back2 = CardData(CARD_SUB_PLAYER_BACK, {2});
    b.Notify(NTF_CARD_GAME_DATA, back2);
    EXPECT_TRUE(b.App().lines.empty());
    // The chair to play comes back: the clock shows its running seconds; another chair's return only shows it.
    b.App().GetTableState()->seats[2].nSecondsLeft = 9;
    v->Board(2)->ShowOffline(1);
    v->Board(3)->ShowOffline(1);
    // Hidden by hand, so that the visible clock below can only come from the notification.
    Clock()->Hide();
    b.Notify(NTF_CARD_GAME_DATA, back2);
    ASSERT_EQ(b.App().lines.size(), 1u);
    EXPECT_NE(b.App().lines[0].find("重新回到了游戏"), std::string::npos);
    EXPECT_NE(b.App().lines[0].find("<c=16150832>"), std::string::npos); // 0xF67130
    EXPECT_EQ(v->Board(2)->IsOffline(), 0);
    EXPECT_TRUE(Clock()->IsVisible());
    EXPECT_EQ(Clock()->GetValue(), 9);
    const Bytes back3 = CardData(CARD_SUB_PLAYER_BACK, {3});
    // Chair 3 is not the one to play: its return adds a second line but must not load its own
    // seconds into the clock.
    b.Notify(NTF_CARD_GAME_DATA, back3);
    EXPECT_EQ(b.App().lines.size(), 2u);
    EXPECT_EQ(Clock()->GetValue(), 9);
}

TEST_F(CommandsTest, AutoPlayMarksFollowTheServerAndOnlyTheOwnChairSwitchesTheView)
{
    TestView* v = b.View();
    const Bytes on1 = CardData(CARD_SUB_AUTO_PLAY_ON, {1});
    // For another chair only the mark on its board changes; the view's own auto-play stays off and
    // no line is written.
    b.Notify(NTF_CARD_GAME_DATA, on1);
    EXPECT_EQ(v->IsAutoPlay(), 0);
    EXPECT_TRUE(v->Board(1)->GetStatusAnim()->IsVisible());
    EXPECT_TRUE(b.App().lines.empty());
    const Bytes on0 = CardData(CARD_SUB_AUTO_PLAY_ON, {0});
    b.Notify(NTF_CARD_GAME_DATA, on0);
    EXPECT_EQ(v->IsAutoPlay(), 1);
    ASSERT_EQ(b.App().lines.size(), 1u);
    EXPECT_NE(b.App().lines[0].find("游戏托管已启动"), std::string::npos);
    const Bytes off0 = CardData(CARD_SUB_AUTO_PLAY_OFF, {0});
    b.Notify(NTF_CARD_GAME_DATA, off0);
    EXPECT_EQ(v->IsAutoPlay(), 0);
    EXPECT_FALSE(v->Board(0)->GetStatusAnim()->IsVisible());
    // Switching it on again within five seconds is refused with the seconds still to wait.
    b.Sender().sent.clear();
    b.Step(1000);
    // The qualified name calls the base class's function directly, without virtual dispatch, so an
    // override in TestView would not be run.
    v->CCardTableView::ToggleAutoPlay();
    EXPECT_EQ(b.Sender().sent.size(), 0u);
    // The lines so far are switched on, switched off and this refusal.
    ASSERT_EQ(b.App().lines.size(), 3u);
    EXPECT_NE(b.App().lines[2].find("您还需要5秒"), std::string::npos) << b.App().lines[2];
    // Together with the 1000 ms above this makes 5500 ms, past the five seconds, so the same call
    // now sends its request.
    b.Step(4500);
    v->CCardTableView::ToggleAutoPlay();
    ASSERT_EQ(b.Sender().Count(REQ_CARD_GAME_DATA), 1u);
    const Bytes& sent = b.Sender().Last(REQ_CARD_GAME_DATA)->body;
    EXPECT_EQ(sent.size(), CARD_DATA_HEAD_SIZE + 4);
    EXPECT_EQ(WordOf(sent, 0), 7);    // room
    EXPECT_EQ(WordOf(sent, 1), 1000); // user
    EXPECT_EQ(WordOf(sent, 2), static_cast<int32_t>(CARD_SUB_AUTO_PLAY_ON));
    EXPECT_EQ(WordOf(sent, 4), 4);
    EXPECT_EQ(WordOf(sent, 5), 0); // the own chair
}

TEST_F(CommandsTest, AChairsCardsAreShownFaceUpAndOtherSubCodesChangeNothing)
{
    TestView* v = b.View();
    // The record is a leading word, the chair, the count of cards and then the card ids: here
    // chair 2 with eight cards.
    std::vector<int32_t> record = {0, 2, 8};
    for (int32_t id : {10, 11, 12, 24, 25, 37, 50, 51})
        record.push_back(id);
    Bytes payload;
    for (size_t i = 0; i < record.size(); ++i)
        PutWord(payload, i, record[i]);
    Bytes body = CardData(CARD_SUB_CHAIR_CARDS, record);
    b.Notify(NTF_CARD_GAME_DATA, body);
    int shown = 0;
    for (int i = 0; i < 54; ++i) {
        const CCardSpriteBase* p = v->GetSprite(i);
        // A sprite counts only when owner, state, known face and card id all fit, so a card turned
        // up for the wrong chair would be missed from the eight.
        if (p->m_nOwnerChair == 2 && p->m_nState == SPRITE_STATE_HAND && p->m_bFaceKnown && p->m_nCardId >= 0) ++shown;
    }
    EXPECT_EQ(shown, 8);
    // Codes that reach no handler, or a handler that does nothing with them.
    for (DWORD sub : {19840323u, 19840325u, 19840326u, 19840327u, 19840328u, 19840331u, 19840332u, 19840333u,
                      19840334u, 19840335u, 19840336u, 19840338u}) {
        const Bytes other = CardData(sub, {1});
        b.Notify(NTF_CARD_GAME_DATA, other);
    }
    EXPECT_TRUE(b.App().lines.empty());
    EXPECT_TRUE(b.Sender().sent.empty());
    EXPECT_EQ(v->IsAutoPlay(), 0);
}

// What the table shows, to see that a bad body left it as it was.
std::string TableSnapshot(CCardTableView* v, TestApp& app)
{
    // Only what goes into this string is compared, so any state a bad body must not touch has to
    // be added here. A sprite gives state:owner:card:index, with "f" for a known face; a board
    // adds "o" when offline and "a" when active.
    std::string s;
    for (int i = 0; i < 54; ++i) {
        const CCardSpriteBase* p = v->GetSprite(i);
        s += std::to_string(p->m_nState) + ":" + std::to_string(p->m_nOwnerChair) + ":" + std::to_string(p->m_nCardId) +
             ":" + std::to_string(p->m_nIndex) + (p->m_bFaceKnown ? "f" : "") + ",";
    }
    for (int seat = 0; seat < 4; ++seat) {
        CCardPlayerBoard* b = v->BoardAtSeat(seat);
        s += std::to_string(b->GetChair()) + (b->IsOffline() ? "o" : "") + (b->IsActive() ? "a" : "") + ";";
    }
    // The sizes of the two lists catch a body that leaves the table alone but still writes a line
    // or sends a request.
    s += std::to_string(v->IsAutoPlay()) + "/" + std::to_string(app.holder.GetStateWord14()) + "/" +
         std::to_string(v->GetClock()->GetValue()) + "/" + std::to_string(app.lines.size()) + "/" +
         std::to_string(app.sender.sent.size());
    return s;
}

TEST_F(CommandsTest, MalformedBodiesAreDroppedAndTheTableStaysAsItWas)
{
    TestView* v = b.View();
    v->StartClock();
    v->SetTurn(1, 12);
    // Taken once, before the loop. A case that changes the table therefore makes the later ones
    // fail as well; the first failure is the one to look at.
    const std::string before = TableSnapshot(v, b.App());
    // The count is given apart from the number of card words, so the two can disagree:
    // chairCards(2, 8, 4, 5) announces eight cards and holds four.
    auto chairCards = [](int32_t chair, int32_t count, size_t words, int32_t card) {
        std::vector<int32_t> r = {0, chair, count};
        for (size_t i = 0; i < words; ++i)
            r.push_back(card);
        return r;
    };
    struct Case {
        const char* what;
        std::function<void()> feed;
    };
    // The length is passed apart from the body, so a complete record can be handed over as if only
    // its first 19 bytes had come.
    auto data = [&](const Bytes& body, DWORD length) { b.Notify(NTF_CARD_GAME_DATA, body, length); };
    const Bytes good = CardData(CARD_SUB_AUTO_PLAY_ON, {1});
    // The lengths are the 20 bytes of the head plus the payload: one word gives 24, and a chair
    // record of three words and eight cards gives 20 + 44 = 64. Such a body is long enough, so a
    // wrong chair, count or card has to be caught by its value. Card 54 is the first id past a
    // deck numbered 0 to 53.
    const Case cases[] = {
        {"a head shorter than 20 bytes", [&] { data(good, 19); }},
        {"a payload claimed beyond the body", [&] { data(CardData(CARD_SUB_AUTO_PLAY_ON, {1}, 400), 24); }},
        {"a payload length that wraps", [&] { data(CardData(CARD_SUB_AUTO_PLAY_ON, {1}, -8), 24); }},
        {"a player back without its chair", [&] { data(CardData(CARD_SUB_PLAYER_BACK, {}), 20); }},
        {"auto-play for chair 7", [&] { data(CardData(CARD_SUB_AUTO_PLAY_ON, {7}), 24); }},
        {"auto-play for chair -1", [&] { data(CardData(CARD_SUB_AUTO_PLAY_OFF, {-1}), 24); }},
        {"a player back at chair 4", [&] { data(CardData(CARD_SUB_PLAYER_BACK, {4}), 24); }},
        {"chair cards of 200", [&] { data(CardData(CARD_SUB_CHAIR_CARDS, chairCards(2, 200, 8, 5)), 64); }},
        {"chair cards of -5", [&] { data(CardData(CARD_SUB_CHAIR_CARDS, chairCards(2, -5, 8, 5)), 64); }},
        {"chair cards beyond the payload", [&] { data(CardData(CARD_SUB_CHAIR_CARDS, chairCards(2, 8, 4, 5)), 48); }},
        {"chair cards for chair 9", [&] { data(CardData(CARD_SUB_CHAIR_CARDS, chairCards(9, 8, 8, 5)), 64); }},
        {"chair cards with card 54", [&] { data(CardData(CARD_SUB_CHAIR_CARDS, chairCards(2, 8, 8, 54)), 64); }},
        {"chair cards with card -7", [&] { data(CardData(CARD_SUB_CHAIR_CARDS, chairCards(2, 8, 8, -7)), 64); }},
        {"a turn notice of 4 bytes", [&] { b.Notify(NTF_CARD_NOTICE_221165, Bytes(4, 0)); }},
        {"a turn notice for chair 6", [&] { Bytes t; PutWord(t, 1, 6); b.Notify(NTF_CARD_NOTICE_221165, t); }},
        {"a null body", [&] { b.Notify(NTF_CARD_GAME_DATA, {}); b.Notify(NTF_CARD_HAND_SHOWN, {}); }},
        {"a look-on request of 31 bytes", [&] { b.Notify(MSG_LOOK_ON_REQUEST, Bytes(31, 0)); }},
        {"a look-on answer of 39 bytes", [&] { b.Notify(NTF_LOOK_ON_REPLY, Bytes(39, 0)); }},
    };
    for (const Case& c : cases) {
        c.feed();
        EXPECT_EQ(TableSnapshot(v, b.App()), before) << c.what;
    }
}

} // namespace
