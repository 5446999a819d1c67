// The game's notifications through the game's handler on a table without a server: a running game rebuilt from
// the table state for a player who comes back and for a looker, and a table of damaged bodies that change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/paint/CCanvasObject.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CNumberDisplay.h"
#include "app/services/RoomRecord.h"
#include "net/protocol/MessageIds.h"
#include "net/protocol/PlatformRecords.h"
#include "platform/base/CodePage.h"
#include "tests/game/view/GameFeed.h"

using namespace viewbench;

namespace {

constexpr int OWN = 1;
constexpr int TABLE_CARD = 30;
constexpr int FLIPPED = 20;

void SeatAll(TestApp& app)
{
    const char* names[4] = {"梅花三弄", "牌桌新秀", "老李头", "小桃红"};
    for (int c = 0; c < 4; ++c)
        app.Seat(c, 1000 + c, names[c], c + 1);
}

struct Table {
    std::unique_ptr<ViewBench> bench;
    CGameTableView* v = nullptr;
    CGameNotifyHandler handler;
    void Deliver(DWORD id, const void* body, size_t n)
    {
        handler.OnNotify(id, static_cast<const BYTE*>(body), static_cast<DWORD>(n));
        handler.AfterNotify(id, static_cast<const BYTE*>(body), static_cast<DWORD>(n));
    }
};

std::unique_ptr<Table> MakeTable(bool bLooker, std::function<CGameTableView*()> make = [] { return new CGameTableView(); })
{
    auto t = std::make_unique<Table>();
    t->bench = std::make_unique<ViewBench>(
        1024, 768,
        [=](TestApp& app) {
            SeatAll(app);
            app.SetOwn(OWN, bLooker ? 6000 : 1001, bLooker);
        },
        [make] { return make(); });
    t->v = gamefeed::ViewOf(*t->bench);
    return t;
}

// A game in its play phase as the server sends it to a chair: chair 2 attacked the own chair with one card;
// hands the receiver may not see are blanked, and the deck too.
VeskTableState RunningGame(bool bShowOwn)
{
    VeskTableState s{};
    ResetTableState(&s);
    s.header.nRoundCount = 2;
    s.header.nBaseScore = 5;
    s.header.nCurrentChair = OWN;
    s.header.nStatus = 0x101;
    s.header.nWaitSeconds = 20;
    s.header.nSpentSeconds = 5;
    s.header.nHandWords = 8;
    s.header.nFlippedCard = FLIPPED;
    s.header.nFlippedPos = 53;
    s.header.nAttacker = 2;
    s.header.nDefender = OWN;
    s.header.nHelper = 0;
    VeskTableBody& b = s.body;
    int k = 0;
    auto put = [&](int nCard, int nStatus, int nOwner) {
        CardRecord& r = b.cards[k++];
        r.nCard = nCard;
        r.nStatus = nStatus;
        r.nOwner = nOwner;
        r.nDeckPos = 0;
    };
    for (int i = 0; i < 7; ++i) put(bShowOwn ? i : -1, CARD_IN_HAND, OWN);
    for (int i = 0; i < 8; ++i) put(-1, CARD_IN_HAND, 0);
    for (int i = 0; i < 7; ++i) put(-1, CARD_IN_HAND, 2);
    for (int i = 0; i < 8; ++i) put(-1, CARD_IN_HAND, 3);
    put(TABLE_CARD, CARD_ON_TABLE, 2);
    while (k < TABLE_CARD_COUNT) put(-1, CARD_IN_DECK, -1);
    b.nLastChair = 2;
    b.nThrowIn = 0;
    b.nAttacker = 2;
    b.nDefender = OWN;
    b.nHelper = 0;
    b.nFlippedCard = FLIPPED;
    b.nFlippedPos = 53;
    std::fill(std::begin(b.nTableCards), std::end(b.nTableCards), -1);
    b.nTableCards[0] = TABLE_CARD;
    std::fill(&b.nPlayedCards[0][0], &b.nPlayedCards[0][0] + 4 * TABLE_CARD_COUNT, -1);
    std::fill(std::begin(b.nLastRoundCards), std::end(b.nLastRoundCards), -1);
    return s;
}

int Count(CGameTableView* v, int nChair, int nState, bool bFace)
{
    int n = 0;
    for (int i = 0; i < GAME_CARDS; ++i) {
        const CCardSprite* p = v->Sprite(i);
        n += p->m_nState == nState && (nChair < 0 || p->m_nOwnerChair == nChair) && (p->m_bFaceKnown != 0) == bFace;
    }
    return n;
}

// Every card as it shows: shown or not and, shown, its place, size, depth, picture and frame.
std::string Cards(CGameTableView* v)
{
    std::string out;
    char line[200];
    for (int i = 0; i < GAME_CARDS; ++i) {
        CCardSprite* p = v->Sprite(i);
        CPictureObject* q = p ? p->GetPicture() : nullptr;
        if (!q) continue;
        ImageRefState image;
        q->GetImageState(&image);
        if (!p->IsVisible())
            std::snprintf(line, sizeof(line), "%d: 0\n", i);
        else
            std::snprintf(line, sizeof(line), "%d: %.1f %.1f %.1f %.1f %.1f %.1f %.2f %d %d %u\n", i, p->GetX(),
                          p->GetY(), q->GetWidth(), q->GetHeight(), q->GetDepth(), q->GetAngle(), q->GetAlpha(),
                          image.width, image.height, q->GetFrame());
        out += line;
    }
    return out;
}

// What the view holds of each card: its state, chair, seat, place in its group and the group's size, and its face.
std::string Hands(CGameTableView* v)
{
    std::string out;
    char line[96];
    for (int i = 0; i < GAME_CARDS; ++i)
        if (const CCardSprite* p = v->Sprite(i)) {
            std::snprintf(line, sizeof(line), "%d: s%d c%d t%d i%d g%d k%d f%d\n", i, p->m_nState, p->m_nOwnerChair,
                          p->m_nSeat, p->m_nIndex, p->m_nGroupCount, p->m_nCardId, p->m_bFaceKnown);
            out += line;
        }
    return out;
}

// The own chair's give, given by the server when the turn ran out there (the view's clock runs behind while it
// still shows earlier plays): the give buttons go with it. Left up, they stood over the next turn's buttons, and
// the selection's checks took them for the turn's, so that 挨牌 stayed off for a card that beats.
// A view that arranges every hand before its restore goes on from the cards read to the clock, as the restore
// once did before its closing layout arranged them.
class ArrangingFirstView : public CGameTableView {
public:
    void StartClock() override
    {
        if (std::exchange(bArrangeNext, false))
            for (int c = 0; c < VIEW_CHAIRS; ++c)
                ArrangeHand(c);
        CGameTableView::StartClock();
    }
    bool bArrangeNext = false;
};

// A restored table is laid out for what its state places; the rest stands as the table's size laid it out: the
// scene is what the whole layout makes of it afterwards (every object's visibility and, shown, its place, size and
// depth), in every kind of room, for a player and a looker, mid-deal, in play, passing and giving, after the size
// changed, and restored over a table in another state. The hands arranged once more on the way give the same.
TEST(GameNotifyTest, ARestoredTableIsLaidOutAsTheWholeLayoutLaysItOut)
{
    const struct {
        const char* name;
        bool bLooker;
        bool bMatch;
        DWORD dwType;
    } ROOMS[] = {
        {"a player", false, false, 0},
        {"a looker", true, false, 0},
        {"a silver room", false, false, ROOM_TYPE_SILVER},
        {"a tournament", false, true, 0},
    };
    const struct {
        const char* name;
        void (*make)(VeskTableState&);
    } STATES[] = {
        {"in play", [](VeskTableState&) {}},
        {"mid-deal",
         [](VeskTableState& s) {
             // Half the hands dealt, nothing on the table yet.
             s.header.nStatus = 0x1;
             for (int k = 0; k < TABLE_CARD_COUNT; ++k) {
                 CardRecord& r = s.body.cards[k];
                 if ((k < 4 || k >= 30) && r.nStatus != CARD_ON_TABLE) continue;
                 r.nCard = -1;
                 r.nStatus = CARD_IN_DECK;
                 r.nOwner = -1;
                 r.nDeckPos = k;
             }
             s.body.nTableCards[0] = -1;
         }},
        {"passing", [](VeskTableState& s) { s.header.nStatus = 0x1 | TABLE_PHASE_PASSING; }},
        {"giving",
         [](VeskTableState& s) {
             s.header.nStatus = 0x1 | TABLE_PHASE_GIVING;
             s.header.nAttacker = s.body.nAttacker = OWN;
             s.header.nDefender = s.body.nDefender = 0;
         }},
    };
    const auto deliver = [](CGameNotifyHandler& handler, const VeskTableState& s) {
        handler.OnNotify(NTF_TABLE_STATE, reinterpret_cast<const BYTE*>(&s), sizeof(s));
        handler.AfterNotify(NTF_TABLE_STATE, reinterpret_cast<const BYTE*>(&s), sizeof(s));
    };
    for (const auto& room : ROOMS)
        for (const auto& state : STATES)
            for (const auto& [bResized, bOver] : {std::pair{false, false}, {true, false}, {false, true}}) {
                // The scene the state is restored to (over pBefore first when given), and then its whole layout's.
                const auto restore = [&](const VeskTableState* pBefore, const VeskTableState& s,
                                         bool bArrangedFirst = false) {
                    ViewBench b(1024, 768, [&](TestApp& app) {
                        SeatAll(app);
                        app.SetOwn(OWN, room.bLooker ? 6000 : 1001, room.bLooker);
                        app.bMatch = room.bMatch;
                        app.SetTypeFlags(room.dwType);
                    }, [] { return new ArrangingFirstView(); });
                    auto* v = static_cast<ArrangingFirstView*>(gamefeed::ViewOf(b));
                    CGameNotifyHandler handler;
                    b.App().SetPlaying();
                    if (bResized) {
                        const RECT rc{0, 0, 1280, 900};
                        v->SetRect(&rc);
                    }
                    if (pBefore) {
                        deliver(handler, *pBefore);
                        b.Step(500);
                    }
                    v->bArrangeNext = bArrangedFirst;
                    deliver(handler, s);
                    b.Step(500);
                    std::array<std::string, 3> scenes;
                    scenes[0] = gamefeed::Scene(b, false);
                    scenes[2] = Cards(v) + Hands(v);
                    v->OnViewResized();
                    b.Step(500);
                    scenes[1] = gamefeed::Scene(b, false);
                    return scenes;
                };
                VeskTableState s = RunningGame(!room.bLooker);
                state.make(s);
                const char* over = "";
                std::array<std::string, 3> scenes;
                VeskTableState before{};
                if (bOver) {
                    // Restored over a table that shows another state, some of its cards gone: every card moves from
                    // where that one left it, and shows as on a table restored afresh.
                    before = RunningGame(!room.bLooker);
                    STATES[(&state - STATES + 1) % std::size(STATES)].make(before);
                    for (int k = 40; k < TABLE_CARD_COUNT; ++k)
                        before.body.cards[k].nStatus = CARD_DONE;
                    over = ", over another";
                    scenes = restore(&before, s);
                    EXPECT_EQ(scenes[2], restore(nullptr, s)[2]) << room.name << ", " << state.name << over;
                } else {
                    scenes = restore(nullptr, s);
                }
                const std::array<std::string, 3> arranged = restore(bOver ? &before : nullptr, s, true);
                EXPECT_EQ(scenes[0], arranged[0]) << room.name << ", " << state.name << over << ", arranged first";
                EXPECT_EQ(scenes[2], arranged[2]) << room.name << ", " << state.name << over << ", arranged first";
                EXPECT_EQ(scenes[0], scenes[1]) << room.name << ", " << state.name << ", resized " << bResized
                                                       << over;
            }
}

// A table state's turn seconds and spent seconds may hold anything: the restored table is whole either way.
TEST(GameNotifyTest, ATableStateWithExtremeTurnSecondsIsRestored)
{
    const std::pair<int32_t, int32_t> cases[] = {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {-1, 0}};
    for (const auto& [nWait, nSpent] : cases) {
        auto t = MakeTable(false);
        t->bench->App().SetPlaying();
        VeskTableState s = RunningGame(true);
        s.header.nWaitSeconds = nWait;
        s.header.nSpentSeconds = nSpent;
        t->Deliver(NTF_TABLE_STATE, &s, sizeof(s));
        t->bench->Step(500);
        EXPECT_EQ(Count(t->v, OWN, SPRITE_STATE_HAND, true), 7) << nWait << " " << nSpent;
        EXPECT_EQ(gamefeed::CheckTable(t->v, false), "") << nWait << " " << nSpent;
    }
}

TEST(GameNotifyTest, AGiveTheServerMadeForThePlayerTakesTheGiveButtonsAway)
{
    auto t = MakeTable(false);
    CGameTableView* v = t->v;
    t->bench->App().SetPlaying();
    VeskTableState s = RunningGame(true);
    // The own chair attacked chair 0, which takes: the own chair gives first, then the helper, chair 3.
    s.header.nStatus = 0x1 | TABLE_PHASE_GIVING;
    s.header.nWaitSeconds = 600;
    s.header.nAttacker = s.body.nAttacker = OWN;
    s.header.nDefender = s.body.nDefender = 0;
    s.header.nHelper = s.body.nHelper = 3;
    s.body.cards[30].nOwner = OWN;
    s.body.nLastChair = OWN;
    t->Deliver(NTF_TABLE_STATE, &s, sizeof(s));
    t->bench->Step(1000);
    ASSERT_TRUE(v->GetGiveButton()->IsVisible() && v->GetGiveUpButton()->IsVisible()) << "the own give";

    PlayCardsBody given{};
    given.id.nChair = OWN;
    given.nNextChair = 3;
    given.nTurnSeconds = 10;
    given.nRefillSprite = given.nRefillChair = given.nCollector = -1;
    given.nAttacker = OWN, given.nDefender = 0, given.nHelper = 3;
    std::fill(std::begin(given.nTaken), std::end(given.nTaken), -1);
    std::fill(&given.nRefill[0][0], &given.nRefill[0][0] + 32, -1);
    std::fill(std::begin(given.nCards), std::end(given.nCards), -1);
    given.nCount = 1;
    given.nCards[0] = 0;
    t->Deliver(NTF_CARDS_PLAYED, &given, sizeof(given));
    t->bench->Step(1000);
    EXPECT_FALSE(v->GetGiveButton()->IsVisible()) << "给牌 after the server gave for the player";
    EXPECT_FALSE(v->GetGiveUpButton()->IsVisible()) << "放弃 after the server gave for the player";
}

TEST(GameNotifyTest, APlayerBackAtARunningGameSeesItRebuilt)
{
    auto t = MakeTable(false);
    CGameTableView* v = t->v;
    t->bench->App().SetPlaying();
    VeskTableState s = RunningGame(true);
    t->Deliver(NTF_TABLE_STATE, &s, sizeof(s));
    t->bench->Step(500);
    EXPECT_EQ(Count(v, OWN, SPRITE_STATE_HAND, true), 7);
    for (int c : {0, 2, 3}) EXPECT_EQ(Count(v, c, SPRITE_STATE_HAND, false), c == 2 ? 7 : 8) << c;
    CCardSprite* table = v->FindSpriteByCardId(TABLE_CARD);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_nState, SPRITE_STATE_ASIDE) << "the card to beat";
    EXPECT_EQ(v->GetBottomCard(), FLIPPED);
    EXPECT_EQ(v->Sprite(53)->m_nCardId, FLIPPED) << "the flipped card lies face up under the deck";
    EXPECT_TRUE(v->GetClock()->IsVisible());
    EXPECT_EQ(v->GetClock()->GetValue(), 15) << "the turn's seconds less those spent";
    EXPECT_TRUE(v->GetDefendButton()->IsVisible());
    EXPECT_TRUE(v->GetCollectButton()->IsVisible());
    EXPECT_FALSE(v->GetThrowButton()->IsVisible());
    auto* pOwnBoard = dynamic_cast<CPlayerBoard*>(v->BoardAtChair(OWN));
    ASSERT_NE(pOwnBoard, nullptr);
    EXPECT_EQ(pOwnBoard->GetRoleIcon()->GetFrame(), 1u) << "the defender's icon 挨 over the defence buttons";
    const SentRequest* presence = t->bench->Sender().Last(229510);
    ASSERT_NE(presence, nullptr) << "the player tells the server it is back";
    EXPECT_EQ(WordOf(presence->body, 2), 19840325);
    bool bHeader = false;
    for (const std::string& line : t->bench->App().lines) bHeader = bHeader || line.find("【第2局】") != std::string::npos;
    EXPECT_TRUE(bHeader);
    EXPECT_EQ(gamefeed::CheckTable(v, false), "");
}

// The own 2 of the trump suit for the bottom card: once the two cards have crossed, the hand holds the old bottom
// card and the deck the 2, and only then does the turn go on.
TEST(GameNotifyTest, ASwapLeavesTheBottomCardInTheHandAndTheTwoInTheDeck)
{
    auto t = MakeTable(false);
    CGameTableView* v = t->v;
    t->bench->App().SetPlaying();
    VeskTableState s = RunningGame(true);
    constexpr int CLUBS_TWO = 13;
    s.body.cards[0].nCard = CLUBS_TWO;
    t->Deliver(NTF_TABLE_STATE, &s, sizeof(s));
    t->bench->Step(500);
    SwapBottomBody swap{};
    swap.id.nChair = OWN;
    swap.nCard = CLUBS_TWO;
    swap.nNextChair = OWN;
    swap.nSeconds = 12;
    t->Deliver(NTF_BOTTOM_SWAPPED, &swap, sizeof(swap));
    // The turn comes back once the table has settled: by then the cards have landed.
    for (int ms = 0; ms < 10000 && !v->IsTableSettled(); ms += 20) t->bench->Step(20);
    ASSERT_TRUE(v->IsTableSettled());
    EXPECT_TRUE(v->GetDefendButton()->IsVisible()) << "the turn goes on";
    CCardSprite* pHand = v->FindSpriteByCardId(FLIPPED);
    ASSERT_NE(pHand, nullptr);
    EXPECT_TRUE(v->IsOwnHandSprite(pHand)) << "the old bottom card went into the hand";
    CCardSprite* pTwo = v->FindSpriteByCardId(CLUBS_TWO);
    ASSERT_NE(pTwo, nullptr);
    EXPECT_EQ(pTwo->m_nState, SPRITE_STATE_DECK) << "the 2 lies under the deck";
    EXPECT_EQ(v->GetBottomCard(), CLUBS_TWO);
    EXPECT_EQ(Count(v, OWN, SPRITE_STATE_HAND, true), 7);
    EXPECT_EQ(gamefeed::CheckTable(v, false), "");
}

// A chair's silver changes between results (a computer player's top-up, the safe box) and a forced exit's
// penalty: the seat boards show what the player list shows.
TEST(GameNotifyTest, TheBoardsFollowSilverChangesBetweenResults)
{
    auto t = MakeTable(false);
    CGameTableView* v = t->v;
    t->bench->App().SetTypeFlags(ROOM_TYPE_SILVER);
    t->bench->Send(EVT_VIEW_ENTERED_210200);
    auto shown = [&](int nChair) {
        auto* pBoard = dynamic_cast<CPlayerBoard*>(v->BoardAtChair(nChair));
        return pBoard ? std::string(pBoard->GetShownLine()) : std::string("no board");
    };
    auto silverLine = [](int n) {
        CString s;
        s.Format("银子 %d", n);
        return std::string(s);
    };
    EXPECT_EQ(shown(2), silverLine(12800));
    const ChairScoreBody topUp = {1002, 2, CHAIR_SCORE_GRANT, 30000 - 12800, 30000, 0};
    t->Deliver(NTF_PLATFORM_211600, &topUp, sizeof(topUp));
    EXPECT_EQ(t->bench->App().Session().ChairSlot(2)->nSilver, 30000);
    EXPECT_EQ(shown(2), silverLine(30000)) << "a top-up";
    std::vector<int32_t> penalty(16, 0);
    penalty[1] = 3;
    penalty[7] = 12800;
    penalty[9] = -300;
    t->Deliver(211510, penalty.data(), penalty.size() * 4);
    EXPECT_EQ(t->bench->App().Session().ChairSlot(3)->nSilver, 12500);
    EXPECT_EQ(shown(3), silverLine(12500)) << "a forced exit's penalty";
}

// The result's silver reaches the seat boards when it reaches the player list, not a game later.
TEST(GameNotifyTest, TheBoardsShowTheSilverTheResultLeaves)
{
    auto t = MakeTable(false);
    CGameTableView* v = t->v;
    t->bench->App().SetTypeFlags(ROOM_TYPE_SILVER);
    t->bench->Send(EVT_VIEW_ENTERED_210200);
    Bytes result(GAME_RESULT_SIZE, 0);
    const int32_t before[4] = {12800, 12800, 12800, 12800}, changes[4] = {-128, 64, 0, 64};
    std::memcpy(result.data() + 32 * 4, before, sizeof before);
    std::memcpy(result.data() + 48 * 4, changes, sizeof changes);
    t->Deliver(NTF_GAME_RESULT, result.data(), result.size());
    for (int nChair = 0; nChair < 4; ++nChair) {
        auto* pBoard = dynamic_cast<CPlayerBoard*>(v->BoardAtChair(nChair));
        ASSERT_NE(pBoard, nullptr);
        CString line;
        line.Format("银子 %d", 12800 + changes[nChair]);
        EXPECT_EQ(std::string(pBoard->GetShownLine()), std::string(line)) << "chair " << nChair;
    }
}

// A total and its change from the server that leave 32 bits end at the bound, as do the games counted.
TEST(GameNotifyTest, ResultTotalsStayWithin32Bits)
{
    struct Case {
        int32_t before, change, after;
    };
    const Case cases[] = {{INT32_MAX - 10, 100, INT32_MAX}, {INT32_MIN + 5, -100, INT32_MIN},
                          {1477705728, 1047421742, INT32_MAX}, {12800, -128, 12672}};
    for (const Case& c : cases) {
        auto t = MakeTable(false);
        t->bench->Send(EVT_VIEW_ENTERED_210200);
        PlayerRecord* r = t->bench->App().Session().ChairSlot(1);
        r->nGames = r->nWins = INT32_MAX;
        Bytes result(GAME_RESULT_SIZE, 0);
        const int32_t totals[4] = {c.before, c.before, c.before, c.before};
        const int32_t changes[4] = {c.change, c.change, c.change, c.change};
        for (int block : {24, 32}) std::memcpy(result.data() + block * 4, totals, sizeof totals);
        for (int block : {40, 48}) std::memcpy(result.data() + block * 4, changes, sizeof changes);
        t->Deliver(NTF_GAME_RESULT, result.data(), result.size());
        t->bench->Step(500);
        EXPECT_EQ(r->nScore, c.after) << c.before << " + " << c.change;
        EXPECT_EQ(r->nSilver, c.after) << c.before << " + " << c.change;
        EXPECT_EQ(r->nGames, INT32_MAX);
        if (c.change > 0) {
            EXPECT_EQ(r->nWins, INT32_MAX);
        }
        // The round history's totals add up the changes of every result, and stay within 32 bits too.
        for (int n = 0; n < 2; ++n) t->Deliver(NTF_GAME_RESULT, result.data(), result.size());
        const int64_t sum = 3 * int64_t{c.change};
        const int32_t expected = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
        const RoundHistoryRecord& history = t->bench->App().Session().Data().roundHistory;
        for (int nChair = 0; nChair < 4; ++nChair)
            EXPECT_EQ(history.nTotals[nChair], expected) << "three results of " << c.change << ", chair " << nChair;
    }
}

TEST(GameNotifyTest, AForcedLeaveToldWithAnyDeductionsShowsThem)
{
    const struct {
        int32_t silver, score;
        const char* shown;
    } cases[] = {
        {-128, -2, "(扣除128两,2分)"},
        {INT32_MIN, INT32_MIN, "(扣除2147483648两,2147483648分)"},
        {INT32_MAX, 0, "(扣除-2147483647两,0分)"},
    };
    for (const auto& c : cases) {
        auto t = MakeTable(false);
        t->bench->Send(EVT_VIEW_ENTERED_210200);
        TableClosedBody body{};
        body.nChair = 2;
        body.bForced = 1;
        body.nSilverDeduction = c.silver;
        body.nScoreDeduction = c.score;
        t->Deliver(NTF_PLATFORM_211000, reinterpret_cast<const BYTE*>(&body), sizeof body);
        t->bench->Step(100);
        ASSERT_FALSE(t->bench->Root()->boxes.empty()) << c.shown;
        const std::string text = t->bench->Root()->boxes.back().text;
        EXPECT_NE(text.find("已经强行退出，游戏结束。"), std::string::npos) << text;
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    }
}

TEST(GameNotifyTest, ALookerSeesEveryHandFaceDownAndNoButtons)
{
    auto t = MakeTable(true);
    CGameTableView* v = t->v;
    t->bench->App().SetPlaying();
    VeskTableState s = RunningGame(false);
    t->Deliver(NTF_TABLE_STATE, &s, sizeof(s));
    t->bench->Step(500);
    EXPECT_EQ(Count(v, -1, SPRITE_STATE_HAND, true), 0);
    EXPECT_EQ(Count(v, -1, SPRITE_STATE_HAND, false), 30);
    EXPECT_EQ(v->FindSpriteByCardId(TABLE_CARD)->m_nState, SPRITE_STATE_ASIDE);
    EXPECT_FALSE(v->GetDefendButton()->IsVisible());
    EXPECT_FALSE(v->GetCollectButton()->IsVisible());
    EXPECT_EQ(t->bench->Sender().Count(229510), 0u) << "a looker does not announce itself";
    EXPECT_EQ(gamefeed::CheckTable(v, true), "");
}

// A restored table's cards lie at their chairs' seats, counted from the own chair: the hands', the table's and
// the played ones', for every own chair, a player's and a looker's.
TEST(GameNotifyTest, RestoredCardsLieAtTheirChairsSeats)
{
    for (const bool bLooker : {false, true})
        for (int nOwn = 0; nOwn < 4; ++nOwn) {
            SCOPED_TRACE(std::to_string(nOwn) + (bLooker ? ", a looker" : ", a player"));
            Table t;
            t.bench = std::make_unique<ViewBench>(
                1024, 768,
                [=](TestApp& app) {
                    SeatAll(app);
                    app.SetOwn(nOwn, bLooker ? 6000 : 1000 + nOwn, bLooker);
                },
                [] { return new CGameTableView(); });
            t.v = gamefeed::ViewOf(*t.bench);
            t.bench->App().SetStatus(0x101);
            VeskTableState s = RunningGame(false);
            // Two cards played by chair 3 and one by chair 0.
            s.body.nPlayedCards[3][0] = 40;
            s.body.nPlayedCards[3][1] = 41;
            s.body.nPlayedCounts[3] = 2;
            s.body.nPlayedCards[0][0] = 42;
            s.body.nPlayedCounts[0] = 1;
            for (int k = 40; k < 43; ++k) {
                s.body.cards[k].nCard = k;
                s.body.cards[k].nStatus = CARD_DONE;
            }
            t.Deliver(NTF_TABLE_STATE, &s, sizeof(s));
            t.bench->Step(500);
            int nPlayed = 0;
            for (int i = 0; i < GAME_CARDS; ++i) {
                const CCardSprite* p = t.v->Sprite(i);
                EXPECT_EQ(p->m_nSeat, t.v->ChairToSeat(p->m_nOwnerChair)) << i;
                if (p->m_nState == SPRITE_STATE_PLAYED) {
                    ++nPlayed;
                    EXPECT_EQ(p->m_nSeat, (p->m_nOwnerChair - nOwn + 4) % 4) << i;
                }
            }
            EXPECT_EQ(nPlayed, 3);
        }
}

// The flipped card shown on a deck sprite may be a card of the table or a played one as well: the table's or the
// player's state goes to the first sprite that holds the card, as a look-up through the sprites finds it then.
TEST(GameNotifyTest, ARestoredTablesAndPlayedCardsGoToTheFirstSpriteThatHoldsThem)
{
    constexpr int PLAYED = 44;
    const struct {
        const char* name;
        int nFlipped;
        int nFlippedPos;
        bool bOwnFirstToDeck; // the own hand's first record a deck card, so that the flipped card may lie there
        int nState;           // of the sprite that takes the card
        int nOtherState;      // of the other sprite that holds it
    } CASES[] = {
        {"the table's card, flipped after it", TABLE_CARD, 53, false, SPRITE_STATE_ASIDE, SPRITE_STATE_DECK},
        {"the table's card, flipped before it", TABLE_CARD, 0, true, SPRITE_STATE_ASIDE, SPRITE_STATE_ASIDE},
        {"a played card, flipped after it", PLAYED, 53, false, SPRITE_STATE_PLAYED, SPRITE_STATE_DECK},
        {"a played card, flipped before it", PLAYED, 35, false, SPRITE_STATE_PLAYED, SPRITE_STATE_GONE},
        {"another card", FLIPPED, 53, false, SPRITE_STATE_DECK, SPRITE_STATE_DECK},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        auto t = MakeTable(false);
        t->bench->App().SetStatus(0x101);
        VeskTableState s = RunningGame(true);
        if (c.bOwnFirstToDeck) {
            s.body.cards[0].nCard = -1;
            s.body.cards[0].nStatus = CARD_IN_DECK;
            s.body.cards[0].nOwner = -1;
        }
        s.body.cards[40].nCard = PLAYED;
        s.body.cards[40].nStatus = CARD_DONE;
        s.body.nPlayedCards[3][0] = PLAYED;
        s.body.nPlayedCounts[3] = 1;
        s.body.nFlippedCard = c.nFlipped;
        s.body.nFlippedPos = c.nFlippedPos;
        t->Deliver(NTF_TABLE_STATE, &s, sizeof(s));
        t->bench->Step(500);
        int nHolders = 0;
        for (int i = 0; i < GAME_CARDS; ++i)
            nHolders += t->v->Sprite(i)->m_nCardId == c.nFlipped;
        EXPECT_EQ(nHolders, c.nFlipped == FLIPPED ? 1 : 2);
        const CCardSprite* p = t->v->FindSpriteByCardId(c.nFlipped);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nState, c.nState);
        for (int i = 0; i < GAME_CARDS; ++i) {
            const CCardSprite* q = t->v->Sprite(i);
            if (q != p && q->m_nCardId == c.nFlipped) EXPECT_EQ(q->m_nState, c.nOtherState) << i;
        }
        if (c.nState == SPRITE_STATE_PLAYED) EXPECT_EQ(p->m_nOwnerChair, 3);
    }
}

// A looker who enters a running game finds its table state in the login reply, stored before the board refresh
// that the reply raises: that refresh rebuilds the table.
TEST(GameNotifyTest, ALookersLoginReplyRebuildsTheRunningGame)
{
    auto t = MakeTable(true);
    CGameTableView* v = t->v;
    t->bench->App().SetPlaying();
    const VeskTableState s = RunningGame(false);
    *t->bench->App().GetTableState() = s;
    t->bench->Send(EVT_VIEW_ENTERED_210220);
    t->bench->Step(500);
    EXPECT_EQ(Count(v, -1, SPRITE_STATE_HAND, false), 30);
    EXPECT_EQ(v->FindSpriteByCardId(TABLE_CARD)->m_nState, SPRITE_STATE_ASIDE);
    bool bHeader = false;
    for (const std::string& line : t->bench->App().lines) bHeader = bHeader || line.find("【第2局】") != std::string::npos;
    EXPECT_TRUE(bHeader);
    // A later refresh of the boards alone does not rebuild the table from the old record again.
    v->Sprite(0)->m_nState = SPRITE_STATE_GONE;
    v->RestoreTable();
    EXPECT_EQ(v->Sprite(0)->m_nState, SPRITE_STATE_GONE);
}

// The board refresh of a login reply sets every taken chair's board; where the table is not rebuilt from a fresh
// record of a running game, the seats' refresh that follows sets them again, and they are then set once, there.
// The scene (every object with its place, flags and subscriptions, what runs on the clock), the boards and the
// lines are as after the card tier's refresh and the restore one after the other, for a player and a looker,
// before a game, in one with an old record and in one whose record has just come, over boards left marked.
TEST(GameNotifyTest, ALoginReplysBoardRefreshSetsTheBoardsAsTheWholeRefreshDoes)
{
    const auto picture = [](ViewBench& b) {
        std::string out = gamefeed::Scene(b);
        char line[96];
        for (uint32_t id : b.Objects().GetObjectIds()) {
            CEngineObject* o = b.Objects().FindById(id);
            GeometryBlock g{};
            o->GetGeometry(&g);
            std::snprintf(line, sizeof(line), "%u: f%x a%.2f", id, g.flags, g.alpha);
            out += line;
            for (const EventSubscription& sub : o->GetSubscriptions().GetAll()) {
                // A parameter past 32 bits is an address, which is the bench's own.
                const uint64_t param = static_cast<uint64_t>(sub.templ.param1);
                std::snprintf(line, sizeof(line), " s%u>%u:%u,%lld", sub.code, sub.templ.receiver, sub.templ.code,
                              param >> 32 ? -1LL : static_cast<long long>(param));
                out += line;
            }
            out += '\n';
        }
        for (const TimedEvent* e : b.Objects().GetTimedEvents()) {
            std::snprintf(line, sizeof(line), "timed %u %u\n", e->target ? e->target->GetId() : 0, e->interval);
            out += line;
        }
        for (const std::string& text : b.App().lines)
            out += "line " + text + '\n';
        return out;
    };
    const struct {
        const char* name;
        int nStatus;
        bool bFresh;
    } CASES[] = {{"before a game", 0, true}, {"an old record", 0x101, false}, {"a fresh record", 0x101, true}};
    for (const bool bLooker : {false, true})
        for (const auto& k : CASES) {
            SCOPED_TRACE(std::string(k.name) + (bLooker ? ", a looker" : ", a player"));
            auto one = MakeTable(bLooker), both = MakeTable(bLooker);
            for (Table* t : {one.get(), both.get()}) {
                ViewBench& b = *t->bench;
                // Chair 3 left; the others' boards keep a round's marks.
                b.App().Session().ChairSlot(3)->nUserId = 0;
                b.App().SetStatus(k.nStatus);
                *b.App().GetTableState() = RunningGame(false);
                for (int nChair = 0; nChair < 4; ++nChair)
                    if (auto* pBoard = dynamic_cast<CPlayerBoard*>(t->v->BoardAtChair(nChair))) {
                        pBoard->SetScore(10 * nChair);
                        pBoard->SetTurnMark(nChair == 2);
                    }
                b.Step(500);
                b.App().lines.clear();
                if (k.bFresh) t->v->MarkTableStateFresh();
            }
            one->v->RefreshPlayerBoards();
            both->v->CCardTableView::RefreshPlayerBoards();
            for (Table* t : {one.get(), both.get()})
                t->bench->Step(500);
            EXPECT_EQ(picture(*one->bench), picture(*both->bench));
            for (int nChair = 0; nChair < 4; ++nChair) {
                CCardPlayerBoard* a = one->v->BoardAtChair(nChair);
                CCardPlayerBoard* b = both->v->BoardAtChair(nChair);
                ASSERT_TRUE(a && b);
                EXPECT_EQ(a->GetChair(), b->GetChair()) << nChair;
            }
        }
}

// The players of a running game reach a looker after its table was rebuilt (the entered notices follow the login
// reply): each board then takes its player and the game's marks, and the role icons read 主 挨 助.
TEST(GameNotifyTest, ALookerWhoLearnsThePlayersAfterTheRebuildGetsTheirBoardsAndMarks)
{
    auto t = std::make_unique<Table>();
    t->bench = std::make_unique<ViewBench>(
        1024, 768,
        [](TestApp& app) {
            app.SetOwn(OWN, 6000, true);
            app.SetRoomOptions(0x1000);
        },
        [] { return new CGameTableView(); });
    CGameTableView* v = t->v = gamefeed::ViewOf(*t->bench);
    t->bench->App().SetPlaying();
    VeskTableState s = RunningGame(false);
    t->Deliver(NTF_TABLE_STATE, &s, sizeof(s));
    t->bench->Step(500);
    for (int c = 0; c < 4; ++c) EXPECT_LT(t->bench->Table()->BoardAtChair(c)->GetChair(), 0) << c;
    const char* names[4] = {"梅花三弄", "牌桌新秀", "老李头", "小桃红"};
    for (int c = 0; c < 4; ++c) {
        CompactPlayerRecord r{};
        r.nUserId = 1000 + c;
        r.nTableNo = t->bench->App().Session().GetTableNo();
        r.nChairNo = c;
        r.nCharacterId = 2;
        std::strncpy(r.szName, names[c], sizeof(r.szName) - 1);
        r.nSilver = 8000 + c;
        t->Deliver(211011, &r, sizeof(r));
    }
    t->bench->Step(100);
    // Attacker 2, defender the watched chair 1, helper 0, chair 3 none; chair 1 is to act.
    const struct {
        int chair, frame;
        bool attacking, active;
    } want[4] = {{0, 2, true, false}, {1, 1, false, true}, {2, 0, true, false}, {3, -1, false, false}};
    for (const auto& w : want) {
        auto* pBoard = dynamic_cast<CPlayerBoard*>(t->bench->Table()->BoardAtChair(w.chair));
        ASSERT_NE(pBoard, nullptr);
        EXPECT_EQ(pBoard->GetChair(), w.chair);
        EXPECT_TRUE(pBoard->IsVisible()) << w.chair;
        EXPECT_EQ(std::string(t->bench->App().Session().GetChairUserName(w.chair)), names[w.chair]);
        EXPECT_EQ(pBoard->GetTurnMark() != 0, w.attacking) << w.chair;
        EXPECT_EQ(pBoard->IsActive() != 0, w.active) << w.chair;
        EXPECT_EQ(pBoard->GetRoleIcon()->IsVisible() != 0, w.frame >= 0) << w.chair;
        if (w.frame >= 0) {
            EXPECT_EQ(pBoard->GetRoleIcon()->GetFrame(), static_cast<uint32_t>(w.frame)) << w.chair;
        }
    }
    EXPECT_EQ(gamefeed::CheckTable(v, true), "");
}

TEST(GameNotifyTest, ATableStateNeverShowsACardTwiceOrAHandTheReceiverMayNotSee)
{
    auto t = MakeTable(false);
    CGameTableView* v = t->v;
    t->bench->App().SetPlaying();
    VeskTableState s = RunningGame(true);
    s.body.cards[1].nCard = 0;  // the own first card again
    s.body.cards[7].nCard = 44; // another chair's hand sent open
    t->Deliver(NTF_TABLE_STATE, &s, sizeof(s));
    int nZero = 0;
    for (int i = 0; i < GAME_CARDS; ++i) nZero += v->Sprite(i)->m_nCardId == 0;
    EXPECT_EQ(nZero, 1) << "the second record of card 0 shows no card";
    EXPECT_EQ(v->FindSpriteByCardId(44), nullptr) << "another chair's hand stays face down";
}

// The table as far as a notification could change it.
std::string Fingerprint(Table& t)
{
    std::string s;
    CGameTableView* v = t.v;
    for (int i = 0; i < GAME_CARDS; ++i) {
        const CCardSprite* p = v->Sprite(i);
        s += std::to_string(p->m_nState) + "," + std::to_string(p->m_nCardId) + "," +
             std::to_string(p->m_nOwnerChair) + "," + std::to_string(p->m_nIndex) + (p->m_bFaceKnown ? "f" : "b") + ";";
    }
    const VeskTableState& ts = *t.bench->App().GetTableState();
    // The seconds a chair has left run down with the clock; the rest of the record must stay.
    VeskTableState copy = ts;
    for (SeatTimerRecord& seat : copy.seats) seat.nSecondsLeft = 0;
    s += std::to_string(std::hash<std::string>{}(std::string(reinterpret_cast<const char*>(&copy), sizeof(copy))));
    CButtonObject* buttons[] = {v->GetThrowButton(), v->GetPassButton(), v->GetDefendButton(), v->GetCollectButton(),
                                v->GetGiveButton(), v->GetGiveUpButton(), v->GetPassCardsButton(), v->GetSwapButton()};
    for (CButtonObject* p : buttons) s += p->IsVisible() ? "v" : "h";
    s += v->GetClock()->IsVisible() ? "c" : "-";
    s += std::to_string(v->GetBottomCard()) + "/" + std::to_string(v->PendingNotifications());
    return s;
}

template <typename T> Bytes BodyOf(const T& body)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&body);
    return Bytes(p, p + sizeof(T));
}

NotifyCardToTable Laid(int nActor, int nCard)
{
    NotifyCardToTable b{};
    b.nActor = nActor;
    b.nCard = nCard;
    b.nNextChair = 2;
    b.nTurnSeconds = 20;
    b.nRefillSprite = -1;
    b.nRefillChair = -1;
    b.nAttacker = 2;
    b.nDefender = 1;
    b.nHelper = 0;
    std::fill(std::begin(b.nHandFix), std::end(b.nHandFix), -1);
    std::fill(std::begin(b.nTableList), std::end(b.nTableList), -1);
    b.nTableList[0] = TABLE_CARD;
    b.nTableList[1] = nCard;
    std::fill(&b.nRefill[0][0], &b.nRefill[0][0] + 32, -1);
    return b;
}

TEST(GameNotifyTest, DamagedBodiesAreDroppedAndChangeNothing)
{
    auto t = MakeTable(false);
    CGameTableView* v = t->v;
    t->bench->App().SetPlaying();
    VeskTableState s = RunningGame(true);
    // A long turn: the own clock must not run out while the cases are fed.
    s.header.nWaitSeconds = 600;
    t->Deliver(NTF_TABLE_STATE, &s, sizeof(s));
    t->bench->Step(1000);

    NotifyTurnState turn{};
    turn.nActor = 2;
    turn.nNextChair = 1;
    turn.nRefillSprite = -1;
    std::fill(std::begin(turn.nTaken), std::end(turn.nTaken), -1);
    std::fill(&turn.nRefill[0][0], &turn.nRefill[0][0] + 32, -1);
    PlayCardsBody given{};
    given.id.nChair = 0;
    given.nRefillSprite = -1;
    given.nCollector = -1;
    std::fill(std::begin(given.nTaken), std::end(given.nTaken), -1);
    std::fill(&given.nRefill[0][0], &given.nRefill[0][0] + 32, -1);
    std::fill(std::begin(given.nCards), std::end(given.nCards), -1);
    given.nCount = 1;
    given.nCards[0] = 40;
    SwapBottomBody swap{};
    swap.id.nChair = 2;
    swap.nCard = 13;

    struct Case {
        const char* what;
        DWORD id;
        Bytes body;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, DWORD id, Bytes body) { cases.push_back({what, id, std::move(body)}); };
    auto laid = [&](auto change) {
        NotifyCardToTable b = Laid(OWN, 3);
        change(b);
        return BodyOf(b);
    };
    Bytes shortLaid = BodyOf(Laid(OWN, 3));
    shortLaid.pop_back();
    add("a card laid one byte short", NTF_CARD_TO_TABLE, shortLaid);
    add("a card laid by chair 4", NTF_CARD_TO_TABLE, laid([](NotifyCardToTable& b) { b.nActor = 4; }));
    add("card id 54 laid", NTF_CARD_TO_TABLE, laid([](NotifyCardToTable& b) { b.nCard = 54; }));
    add("a table list with card 60", NTF_CARD_TO_TABLE, laid([](NotifyCardToTable& b) { b.nTableList[1] = 60; }));
    add("a next chair of 9", NTF_CARD_TO_TABLE, laid([](NotifyCardToTable& b) { b.nNextChair = 9; }));
    add("a place of 7", NTF_CARD_TO_TABLE, laid([](NotifyCardToTable& b) { b.nPlaces[2] = 7; }));
    add("a refill past the last sprite", NTF_CARD_TO_TABLE, laid([](NotifyCardToTable& b) {
            b.bRoundOver = 1;
            b.nRefillSprite = 50;
            for (int j = 0; j < 8; ++j) b.nRefill[0][j] = j;
        }));
    add("a refill without a first sprite", NTF_CARD_TO_TABLE, laid([](NotifyCardToTable& b) {
            b.bRoundOver = 1;
            b.nRefill[2][0] = 5;
        }));
    add("a turn state with no body", NTF_TURN_STATE, Bytes());
    {
        NotifyTurnState b = turn;
        b.nActor = -2;
        add("a turn state of chair -2", NTF_TURN_STATE, BodyOf(b));
        b = turn;
        b.bRoundOver = 1;
        b.bTake = 1;
        b.nTaken[0] = 99;
        add("a taken card 99", NTF_TURN_STATE, BodyOf(b));
    }
    {
        PlayCardsBody b = given;
        b.nCount = 55;
        add("55 cards given", NTF_CARDS_PLAYED, BodyOf(b));
        b = given;
        b.nCards[0] = -5;
        add("a given card -5", NTF_CARDS_PLAYED, BodyOf(b));
        b = given;
        b.nCollector = 6;
        add("a collector of 6", NTF_CARDS_PLAYED, BodyOf(b));
        Bytes half = BodyOf(given);
        half.resize(400);
        add("cards given cut at 400 bytes", NTF_CARDS_PLAYED, half);
    }
    {
        GiveUpBody b{};
        b.id.nChair = 8;
        add("a give-up of chair 8", NTF_GAVE_UP, BodyOf(b));
        PassCardsBody p{};
        p.id.nChair = 0;
        p.nRefillSprite = -1;
        p.nRefill[1][0] = 9;
        for (int c = 0; c < 4; ++c)
            for (int j = c == 1 ? 1 : 0; j < 8; ++j) p.nRefill[c][j] = -1;
        add("a pass whose refill has no first sprite", NTF_CARDS_PASSED, BodyOf(p));
    }
    {
        SwapBottomBody b = swap;
        b.nCard = 54;
        add("a swap for card 54", NTF_BOTTOM_SWAPPED, BodyOf(b));
        b = swap;
        b.id.nChair = -1;
        add("a swap by chair -1", NTF_BOTTOM_SWAPPED, BodyOf(b));
    }
    {
        Bytes hand(12 + 4 * 2, 0);
        PutWord(hand, 1, 2);
        PutWord(hand, 2, 2);
        PutWord(hand, 3, 7);
        PutWord(hand, 4, 7);
        add("a hand shown with a card twice", 229580, hand);
        Bytes many(12, 0);
        PutWord(many, 1, 2);
        PutWord(many, 2, 65);
        add("a hand shown of 65 cards in 12 bytes", 229580, many);
        Bytes data(20, 0);
        PutWord(data, 2, 19840337);
        PutWord(data, 4, 400);
        add("card data claiming more than it carries", 229500, data);
        Bytes started(16, 0);
        PutWord(started, 3, 4);
        add("a start of chair 4", 201160, started);
    }
    {
        TableStatusHeader h = s.header;
        h.nHandWords = 9;
        add("a game start dealing 9 cards a chair", NTF_GAME_START, BodyOf(h));
        h = s.header;
        h.nHand[0] = h.nHand[1] = 12;
        add("a game start with a card twice in the hand", NTF_GAME_START, BodyOf(h));
        h = s.header;
        h.nFlippedPos = 54;
        add("a game start flipping past the deck", NTF_GAME_START, BodyOf(h));
        add("a game result one byte short", NTF_GAME_RESULT, Bytes(2299, 0));
        add("a table state one byte short", NTF_TABLE_STATE, Bytes(TABLE_STATE_SIZE - 1, 0));
    }

    for (const Case& c : cases) {
        const std::string before = Fingerprint(*t);
        t->Deliver(c.id, c.body.empty() ? nullptr : c.body.data(), c.body.size());
        t->bench->Step(2000);
        const std::string after = Fingerprint(*t);
        size_t at = 0;
        while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
        EXPECT_EQ(after, before) << c.what << " differs at " << at << ": " << after.substr(at > 20 ? at - 20 : 0, 60);
    }
    EXPECT_TRUE(t->bench->App().IsPlaying()) << "no damaged body ended the game";

    // The same path takes a sound body: the own defence lies beside the attack.
    const std::string before = Fingerprint(*t);
    const NotifyCardToTable ok = Laid(OWN, 3);
    t->Deliver(NTF_CARD_TO_TABLE, &ok, sizeof(ok));
    t->bench->Step(2000);
    EXPECT_NE(Fingerprint(*t), before);
    EXPECT_EQ(v->FindSpriteByCardId(3)->m_nState, SPRITE_STATE_ON_TABLE);
}

// A view that never hears that a notification's steps have run, as when a flight never lands.
class LosingSettledView : public CGameTableView {
public:
    uint32_t OnEvent(const EventRecord* record) override
    {
        if (record && record->code == EVT_NOTIFICATION_SETTLED) return 1;
        return CGameTableView::OnEvent(record);
    }
};

// The running game of the tests above, with a turn long enough that the own clock never acts.
std::unique_ptr<Table> RestoredTable(std::function<CGameTableView*()> make = [] { return new CGameTableView(); })
{
    auto t = MakeTable(false, std::move(make));
    t->bench->App().SetPlaying();
    VeskTableState s = RunningGame(true);
    s.header.nWaitSeconds = 600;
    t->Deliver(NTF_TABLE_STATE, &s, sizeof(s));
    t->bench->Step(1000);
    return t;
}

TEST(GameNotifyTest, ALostSettledEventHoldsTheNotificationsBehindItNoLongerThanItsWatch)
{
    auto t = RestoredTable([] { return new LosingSettledView(); });
    CGameTableView* v = t->v;
    // The own player is out: no turn clock runs.
    v->StopClock();
    const NotifyCardToTable laid = Laid(OWN, 3);
    t->Deliver(NTF_CARD_TO_TABLE, &laid, sizeof(laid));
    const Bytes result(GAME_RESULT_SIZE, 0);
    t->Deliver(NTF_GAME_RESULT, result.data(), result.size());
    EXPECT_EQ(v->PendingNotifications(), 1u) << "the result waits behind the laid card";
    t->bench->Step(SETTLE_WATCH_MS - 1000);
    EXPECT_EQ(v->PendingNotifications(), 1u) << "the watch gives the steps their time";
    EXPECT_FALSE(v->GetResultBox() && v->GetResultBox()->IsVisible());
    t->bench->Step(2000);
    EXPECT_EQ(v->PendingNotifications(), 0u);
    ASSERT_NE(v->GetResultBox(), nullptr);
    EXPECT_TRUE(v->GetResultBox()->IsVisible()) << "the game's end shows without the settled event";
}

TEST(GameNotifyTest, TheWatchOfASettledNotificationEndsNoLaterOnesWait)
{
    auto t = RestoredTable();
    CGameTableView* v = t->v;
    const NotifyCardToTable first = Laid(OWN, 3), second = Laid(OWN, 4), third = Laid(OWN, 5);
    t->Deliver(NTF_CARD_TO_TABLE, &first, sizeof(first));
    t->bench->Step(SETTLE_WATCH_MS - 500);
    // The second one's steps run over the time at which the first one's watch comes: the third waits for them.
    t->Deliver(NTF_CARD_TO_TABLE, &second, sizeof(second));
    t->Deliver(NTF_CARD_TO_TABLE, &third, sizeof(third));
    t->bench->Step(600);
    EXPECT_EQ(v->PendingNotifications(), 1u);
    EXPECT_NE(v->FindSpriteByCardId(5)->m_nState, SPRITE_STATE_ON_TABLE);
    t->bench->Step(2000);
    EXPECT_EQ(v->PendingNotifications(), 0u);
    EXPECT_EQ(v->FindSpriteByCardId(5)->m_nState, SPRITE_STATE_ON_TABLE);
}

// A turn whose clock ran past zero does not carry its count into the next table's: the new turn tells the server
// of its clock at zero at its own third tick past the end.
TEST(GameNotifyTest, ATableResetStartsTheClocksCountPastZeroAgain)
{
    auto t = RestoredTable();
    CGameTableView* v = t->v;
    const auto told = [&t] {
        size_t n = 0;
        for (const SentRequest& r : t->bench->Sender().sent)
            n += r.dwId == REQ_CARD_GAME_DATA && static_cast<DWORD>(WordOf(r.body, 2)) == CARD_SUB_CLOCK_AT_ZERO;
        return n;
    };
    const auto runPastZero = [v](int nTicks) {
        v->GetClock()->Show();
        v->GetClock()->SetValue(0);
        for (int i = 0; i < nTicks; ++i) v->OnClockTick();
    };
    runPastZero(5);
    ASSERT_EQ(told(), 1u);
    t->bench->App().SetStatus(0);
    v->ResetTable();
    runPastZero(2);
    EXPECT_EQ(told(), 1u);
    runPastZero(1);
    EXPECT_EQ(told(), 2u);
}

TEST(GameNotifyTest, ATurnThatWaitedBehindOthersShowsTheSecondsTheServerStillGives)
{
    auto t = RestoredTable();
    CGameTableView* v = t->v;
    for (int nCard : {3, 4, 5}) {
        const NotifyCardToTable laid = Laid(OWN, nCard);
        t->Deliver(NTF_CARD_TO_TABLE, &laid, sizeof(laid));
    }
    NotifyTurnState turn{};
    turn.nActor = 2;
    turn.nNextChair = OWN;
    turn.nTurnSeconds = 20;
    turn.nRefillSprite = -1;
    std::fill(std::begin(turn.nTaken), std::end(turn.nTaken), -1);
    std::fill(&turn.nRefill[0][0], &turn.nRefill[0][0] + 32, -1);
    t->Deliver(NTF_TURN_STATE, &turn, sizeof(turn));
    const uint32_t nSent = t->bench->Now();
    for (int i = 0; i < 1000 && v->PendingNotifications() > 0; ++i) t->bench->Step(10);
    ASSERT_EQ(v->PendingNotifications(), 0u);
    const int nWaited = static_cast<int>((t->bench->Now() - nSent + 500) / 1000);
    EXPECT_GE(nWaited, 2) << "three laid cards take their time";
    // The clock may have ticked once since.
    EXPECT_LE(v->GetClock()->GetValue(), 20 - nWaited);
    EXPECT_GE(v->GetClock()->GetValue(), 20 - nWaited - 1);
}

// A view that never hears that the flip of the bottom card has ended.
class LosingStartDealView : public CGameTableView {
public:
    uint32_t OnEvent(const EventRecord* record) override
    {
        if (record && record->code == EVT_START_DEAL) return 1;
        return CGameTableView::OnEvent(record);
    }
};

TEST(GameNotifyTest, AStartWhoseFlipNeverEndsIsDealtAtItsWatchAndPlayBegins)
{
    auto t = MakeTable(false, [] { return new LosingStartDealView(); });
    CGameTableView* v = t->v;
    TableStatusHeader h = RunningGame(true).header;
    h.nStatus = 0x100;
    h.nSpentSeconds = 0;
    h.nFirstDealChair = 0;
    for (int i = 0; i < h.nHandWords; ++i) h.nHand[i] = i;
    t->Deliver(NTF_GAME_START, &h, sizeof(h));
    const NotifyCardToTable laid = Laid(2, 40);
    t->Deliver(NTF_CARD_TO_TABLE, &laid, sizeof(laid));
    t->bench->Step(START_WATCH_MS - 2000);
    EXPECT_TRUE(v->IsStartingGame());
    EXPECT_EQ(Count(v, OWN, SPRITE_STATE_HAND, true), 0) << "no deal without the flip's end";
    EXPECT_EQ(v->PendingNotifications(), 1u);
    t->bench->Step(4000);
    EXPECT_FALSE(v->IsStartingGame());
    EXPECT_EQ(Count(v, OWN, SPRITE_STATE_HAND, true), h.nHandWords) << "the own hand is dealt";
    EXPECT_EQ(v->PendingNotifications(), 0u) << "what waited behind the start comes";
    EXPECT_TRUE(v->GetClock()->IsVisible());
}

} // namespace


// In a tournament the table clears itself for the next round once the result's pause has run; a normal room waits
// for its player.
TEST(GameNotifyTest, ATournamentTableIsClearedForTheNextRoundAfterTheResultsPause)
{
    for (const BOOL bMatch : {FALSE, TRUE}) {
        SCOPED_TRACE(bMatch ? "tournament" : "normal room");
        auto t = RestoredTable();
        t->bench->App().bMatch = bMatch;
        Bytes result(GAME_RESULT_SIZE, 0);
        const int32_t nPause = 3;
        std::memcpy(result.data() + offsetof(GameResultBlock, nWaitSeconds), &nPause, 4);
        t->Deliver(NTF_GAME_RESULT, result.data(), result.size());
        t->bench->App().SetStatus(0);
        t->bench->Step(2000);
        EXPECT_EQ(t->bench->Sender().Count(REQ_PLATFORM_201221), 0u) << "the pause is given its time";
        t->bench->Step(2000);
        EXPECT_EQ(t->bench->Sender().Count(REQ_PLATFORM_201221), bMatch ? 1u : 0u);
    }
}

namespace {

// The 上圈 panel: the last round's card corners in rows right of the tip 废牌 or 收牌, and the tip within the panel's
// frame (not cut at its top) and clear of the cards. Ink is where the drawn panel differs from its bare picture.
TEST(GameNotifyTest, TheLastRoundPanelShowsItsTipWholeBesideTheCards)
{
    auto t = MakeTable(false);
    CGameTableView* v = t->v;
    const int cards[] = {0, 14, 27, 51, 9};
    for (int c : cards) v->AddRoundCard(c);
    v->CloseRoundCards();
    v->ToggleDiscardPanel();
    CCanvasObject* panel = v->GetDiscardPanel();
    ASSERT_TRUE(panel && panel->IsVisible());
    const int h = panel->GetSurfaceHeight();
    const std::vector<COLORREF> shown = CanvasPixels(panel);
    ImageRefState back;
    panel->Clear();
    panel->DrawImage(v->FindResource(&back, "废牌底框", 0), 0, 0, -1, -1, 0.0, 1.0);
    const RECT cardsAt{55, 10, 55 + 15 * 5, 10 + 28};
    auto inCards = [&](int x, int y) {
        return x >= cardsAt.left && x < cardsAt.right && y >= cardsAt.top && y < cardsAt.bottom;
    };
    const RECT tip = ChangedBox(panel, shown, [&](int x, int) { return x < cardsAt.left; });
    const RECT other = ChangedBox(panel, shown, [&](int x, int y) { return x >= cardsAt.left && !inCards(x, y); });
    const bool outside = other.left < other.right;
    v->DrawDiscardPile();
    EXPECT_FALSE(outside) << "ink right of the tip's strip that is not a card";
    ASSERT_LT(tip.left, tip.right) << "the tip shows";
    EXPECT_GE(tip.top, 4) << "the tip keeps off the frame's top edge";
    EXPECT_GE(tip.left, 4);
    EXPECT_LE(tip.bottom, h - 4);
}

} // namespace

namespace {

// Run without a window (VESK_DISPLAY=headless, as scripts/play --headless runs the client), each game's result is
// told on the terminal, as the chat tells it: nobody sees the chat.
TEST(GameNotifyTest, WithoutAWindowEachResultIsToldOnTheTerminal)
{
    for (bool bWindowless : {false, true}) {
        SCOPED_TRACE(bWindowless ? "headless" : "a window");
        auto t = RestoredTable();
        Bytes result(GAME_RESULT_SIZE, 0);
        const int32_t changes[4] = {3, -1, 3, -1};
        std::memcpy(result.data() + 160, changes, sizeof changes);
        if (bWindowless) setenv("VESK_DISPLAY", "headless", 1);
        testing::internal::CaptureStderr();
        t->Deliver(NTF_GAME_RESULT, result.data(), result.size());
        const std::string told = testing::internal::GetCapturedStderr();
        unsetenv("VESK_DISPLAY");
        const std::string line = "vesk: " + GbkToUtf8("一局结束：梅花三弄 +3分，牌桌新秀 -1分，老李头 +3分，小桃红 -1分") + "\n";
        EXPECT_EQ(told.find(line) != std::string::npos, bWindowless) << told;
    }
}

} // namespace
