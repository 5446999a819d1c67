// The table's boards beside the game: the card counter (its rules, and its figures after every deal of games
// recorded from the stand-in server), the settings board (OK, cancel, the two layouts, settings kept and read
// again), the lottery board (its state, the spin to the server's prize, the reveal, the announcements, bodies
// too short) and the phone board (the number's check as a table, the digit filter, the submission).

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CCheckBox.h"
#include "engine/widgets/CItemList.h"
#include "engine/widgets/CNumberDisplay.h"
#include "engine/widgets/CTooltip.h"
#include "game/rules/CardModel.h"
#include "game/view/CardMasterPanel.h"
#include "game/view/DigitEdit.h"
#include "game/view/GameSetBoard.h"
#include "game/view/LotteryBoard.h"
#include "game/view/PhoneNumberBoard.h"
#include "platform/base/Path.h"
#include "platform/window/Input.h"
#include "tests/game/view/BoardsBench.h"
#include "tests/game/view/ServerPeers.h"
#include "tests/game/view/TableFeed.h"

using namespace viewbench;
using boardsbench::BoardsView;

namespace {

// The lottery's two notifications as the game tier hands them to the board: decoded, and refused when short.
void FeedState(CLotteryBoard& lottery, std::span<const BYTE> body)
{
    // A body that Decode refuses never reaches the board, which is why the tests with short bodies
    // expect the board to stay as it was.
    auto state = std::make_unique<LotteryStateRecord>();
    if (Decode(body, *state)) lottery.OnLotteryState(*state);
}

void FeedDraw(CLotteryBoard& lottery, std::span<const BYTE> body)
{
    auto draw = std::make_unique<LotteryDrawBody>();
    if (Decode(body, *draw)) lottery.ShowLotteryResult(*draw);
}

// The cast gives null for a bench whose table is another view, so use it with benches from
// MakeBench; the callers dereference the result without a check.
BoardsView* Boards(ViewBench& bench) { return dynamic_cast<BoardsView*>(bench.Table()); }

std::unique_ptr<ViewBench> MakeBench(bool bCounter = true, bool bVoices = false)
{
    // The lambda copies both flags. bVoices decides whether the settings board has six rows with
    // the dialect box or five without it.
    return std::make_unique<ViewBench>(
        1024, 768, [=](TestApp& app) { boardsbench::PrepareTable(app, bCounter, bVoices); },
        boardsbench::MakeBoardsView);
}

// --- Card counter ---------------------------------------------------------------------------------------------

TEST(CardCounterTest, ThePoolTheSeatsAndTheirLimits)
{
    auto bench = MakeBench();
    CCardMasterPanel* p = Boards(*bench)->boards.GetCardMaster();
    ASSERT_NE(p, nullptr);
    // A full pool takes nothing more.
    for (int c = 0; c < 54; ++c)
        EXPECT_EQ(p->AddPoolCard(c), c + 1);
    // AddPoolCard returns the count after the call, 1 for the first card and 54 for the last, so a
    // second 54 means that this card was not taken.
    EXPECT_EQ(p->AddPoolCard(7), 54);
    // Removing keeps the used entries packed at the front.
    p->RemovePoolCard(0);
    p->RemovePoolCard(30);
    EXPECT_EQ(p->GetPoolCount(), 52);
    // Two of 54 cards are gone, which leaves entries 0 to 51 in use. A hole left where a card was
    // taken out would show up here as a free entry.
    for (int i = 0; i < 52; ++i)
        EXPECT_NE(p->GetPoolCard(i), CARDMASTER_FREE) << i;
    EXPECT_EQ(p->GetPoolCard(52), CARDMASTER_FREE);

    // Seat 1 (chair 1 from own chair 0): a known card replaces the first unseen one; a further unseen one follows.
    struct Case {
        // The cases build on each other, because the panel is not reset between them: seat1 is
        // what the seat holds after this call and all earlier ones. A case moved or inserted
        // changes the expectations of those behind it.
        int nChair;
        int nCard;
        std::vector<int> seat1;
    } cases[] = {
        {1, CARDMASTER_UNSEEN, {CARDMASTER_UNSEEN}},
        {1, CARDMASTER_UNSEEN, {CARDMASTER_UNSEEN, CARDMASTER_UNSEEN}},
        {1, 12, {12, CARDMASTER_UNSEEN}},
        {1, CARDMASTER_UNSEEN, {12, CARDMASTER_UNSEEN, CARDMASTER_UNSEEN}},
        {-1, 5, {12, CARDMASTER_UNSEEN, CARDMASTER_UNSEEN}}, // no such chair
        {4, 5, {12, CARDMASTER_UNSEEN, CARDMASTER_UNSEEN}},
    };
    for (const Case& c : cases) {
        p->AddSeatCard(c.nChair, c.nCard);
        for (size_t i = 0; i < c.seat1.size(); ++i)
            EXPECT_EQ(p->GetSeatCard(1, static_cast<int>(i)), c.seat1[i]) << c.nChair << " " << c.nCard << " " << i;
        // The entry behind the expected ones must be free, so a card added by mistake, for
        // instance for chair -1 or 4, is noticed too.
        EXPECT_EQ(p->GetSeatCard(1, static_cast<int>(c.seat1.size())), CARDMASTER_FREE);
    }
    p->Reset();
    EXPECT_EQ(p->GetPoolCount(), 0);
    EXPECT_EQ(p->GetSeatCard(1, 0), CARDMASTER_FREE);
}

TEST(CardCounterTest, AHandsFaceUpCardBehindItsUnseenOnesIsCountedBesideThem)
{
    auto bench = MakeBench();
    BoardsView* v = Boards(*bench);
    DealHands(v, {0, 1, 2, 3, 4, 5, 6, 7}, 8);
    // The last of chair 1's eight cards lies face up (as the flipped card does at its receiver).
    CCardSpriteBase* last = v->FindHandSpriteAt(1, 7);
    ASSERT_NE(last, nullptr);
    // Only the id is set on the sprite. The counter has to find the card by reading the hand's
    // sprites, as no message announces it.
    last->m_nCardId = 40;
    v->boards.FillCardCounter();
    CCardMasterPanel* p = v->boards.GetCardMaster();
    std::multiset<int> seat1;
    // A multiset, because seven of the entries have the same unseen value and a set would merge
    // them into one.
    for (int i = 0; i < 54 && p->GetSeatCard(1, i) != CARDMASTER_FREE; ++i)
        seat1.insert(p->GetSeatCard(1, i));
    // With AddSeatCard's replacing rule alone, seven unseen cards followed by a known one would
    // leave seven entries. Eight are wanted here, so filling from a hand must give the face-up
    // card an entry of its own.
    EXPECT_EQ(seat1.size(), 8u);
    EXPECT_EQ(seat1.count(40), 1u);
    // The known card stands first although its sprite is the last of the hand.
    EXPECT_EQ(p->GetSeatCard(1, 0), 40);
}

TEST(CardCounterTest, ThePopupOpensAtTheCursorAndStaysOnTheScreen)
{
    auto bench = MakeBench();
    CCardMasterPanel* p = Boards(*bench)->boards.GetCardMaster();
    ASSERT_NE(p, nullptr);
    p->ShowPopupMenu(300, 400);
    CItemList* popup = p->GetPopup();
    ASSERT_NE(popup, nullptr);
    // Three other players, then expand all, close all and cancel.
    EXPECT_EQ(popup->GetItemCount(), 6);
    // The height depends on the entries, so it is read from the open popup and used below for the
    // clamp at the upper edge.
    const double h = popup->GetHeight();
    EXPECT_EQ(popup->GetLeft(), 300);
    // The popup stands on the cursor: its lower edge is at the given y and it grows upwards.
    EXPECT_EQ(popup->GetBottom(), 400);
    p->ShowPopupMenu(1020, 400);
    // Opened at x 1020 it would run past the 1024 wide window, so it is moved left until its right
    // edge touches the window's.
    EXPECT_EQ(popup->GetRight(), 1024);
    p->ShowPopupMenu(300, 10);
    // A cursor at y 10 leaves no room for the popup above it, so its position is held at its own
    // height instead of following the cursor.
    EXPECT_EQ(popup->GetY(), static_cast<int>(h));
    EXPECT_TRUE(popup->IsVisible());
    // The menu button hides a visible popup; an entry opens that player's sheet over the player's board.
    const EventRecord menu = MakeEventRecord(p->GetId(), EVT_CARDMASTER_MENU);
    p->OnEvent(&menu);
    EXPECT_FALSE(popup->IsVisible());
    // The last argument is the number of the player whose sheet opens. The own chair is 0 on this
    // bench, so seat and chair numbers agree.
    const EventRecord sheet = MakeEventRecord(p->GetId(), EVT_CARDMASTER_SHOW_PLAYER, 2);
    p->OnEvent(&sheet);
    ASSERT_NE(p->GetSheet(2), nullptr);
    EXPECT_TRUE(p->GetSheet(2)->IsVisible());
    CEngineObject* board = bench->Table()->FindObjectByName("玩家姓名板2");
    ASSERT_NE(board, nullptr);
    EXPECT_NEAR(p->GetSheet(2)->GetX(), board->GetX(), 1.0);
    const EventRecord closeAll = MakeEventRecord(p->GetId(), EVT_CARDMASTER_CLOSE_ALL);
    p->OnEvent(&closeAll);
    // Closing hides the sheet but keeps the object, so GetSheet may still be dereferenced
    // afterwards.
    EXPECT_FALSE(p->GetSheet(2)->IsVisible());
}

TEST(CardCounterTest, AfterEveryDealOfRecordedGamesTheCounterShowsTheCardsNotInTheOwnHand)
{
    // Three whole games of the stand-in server's computer players, as chair 0 received them.
    std::string strError;
    // The seed makes the computer players' games repeatable. A recording that did not finish in
    // time sets the error text and ends the test here, before half a game is judged.
    const RecordedMessages messages = RecordBotGames(3, 2325, &strError);
    ASSERT_TRUE(strError.empty()) << strError;

    auto bench = MakeBench();
    TestApp& app = bench->App();
    BoardsView* v = Boards(*bench);
    CCardMasterPanel* p = v->boards.GetCardMaster();
    ASSERT_NE(p, nullptr);
    int nGames = 0;
    for (const auto& [id, body] : messages) {
        // The counter is emptied before the deal is applied and filled after it, because filling
        // reads the sprites that this very deal lays out. In the other order it would show the
        // previous game's hands.
        if (id == 211040) v->boards.ResetCardCounter();
        // Every message is applied, not only the deals, so the view goes through the plays and
        // results in between and each deal meets the table as a real game leaves it.
        tablefeed::Apply(app, v, id, body.data(), static_cast<DWORD>(body.size()));
        if (id != 211040) continue;
        ++nGames;
        v->boards.FillCardCounter();
        // The own hand as the deal laid it.
        std::set<int> own;
        for (int i = 0; i < v->GetSpriteCount(); ++i)
            if (v->IsOwnHandSprite(v->GetSprite(i))) own.insert(v->GetSprite(i)->m_nCardId);
        ASSERT_EQ(own.size(), 8u) << nGames;
        EXPECT_TRUE(p->IsVisible());
        // 54 cards less the eight in the own hand.
        EXPECT_EQ(p->GetPoolCount(), 46);
        std::set<int> pool;
        for (int i = 0; i < p->GetPoolCount(); ++i)
            pool.insert(p->GetPoolCard(i));
        // The set drops duplicates, so 46 members prove that all pool entries differ. Together
        // with the check that no own card is among them, the pool can only be the rest of the
        // deck.
        EXPECT_EQ(pool.size(), 46u);
        for (int c : own)
            EXPECT_EQ(pool.count(c), 0u) << c;
        // Highest first; the jokers in column 0, every other value in a column of its own, in that order.
        int nLastColumn = 0;
        // Walks the pool in its stored order and compares each card with its predecessor: the same
        // value must keep the column, another value must change it, and columns never go back. Two
        // fives in a row share one column, for example, and the four after them opens the next.
        for (int i = 0; i < p->GetPoolCount(); ++i) {
            const int c = p->GetPoolCard(i), col = p->GetGlyphColumn(i);
            if (c >= 52) {
                EXPECT_EQ(col, 0) << c;
                continue;
            }
            EXPECT_GE(col, nLastColumn);
            // The first card and the first one behind a joker have no predecessor to compare with,
            // as the jokers share column 0 whatever their values.
            if (i > 0 && p->GetPoolCard(i - 1) < 52) {
                EXPECT_EQ(col == nLastColumn, GetCardValue(c) == GetCardValue(p->GetPoolCard(i - 1))) << c;
            }
            nLastColumn = col;
        }
        // Thirteen values besides the jokers fill columns 1 to 13. This holds because eight own
        // cards could remove a value completely only by holding all four of its cards, which the
        // seeded deals do not do.
        EXPECT_EQ(nLastColumn, 13);
        // Every other player holds eight cards the client has not seen.
        for (int seat = 1; seat < 4; ++seat) {
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(p->GetSeatCard(seat, i), CARDMASTER_UNSEEN) << seat << " " << i;
            // A ninth entry would mean that cards of an earlier deal were left in the seat.
            EXPECT_EQ(p->GetSeatCard(seat, 8), CARDMASTER_FREE) << seat;
        }
    }
    // The plays do not move the counter: the last deal's figures stand at the end of the recording.
    EXPECT_GE(nGames, 3);
    // The recording may end inside a further game, so the number of deals is only bounded from
    // below, while the pool's size is the same after any deal.
    EXPECT_EQ(p->GetPoolCount(), 46);
    v->boards.ResetCardCounter();
    EXPECT_EQ(p->GetPoolCount(), 0);
    EXPECT_FALSE(p->IsVisible());
}

// --- Settings board -------------------------------------------------------------------------------------------

TEST(GameSetBoardTest, OkStoresTheBoxesAndTellsTheViewCancelPutsThemBack)
{
    auto bench = MakeBench(true, true);
    TestApp& app = bench->App();
    BoardsView* v = Boards(*bench);
    // Set before the board is opened, because the boxes take their state from the settings when it
    // is shown.
    app.settings.nMusic = 1;
    bench->Send(EVT_GAME_SETTINGS);
    CGameSetBoard* board = v->boards.GetGameSetBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->IsVisible());
    EXPECT_TRUE(board->IsSixRows());
    ASSERT_NE(board->BoxOf(EVT_GAMESET_MUSIC), nullptr);
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_MUSIC)->IsChecked(), 1);

    // Cancel: the setting stays, the box goes back; reopening shows it so.
    const EventRecord music = MakeEventRecord(board->GetId(), EVT_GAMESET_MUSIC);
    // The event of a row flips its box, as a click on it does. The setting itself is not touched
    // before OK.
    board->OnEvent(&music);
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_MUSIC)->IsChecked(), 0);
    const EventRecord cancel = MakeEventRecord(board->GetId(), EVT_GAMESET_CANCEL);
    board->OnEvent(&cancel);
    EXPECT_FALSE(board->IsVisible());
    EXPECT_EQ(app.settings.nMusic, 1);
    bench->Send(EVT_GAME_SETTINGS);
    EXPECT_TRUE(board->IsVisible());
    // The box was unticked when the board was cancelled, so a tick here shows that the unsaved
    // change did not survive the reopening.
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_MUSIC)->IsChecked(), 1);

    // OK, twice: the settings follow the boxes and the view is told each time.
    for (uint32_t code : {EVT_GAMESET_SOUND, EVT_GAMESET_DIALECT, EVT_GAMESET_KANPAI}) {
        const EventRecord caption = MakeEventRecord(board->GetId(), code);
        board->OnEvent(&caption);
    }
    const EventRecord ok = MakeEventRecord(board->GetId(), EVT_GAMESET_OK);
    // Counted from here, so that notices sent earlier in the test do not matter.
    const size_t nBefore = v->Received(EVT_VIEW_SETTINGS_APPLIED);
    board->OnEvent(&ok);
    // The second OK finds the same boxes. It must store the same values again, not flip them, and
    // still tell the view.
    board->OnEvent(&ok);
    EXPECT_EQ(v->Received(EVT_VIEW_SETTINGS_APPLIED), nBefore + 2);
    EXPECT_EQ(app.settings.nMusic, 1);
    // The effects' box showed them on; unticked, they are stored as muted.
    EXPECT_EQ(app.settings.nSoundEffect, 1);
    // These two boxes are stored as they stand, ticked meaning refused, whereas the sound box is
    // stored inverted: ticked gives 0 and unticked gives 1.
    EXPECT_EQ(app.settings.nRejectDialect, 1);
    EXPECT_EQ(app.settings.nRejectKanPaiAsk, 1);
    // A row that nobody clicked keeps its old value.
    EXPECT_EQ(app.settings.nRejectPassSound, 0);
}

TEST(GameSetBoardTest, OkStartsTheTuneAtOnce)
{
    auto bench = MakeBench();
    BoardsView* v = Boards(*bench);
    bench->Send(EVT_GAME_SETTINGS);
    CGameSetBoard* board = v->boards.GetGameSetBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_SOUND)->IsChecked(), 1);
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_MUSIC)->IsChecked(), 0);
    // Sounds played while the table was set up would otherwise be counted with the tune.
    v->sounds.clear();
    // The order matters: the first event ticks the music box and the second applies it. The tune
    // has to start exactly once from these two events.
    for (uint32_t code : {EVT_GAMESET_MUSIC, EVT_GAMESET_OK}) {
        const EventRecord r = MakeEventRecord(board->GetId(), code);
        board->OnEvent(&r);
    }
    EXPECT_EQ(std::count(v->sounds.begin(), v->sounds.end(), "default"), 1);
}

TEST(GameSetBoardTest, TheStoredSettingsAreReadAgainByABoardMadeLater)
{
    // Declared outside the block so that the values outlive the first bench, which is destroyed
    // with its board before the second one is made. Nothing but this copy links the two.
    GameSettings kept;
    {
        auto bench = MakeBench();
        bench->Send(EVT_GAME_SETTINGS);
        CGameSetBoard* board = Boards(*bench)->boards.GetGameSetBoard();
        ASSERT_NE(board, nullptr);
        for (uint32_t code : {EVT_GAMESET_PASS_SOUND, EVT_GAMESET_START_SOUND, EVT_GAMESET_OK}) {
            const EventRecord r = MakeEventRecord(board->GetId(), code);
            board->OnEvent(&r);
        }
        kept = bench->App().settings;
        EXPECT_EQ(kept.nRejectPassSound, 1);
        EXPECT_EQ(kept.nRejectStartSound, 1);
    }
    auto bench = MakeBench();
    // The copy has to be in place before the board is opened, as the new board reads the settings
    // then.
    bench->App().settings = kept;
    bench->Send(EVT_GAME_SETTINGS);
    CGameSetBoard* board = Boards(*bench)->boards.GetGameSetBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_PASS_SOUND)->IsChecked(), 1);
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_START_SOUND)->IsChecked(), 1);
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_MUSIC)->IsChecked(), 0);
}

TEST(GameSetBoardTest, WithoutVoicesFiveRowsAndTheDialectSettingIsLeftAlone)
{
    auto bench = MakeBench(true, false);
    bench->App().settings.nRejectDialect = 1;
    bench->Send(EVT_GAME_SETTINGS);
    CGameSetBoard* board = Boards(*bench)->boards.GetGameSetBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->IsSixRows());
    // Without voices there is no dialect box at all, so code that walks the rows must expect a
    // null here.
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_DIALECT), nullptr);
    // The look-request row takes the fifth place.
    ASSERT_NE(board->CaptionOf(EVT_GAMESET_KANPAI), nullptr);
    // Rows are 22 apart. The music row is the first, so the fifth lies four steps, or 88, below
    // it; with the dialect row present it would lie lower.
    EXPECT_EQ(board->CaptionOf(EVT_GAMESET_KANPAI)->GetY() - board->CaptionOf(EVT_GAMESET_MUSIC)->GetY(), 4 * 22);
    for (uint32_t code : {EVT_GAMESET_KANPAI, EVT_GAMESET_OK}) {
        const EventRecord r = MakeEventRecord(board->GetId(), code);
        board->OnEvent(&r);
    }
    EXPECT_EQ(bench->App().settings.nRejectKanPaiAsk, 1);
    // OK must skip a setting that has no box. The 1 stored at the start would turn to 0 if the
    // missing box were taken as unticked.
    EXPECT_EQ(bench->App().settings.nRejectDialect, 1);
}

// --- Lottery --------------------------------------------------------------------------------------------------

std::vector<BYTE> StateBody(uint32_t games, uint32_t draws, uint32_t winners, uint32_t open = 1, DWORD nLength = 0)
{
    // Zeroed first, so every winner entry that is not filled below stays empty.
    LotteryStateRecord r{};
    r.dwGamesShown = games;
    r.dwGamesCounted = games;
    r.dwDrawsLeft = draws;
    r.dwWinnerCount = winners;
    r.dwOpen = open;
    // Only as many entries are written as the record has room for, while dwWinnerCount keeps the
    // number asked for. For 3 winners the names end in 0, 1 and 2, which the announcement tests
    // search for.
    for (uint32_t i = 0; i < std::min<uint32_t>(winners, LOTTERY_MAX_WINNERS); ++i) {
        std::snprintf(r.winners[i].szName, sizeof(r.winners[i].szName), "玩家%u", i);
        std::snprintf(r.winners[i].szWhen, sizeof(r.winners[i].szWhen), "12-19 1%u:00", i % 10);
        r.winners[i].dwPrize = PRIZE_SILVER_2000;
    }
    std::vector<BYTE> b(reinterpret_cast<BYTE*>(&r), reinterpret_cast<BYTE*>(&r) + sizeof(r));
    // Zero keeps the whole record. A length of the record's size less one cuts off the last byte,
    // which is enough for Decode to refuse it.
    if (nLength) b.resize(nLength);
    return b;
}

std::vector<BYTE> DrawBody(int nChair, int nUserId, uint32_t prize, uint32_t draws, uint32_t winners, DWORD nLength = 0)
{
    auto r = std::make_unique<LotteryDrawBody>();
    std::memset(r.get(), 0, sizeof(*r));
    // User and chair decide whose draw it is. The tests use user 1000 on chair 0 for the own
    // player, whose ring spins, and user 1002 on chair 2 for somebody else, whose draw only brings
    // the list of winners.
    r->dwUserId = static_cast<uint32_t>(nUserId);
    r->dwChair = static_cast<uint32_t>(nChair);
    r->dwGamesShown = 0;
    r->dwGamesCounted = 3;
    r->dwDrawsLeft = draws;
    r->dwPrize = prize;
    r->dwWinnerCount = winners;
    for (uint32_t i = 0; i < std::min<uint32_t>(winners, LOTTERY_MAX_WINNERS); ++i) {
        std::snprintf(r->winners[i].szName, sizeof(r->winners[i].szName), "赢家%u", i);
        r->winners[i].dwPrize = PRIZE_PHONE_CREDIT;
    }
    std::vector<BYTE> b(reinterpret_cast<BYTE*>(r.get()), reinterpret_cast<BYTE*>(r.get()) + sizeof(*r));
    if (nLength) b.resize(nLength);
    return b;
}

// The ticks the spin starts, counted in place of the worker threads that would play them.
std::vector<std::string> g_ticks;
// Installs the counting starter for as long as the object lives and takes it out again at the end
// of the scope, also when an assertion leaves the test early. The list is global and cleared here,
// so each instance counts from zero.
struct CountedTicks {
    CountedTicks()
    {
        g_ticks.clear();
        SetLotterySoundStarter([](const std::string& strPath) { g_ticks.push_back(strPath); });
    }
    ~CountedTicks() { SetLotterySoundStarter(nullptr); }
};

TEST(LotteryBoardTest, TheStateShowsTheChestTheCounterAndWhetherADrawIsPossible)
{
    auto bench = MakeBench();
    CLotteryBoard& lottery = Boards(*bench)->boards.Lottery();
    ASSERT_NE(lottery.GetEntryButton(), nullptr);
    EXPECT_FALSE(lottery.GetEntryButton()->IsVisible());
    struct Case {
        uint32_t games, draws;
        bool bMayDraw;
        // A draw needs at least three games and at least one draw left: 3 games with 0 draws fail
        // on the second condition, 2 games with 2 draws on the first. The counter shows the games,
        // except that it falls to 0 when no draw is left.
        int nCounter;
    } cases[] = {{3, 0, false, 0}, {2, 2, false, 2}, {3, 2, true, 3}, {5, 1, true, 5}};
    for (const Case& c : cases) {
        const auto body = StateBody(c.games, c.draws, 0);
        FeedState(lottery, body);
        EXPECT_TRUE(lottery.GetEntryButton()->IsVisible());
        EXPECT_TRUE(lottery.GetChest()->IsVisible());
        // The comparison with FALSE turns the BOOL into a bool, so that it can be compared with
        // the case's flag.
        EXPECT_EQ(lottery.GetDrawButton()->IsInputEnabled() != FALSE, c.bMayDraw) << c.games << " " << c.draws;
        EXPECT_EQ(lottery.GetChestCounter()->GetValue(), c.nCounter);
        EXPECT_EQ(lottery.GetChestGlow()->IsVisible() != FALSE, c.bMayDraw);
        // The glow is temporary. Letting 30 s pass also makes sure that the next case starts with
        // it off and does not inherit it.
        bench->Step(30000);
        EXPECT_FALSE(lottery.GetChestGlow()->IsVisible());
    }
    // Closed: everything hidden; too short a record changes nothing.
    const auto closed = StateBody(3, 2, 0, 0);
    FeedState(lottery, closed);
    EXPECT_FALSE(lottery.GetEntryButton()->IsVisible());
    EXPECT_FALSE(lottery.GetChest()->IsVisible());
    // This body says open and has draws left, so it would bring the button back if it were
    // decoded. The button staying hidden shows that it was dropped.
    const auto shortBody = StateBody(3, 2, 0, 1, sizeof(LotteryStateRecord) - 1);
    FeedState(lottery, shortBody);
    EXPECT_FALSE(lottery.GetEntryButton()->IsVisible());
}

TEST(LotteryBoardTest, WinnersAreReplacedByALongerListClearedByAnEmptyStateAndAnnouncedInTurn)
{
    auto bench = MakeBench();
    CLotteryBoard& lottery = Boards(*bench)->boards.Lottery();
    // The steps share one board, so each starts from the list the previous one left. Two winners
    // after three are ignored as the shorter list, a draw with none clears nothing, five replace
    // the three, and only a state with none empties the list.
    struct Step {
        bool bState;
        uint32_t winners;
        int nKnown;
    } steps[] = {{true, 3, 3}, {true, 2, 3}, {false, 0, 3}, {false, 5, 5}, {true, 0, 0}, {true, 3, 3}};
    for (const Step& s : steps) {
        // The draw belongs to another chair, so it delivers its winners without starting a spin
        // that would disturb the notices.
        const auto body = s.bState ? StateBody(1, 2, s.winners) : DrawBody(2, 1002, 0, 1, s.winners);
        if (s.bState)
            FeedState(lottery, body);
        else
            FeedDraw(lottery, body);
        EXPECT_EQ(lottery.GetKnownWinnerCount(), s.nKnown) << s.bState << " " << s.winners;
        EXPECT_EQ(lottery.GetWinners().size(), static_cast<size_t>(s.nKnown));
        EXPECT_EQ(lottery.GetNoticeBoard()->IsVisible() != FALSE, s.nKnown > 0);
    }
    // Every 15 s the next winner; after the last one turn without change, then the first again.
    const char* expected[] = {"玩家0", "玩家1", "玩家2", "玩家2", "玩家0"};
    for (const char* name : expected) {
        bench->Step(LOTTERY_ANNOUNCE_MS);
        EXPECT_NE(lottery.GetAnnouncement().find(name), std::string::npos) << name << " " << lottery.GetAnnouncement();
    }
    EXPECT_NE(lottery.GetAnnouncement().find("抽中 <c=255>银子(2000两)<c=0> !"), std::string::npos);
}

TEST(LotteryBoardTest, APrizeThatIsNotAnnouncedIsPassedOver)
{
    auto bench = MakeBench();
    CLotteryBoard& lottery = Boards(*bench)->boards.Lottery();
    auto body = StateBody(1, 2, 3);
    // Changes the encoded bytes in place, so the altered prize still reaches the board through
    // Decode like any other state.
    reinterpret_cast<LotteryStateRecord*>(body.data())->winners[1].dwPrize = PRIZE_DOUBLE_SCORE;
    FeedState(lottery, body);
    // Winner 1's turn keeps winner 0's line; then winner 2.
    const char* expected[] = {"玩家0", "玩家0", "玩家2", "玩家2", "玩家0"};
    for (const char* name : expected) {
        bench->Step(LOTTERY_ANNOUNCE_MS);
        EXPECT_NE(lottery.GetAnnouncement().find(name), std::string::npos) << name << " " << lottery.GetAnnouncement();
    }
}

TEST(LotteryBoardTest, AWinnersNameCannotOpenATagOfTheAnnouncement)
{
    auto bench = MakeBench();
    CLotteryBoard& lottery = Boards(*bench)->boards.Lottery();
    auto body = StateBody(1, 2, 1);
    auto* r = reinterpret_cast<LotteryStateRecord*>(body.data());
    // A name that fills its field to the end, with no NUL, and holds markup.
    std::memset(r->winners[0].szName, 'x', sizeof(r->winners[0].szName));
    // Copies the 14 characters of the tag without a NUL. The rest of the field stays x up to its
    // end, so the reader has to stop at the field's size and not at a terminator.
    std::memcpy(r->winners[0].szName, "<url_text=a,b>", 14);
    FeedState(lottery, body);
    bench->Step(LOTTERY_ANNOUNCE_MS);
    const std::string line = lottery.GetAnnouncement();
    EXPECT_EQ(line.find("<url_text"), std::string::npos) << line;
    // The tail of the name must survive next to the line's own closing colour tag: the tag in the
    // name is defused, but the name is not thrown away.
    EXPECT_NE(line.find(std::string(18, 'x') + "<c=0>"), std::string::npos) << line;
}

TEST(LotteryBoardTest, EveryPrizeStopsOnItsSlotAndNoSpinLeavesTheDelayTable)
{
    // The ring positions each prize may stop on. A prize with two slots may use either, and
    // several prizes share one, such as 6 and 7 on slot 9.
    struct Case {
        uint32_t prize;
        std::set<int> slots;
    } cases[] = {{0, {4, 10}},  {1, {6}}, {2, {13}}, {3, {2}}, {4, {7}},  {5, {11}}, {6, {9}},
                 {7, {9}},      {8, {3}}, {16, {3}}, {17, {0, 8}}, {18, {12, 5}}, {19, {1}}, {20, {0}}};
    for (const Case& c : cases) {
        const LotteryPrize& prize = LotteryPrizeOf(c.prize);
        for (int stop : prize.nStops) {
            // Stops count on over several rounds, so the slot is the remainder. Prize 2 stops at
            // 41, which is two rounds of 14 and slot 13.
            EXPECT_EQ(c.slots.count(stop % LOTTERY_RING_SLOTS), 1u) << c.prize << " " << stop;
            // From 38 to 51 there are 14 stops, one for every slot of the ring, so any slot can be
            // reached and every spin makes at least one full round.
            EXPECT_GE(stop, 38);
            EXPECT_LE(stop, 51);
        }
    }
    // From every start slot to every stop: the delays are the table's, the last five slowing down.
    for (int start = 0; start < LOTTERY_RING_SLOTS; ++start)
        for (int stop = 38; stop <= 51; ++stop) {
            // Mirrors a spin: the step counts from 1 while the position runs from the slot after
            // the start to the one before the stop. The shortest run, from 13 to 38, still asks
            // for 24 delays.
            int step = 0;
            std::vector<uint32_t> last;
            for (int current = start + 1; current < stop; ++current) {
                ++step;
                last.push_back(LotterySpinDelay(step, current, stop));
            }
            ASSERT_GE(last.size(), 5u);
            // The slowing depends on the distance to the stop, not on the number of steps, so
            // these five figures must be the same for every pair of start and stop.
            EXPECT_EQ(std::vector<uint32_t>(last.end() - 5, last.end()), (std::vector<uint32_t>{170, 250, 370, 520, 700}));
        }
    // Out of range asks stay inside the table.
    EXPECT_EQ(LotterySpinDelay(80, 10, 50), 700u);
    // Position 10 lies 40 before stop 50, so the closing delays are not in play and only the step
    // is out of range.
    EXPECT_EQ(LotterySpinDelay(-3, 10, 50), 500u);
}

// Steps the engine until the reveal of a running spin is over (or the time is up).
void RunSpin(ViewBench& bench, CLotteryBoard& lottery, int nMs = 20000)
{
    // Small steps of 10 ms let the loop end close to the moment the ring stops. The time limit
    // ends it if the ring never gets there, and the caller's comparison of the two positions then
    // fails.
    for (int t = 0; t < nMs && lottery.GetCurrentPosition() < lottery.GetStopPosition(); t += 10)
        bench.Step(10);
    // Gives the reveal after the last step time to appear, as callers check the banner and the
    // phone board straight afterwards.
    bench.Step(600);
}

TEST(LotteryBoardTest, AnOwnDrawSpinsToThePrizeRevealsItAndEndsTheReveal)
{
    struct Case {
        // Prize 0 shows the banner but plays no winning sound, and 19 opens the phone board in
        // place of the banner. 17 and 18 show the banner together with their own marks.
        uint32_t prize;
        bool bBanner, bPhone, bDouble, bLoss, bWinSound;
    } cases[] = {{0, true, false, false, false, false},  {5, true, false, false, false, true},
                 {17, true, false, true, false, true},   {18, true, false, false, true, true},
                 {19, false, true, false, false, true},  {25, true, false, false, false, true}};
    for (const Case& c : cases) {
        CountedTicks ticks;
        auto bench = MakeBench();
        BoardsView* v = Boards(*bench);
        CLotteryBoard& lottery = v->boards.Lottery();
        const auto state = StateBody(3, 2, 0);
        FeedState(lottery, state);
        const auto body = DrawBody(0, 1000, c.prize, 1, 0);
        FeedDraw(lottery, body);
        // The button is off from the moment the result arrives, so a second draw cannot be asked
        // for while the ring turns, although one is still left.
        EXPECT_FALSE(lottery.GetDrawButton()->IsInputEnabled());
        RunSpin(*bench, lottery);
        const int slot = lottery.GetStopPosition() % LOTTERY_RING_SLOTS;
        EXPECT_EQ(lottery.GetCurrentPosition(), lottery.GetStopPosition()) << c.prize;
        // Frame 1 is the lit picture of a slot; frame 0 is the unlit one.
        EXPECT_EQ(lottery.GetRingPicture(slot)->GetFrame(), 1u) << c.prize;
        EXPECT_EQ(lottery.GetBanner()->IsVisible() != FALSE, c.bBanner) << c.prize;
        EXPECT_EQ(lottery.GetPhoneBoard()->IsVisible() != FALSE, c.bPhone) << c.prize;
        EXPECT_EQ(lottery.GetDoubleScore()->IsVisible() != FALSE, c.bDouble) << c.prize;
        EXPECT_EQ(lottery.GetLossReduction()->IsVisible() != FALSE, c.bLoss) << c.prize;
        EXPECT_EQ(std::count(v->sounds.begin(), v->sounds.end(), "snd_WinAward") == 1, c.bWinSound) << c.prize;
        // One tick per step, each the program folder's lottery sound.
        EXPECT_EQ(static_cast<int>(g_ticks.size()), lottery.GetStep());
        EXPECT_EQ(std::count(g_ticks.begin(), g_ticks.end(), GetProgramFolder() + "sound\\snd_Lottery.wav"),
                  static_cast<long>(g_ticks.size()));
        // Draws left: the button may be pressed again.
        EXPECT_TRUE(lottery.GetDrawButton()->IsInputEnabled());
        // The reveal is over about three seconds later: the banner goes and the slot's light with
        // it, unless the phone board still waits for a number.
        bench->Step(3100);
        EXPECT_FALSE(lottery.GetBanner()->IsVisible());
        // After a phone-credit prize its slot stays lit.
        EXPECT_EQ(lottery.GetRingPicture(slot)->GetFrame(), c.bPhone ? 1u : 0u) << c.prize;
    }
}

TEST(LotteryBoardTest, ASpinAtATableWithItsSoundsOffStartsNoTicks)
{
    CountedTicks ticks;
    auto bench = MakeBench();
    // Set on the application before the result arrives. Muting must only suppress the ticks, so
    // the ring is still expected to reach its stop.
    bench->App().bMuted = TRUE;
    CLotteryBoard& lottery = Boards(*bench)->boards.Lottery();
    const auto body = DrawBody(0, 1000, 5, 1, 0);
    FeedDraw(lottery, body);
    RunSpin(*bench, lottery);
    EXPECT_EQ(lottery.GetCurrentPosition(), lottery.GetStopPosition());
    EXPECT_TRUE(g_ticks.empty());
}

TEST(LotteryBoardTest, ASecondOwnResultDuringASpinReplacesItAndOthersResultsOnlyUpdateTheWinners)
{
    auto bench = MakeBench();
    BoardsView* v = Boards(*bench);
    CLotteryBoard& lottery = v->boards.Lottery();
    const auto first = DrawBody(0, 1000, 5, 1, 0);
    FeedDraw(lottery, first);
    // After 1.5 s the spin has made some steps but is far from its end, so the second result
    // really meets a running one.
    for (int t = 0; t < 1500; t += 10)
        bench->Step(10);
    ASSERT_GT(lottery.GetStep(), 0);
    const auto second = DrawBody(0, 1000, 2, 0, 0);
    FeedDraw(lottery, second);
    // The new result starts the count again at once, before any time has passed.
    EXPECT_EQ(lottery.GetStep(), 0);
    RunSpin(*bench, lottery);
    EXPECT_EQ(lottery.GetStopPosition(), 41);
    EXPECT_EQ(lottery.GetCurrentPosition(), 41);
    // One winning sound for two results: the reveal of the replaced spin must not come later on.
    EXPECT_EQ(static_cast<int>(std::count(v->sounds.begin(), v->sounds.end(), "snd_WinAward")), 1);
    // No draws left: the button stays off.
    EXPECT_FALSE(lottery.GetDrawButton()->IsInputEnabled());

    // Another chair's draw, and a short body, leave the ring alone.
    const int nStep = lottery.GetStep();
    // Carries the phone-credit prize and two winners. Only the winners may arrive; the prize
    // belongs to another player, so the phone board must stay closed.
    const auto other = DrawBody(2, 1002, 19, 1, 2);
    FeedDraw(lottery, other);
    const auto shortBody = DrawBody(0, 1000, 19, 1, 4, sizeof(LotteryDrawBody) - 1);
    FeedDraw(lottery, shortBody);
    bench->Step(2000);
    EXPECT_EQ(lottery.GetStep(), nStep);
    // The short body names four winners and comes last, so a count of 2 shows that the first was
    // taken and the second refused as a whole.
    EXPECT_EQ(lottery.GetKnownWinnerCount(), 2);
    EXPECT_FALSE(lottery.GetPhoneBoard()->IsVisible());
}

TEST(LotteryBoardTest, TheButtonsOpenCloseAndDrawThroughTheSender)
{
    auto bench = MakeBench();
    BoardsView* v = Boards(*bench);
    CLotteryBoard& lottery = v->boards.Lottery();
    bench->Send(EVT_LOTTERY_TOGGLE);
    EXPECT_TRUE(lottery.GetPanel()->IsVisible());
    bench->Send(EVT_LOTTERY_DRAW);
    const SentRequest* sent = bench->Sender().Last(LOTTERY_DRAW);
    ASSERT_NE(sent, nullptr);
    // Four words at the front, zeros up to offset 10844 and then 32 bytes that begin with the
    // player's name. The server reads the body by these positions, so a field that moves breaks
    // the request.
    ASSERT_EQ(sent->body.size(), 10876u);
    EXPECT_EQ(WordOf(sent->body, 0), 1000);
    EXPECT_EQ(WordOf(sent->body, 1), 7);
    EXPECT_EQ(WordOf(sent->body, 2), 3);
    EXPECT_EQ(WordOf(sent->body, 3), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent->body.data()) + 10844), "牌桌新秀");
    for (size_t i = 16; i < 10844; ++i)
        ASSERT_EQ(sent->body[i], 0) << i;
    bench->Send(EVT_LOTTERY_CLOSE);
    EXPECT_FALSE(lottery.GetPanel()->IsVisible());
}

// --- Phone board ----------------------------------------------------------------------------------------------

TEST(PhoneNumberBoardTest, OnlyExactlyElevenDigitsWithAMobilePrefixAreSent)
{
    struct Case {
        const char* text;
        int bSent;
    } cases[] = {
        {"13812345678", 1},
        {"17712345678", 1},
        {"1381234567", 0},   // short
        {"138123456789", 0}, // long
        {"12812345678", 0},  // no such prefix
        {"138ab345678", 0},  // letters
        {"1381234567 ", 0},
        {"\xA3\xB1\xA3\xB3\xA3\xB8\xA3\xB1\xA3\xB2", 0}, // full-width digits
        {"", 0},
    };
    for (const Case& c : cases) {
        // Judges the whole text, before the edit box has had a chance to shorten it.
        EXPECT_EQ(CPhoneNumberBoard::IsAcceptableNumber(c.text), c.bSent) << c.text;
        // The box holds at most eleven characters: of a longer text the board sees the first eleven.
        const std::string held = std::string(c.text).substr(0, 11);
        // The twelve digit case shows why this is computed apart from the table: the full text is
        // refused, but its first eleven digits are a good number, so the board does send it.
        const bool bSent = CPhoneNumberBoard::IsAcceptableNumber(held.c_str()) == 1;
        auto bench = MakeBench();
        CPhoneNumberBoard* board = Boards(*bench)->boards.Lottery().GetPhoneBoard();
        ASSERT_NE(board, nullptr);
        board->Show();
        board->Changed();
        board->GetEdit()->AddText(c.text);
        const EventRecord submit = MakeEventRecord(board->GetId(), EVT_PHONE_SUBMIT);
        board->OnEvent(&submit);
        const SentRequest* sent = bench->Sender().Last(REQ_LOTTERY_PHONE);
        EXPECT_EQ(sent != nullptr, bSent) << c.text;
        // The board closes only when the number was accepted; otherwise it stays open so that the
        // player can correct the text.
        EXPECT_EQ(board->IsVisible() == FALSE, bSent) << c.text;
        if (sent) {
            // The number starts at byte 16, which leaves 12 bytes for eleven digits and the NUL.
            ASSERT_EQ(sent->body.size(), 28u);
            EXPECT_EQ(WordOf(sent->body, 0), 1000);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent->body.data()) + 16), held);
            ASSERT_EQ(bench->Root()->boxes.size(), 1u);
            EXPECT_EQ(bench->Root()->boxes[0].face, "kwf爱钱");
            EXPECT_EQ(bench->Root()->boxes[0].seconds, 15);
            EXPECT_EQ(bench->Root()->boxes[0].flags, 0x31);
        } else {
            // A refused number is answered at the edit box itself, with no message box and no
            // request.
            CTooltip* tip = board->GetEdit()->GetWarningTip();
            ASSERT_NE(tip, nullptr);
            EXPECT_TRUE(tip->IsVisible()) << c.text;
            EXPECT_TRUE(bench->Root()->boxes.empty());
        }
    }
}

TEST(PhoneNumberBoardTest, TheBoxTakesOnlyDigitKeysAndWarnsOfAnythingElse)
{
    auto bench = MakeBench();
    CPhoneNumberBoard* board = Boards(*bench)->boards.Lottery().GetPhoneBoard();
    board->Show();
    board->Changed();
    CDigitEdit* edit = board->GetEdit();
    // Key code and character are passed separately, so a case can pair the key 1 with the
    // character that Shift makes of it. At most two bytes are copied, the length of one
    // double-byte character.
    auto type = [&](uint32_t vk, const char* ch) {
        InputState s{};
        s.keyDown = vk;
        std::memcpy(s.character, ch, std::min<size_t>(std::strlen(ch), 2));
        edit->OnChar(&s);
    };
    struct Case {
        uint32_t vk;
        const char* ch;
        bool bTaken;
    } cases[] = {
        {'1', "1", true},  {0x65, "5", true}, // the keypad's five
        {'A', "a", false}, {'1', "!", false}, // a shifted digit key
        {0xE5, "\xA3\xB1", false},            // a full-width digit from the input method
    };
    // The text grows over the cases: after a refused key it must be exactly what it was, after a
    // digit one character longer.
    std::string typed;
    for (const Case& c : cases) {
        type(c.vk, c.ch);
        if (c.bTaken) typed += c.ch;
        // GetText hands over an array that the caller has to delete, hence the array form of
        // unique_ptr.
        std::unique_ptr<char[]> text(edit->GetText());
        EXPECT_EQ(std::string(text.get()), typed) << c.vk;
        EXPECT_EQ(edit->GetWarningTip()->IsVisible() == FALSE, c.bTaken) << c.vk;
    }
    // The warning goes after 5 s, and at once when a digit is typed.
    bench->Step(5100);
    EXPECT_FALSE(edit->GetWarningTip()->IsVisible());
    type('A', "a");
    // Only 1 s of the warning's 5 has passed, so when it disappears after the next digit, the
    // digit and not the clock has hidden it.
    bench->Step(1000);
    EXPECT_TRUE(edit->GetWarningTip()->IsVisible());
    type('2', "2");
    EXPECT_FALSE(edit->GetWarningTip()->IsVisible());
    // Never more than eleven.
    for (int i = 0; i < 12; ++i)
        type('3', "3");
    // The box already holds 1, 5 and 2. Of the twelve further keys eight fit, and the last four
    // are ignored.
    EXPECT_EQ(edit->GetLength(), 11);
}

TEST(PhoneNumberBoardTest, EnterSubmitsAndAFailedRequestStillClosesWithTheFailureBox)
{
    auto bench = MakeBench();
    CPhoneNumberBoard* board = Boards(*bench)->boards.Lottery().GetPhoneBoard();
    // Has to be set before the submission, because the recording sender looks up the prepared
    // answer when the request is made. It plays a request that fails with a time-out.
    bench->Sender().answers[REQ_LOTTERY_PHONE] = RecordingSender::Answer{FALSE, 0, {}, "time-out"};
    board->Show();
    board->Changed();
    board->GetEdit()->AddText("15912345678");
    // Keys go to the object that has the focus, so without this line Enter would not reach the
    // edit box.
    bench->Table()->SetFocusObject(board->GetEdit()->GetId());
    bench->Table()->GetInputModule()->OnKeyDown(VK_RETURN, 1, 0);
    // Works off the events that the key press has queued; the request and the closing are checked
    // only after that.
    bench->Deliver();
    EXPECT_EQ(bench->Sender().Count(REQ_LOTTERY_PHONE), 1u);
    EXPECT_FALSE(board->IsVisible());
    ASSERT_EQ(bench->Root()->boxes.size(), 1u);
    // Another face than after a successful request. The number is not asked for again: the text
    // refers the player to customer service instead.
    EXPECT_EQ(bench->Root()->boxes[0].face, "kwf大哭");
    EXPECT_NE(bench->Root()->boxes[0].text.find("客服"), std::string::npos);
}

} // namespace
