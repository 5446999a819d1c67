// A person at a table of the stand-in server with three computer players, playing whole games by clicks on the
// view: at each own turn every action the rules allow (worked out with the card rules from the table state the
// server holds for the chair) is equally likely. At every turn the view must offer exactly those actions, pick
// no card the player did not pick, and show the hands and the table as the server has them. Seeded: a failure
// names its seed, game and turn, and the same seed plays the same games again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <sstream>

#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "game/rules/CardModel.h"
#include "game/rules/GameTable.h"
#include "game/rules/PlayLegality.h"
#include "tests/game/view/GameFeed.h"

using namespace viewbench;

namespace {

constexpr int OWN_CHAIR = 1;
constexpr int GAMES_PER_RUN = 10;
// Engine time per round of the pump: the animations run at their own pace on it, quicker than the wall clock.
constexpr int PUMP_STEP_MS = 60;

enum class Phase { None, Open, Add, Defend, Close, Give };

struct Action {
    enum Kind { Play, Pass, Collect, PassCards, Give, GiveUp, Swap } kind;
    std::vector<int32_t> cards;
};

const char* KindName(Action::Kind k)
{
    static const char* NAMES[] = {"play", "pass", "collect", "pass-cards", "give", "give-up", "swap"};
    return NAMES[k];
}

std::string CardList(const std::vector<int32_t>& cards)
{
    std::string s;
    for (int32_t c : cards)
        s += (s.empty() ? "" : ",") + std::to_string(c);
    return "[" + s + "]";
}

std::vector<int32_t> TableList(const int32_t* pList)
{
    std::vector<int32_t> out;
    for (int i = 0; i < TABLE_CARD_COUNT && pList[i] >= 0; ++i)
        out.push_back(pList[i]);
    return out;
}

// What the server holds for the own chair, and what the rules allow it to do now.
struct ServerTurn {
    VeskTableState s{};
    Phase phase = Phase::None;
    std::vector<int32_t> hand;
    std::vector<int32_t> table;
    std::vector<int32_t> given; // cards given to the defender this round
    int nTrump = 0;
    int nPile = 0;
    std::vector<Action> actions;

    explicit ServerTurn(const std::vector<BYTE>& bytes)
    {
        if (bytes.size() < sizeof(s)) return;
        std::memcpy(&s, bytes.data(), sizeof(s));
        const uint32_t dwStatus = static_cast<uint32_t>(s.header.nStatus);
        if (dwStatus & TABLE_STATUS_FLING)
            phase = Phase::Give;
        else if (dwStatus & TABLE_STATUS_COLLECT)
            phase = Phase::Close;
        else if (dwStatus & TABLE_STATUS_WAIT_ACTION)
            phase = s.body.nLastChair < 0 ? Phase::Open : (s.body.nThrowIn ? Phase::Add : Phase::Defend);
        table = TableList(s.body.nTableCards);
        for (const CardRecord& r : s.body.cards) {
            if (r.nStatus == CARD_IN_DECK) ++nPile;
            if (r.nStatus == CARD_IN_HAND && r.nOwner == OWN_CHAIR && r.nCard >= 0) hand.push_back(r.nCard);
            if (r.nStatus == CARD_ON_TABLE && r.nCard >= 0 &&
                std::find(table.begin(), table.end(), r.nCard) == table.end())
                given.push_back(r.nCard);
        }
        std::sort(hand.begin(), hand.end());
        std::sort(given.begin(), given.end());
        nTrump = GetCardSuit(s.body.nFlippedCard, 0);
        if (s.header.nCurrentChair != OWN_CHAIR) phase = Phase::None;
        BuildActions();
    }

    bool MaySwap(int32_t c) const
    {
        return nPile > 0 && CanSwapBottom(s.body.nFlippedCard, s.header.nRoundCount, c, 0) != 0;
    }
    bool MayPlay(int32_t c) const
    {
        switch (phase) {
        case Phase::Open:
            return IsSingleCard(&c, 1) != 0;
        case Phase::Add:
            return CanBeatCard(s.body.nTableCards, TABLE_CARD_COUNT, &c, 1, 1, nTrump) != 0;
        case Phase::Defend:
            return CanBeatCard(s.body.nTableCards, TABLE_CARD_COUNT, &c, 1, 0, nTrump) != 0;
        default:
            return false;
        }
    }
    // Cards the givers may still give this round, below the defender's hand size.
    int GiveRoom() const
    {
        const int d =
            s.body.nDefender >= 0 && s.body.nDefender < TABLE_CHAIRS ? s.seats[s.body.nDefender].nHandCount : 0;
        return d - 1 - static_cast<int>(given.size());
    }
    bool MayGive(const std::vector<int32_t>& cards) const
    {
        return !cards.empty() && static_cast<int>(cards.size()) <= GiveRoom() &&
               CanThrowIn(s.body.nTableCards, TABLE_CARD_COUNT, cards.data(), static_cast<int>(cards.size()));
    }
    bool OnlyJokers() const
    {
        return std::all_of(hand.begin(), hand.end(), [](int32_t c) { return GetCardSuit(c, 0) == SUIT_JOKER; });
    }

    void BuildActions()
    {
        switch (phase) {
        case Phase::Open:
        case Phase::Add:
        case Phase::Defend:
            for (int32_t c : hand)
                if (MayPlay(c)) actions.push_back({Action::Play, {c}});
            if (phase == Phase::Add || (phase == Phase::Open && OnlyJokers())) actions.push_back({Action::Pass, {}});
            if (phase == Phase::Defend) actions.push_back({Action::Collect, {}});
            for (int32_t c : hand)
                if (MaySwap(c)) actions.push_back({Action::Swap, {c}});
            break;
        case Phase::Close:
            actions.push_back({Action::PassCards, {}});
            actions.push_back({Action::Collect, {}});
            break;
        case Phase::Give: {
            std::vector<int32_t> fit;
            for (int32_t c : hand)
                if (MayGive({c})) fit.push_back(c);
            const int n = std::min<int>(static_cast<int>(fit.size()), 10);
            for (uint32_t mask = 1; mask < (1u << n); ++mask) {
                std::vector<int32_t> set;
                for (int i = 0; i < n; ++i)
                    if (mask & (1u << i)) set.push_back(fit[i]);
                if (MayGive(set)) actions.push_back({Action::Give, set});
            }
            actions.push_back({Action::GiveUp, {}});
            break;
        }
        case Phase::None:
            break;
        }
    }
};

bool Shown(CButtonObject* p)
{
    return p && p->IsVisible();
}
bool Pressable(CButtonObject* p)
{
    return Shown(p) && p->IsInputEnabled();
}

class RandomPlayer {
public:
    RandomPlayer(uint64_t nSeed) : m_nSeed(nSeed), m_rng(nSeed) {}

    void SitDown()
    {
        m_bench.reset(gamefeed::MakeBench(OWN_CHAIR, 5150));
        m_v = gamefeed::ViewOf(*m_bench);
        ASSERT_NE(m_v, nullptr);
        StandInOptions options;
        options.nSeed = m_nSeed;
        options.dwThinkMs = 5;
        options.bWatchTables = true;
        // The engine's clock runs ahead of the server's here: the view takes the time its notifications waited
        // off every turn, and the player's checks take their time too.
        options.nTurnWaitSeconds = 120;
        m_table = std::make_unique<gamefeed::GameTable>(*m_bench, options);
        std::string why;
        ASSERT_TRUE(m_table->Start(&why)) << why;
        m_bench->Send(EVT_VIEW_ENTERED_210200);
        ASSERT_TRUE(Pump([&] {
            for (int seat = 0; seat < 4; ++seat)
                if (!m_v->BoardAtSeat(seat) || m_v->BoardAtSeat(seat)->GetChair() < 0) return false;
            return true;
        })) << "the computer players sit down";
    }

    void PlayGame(int nGame)
    {
        m_nGame = nGame;
        m_nTurn = 0;
        m_history.clear();
        const size_t nResults = m_table->Count(NTF_GAME_RESULT);
        if (nGame == 0) {
            ASSERT_TRUE(Pump([&] { return Shown(m_v->GetStartButton()); })) << Where();
            ClickOn(m_v->GetStartButton());
        } else {
            CButtonObject* pContinue = m_v->GetResultButton(2);
            ASSERT_TRUE(Pressable(pContinue)) << Where() << "continue is offered after a game";
            ClickOn(pContinue);
            EXPECT_FALSE(m_v->GetResultBox()->IsVisible()) << Where();
        }
        for (;;) {
            ASSERT_TRUE(Pump([&] { return m_table->Count(NTF_GAME_RESULT) > nResults || OwnTurnReady(); }, 60000))
                << Where() << "an own turn or the game's end comes; " << Describe();
            if (m_table->Count(NTF_GAME_RESULT) > nResults) break;
            ASSERT_NO_FATAL_FAILURE(PlayTurn());
            ++m_nTurn;
        }
        ASSERT_TRUE(Pump([&] { return m_v->GetResultBox() && m_v->GetResultBox()->IsVisible(); }))
            << Where() << "the result box shows";
        EXPECT_EQ(m_table->fault, "") << Where();
        EXPECT_FALSE(m_v->IsAutoPlay()) << Where() << "the player never let the clock run out";
    }

private:
    std::string Where() const
    {
        return "seed " + std::to_string(m_nSeed) + ", game " + std::to_string(m_nGame) + ", turn " +
               std::to_string(m_nTurn) + ": ";
    }

    // As the table's own pump, but it waits on the wall clock only while the view has nothing left to show: the
    // computer players are quick, the animations run on the engine's time.
    bool Pump(const std::function<bool()>& done, int nMs = 30000)
    {
        const DWORD dwStart = GetTickCount();
        while (GetTickCount() - dwStart < static_cast<DWORD>(nMs)) {
            bool bMessages = false;
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                bMessages = true;
                if (msg.message == UM_NET_PACKET && !msg.hwnd) {
                    auto* pHead = reinterpret_cast<NetPacketHead*>(msg.wParam);
                    auto* pMessage = reinterpret_cast<NetMessage*>(msg.lParam);
                    m_table->Deliver(pMessage->GetId(), pMessage->pBody, pMessage->dwBodyLength);
                    FreeNetPacket(pHead, pMessage);
                    continue;
                }
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            if (done()) return true;
            m_bench->Step(PUMP_STEP_MS);
            if (!bMessages && m_v->IsTableSettled()) Sleep(1);
        }
        return false;
    }

    uint64_t DeliveredGameMessages() const
    {
        return static_cast<uint64_t>(std::count_if(m_table->ids.begin(), m_table->ids.end(),
                                                   [](DWORD id) { return StandInServer::IsGameMessage(id); }));
    }

    // The server waits for the own chair, the view has everything the server sent and nothing left to animate.
    bool OwnTurnReady()
    {
        const WatchedTable w = m_table->Server().Watch(OWN_CHAIR);
        if (w.state.empty() || w.nGameMessages != DeliveredGameMessages() || !m_v->IsTableSettled()) return false;
        return ServerTurn(w.state).phase != Phase::None;
    }

    void ClickOn(CEngineObject* p)
    {
        ASSERT_NE(p, nullptr);
        m_bench->Click(static_cast<int>(p->GetX()), static_cast<int>(p->GetY()));
    }

    CCardSprite* OwnSprite(int32_t nCard)
    {
        CCardSprite* p = m_v->FindSpriteByCardId(nCard);
        return p && m_v->IsOwnHandSprite(p) ? p : nullptr;
    }

    void ClickCard(int32_t nCard)
    {
        CCardSprite* p = OwnSprite(nCard);
        ASSERT_NE(p, nullptr) << Where() << "card " << nCard << " is in the own hand";
        CPictureObject* pPicture = p->GetPicture();
        m_bench->Click(static_cast<int>(pPicture->GetLeft()) + 5, static_cast<int>(pPicture->GetTop()) + 12);
    }

    std::vector<int32_t> RaisedCards()
    {
        std::vector<int32_t> out;
        for (int i = 0; i < GAME_CARDS; ++i)
            if (CCardSprite* p = m_v->Sprite(i); p && m_v->IsOwnHandSprite(p) && p->m_bRaised)
                out.push_back(p->m_nCardId);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string Describe()
    {
        std::ostringstream o;
        const WatchedTable w = m_table->Server().Watch(OWN_CHAIR);
        const ServerTurn t(w.state);
        o << "server: current " << t.s.header.nCurrentChair << " status 0x" << std::hex << t.s.header.nStatus
          << std::dec << " table " << CardList(t.table) << " hand " << CardList(t.hand) << " messages "
          << w.nGameMessages << "; view: delivered " << DeliveredGameMessages() << " settled " << m_v->IsTableSettled()
          << " pending " << m_v->PendingNotifications() << " history" << m_history << " ids";
        for (size_t i = m_table->ids.size() > 30 ? m_table->ids.size() - 30 : 0; i < m_table->ids.size(); ++i)
            o << " " << i << ":" << m_table->ids[i];
        o << " hand";
        for (int i = 0; i < GAME_CARDS; ++i)
            if (CCardSprite* p = m_v->Sprite(i); p && m_v->IsOwnHandSprite(p))
                o << " " << p->m_nCardId << (p->m_bRaised ? "^" : "") << (p->m_bMarked ? "*" : "");
        o << " buttons";
        CButtonObject* buttons[] = {m_v->GetThrowButton(),     m_v->GetPassButton(), m_v->GetDefendButton(),
                                    m_v->GetCollectButton(),   m_v->GetGiveButton(), m_v->GetGiveUpButton(),
                                    m_v->GetPassCardsButton(), m_v->GetSwapButton()};
        for (CButtonObject* p : buttons)
            o << (Shown(p) ? (p->IsInputEnabled() ? " on" : " off") : " -");
        return o.str();
    }

    // The view's hands and table against the server's.
    void CheckTableAgainstServer(const ServerTurn& t)
    {
        std::vector<int32_t> hand;
        int counts[TABLE_CHAIRS] = {};
        std::vector<int32_t> table, given;
        for (int i = 0; i < GAME_CARDS; ++i) {
            CCardSprite* p = m_v->Sprite(i);
            if (!p) continue;
            if (p->m_nState == SPRITE_STATE_HAND && p->m_nOwnerChair >= 0 && p->m_nOwnerChair < TABLE_CHAIRS) {
                ++counts[p->m_nOwnerChair];
                if (p->m_nOwnerChair == OWN_CHAIR) hand.push_back(p->m_nCardId);
            }
            if (p->m_nState == SPRITE_STATE_ASIDE || p->m_nState == SPRITE_STATE_ON_TABLE)
                table.push_back(p->m_nCardId);
            if (p->m_nState == SPRITE_STATE_PLAYED) given.push_back(p->m_nCardId);
        }
        std::sort(hand.begin(), hand.end());
        std::sort(table.begin(), table.end());
        std::sort(given.begin(), given.end());
        EXPECT_EQ(CardList(hand), CardList(t.hand)) << Where() << "the own hand; " << Describe();
        for (int c = 0; c < TABLE_CHAIRS; ++c)
            EXPECT_EQ(counts[c], t.s.seats[c].nHandCount) << Where() << "the hand size of chair " << c;
        std::vector<int32_t> serverTable = t.table;
        std::sort(serverTable.begin(), serverTable.end());
        EXPECT_EQ(CardList(table), CardList(serverTable)) << Where() << "the cards on the table";
        EXPECT_EQ(CardList(TableList(m_bench->App().GetTableState()->body.nTableCards)), CardList(t.table))
            << Where() << "the table list the view's buttons go by";
        EXPECT_EQ(CardList(given), CardList(t.given)) << Where() << "the cards given";
        EXPECT_EQ(m_v->GetBottomCard(), t.s.body.nFlippedCard) << Where() << "the bottom card";
    }

    // The buttons with nothing picked: exactly the phase's.
    void CheckButtons(const ServerTurn& t)
    {
        const bool bJokers = t.phase == Phase::Open && t.OnlyJokers();
        const bool bPlay = t.phase == Phase::Open || t.phase == Phase::Add;
        struct Expect {
            const char* name;
            CButtonObject* p;
            bool bShown;
            bool bPressable;
        } expect[] = {
            {"出牌", m_v->GetThrowButton(), bPlay && !bJokers, false},
            {"不出", m_v->GetPassButton(), t.phase == Phase::Add || bJokers, true},
            {"挨牌", m_v->GetDefendButton(), t.phase == Phase::Defend, false},
            {"收牌", m_v->GetCollectButton(), t.phase == Phase::Defend || t.phase == Phase::Close, true},
            {"过牌", m_v->GetPassCardsButton(), t.phase == Phase::Close, true},
            {"给牌", m_v->GetGiveButton(), t.phase == Phase::Give, false},
            {"放弃", m_v->GetGiveUpButton(), t.phase == Phase::Give, true},
        };
        for (const Expect& e : expect) {
            EXPECT_EQ(Shown(e.p), e.bShown) << Where() << e.name << " shown; " << Describe();
            if (e.bShown) {
                EXPECT_EQ(Pressable(e.p), e.bPressable) << Where() << e.name << " pressable; " << Describe();
            }
        }
        bool bSwap = false;
        for (const Action& a : t.actions)
            bSwap = bSwap || a.kind == Action::Swap;
        EXPECT_EQ(Shown(m_v->GetSwapButton()), bSwap) << Where() << "换底 shown; " << Describe();
        if (bSwap) {
            EXPECT_FALSE(Pressable(m_v->GetSwapButton())) << Where() << "换底 with nothing picked";
        }
    }

    // Every own card picked alone: the buttons say what the rules say of it.
    void CheckEachCard(const ServerTurn& t)
    {
        if (t.phase == Phase::Close) return;
        CButtonObject* pPlay = t.phase == Phase::Defend ? m_v->GetDefendButton() : m_v->GetThrowButton();
        for (int32_t c : t.hand) {
            ASSERT_NO_FATAL_FAILURE(ClickCard(c));
            EXPECT_EQ(CardList(RaisedCards()), CardList({c})) << Where() << "a click picks the card";
            if (t.phase == Phase::Give) {
                EXPECT_EQ(Pressable(m_v->GetGiveButton()), t.MayGive({c})) << Where() << "给牌 with card " << c;
            } else if (Shown(pPlay)) {
                EXPECT_EQ(Pressable(pPlay), t.MayPlay(c))
                    << Where() << "the play button with card " << c << "; " << Describe();
            }
            if (Shown(m_v->GetSwapButton())) {
                EXPECT_EQ(Pressable(m_v->GetSwapButton()), t.MaySwap(c)) << Where() << "换底 with card " << c;
            }
            ASSERT_NO_FATAL_FAILURE(ClickCard(c));
            EXPECT_EQ(CardList(RaisedCards()), "[]") << Where() << "a second click puts the card back";
        }
    }

    CButtonObject* ButtonOf(Action::Kind kind, Phase phase)
    {
        CButtonObject* buttons[] = {phase == Phase::Defend ? m_v->GetDefendButton() : m_v->GetThrowButton(),
                                    m_v->GetPassButton(),
                                    m_v->GetCollectButton(),
                                    m_v->GetPassCardsButton(),
                                    m_v->GetGiveButton(),
                                    m_v->GetGiveUpButton(),
                                    m_v->GetSwapButton()};
        return buttons[kind];
    }

    void PlayTurn()
    {
        const WatchedTable w = m_table->Server().Watch(OWN_CHAIR);
        const ServerTurn t(w.state);
        ASSERT_FALSE(t.actions.empty()) << Where() << "the rules allow something";
        EXPECT_EQ(CardList(RaisedCards()), "[]") << Where() << "no card is picked before the player picks one";
        CheckTableAgainstServer(t);
        CheckButtons(t);
        ASSERT_NO_FATAL_FAILURE(CheckEachCard(t));
        if (::testing::Test::HasFailure()) return;

        std::uniform_int_distribution<size_t> pick(0, t.actions.size() - 1);
        const Action a = t.actions[pick(m_rng)];
        SCOPED_TRACE(Where() + KindName(a.kind) + " " + CardList(a.cards));
        m_history +=
            std::string(" | ") + KindName(a.kind) + CardList(a.cards) + " at " + std::to_string(m_table->ids.size());
        for (int32_t c : a.cards)
            ASSERT_NO_FATAL_FAILURE(ClickCard(c));
        std::vector<int32_t> chosen = a.cards;
        std::sort(chosen.begin(), chosen.end());
        ASSERT_EQ(CardList(RaisedCards()), CardList(chosen)) << "what is picked is what the player clicked";
        CButtonObject* pButton = ButtonOf(a.kind, t.phase);
        ASSERT_TRUE(Pressable(pButton)) << "the chosen action's button is pressable; " << Describe();
        ClickOn(pButton);
        ASSERT_TRUE(Pump([&] { return m_table->Server().Watch(OWN_CHAIR).nActions > w.nActions; }, 10000))
            << "the server takes the action; " << Describe();
    }

    uint64_t m_nSeed;
    std::mt19937_64 m_rng;
    std::unique_ptr<ViewBench> m_bench;
    std::unique_ptr<gamefeed::GameTable> m_table;
    CGameTableView* m_v = nullptr;
    int m_nGame = 0;
    int m_nTurn = 0;
    std::string m_history;
};

class RandomPlayerTest : public ::testing::TestWithParam<uint64_t> {};

TEST_P(RandomPlayerTest, PlaysWholeGamesByEveryActionTheRulesAllow)
{
    RandomPlayer player(GetParam());
    ASSERT_NO_FATAL_FAILURE(player.SitDown());
    for (int g = 0; g < GAMES_PER_RUN; ++g) {
        ASSERT_NO_FATAL_FAILURE(player.PlayGame(g));
        if (HasFailure()) return;
    }
}

// Five runs of ten games each, one CTest entry apiece, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomPlayerTest, ::testing::Values(1101u, 2202u, 3303u, 4404u, 5505u));

} // namespace
