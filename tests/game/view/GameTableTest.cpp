// Whole games of the stand-in server on the game's table view: the player starts with the mouse, the flip and the
// deal run, the first own turn is played by clicks, then auto-play finishes the game to the result box, and continue
// starts the next; and the client's own time-outs play a game through.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "game/rules/CardModel.h"
#include "game/rules/PlayLegality.h"
#include "game/view/LotteryBoard.h"
#include "net/protocol/LotteryRecords.h"
#include "tests/game/view/GameFeed.h"

using namespace viewbench;

namespace {

// The player at chair 1 of the server's table, the computer players at the others.
class GameTableTest : public ::testing::Test {
protected:
    virtual StandInOptions Options() const { return {}; }
    virtual bool SoundOutput() const { return true; }
    void SetUp() override
    {
        bench.reset(gamefeed::MakeBench(1, 5150, false, SoundOutput()));
        v = gamefeed::ViewOf(*bench);
        ASSERT_NE(v, nullptr);
        table = std::make_unique<gamefeed::GameTable>(*bench, Options());
        std::string why;
        ASSERT_TRUE(table->Start(&why)) << why;
        bench->Send(EVT_VIEW_ENTERED_210200);
        ASSERT_TRUE(table->PumpUntil([&] {
            for (int seat = 0; seat < 4; ++seat)
                if (!v->BoardAtSeat(seat) || v->BoardAtSeat(seat)->GetChair() < 0) return false;
            return true;
        })) << "the computer players sit down";
    }
    // The start without the button, to the first turn (or only to the game's start).
    void StartGame(bool bToPlay)
    {
        bench->Send(EVT_VIEW_START);
        ASSERT_TRUE(table->PumpUntil([&] { return table->Count(NTF_GAME_START) > 0 && !(bToPlay && v->IsStartingGame()); }))
            << "the game starts";
    }

    std::unique_ptr<ViewBench> bench;
    std::unique_ptr<gamefeed::GameTable> table;
    CGameTableView* v = nullptr;
};

void ClickOn(ViewBench& b, CEngineObject* p)
{
    ASSERT_NE(p, nullptr);
    b.Click(static_cast<int>(p->GetX()), static_cast<int>(p->GetY()));
}

// The own hand card the rules let the player lay now, or null.
CCardSprite* LegalOwnCard(CGameTableView* v, ViewBench& b)
{
    const VeskTableBody& body = b.App().GetTableState()->body;
    for (int i = 0; i < GAME_CARDS; ++i) {
        CCardSprite* p = v->Sprite(i);
        if (!p || !v->IsOwnHandSprite(p) || p->m_nCardId < 0) continue;
        const int32_t card = p->m_nCardId;
        const int ok = body.nLastChair < 0 ? IsSingleCard(&card, 1)
                                           : CanBeatCard(body.nTableCards, GAME_CARDS, &card, 1, body.nThrowIn,
                                                         GetCardSuit(v->GetBottomCard(), 0));
        if (ok) return p;
    }
    return nullptr;
}

// What the table shows, for a failure's message.
std::string Describe(CGameTableView* v, ViewBench& b, gamefeed::GameTable& t)
{
    std::string s = "current " + std::to_string(b.App().GetGameDataHolder()->GetStateWord14()) + " own " +
                    std::to_string(v->GetOwnChair()) + " auto " + std::to_string(v->IsAutoPlay()) + " clock " +
                    std::to_string(v->GetClock()->GetValue()) + (v->GetClock()->IsVisible() ? " shown" : " hidden") +
                    " pending " + std::to_string(v->PendingNotifications()) + " buttons";
    CButtonObject* buttons[] = {v->GetThrowButton(), v->GetPassButton(), v->GetDefendButton(), v->GetCollectButton(),
                                v->GetGiveButton(), v->GetGiveUpButton(), v->GetPassCardsButton(), v->GetSwapButton()};
    for (CButtonObject* p : buttons) s += p && p->IsVisible() ? (p->IsInputEnabled() ? " on" : " off") : " -";
    s += " hands";
    for (int c = 0; c < 4; ++c) s += " " + std::to_string(v->CountHandCards(c));
    s += " last ids";
    for (size_t i = t.ids.size() > 12 ? t.ids.size() - 12 : 0; i < t.ids.size(); ++i) s += " " + std::to_string(t.ids[i]);
    return s;
}

int InState(CGameTableView* v, int nState)
{
    int n = 0;
    for (int i = 0; i < GAME_CARDS; ++i)
        n += v->Sprite(i)->m_nState == nState;
    return n;
}

TEST_F(GameTableTest, AWholeGameAgainstTheServerFromStartToContinue)
{
    ViewBench& b = *bench;
    gamefeed::GameTable& t = *table;

    // Start by the button: it goes, the server starts the game, the bottom card rises and turns.
    ASSERT_TRUE(v->GetStartButton()->IsVisible());
    ClickOn(b, v->GetStartButton());
    EXPECT_FALSE(v->GetStartButton()->IsVisible());
    ASSERT_TRUE(t.PumpUntil([&] { return t.Count(NTF_GAME_START) > 0; }, 20000, 5)) << "the game starts";
    EXPECT_TRUE(v->IsStartingGame());
    ASSERT_GE(v->GetBottomSprite(), 0);
    ASSERT_GE(v->GetBottomCard(), 0);
    EXPECT_EQ(v->Sprite(v->GetBottomSprite())->m_nCardId, v->GetBottomCard());
    EXPECT_EQ(InState(v, SPRITE_STATE_DECK), GAME_CARDS) << "every card in the deck before the deal";

    // The deal: cards fly to four hands, the flipped card's line is written, the first turn begins.
    ASSERT_TRUE(t.PumpUntil([&] { return v->IsDealing() != 0; })) << "the deal begins after the flip";
    ASSERT_TRUE(t.PumpUntil([&] { return !v->IsDealing() && !v->IsStartingGame(); })) << "play begins";
    for (int chair = 0; chair < 4; ++chair) EXPECT_GE(v->CountHandCards(chair), 1) << chair;
    {
        b.Step(500);
        GdiSurface screen;
        ASSERT_TRUE(b.Presented(&screen));
        SavePng(screen, std::string(VESK_ARTIFACT_DIR) + "/game-first-turn.png");
    }
    bool bFlipLine = false;
    for (const std::string& line : b.App().lines) bFlipLine = bFlipLine || line.find("先手出牌") != std::string::npos;
    EXPECT_TRUE(bFlipLine);
    EXPECT_NE(v->GetClockTickEvent(), 0u) << "the turn clock ticks";
    EXPECT_EQ(t.fault, "");
    const VeskTableState& ts = *b.App().GetTableState();
    EXPECT_TRUE(ts.body.nAttacker >= 0 && ts.body.nAttacker < 4);
    EXPECT_TRUE(ts.body.nDefender >= 0 && ts.body.nDefender < 4 && ts.body.nDefender != ts.body.nAttacker);

    // The first own turn that asks for a card, played by a click on the card and one on the button.
    auto ownTurn = [&] {
        return (v->GetThrowButton()->IsVisible() || v->GetDefendButton()->IsVisible()) && LegalOwnCard(v, b);
    };
    ASSERT_TRUE(t.PumpUntil([&] { return ownTurn() || !b.App().IsPlaying(); }, 60000)) << "an own turn comes";
    if (ownTurn()) {
        CCardSprite* card = LegalOwnCard(v, b);
        const int nCard = card->m_nCardId;
        CButtonObject* button = v->GetThrowButton()->IsVisible() ? v->GetThrowButton() : v->GetDefendButton();
        EXPECT_FALSE(button->IsInputEnabled()) << "nothing selected yet";
        b.Click(static_cast<int>(card->GetPicture()->GetLeft()) + 5, static_cast<int>(card->GetPicture()->GetTop()) + 12);
        EXPECT_TRUE(card->m_bRaised);
        EXPECT_TRUE(button->IsInputEnabled()) << "a legal card makes the button pressable";
        ClickOn(b, button);
        EXPECT_FALSE(button->IsVisible());
        ASSERT_TRUE(t.PumpUntil([&] {
            CCardSprite* p = v->FindSpriteByCardId(nCard);
            return p && (p->m_nState == SPRITE_STATE_ASIDE || p->m_nState == SPRITE_STATE_ON_TABLE ||
                         p->m_nState == SPRITE_STATE_GONE);
        })) << "the laid card leaves the hand for the table";
    }

    // Auto-play by its button plays the rest; the server's chairs play theirs.
    ClickOn(b, v->GetAutoPlayButton());
    EXPECT_TRUE(v->IsAutoPlay());
    size_t nLaid = 0, nTurns = 0;
    t.onNotify = [&](DWORD id) {
        nLaid += id == NTF_CARD_TO_TABLE;
        nTurns += id == NTF_TURN_STATE;
    };
    ASSERT_TRUE(t.PumpUntil([&] { return v->GetResultBox() && v->GetResultBox()->IsVisible(); }, 60000))
        << "the game ends with the result box; " << Describe(v, b, t);
    {
        GdiSurface screen;
        ASSERT_TRUE(b.Presented(&screen));
        SavePng(screen, std::string(VESK_ARTIFACT_DIR) + "/game-result.png");
    }
    EXPECT_EQ(t.fault, "");
    EXPECT_GT(nLaid, 0u);
    EXPECT_GT(nTurns, 0u);
    EXPECT_FALSE(b.App().IsPlaying());
    EXPECT_FALSE(v->GetClock()->IsVisible());
    bool bEnd = false;
    int nResultLines = 0;
    for (const std::string& line : b.App().lines) {
        bEnd = bEnd || line.find("===本局结束===") != std::string::npos;
        nResultLines += line.find("分\r\n") != std::string::npos && line.find("[") != std::string::npos;
    }
    EXPECT_TRUE(bEnd);
    EXPECT_EQ(nResultLines, 4) << "one result line per chair";
    EXPECT_EQ(v->PendingNotifications(), 0u);
    EXPECT_EQ(builtassets::DescribeMisses(b.Resources()), "") << "every picture and sound asked for is built";
    // The boards show the score the game left, as the player list does.
    for (int c = 0; c < 4; ++c) {
        auto* pBoard = dynamic_cast<CPlayerBoard*>(v->BoardAtChair(c));
        ASSERT_NE(pBoard, nullptr);
        CString strScore;
        strScore.Format("积分 %d", b.App().Session().ChairSlot(c)->nScore);
        EXPECT_EQ(std::string(pBoard->GetShownLine()), std::string(strScore)) << "chair " << c;
    }

    // Continue: the box goes, the table is cleared and the start goes out; the next game starts.
    const size_t nStarts = t.Count(NTF_GAME_START);
    b.Send(EVT_BTN_RESULT_CONTINUE);
    EXPECT_FALSE(v->GetResultBox()->IsVisible());
    EXPECT_EQ(InState(v, SPRITE_STATE_DECK), GAME_CARDS);
    ASSERT_TRUE(t.PumpUntil([&] { return t.Count(NTF_GAME_START) > nStarts; })) << "the next game starts";
    EXPECT_EQ(b.App().GetTableState()->header.nRoundCount, 2);
}

// Asking to leave a running game: the computer players agree at once, and then the player leaves the table as it
// asked to, told so in the chat, instead of staying seated and played for. No line doubles the word 玩家 before
// a name the server gave.
TEST_F(GameTableTest, ThePlayerLeavesOnceEveryOtherPlayerAgrees)
{
    ViewBench& b = *bench;
    gamefeed::GameTable& t = *table;
    ASSERT_NO_FATAL_FAILURE(StartGame(true));
    auto* pReason = new char[16];
    std::strcpy(pReason, "有事先走");
    const EventRecord asked = MakeEventRecord(b.Root()->GetId(), EVT_ROOT_EXIT_REASON, ToEventParam(pReason));
    b.Root()->OnEvent(&asked);
    auto left = [&] {
        for (const EventRecord& e : b.Root()->events)
            if (e.code == EVT_ROOT_LEAVE) return true;
        return false;
    };
    ASSERT_TRUE(t.PumpUntil(left, 10000)) << "the player leaves once all have agreed";
    bool bTold = false, bDoubled = false;
    for (const std::string& line : b.App().lines) {
        bTold = bTold || line.find("其他玩家都已同意您退出") != std::string::npos;
        std::string text; // as the chat shows it, without its markup
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '<') {
                const size_t end = line.find('>', i);
                if (end != std::string::npos) {
                    i = end;
                    continue;
                }
            }
            text += line[i];
        }
        bDoubled = bDoubled || text.find("玩家玩家") != std::string::npos;
    }
    EXPECT_TRUE(bTold) << "the chat says why the player leaves";
    EXPECT_FALSE(bDoubled);
}

TEST_F(GameTableTest, TheClientsOwnTimeOutsPlayAWholeGame)
{
    ViewBench& b = *bench;
    gamefeed::GameTable& t = *table;
    ASSERT_NO_FATAL_FAILURE(StartGame(false));
    // Nobody touches the table: the second time-out switches auto-play on, which plays the game out.
    ASSERT_TRUE(t.PumpUntil([&] { return v->IsAutoPlay() != 0 || !b.App().IsPlaying(); }, 120000, 200))
        << "the time-outs switch auto-play on";
    ASSERT_TRUE(t.PumpUntil([&] { return v->GetResultBox() && v->GetResultBox()->IsVisible(); }, 240000, 100))
        << "the game ends; " << Describe(v, b, t);
    EXPECT_EQ(t.fault, "");
    EXPECT_GE(v->GetTimeoutCount(), 2);
}

// A machine without a sound device: the first game says so in the chat, once; the next game says nothing more.
class SilentTableTest : public GameTableTest {
protected:
    bool SoundOutput() const override { return false; }
};

TEST_F(SilentTableTest, TheFirstGameSaysThereIsNoSound)
{
    ASSERT_NO_FATAL_FAILURE(StartGame(false));
    auto told = [&] {
        return std::count_if(bench->App().lines.begin(), bench->App().lines.end(),
                             [](const std::string& l) { return l.find("没有找到声音设备") != std::string::npos; });
    };
    EXPECT_EQ(told(), 1);
    v->OnGameStart();
    EXPECT_EQ(told(), 1) << "said once";
}

// The lottery at a table of the stand-in server whose draws give 2000 silver: the third game of the day opens
// a draw, which the player opens over the result box and spins; the prize is told in the chat, the board lies over
// the result box and its buttons, and 继续游戏 closes it for the next game.
class LotteryTableTest : public GameTableTest {
protected:
    StandInOptions Options() const override
    {
        StandInOptions o;
        o.bLottery = true;
        o.nLotteryPrize = static_cast<int>(PRIZE_SILVER_2000);
        return o;
    }
};

struct Box {
    double left, top, right, bottom;
};
Box BoxOf(CEngineObject* p) { return {p->GetLeft(), p->GetTop(), p->GetRight(), p->GetBottom()}; }
bool Overlap(const Box& a, const Box& b) { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; }

TEST_F(LotteryTableTest, TheDrawAfterTheThirdGameIsToldAndGivesWayToTheNextGame)
{
    ViewBench& b = *bench;
    gamefeed::GameTable& t = *table;
    table->Server().AddLotteryGames(5150, 2);
    ASSERT_NO_FATAL_FAILURE(StartGame(true));
    ClickOn(b, v->GetAutoPlayButton());
    ASSERT_TRUE(t.PumpUntil([&] { return v->GetResultBox() && v->GetResultBox()->IsVisible(); }, 60000));
    CLotteryBoard& lottery = v->Boards().Lottery();
    ASSERT_TRUE(t.PumpUntil([&] { return lottery.GetEntryButton()->IsVisible() && lottery.GetDrawButton()->IsInputEnabled(); }))
        << "the third game opens a draw";
    ClickOn(b, lottery.GetEntryButton());
    CCanvasObject* pPanel = lottery.GetPanel();
    ASSERT_TRUE(pPanel->IsVisible());
    // The board lies over the result box's buttons, and its shop button stands in the gap its text leaves for it:
    // "2、中奖后，请点击" in 14-pixel characters from x 208, then nine half-width blanks.
    for (int i = 0; i < 3; ++i) {
        CButtonObject* pButton = v->GetResultButton(i);
        if (!pButton || !Overlap(BoxOf(pPanel), BoxOf(pButton))) continue;
        EXPECT_GT(pPanel->GetDepth(), pButton->GetDepth()) << "result box button " << i;
    }
    const Box shop = BoxOf(lottery.GetShopButton());
    EXPECT_GE(shop.left - pPanel->GetLeft(), 208 + 7 + 8 * 14);
    EXPECT_LE(shop.right - pPanel->GetLeft(), 208 + 7 + 8 * 14 + 9 * 7);
    ClickOn(b, lottery.GetDrawButton());
    ASSERT_TRUE(t.PumpUntil([&] { return lottery.GetBanner()->IsVisible() != FALSE; }, 30000)) << "the prize is revealed";
    bool bTold = false;
    for (const std::string& line : b.App().lines) bTold = bTold || line.find("抽中 <c=255>银子(2000两)") != std::string::npos;
    EXPECT_TRUE(bTold) << "the chat says what was won";
    b.Step(200);
    {
        GdiSurface screen;
        ASSERT_TRUE(b.Presented(&screen));
        SavePng(screen, std::string(VESK_ARTIFACT_DIR) + "/lottery-won.png");
    }
    // The player moves the board off the result box's buttons, and continues.
    const int nGrabX = static_cast<int>(pPanel->GetLeft()) + 30, nGrabY = static_cast<int>(pPanel->GetTop()) + 60;
    b.Drag(nGrabX, nGrabY, nGrabX, nGrabY - 300);
    ASSERT_FALSE(Overlap(BoxOf(pPanel), BoxOf(v->GetResultButton(2)))) << "the board moved";
    ClickOn(b, v->GetResultButton(2));
    EXPECT_FALSE(pPanel->IsVisible()) << "the board gives way to the next game";
}

} // namespace

namespace {

// A looker at a table the computer players keep playing (scripts/play --headless looks on so), who comes in while
// a game runs: that game is played to its result on the looker's table, and the next one is dealt there.
TEST(LookerTableTest, ALookerWhoComesMidGameFollowsItToItsResultAndSeesTheNextDealt)
{
    std::unique_ptr<ViewBench> bench(new ViewBench(
        1024, 768,
        [](TestApp& app) {
            app.SetOwn(0, 5150, true);
            app.Session().Data().cmd.nTableNo = tablefeed::TABLE;
            app.Session().Data().room.room.nRoomId = tablefeed::ROOM;
            // The looker's own record, as the hall's start-up data gives it.
            PlayerRecord* p = app.Session().LookerSlot(0);
            std::memset(p, 0, sizeof(*p));
            p->nUserId = 5150;
            std::strncpy(p->szName, "看客", PLAYER_NAME_SIZE - 1);
            p->nLookOn = 1;
        },
        [] { return new CGameTableView(); }));
    CGameTableView* v = gamefeed::ViewOf(*bench);
    ASSERT_NE(v, nullptr);
    StandInOptions o;
    o.nBotTables = tablefeed::TABLE + 1;
    o.dwThinkMs = 400; // about as quick as the view shows the plays, so that it does not fall games behind
    gamefeed::GameTable t(*bench, o);
    Sleep(4000); // the computer players' first game is under way
    std::string why;
    ASSERT_TRUE(t.Start(&why)) << why;
    bench->Send(EVT_VIEW_ENTERED_210200);
    auto ends = [&] {
        return std::count_if(bench->App().lines.begin(), bench->App().lines.end(),
                             [](const std::string& l) { return l.find("===本局结束===") != std::string::npos; });
    };
    auto state = [&] {
        return std::to_string(ends()) + " results shown, " + std::to_string(t.Count(NTF_GAME_RESULT)) + " sent, " +
               std::to_string(t.Count(NTF_GAME_START)) + " starts, pending " +
               std::to_string(v->PendingNotifications()) + "; " + Describe(v, *bench, t);
    };
    ASSERT_TRUE(t.PumpUntil([&] { return bench->App().IsPlaying() && v->CountHandCards(0) > 0; }, 20000))
        << "the running game shows; " << state();
    ASSERT_EQ(t.Count(NTF_GAME_START), 0u) << "the looker came in before the game began";
    ASSERT_TRUE(t.PumpUntil([&] { return ends() >= 1; }, 120000)) << state();
    ASSERT_TRUE(t.PumpUntil([&] { return t.Count(NTF_GAME_START) > 0; }, 20000)) << state();
    EXPECT_TRUE(t.PumpUntil([&] { return bench->App().IsPlaying() && v->CountHandCards(0) == 8; }, 20000))
        << "the next game is dealt on the looker's table; " << state();
    EXPECT_EQ(t.fault, "");
}

} // namespace
