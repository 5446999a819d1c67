// The boards as this game's table view holds them: the counter's button and the settings event, the lottery's
// notifications through the game's notification handler, and a game recorded from the stand-in server played
// through the view, whose counter is filled once its deal is over and stays so through the plays.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "engine/widgets/CButtonObject.h"
#include "game/view/CardMasterPanel.h"
#include "game/view/GameNotifyHandler.h"
#include "game/view/GameSetBoard.h"
#include "game/view/GameTableView.h"
#include "tests/game/view/BoardsBench.h"
#include "tests/game/view/ServerPeers.h"

using namespace viewbench;

namespace {

std::unique_ptr<ViewBench> MakeGameBench(int nOwnChair = 1)
{
    return std::make_unique<ViewBench>(
        1024, 768,
        [=](TestApp& app) {
            boardsbench::PrepareTable(app, true, false);
            app.SetOwn(nOwnChair, 1000 + nOwnChair);
        },
        [] { return new CGameTableView(); });
}

CGameTableView* GameView(ViewBench& bench) { return dynamic_cast<CGameTableView*>(bench.Table()); }

TEST(GameViewBoardsTest, TheViewTogglesTheCounterAndTheSettingsAndHandsTheLotteryItsNotifications)
{
    auto bench = MakeGameBench();
    CGameTableView* v = GameView(*bench);
    ASSERT_NE(v, nullptr);
    CTableBoards& boards = v->Boards();
    ASSERT_NE(boards.GetCardMaster(), nullptr);
    ASSERT_NE(boards.GetCardMasterButton(), nullptr);
    EXPECT_TRUE(boards.GetCardMasterButton()->IsVisible());
    bench->Send(EVT_CARD_COUNTER);
    EXPECT_TRUE(boards.GetCardMaster()->IsVisible());
    // Above its button at the table's right edge.
    EXPECT_NEAR(boards.GetCardMaster()->GetRight(), v->GetTableRect().right, 1.0);
    bench->Send(EVT_CARD_COUNTER);
    EXPECT_FALSE(boards.GetCardMaster()->IsVisible());
    bench->Send(EVT_GAME_SETTINGS);
    ASSERT_NE(boards.GetGameSetBoard(), nullptr);
    EXPECT_TRUE(boards.GetGameSetBoard()->IsVisible());
    bench->Send(EVT_GAME_SETTINGS);
    EXPECT_FALSE(boards.GetGameSetBoard()->IsVisible());

    CGameNotifyHandler handler;
    LotteryStateRecord state{};
    state.dwOpen = 1;
    state.dwDrawsLeft = 2;
    state.dwGamesCounted = state.dwGamesShown = 1;
    handler.OnNotify(NTF_LOTTERY_STATE, reinterpret_cast<const BYTE*>(&state), sizeof(state) - 4);
    EXPECT_FALSE(boards.Lottery().GetEntryButton()->IsVisible());
    handler.OnNotify(NTF_LOTTERY_STATE, reinterpret_cast<const BYTE*>(&state), sizeof(state));
    EXPECT_TRUE(boards.Lottery().GetEntryButton()->IsVisible());
    auto draw = std::make_unique<LotteryDrawBody>();
    std::memset(draw.get(), 0, sizeof(*draw));
    draw->dwUserId = 1001;
    draw->dwChair = 1;
    draw->dwPrize = PRIZE_SILVER_2000;
    handler.OnNotify(LOTTERY_DRAW, reinterpret_cast<const BYTE*>(draw.get()), sizeof(*draw) - 1);
    bench->Step(1000);
    EXPECT_EQ(boards.Lottery().GetStep(), 0);
    handler.OnNotify(LOTTERY_DRAW, reinterpret_cast<const BYTE*>(draw.get()), sizeof(*draw));
    bench->Step(1000);
    EXPECT_GT(boards.Lottery().GetStep(), 0);
}

// The counter's button shares the table's lower right with this game's wide sort, auto-play and last-round
// buttons: it stands beside them and the open counter above them, covering none, at every window size.
TEST(GameViewBoardsTest, TheCounterButtonCoversNoneOfTheButtonsBesideIt)
{
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{800, 600}, std::pair{1280, 1024}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto bench = std::make_unique<ViewBench>(
            w, h, [](TestApp& app) { boardsbench::PrepareTable(app, true, false); },
            [] { return new CGameTableView(); });
        CGameTableView* v = GameView(*bench);
        ASSERT_NE(v, nullptr);
        // The counter as it opens for a seated player after the deal, above the row.
        v->Boards().ToggleCardCounter();
        CEngineObject* row[] = {v->Boards().GetCardMasterButton(), v->GetSortButton(), v->GetAutoPlayButton(),
                                v->GetLastRoundButton(), v->Boards().GetCardMaster()};
        for (CEngineObject* p : row)
            ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < std::size(row); ++i)
            for (size_t j = i + 1; j < std::size(row); ++j) {
                const bool bApart = row[i]->GetRight() <= row[j]->GetLeft() || row[j]->GetRight() <= row[i]->GetLeft() ||
                                    row[i]->GetBottom() <= row[j]->GetTop() || row[j]->GetBottom() <= row[i]->GetTop();
                EXPECT_TRUE(bApart) << "buttons " << i << " and " << j << ": " << row[i]->GetLeft() << ".."
                                    << row[i]->GetRight() << " and " << row[j]->GetLeft() << ".." << row[j]->GetRight();
            }
        EXPECT_GE(row[0]->GetLeft(), v->GetTableRect().left);
    }
}

TEST(GameViewBoardsTest, ARecordedGameThroughTheViewFillsTheCounterOnceItsDealIsOver)
{
    std::string strError;
    const RecordedMessages messages = RecordBotGames(1, 4141, &strError);
    ASSERT_TRUE(strError.empty()) << strError;
    auto bench = MakeGameBench(0);
    CGameTableView* v = GameView(*bench);
    CCardMasterPanel* counter = v->Boards().GetCardMaster();
    ASSERT_NE(counter, nullptr);
    CGameNotifyHandler handler;
    bool bDealt = false;
    std::set<int> own;
    for (const auto& [id, body] : messages) {
        // One whole game: the computer players' next one is left out.
        if (bDealt && id == 211040) break;
        handler.OnNotify(id, body.data(), static_cast<DWORD>(body.size()));
        if (id == 211040) {
            // The flip and the deal run on the view's clock; the counter is filled when play begins.
            EXPECT_EQ(counter->GetPoolCount(), 0);
            for (int t = 0; t < 30000 && !counter->IsVisible(); t += 50)
                bench->Step(50);
            ASSERT_TRUE(counter->IsVisible());
            bDealt = true;
            own.clear();
            for (int i = 0; i < v->GetSpriteCount(); ++i)
                if (v->IsOwnHandSprite(v->GetSprite(i))) own.insert(v->GetSprite(i)->m_nCardId);
            ASSERT_EQ(own.size(), 8u);
            // The others' hands as the view holds them when play begins: their unseen cards and the one they hold face
            // up (the flipped card at its receiver).
            for (int seat = 1; seat < 4; ++seat) {
                std::multiset<int> held, counted;
                for (int i = 0; i < v->GetSpriteCount(); ++i) {
                    const CCardSpriteBase* p = v->GetSprite(i);
                    if (p->m_nState == SPRITE_STATE_HAND && p->m_nOwnerChair == v->SeatToChair(seat))
                        held.insert(p->m_nCardId >= 0 ? p->m_nCardId : CARDMASTER_UNSEEN);
                }
                for (int i = 0; i < CARDMASTER_CARDS && counter->GetSeatCard(seat, i) != CARDMASTER_FREE; ++i)
                    counted.insert(counter->GetSeatCard(seat, i));
                EXPECT_EQ(counted, held) << seat;
                EXPECT_GE(counted.count(CARDMASTER_UNSEEN), 7u) << seat;
            }
        }
        bench->Step(100);
        if (!bDealt || id == 211080 || id == 211160) continue;
        // The plays do not move the counter.
        ASSERT_EQ(counter->GetPoolCount(), 46) << id;
    }
    ASSERT_TRUE(bDealt);
    // The last deal's figures.
    ASSERT_EQ(counter->GetPoolCount(), 46);
    for (int i = 0; i < counter->GetPoolCount(); ++i)
        EXPECT_EQ(own.count(counter->GetPoolCard(i)), 0u);
}

} // namespace
